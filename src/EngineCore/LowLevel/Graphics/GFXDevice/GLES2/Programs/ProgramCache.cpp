#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramCache.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/GenericPrograms.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramCompiler.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramTranslator.h"

namespace Corvane::EngineCore {

namespace {

// Takes over the GL object, which is deleted if the record cannot be kept.
template <class Program>
const Program* Keep(auto& table, uint64_t key, const Program& record, auto deleteObject)
{
    Owned<Program> owned = MakeOwned<Program>(MemoryTag::Shaders, record);
    const Program* kept = owned.get();
    if (kept && table.Add(key, std::move(owned)))
        return kept;
    deleteObject(record.name);
    return nullptr;
}

auto* Find(auto& table, uint64_t key)
{
    const auto* entry = table.Get(key);
    return entry ? entry->get() : nullptr;
}

void DestroyAll(auto& table, auto deleteObject)
{
    for (const auto& record : table.GetValues()) {
        if (record)
            deleteObject(record->name);
    }
    table.RemoveAll(true);
}

std::string HandWrittenOr(std::string text, auto getAssembly)
{
    return text.empty() ? TranslateARBProgramToGLSL(getAssembly()) : std::move(text);
}

} // namespace

template <class Program>
const Program* ProgramCache::Compile(Library& library, Table<Program>& table, uint32_t id, const std::string& source,
                                     Program record)
{
    constexpr bool fragment = std::is_same_v<Program, FragmentProgram>;
    const bool special = &library == &m_special;
    if (source.empty())
        return nullptr;

    record.name = fragment ? CompileFragmentShader(source) : CompileVertexShader(source);
    if (record.name == 0) {
        if (special)
            table.AddEmpty(id);
        return nullptr;
    }

    std::string details;
    if constexpr (!fragment)
        details = special ? "" : " (Mat:" + std::to_string(record.matrixCount) + ")";
    Log::MessageF(LogCategory::Rendering, "Created %s %s program %d : %#.8x%s", library.kind,
                  fragment ? "fragment" : "vertex", record.name, id, details.c_str());
    if (m_dumpEnabled)
        DumpProgramSource(id, source, special, fragment);
    return Keep(table, id, record, gl.DeleteShader);
}

const LinkedProgram* ProgramCache::Link(Library& library, uint32_t vertex, uint32_t fragment)
{
    const uint64_t key = LinkedProgramKey(vertex, fragment);
    if (const LinkedProgram* known = Find(library.linked, key))
        return known;

    const VertexProgram* vertexProgram = Find(library.vertex, vertex);
    const FragmentProgram* fragmentProgram = Find(library.fragment, fragment);
    if (!vertexProgram || !fragmentProgram)
        return nullptr;
    const std::optional<LinkedProgram> program = LinkShaders(vertexProgram->name, fragmentProgram->name);
    if (!program)
        return nullptr;

    GLint uniformCount = 0;
    gl.GetProgramiv(program->name, GL_ACTIVE_UNIFORMS, &uniformCount);
    Log::MessageF(LogCategory::Rendering, "Created %s linked program %d : %#.8x - %#.8x (%d uniforms)", library.kind,
                  program->name, fragment, vertex, uniformCount);
    return Keep(library.linked, key, *program, gl.DeleteProgram);
}

const VertexProgram* ProgramCache::BuildGenericVertexProgram(uint32_t key)
{
    if (const auto* known = m_generic.vertex.Get(key))
        return known->get();
    if (!m_limits)
        return nullptr;

    VertexProgram record;
    const std::string assembly = GenerateGenericVertexProgramARB(*m_limits, key, &record.matrixCount);
    return Compile(m_generic, m_generic.vertex, key, TranslateARBProgramToGLSL(assembly), record);
}

const FragmentProgram* ProgramCache::BuildGenericFragmentProgram(uint32_t key)
{
    if (const auto* known = m_generic.fragment.Get(key))
        return known->get();
    if (!m_limits)
        return nullptr;

    const auto generate = [&] { return GenerateGenericFragmentProgramARB(key); };
    return Compile(m_generic, m_generic.fragment, key, HandWrittenOr(GetGenericFragmentProgramGLSL(key), generate));
}

const VertexProgram* ProgramCache::BuildSpecialVertexProgram(SpecialVertexProgram id)
{
    if (const auto* known = m_special.vertex.Get(uint32_t(id)))
        return known->get();
    if (!m_limits)
        return nullptr;

    const auto assembly = [&] { return GetSpecialVertexProgramARB(id); };
    return Compile(m_special, m_special.vertex, uint32_t(id), HandWrittenOr(GetSpecialVertexProgramGLSL(id), assembly));
}

const FragmentProgram* ProgramCache::BuildSpecialFragmentProgram(SpecialFragmentProgram id)
{
    if (const auto* known = m_special.fragment.Get(uint32_t(id)))
        return known->get();
    if (!m_limits)
        return nullptr;

    const auto assembly = [&] { return GetSpecialFragmentProgramARB(id); };
    return Compile(m_special, m_special.fragment, uint32_t(id),
                   HandWrittenOr(GetSpecialFragmentProgramGLSL(id), assembly));
}

const LinkedProgram* ProgramCache::BuildGenericLinkedProgram(uint32_t vertexKey, uint32_t fragmentKey)
{
    return Link(m_generic, vertexKey, fragmentKey);
}

const LinkedProgram* ProgramCache::BuildSpecialLinkedProgram(SpecialVertexProgram vertex,
                                                             SpecialFragmentProgram fragment)
{
    return Link(m_special, uint32_t(vertex), uint32_t(fragment));
}

void ProgramCache::DestroyVertexPrograms()
{
    DestroyAll(m_generic.vertex, gl.DeleteShader);
    DestroyAll(m_special.vertex, gl.DeleteShader);
}

void ProgramCache::DestroyFragmentPrograms()
{
    DestroyAll(m_generic.fragment, gl.DeleteShader);
    DestroyAll(m_special.fragment, gl.DeleteShader);
}

void ProgramCache::DestroyLinkedPrograms()
{
    DestroyAll(m_generic.linked, gl.DeleteProgram);
    DestroyAll(m_special.linked, gl.DeleteProgram);
}

} // namespace Corvane::EngineCore
