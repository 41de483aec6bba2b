// The two checks on a signed native plug-in. Certificates are PEM text, in which white space may stand anywhere.
#pragma once

#include <string_view>

namespace Corvane::EngineCore {

class Buffer;

inline constexpr std::string_view kCertificateBeginLine = "-----BEGIN CERTIFICATE-----";
inline constexpr std::string_view kCertificateEndLine = "-----END CERTIFICATE-----";

// Whether one of the authorities in FileContext::pluginAuthorityFile issued it. The system's own are never trusted.
bool ValidatePluginCertificate(std::string_view certificate);

// Whether this is an RSA signature (PKCS #1 v1.5, SHA-1) of the data under the certificate's key.
bool VerifyPluginSignature(std::string_view certificate, const Buffer& signature, const Buffer& signedData);

} // namespace Corvane::EngineCore
