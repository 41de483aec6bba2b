// The resource type of HUD cursor images. It has no content: it can be made, saved as an empty file and released, but
// never loaded, so the factory hands out none. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class HUDCursor final : public Resource {
public:
    static constexpr Type kType = Type::Cursor;

    // Null, after an error line, when memory is exhausted.
    static Ref<Resource> Create();
    HUDCursor() : Resource(kType) { SetSavable(true); }

    bool Load() override { return false; }
    bool Reload() override { return Load(); }
    // Writes an empty file. False, with a warning, when it did not reach the disk.
    bool Save() override;
};

} // namespace Corvane::EngineCore
