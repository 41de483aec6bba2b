// Linked into every program that is built with AddressSanitizer.
//
// This glibc takes dynamic TLS blocks from malloc. The sanitizer's interceptor of __tls_get_addr guesses each
// block's bounds from a header that glibc no longer writes, and when a block happens to begin 16 bytes into a
// page the leak check scans a made-up range and crashes. Without the interceptor the blocks are allocations
// of the dynamic linker, which the leak check scans all the same.
extern "C" [[gnu::used, gnu::visibility("default")]] const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
