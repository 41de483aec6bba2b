// How resource, model, scene, game and edition files begin: a magic string, then the version of the body.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

class File;

// Named after the last letter of the magic: "VhP", "VhI" or "VhX". A file is saved with the magic it was loaded with.
enum class ResourceFormat : uint8_t { P = 1, I = 2, X = 3 };

struct ResourceFileHeader {
    ResourceFormat format = ResourceFormat::X;
    uint8_t version = 0;

    // False, without a log line, for an unknown magic or a cut header.
    bool Read(File& file);
    void Write(File& file) const;
};

} // namespace Corvane::EngineCore
