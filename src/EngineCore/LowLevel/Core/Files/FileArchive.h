// A read-only collection of files, as the file manager sees a pack. Once added to the manager, it is read from the main
// thread and from the manager's.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

class Buffer;

class FileArchive {
public:
    virtual ~FileArchive() = default;

    // When not empty, the archive serves only names that contain it as a folder, and sees what follows it.
    virtual const String& GetMountName() const = 0;
    virtual bool Contains(std::string_view name) const = 0;

    // With offset and length 0 the output becomes the whole file. Otherwise a read from offset 0 replaces the output
    // and a later one appends to it; an archive that cannot read in parts gives the whole file instead.
    [[nodiscard]] virtual bool OpenFile(std::string_view name, Buffer& output, uint32_t& totalSize, uint32_t offset = 0,
                                        uint32_t length = 0) = 0;
    // A whole file small enough for the content cache, without any log line.
    [[nodiscard]] virtual bool OpenFileForFileManager(std::string_view name, Buffer& output) = 0;
    // A checksum that identifies the file's content; 0 when there is none.
    virtual uint32_t GetFileCRC(std::string_view name) const = 0;
};

} // namespace Corvane::EngineCore
