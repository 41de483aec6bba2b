// The addresses by which packs, environments and cached files are named.
#pragma once

#include "ClientCore/ClientCore.h"

namespace Corvane::ClientCore {

inline constexpr std::string_view kFileScheme = "file://";

inline bool IsLocalAddress(std::string_view address)
{
    return address.starts_with(kFileScheme);
}

bool IsDownloadAddress(std::string_view address);
// An address without a scheme is taken for a local path.
String WithScheme(std::string_view address);
String WithoutFileScheme(std::string_view address);

// 17 characters that name an address's cache file, and an application's storage.
String MakeStorageID(std::string_view address);

} // namespace Corvane::ClientCore
