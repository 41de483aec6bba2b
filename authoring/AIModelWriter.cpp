#include "authoring/AIModelWriter.h"

#include "authoring/PackWriter.h"

#include <bit>
#include <fstream>

namespace Corvane::Authoring {

namespace {

constexpr char kVersion = 9;

enum VariableType : uint32_t { kNumber = 1, kString, kBoolean, kTable, kObject, kHashTable, kXML };

std::string Word(size_t value)
{
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// Strings and sections alike are a byte count and the bytes.
std::string Counted(std::string_view bytes)
{
    return Word(bytes.size()).append(bytes);
}

std::string_view NameIn(std::string_view signature)
{
    return signature.substr(0, signature.find_first_of(" ("));
}

} // namespace

void AIModelWriter::Records::Add(const std::string& record)
{
    ++count;
    sections += Counted(record);
}

AIModelWriter::AIModelWriter(std::string_view name)
    : m_folder(name.substr(0, name.rfind('/') + 1)), m_shortName(name.substr(m_folder.size()))
{}

AIModelWriter& AIModelWriter::Variable(std::string_view name, uint32_t type, const std::string& value)
{
    const std::string noText = Counted("");
    m_variables.Add(Counted(name) + Word(type) + noText + value + std::string(2, '\0') + noText);
    return *this;
}

AIModelWriter& AIModelWriter::Number(std::string_view name, float value)
{
    return Variable(name, kNumber, Word(std::bit_cast<uint32_t>(value)));
}

AIModelWriter& AIModelWriter::Text(std::string_view name, std::string_view value)
{
    return Variable(name, kString, Counted(value));
}

AIModelWriter& AIModelWriter::Boolean(std::string_view name, bool value)
{
    return Variable(name, kBoolean, {char(value)});
}

AIModelWriter& AIModelWriter::Table(std::string_view name)
{
    return Variable(name, kTable, Word(0));
}

AIModelWriter& AIModelWriter::Object(std::string_view name)
{
    return Variable(name, kObject, "");
}

AIModelWriter& AIModelWriter::HashTable(std::string_view name)
{
    return Variable(name, kHashTable, Word(0));
}

AIModelWriter& AIModelWriter::XML(std::string_view name, std::string_view document)
{
    return Variable(name, kXML, Counted(document));
}

void AIModelWriter::AddScript(std::string_view kind, std::string_view signature, std::string_view body)
{
    std::string path = m_folder + "Resources/Scripts/" + m_shortName;
    path.append("_").append(kind).append("_").append(NameIn(signature)).append(".lub");

    std::string source = "function " + m_shortName + '.';
    source.append(signature).append(signature.ends_with(')') ? " " : "() ").append(body).append("\nend\n");
    m_scripts[path] = source;
}

AIModelWriter& AIModelWriter::Function(std::string_view signature, std::string_view body)
{
    m_functions.Add(Counted(NameIn(signature)));
    AddScript("Function", signature, body);
    return *this;
}

AIModelWriter& AIModelWriter::Handler(std::string_view signature, std::string_view body)
{
    // No flags: the "user handler" mark only keeps the engine's own events from a handler of the same name.
    m_handlers.Add(Counted(NameIn(signature)) + '\0');
    AddScript("Handler", signature, body);
    return *this;
}

AIModelWriter& AIModelWriter::State(std::string_view name, const StateBodies& bodies)
{
    const std::pair<const char*, std::string_view> slots[] = {
        {"_onEnter", bodies.onEnter}, {"_onLoop", bodies.onLoop}, {"_onLeave", bodies.onLeave}};

    int emptySlots = 0;
    for (int bit = 0; const auto& [suffix, body] : slots) {
        emptySlots |= body.empty() << bit++;
        AddScript("State", std::string(name) + suffix, body);
    }
    if (m_states.count == 0)
        m_initialState = name;
    m_states.Add(Counted(name) + char(emptySlots));
    return *this;
}

std::map<std::string, std::string> AIModelWriter::Build() const
{
    const auto list = [](const Records& records) { return Word(records.count) + records.sections; };

    std::map<std::string, std::string> files = m_scripts;
    files[m_folder + "Resources/AIModels/" + m_shortName + ".aim"] =
        Counted("VhX") + kVersion + Word(0) + list(m_variables) + list(m_functions) + list(m_states) +
        Counted(m_initialState) + list(m_handlers);
    return files;
}

bool AIModelWriter::Save(const std::filesystem::path& home) const
{
    for (const auto& [name, content] : Build()) {
        const std::filesystem::path path = home / name;
        std::error_code failure; // shows when the file is opened
        std::filesystem::create_directories(path.parent_path(), failure);
        if (!(std::ofstream(path, std::ios::binary) << content << std::flush))
            return false;
    }
    return true;
}

void AIModelWriter::AddTo(PackWriter& pack) const
{
    for (const auto& [name, content] : Build())
        pack.Add(name, content);
}

} // namespace Corvane::Authoring
