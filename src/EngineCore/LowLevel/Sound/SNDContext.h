// What sound resources know of the engine above them: the kernel hands over its sound device when it creates it, and
// takes it back before it destroys it. Main thread only.
#pragma once

namespace Corvane::EngineCore {

class SNDDevice;

struct SNDContext {
    static SNDContext& Get();

    SNDDevice* device = nullptr; // not owned

    // Null unless the device exists and has started.
    SNDDevice* GetInitializedDevice() const;
};

} // namespace Corvane::EngineCore
