// The resource that holds one Lua function of an AI model: "function Model.name ( arguments ) ... end".
// It has the source text (".lua", which the player never reads), the compiled form (".lub"), or both.
// Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class Script final : public Resource {
public:
    using NameSet = StringHashTable<bool>;

    static constexpr Type kType = Type::Script;

    Script();

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override; // the source only

    const String& GetSource() const { return m_source; }
    // What Lua is given to run: the compiled form when there is one. A ".lub" file may hold source text too.
    std::string_view GetCode() const { return m_compiled.IsEmpty() ? m_source.View() : m_compiled.GetText(); }
    bool HasCode() const { return !GetCode().empty(); }

    // Adds every word of the code that could name a part of the script API.
    void CollectNames(NameSet& names) const;

    // These work on the source; without it there is no name, nothing to rename, and the body is not empty.
    String GetFunctionName() const;
    bool SetModelName(std::string_view name);
    bool IsFunctionEmpty() const;

private:
    [[nodiscard]] bool LoadSource();
    [[nodiscard]] bool LoadCompiledChunk();

    String m_source;
    Buffer m_compiled;
};

} // namespace Corvane::EngineCore
