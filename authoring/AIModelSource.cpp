#include "authoring/AIModelSource.h"

#include "EngineCore/External/LUA/ChunkLoader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Corvane::Authoring {

namespace {

struct State {
    std::string name;
    std::map<std::string, std::string> bodies = {};
};

// What follows a value: nothing, or a comment.
bool EndsThere(std::string_view rest)
{
    const size_t at = rest.find_first_not_of(" \t\r");
    return at == rest.npos || rest.substr(at).starts_with("--");
}

// False for a declaration of no value that this format knows, which would otherwise be read as another one.
bool AddVariable(AIModelWriter& model, std::string_view declaration)
{
    const size_t equals = declaration.find('=');
    if (equals == declaration.npos)
        return false;
    std::string_view name = declaration.substr(0, equals);
    name = name.substr(0, name.find_last_not_of(" \t") + 1);
    std::string_view value = declaration.substr(equals + 1);
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    if (name.empty() || name.find_first_of(" \t") != name.npos)
        return false;

    const auto word = [&value](std::string_view text) {
        return value.starts_with(text) && EndsThere(value.substr(text.size()));
    };
    if (value.starts_with('"')) {
        const size_t close = value.find('"', 1);
        if (close == value.npos || !EndsThere(value.substr(close + 1)))
            return false;
        model.Text(name, value.substr(1, close - 1));
    } else if (word("true") || word("false")) {
        model.Boolean(name, value.starts_with("true"));
    } else if (word("{}")) {
        model.Table(name);
    } else if (word("nil")) {
        model.Object(name);
    } else {
        const std::string text(value);
        char* end = nullptr;
        const float parsed = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || !EndsThere(std::string_view(end)))
            return false;
        model.Number(name, parsed);
    }
    return true;
}

void AddFunction(AIModelWriter& model, std::vector<State>& states, const std::string& signature,
                 const std::string& body)
{
    const std::string name = signature.substr(0, signature.find('('));
    if (const size_t split = name.find("_on"); split != name.npos) {
        auto state = std::ranges::find(states, name.substr(0, split), &State::name);
        if (state == states.end())
            state = states.insert(state, {name.substr(0, split)});
        state->bodies[name.substr(split + 1)] = body;
    } else if (name.starts_with("on")) {
        model.Handler(signature, body);
    } else {
        model.Function(signature, body);
    }
}

// A script that does not compile would otherwise be told of only when the game first makes an object of the model.
void Compile(const std::filesystem::path& path, const std::string& code)
{
    // Lua cuts a long chunk name short, so the path goes in afterwards.
    const std::string fileName = path.filename().string();
    std::string reason = EngineCore::CheckSource(code, ('=' + fileName).c_str());
    if (reason.starts_with(fileName + ':'))
        reason.replace(0, fileName.size(), path.string());
    if (!reason.empty())
        throw std::runtime_error(reason);
}

} // namespace

AIModelWriter ReadAIModelSource(const std::filesystem::path& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());

    AIModelWriter model(path.stem().string());
    const std::string variablePrefix = model.GetName() + '.';
    const std::string functionPrefix = "function " + variablePrefix;
    std::vector<State> states;

    size_t lineCount = 0;
    const auto fault = [&path](size_t line, const std::string& text) {
        return std::runtime_error(path.string() + ':' + std::to_string(line) + ": " + text);
    };
    for (std::string line; std::getline(file, line); ++lineCount) {
        if (line.starts_with(functionPrefix)) {
            const std::string signature = line.substr(functionPrefix.size());
            const size_t declaration = lineCount + 1;
            std::string body(++lineCount, '\n'); // errors then name the lines of this file
            bool ended = false;
            for (; !ended && std::getline(file, line); ++lineCount) {
                // Without its end, a function would take in the ones after it, and the model would lose them.
                if (line.starts_with(functionPrefix))
                    throw fault(declaration, "no end at the start of a line before the next function");
                ended = line == "end";
                if (!ended)
                    body += line + '\n';
            }
            if (!ended)
                throw fault(declaration, "no end at the start of a line");
            --lineCount;
            // The function as it stands in the file, at its lines.
            Compile(path, std::string(declaration - 1, '\n') + functionPrefix + signature + '\n' +
                              body.substr(declaration) + "end\n");
            AddFunction(model, states, signature, body);
        } else if (line.starts_with(variablePrefix)) {
            if (!AddVariable(model, std::string_view(line).substr(variablePrefix.size())))
                throw fault(lineCount + 1, "a variable's value is a number, \"text\", true, false, {} for a table or "
                                           "nil for an object, after its name and =");
        } else if (!line.empty() && !line.starts_with("--")) {
            throw fault(lineCount + 1, "not a declaration: at the start of a line, a file holds only variables (" +
                                           variablePrefix + "name = value), functions (" + functionPrefix +
                                           "name(...) to an end), comments and empty lines");
        }
    }

    for (auto& [name, bodies] : states)
        model.State(name, {bodies["onEnter"], bodies["onLoop"], bodies["onLeave"]});

    return model;
}

} // namespace Corvane::Authoring
