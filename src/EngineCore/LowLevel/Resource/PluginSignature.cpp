#include "EngineCore/LowLevel/Resource/PluginSignature.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <string>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace Corvane::EngineCore {

namespace {

template <class T, auto Free>
struct Deleter {
    void operator()(T* object) const { Free(object); }
};
template <class T, auto Free>
using Handle = std::unique_ptr<T, Deleter<T, Free>>;

using Certificate = Handle<X509, X509_free>;

// What fails here must not be taken for an error of this thread's next use of the library.
struct ErrorQueueGuard {
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

// A manifest's author may have indented or joined the lines, and OpenSSL is strict about them.
std::string Rewrap(std::string_view body)
{
    constexpr size_t kLineLength = 64;
    constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

    std::string pem(kCertificateBeginLine);
    size_t count = 0;
    for (const char character : body) {
        if (kWhiteSpace.find(character) != std::string_view::npos)
            continue;
        if (count++ % kLineLength == 0)
            pem += '\n';
        pem += character;
    }
    return pem.append("\n").append(kCertificateEndLine).append("\n");
}

Certificate Parse(std::string_view text)
{
    if (!text.starts_with(kCertificateBeginLine))
        return nullptr;
    text.remove_prefix(kCertificateBeginLine.size());
    if (!text.ends_with(kCertificateEndLine))
        return nullptr;
    text.remove_suffix(kCertificateEndLine.size());

    const std::string pem = Rewrap(text);
    const Handle<BIO, BIO_free> source(BIO_new_mem_buf(pem.c_str(), -1));
    return Certificate(source ? PEM_read_bio_X509(source.get(), nullptr, nullptr, nullptr) : nullptr);
}

} // namespace

bool ValidatePluginCertificate(std::string_view text)
{
    const ErrorQueueGuard guard;
    const Certificate certificate = Parse(text);
    const Handle<X509_STORE, X509_STORE_free> authorities(X509_STORE_new());
    const Handle<X509_STORE_CTX, X509_STORE_CTX_free> check(X509_STORE_CTX_new());
    if (!certificate || !authorities || !check)
        return false;

    // Without a readable file the store stays empty, and the verification says that the issuer is unknown.
    if (const String& file = FileContext::Get().pluginAuthorityFile; !file.IsEmpty())
        X509_STORE_load_file(authorities.get(), file.CStr());
    if (X509_STORE_CTX_init(check.get(), authorities.get(), certificate.get(), nullptr) != 1)
        return false;
    if (X509_verify_cert(check.get()) == 1)
        return true;
    Log::Warning(LogCategory::None, X509_verify_cert_error_string(X509_STORE_CTX_get_error(check.get())));
    return false;
}

bool VerifyPluginSignature(std::string_view text, const Buffer& signature, const Buffer& signedData)
{
    const ErrorQueueGuard guard;
    const Certificate certificate = Parse(text);
    EVP_PKEY* key = certificate ? X509_get0_pubkey(certificate.get()) : nullptr;
    const Handle<EVP_MD_CTX, EVP_MD_CTX_free> verifier(EVP_MD_CTX_new());
    return key && verifier && EVP_PKEY_is_a(key, "RSA") &&
           EVP_DigestVerifyInit(verifier.get(), nullptr, EVP_sha1(), nullptr, key) == 1 &&
           EVP_DigestVerify(verifier.get(), signature.GetData(), signature.GetSize(), signedData.GetData(),
                            signedData.GetSize()) == 1;
}

} // namespace Corvane::EngineCore
