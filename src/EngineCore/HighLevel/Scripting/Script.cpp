#include "EngineCore/HighLevel/Scripting/Script.h"

#include "EngineCore/External/LUA/ChunkLoader.h"
#include "EngineCore/External/LUA/LuaTokenizer.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <string>

namespace Corvane::EngineCore {

namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kDeclaration = "function ";

// The dot of "function Model.name", or kNone.
size_t FindNameDot(std::string_view source)
{
    return source.find('.', source.find(kDeclaration));
}

// A chunk stores its string constants zero-terminated. Whatever else passes for one does no harm.
void CollectCompiledStrings(std::string_view chunk, Script::NameSet& names)
{
    constexpr size_t kMaxLength = 510;
    std::string word;
    for (const char byte : chunk) {
        if (byte == '\0' && !word.empty()) {
            names.Add(word, true);
            word.clear();
        } else if (Ascii::IsAlphanumeric(byte) && word.size() < kMaxLength) {
            word += byte;
        }
    }
}

// Quoted words count, as they do in a chunk: object["getScene"] names a function too.
void CollectIdentifiers(std::string_view source, Script::NameSet& names)
{
    for (LuaTokenizer tokens(source); const auto token = tokens.Next();) {
        if (token->kind == LuaToken::Kind::Name)
            names.Add(token->text, true);
        else if (token->kind == LuaToken::Kind::String)
            names.Add(token->text.substr(1, token->text.size() - 2), true);
    }
}

} // namespace

Script::Script() : Resource(kType)
{
    SetSavable(true);
}

// --- Files

bool Script::LoadSource()
{
    File file;
    if (!file.OpenForLoad(GetFactory().BuildPath(kType, GetName()), File::kWholeText))
        return false;
    m_source = file.GetBuffer().GetText();
    return true;
}

bool Script::LoadCompiledChunk()
{
    File file;
    if (!file.OpenForLoad(GetFactory().BuildPath(kType, GetName(), "lub")))
        return false;
    m_compiled = file.GetBuffer();
    return true;
}

bool Script::Load()
{
    const bool hasSource = !Kernel::GetInstance().IsPlayerMode() && LoadSource();
    return LoadCompiledChunk() || hasSource;
}

bool Script::Reload()
{
    m_source.Empty();
    m_compiled.Empty(true);
    return Load();
}

bool Script::Save()
{
    // The player has not read the source, and would overwrite it with nothing.
    File file;
    if (!Kernel::GetInstance().IsPlayerMode() && OpenResourceFileForSave(file, false)) {
        file << m_source;
        if (FinishSave(file))
            return true;
    }
    Log::WarningF(LogCategory::LoadSave, "Could not save script '%s'", GetName().CStr());
    return false;
}

// --- Reading the code

void Script::CollectNames(NameSet& names) const
{
    if (IsCompiledChunk(GetCode()))
        CollectCompiledStrings(GetCode(), names);
    else
        CollectIdentifiers(GetCode(), names);
}

String Script::GetFunctionName() const
{
    const std::string_view source = m_source;
    const size_t dot = FindNameDot(source);
    if (source.find('(', dot) == kNone)
        return {};
    return String(source.substr(dot + 1, source.find_first_of(" (", dot) - dot - 1));
}

bool Script::SetModelName(std::string_view name)
{
    const std::string_view source = m_source;
    const size_t dot = FindNameDot(source);
    if (dot == kNone)
        return false;
    m_source = String(source.substr(0, source.find(kDeclaration) + kDeclaration.size())) + name + source.substr(dot);
    return true;
}

// Empty when nothing but space and comments stands between the first ")" and the last "end".
bool Script::IsFunctionEmpty() const
{
    bool inBody = false;
    uint32_t bodyTokens = 0;
    bool ended = false;
    for (LuaTokenizer tokens(m_source); const auto token = tokens.Next();) {
        if (token->kind == LuaToken::Kind::Space || token->kind == LuaToken::Kind::Comment)
            continue;
        if (!inBody) {
            inBody = token->text == ")";
            continue;
        }
        ++bodyTokens;
        if (token->text == "end") {
            if (bodyTokens > 1)
                return false;
            ended = true;
        }
    }
    return ended;
}

} // namespace Corvane::EngineCore
