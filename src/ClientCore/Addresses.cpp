#include "ClientCore/Addresses.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"

namespace Corvane::ClientCore {

bool IsDownloadAddress(std::string_view address)
{
    return address.starts_with("http://") || address.starts_with("https://") || address.starts_with("ftp://");
}

String WithScheme(std::string_view address)
{
    return address.find("://") == std::string_view::npos ? String(kFileScheme) + address : String(address);
}

String WithoutFileScheme(std::string_view address)
{
    return String(address.substr(IsLocalAddress(address) ? kFileScheme.size() : 0));
}

String MakeStorageID(std::string_view address)
{
    const size_t half = address.size() == 1 ? 1 : address.size() / 2;
    return String::Format("%.8x%.8x1", Crc32::Compute(address.substr(0, half)), Crc32::Compute(address.substr(half)));
}

} // namespace Corvane::ClientCore
