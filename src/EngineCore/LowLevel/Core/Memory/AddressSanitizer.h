// Defines CORVANE_ADDRESS_SANITIZER in a build that checks addresses, whose allocator must then see every block.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_ADDRESS_SANITIZER 1
#endif
#endif
