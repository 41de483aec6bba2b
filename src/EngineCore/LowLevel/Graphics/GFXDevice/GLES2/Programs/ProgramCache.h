// Every GPU program that the device has built, kept for the device's life. Programs are built on first use.
// Owned by the device; main thread only, with its GL context current.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/LinkedProgram.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramKeys.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/SpecialPrograms.h"

#include <optional>

namespace Corvane::EngineCore {

class ProgramCache {
public:
    // Called by a back end that has programs. Until then nothing can be built.
    void Enable(const ProgramLimits& limits) { m_limits = limits; }

    // Each finds its program or builds it, and gives null on failure. A special program that does not compile is
    // never tried again; everything else is.
    const VertexProgram* BuildGenericVertexProgram(uint32_t key);
    const FragmentProgram* BuildGenericFragmentProgram(uint32_t key);
    const VertexProgram* BuildSpecialVertexProgram(SpecialVertexProgram id);
    const FragmentProgram* BuildSpecialFragmentProgram(SpecialFragmentProgram id);

    // Both halves must have been built.
    const LinkedProgram* BuildGenericLinkedProgram(uint32_t vertexKey, uint32_t fragmentKey);
    const LinkedProgram* BuildSpecialLinkedProgram(SpecialVertexProgram vertex, SpecialFragmentProgram fragment);

    // For the device's shutdown, in this order.
    void DestroyVertexPrograms();
    void DestroyFragmentPrograms();
    void DestroyLinkedPrograms();

    // While on, the source of each new shader is written to "Shaders/" under the default base path.
    void SetProgramDumpEnabled(bool enabled) { m_dumpEnabled = enabled; }
    bool IsProgramDumpEnabled() const { return m_dumpEnabled; }

private:
    // A null record stands for a special program that did not compile.
    template <class Program>
    using Table = IntegerHashTable64<Owned<Program>, MemoryTag::Shaders>;

    struct Library {
        const char* kind;
        Table<VertexProgram> vertex{};
        Table<FragmentProgram> fragment{};
        Table<LinkedProgram> linked{};
    };

    template <class Program>
    const Program* Compile(Library& library, Table<Program>& table, uint32_t id, const std::string& source,
                           Program record = {});
    const LinkedProgram* Link(Library& library, uint32_t vertex, uint32_t fragment);

    Library m_generic{"generic"};
    Library m_special{"special"};
    std::optional<ProgramLimits> m_limits;
    bool m_dumpEnabled = false;
};

} // namespace Corvane::EngineCore
