// The sections of scene, model and object records. Each may be empty, but none may be missing.
#pragma once

#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

// Runs the body inside a new section when saving, and inside the next one, unless that is empty, when loading.
// False for data that is cut short.
template <class Body>
bool TransferSection(File& file, Body body)
{
    if (const FileSection section{file}; !section)
        file.SetOverrun();
    else if (!file.IsReadOnly() || !section.IsEmpty())
        body();
    return !file.HasOverrun();
}

// Passes over a section when loading, and writes an empty one when saving.
inline bool SkipSection(File& file)
{
    return TransferSection(file, [] {});
}

// The least that a section takes in a file.
inline constexpr uint32_t kEmptySectionSize = sizeof(uint32_t);

} // namespace Corvane::EngineCore
