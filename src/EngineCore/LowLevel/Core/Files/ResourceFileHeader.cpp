#include "EngineCore/LowLevel/Core/Files/ResourceFileHeader.h"

#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

namespace {

// Leaves room for a stored terminator.
constexpr uint32_t kMaxMagicLength = 4;

std::string_view MagicOf(ResourceFormat format)
{
    switch (format) {
    case ResourceFormat::P: return "VhP";
    case ResourceFormat::I: return "VhI";
    default: return "VhX";
    }
}

} // namespace

bool ResourceFileHeader::Read(File& file)
{
    String magic;
    file.ReadString(magic, kMaxMagicLength);
    for (const ResourceFormat candidate : {ResourceFormat::X, ResourceFormat::I, ResourceFormat::P}) {
        if (magic.CStr() == MagicOf(candidate)) {
            format = candidate;
            return !(file >> version).HasOverrun();
        }
    }
    return false;
}

void ResourceFileHeader::Write(File& file) const
{
    file << MagicOf(format) << version;
}

} // namespace Corvane::EngineCore
