// Writes an AI model with its scripts, for tests, samples and benchmarks. It shares no code with the runtime's reader.
//
//     AIModelWriter("Hero")
//         .Number("health", 100)
//         .Handler("onHit(damage)", "this.health(this.health() - damage)")
//         .State("Idle", {.onLoop = "if this.health() <= 0 then this.Dead() end"})
//         .State("Dead")
//         .Save(home);
//
// A body starts on the first line of its script, so the line numbers of errors are those of the text given here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace Corvane::Authoring {

class PackWriter;

struct StateBodies {
    std::string_view onEnter = {};
    std::string_view onLoop = {};
    std::string_view onLeave = {};
};

class AIModelWriter {
public:
    // "Hero", or "Folder/Hero".
    explicit AIModelWriter(std::string_view name);
    std::string GetName() const { return m_folder + m_shortName; }

    AIModelWriter& Number(std::string_view name, float value = 0);
    AIModelWriter& Text(std::string_view name, std::string_view value = {});
    AIModelWriter& Boolean(std::string_view name, bool value = false);
    AIModelWriter& Table(std::string_view name);
    AIModelWriter& Object(std::string_view name);
    AIModelWriter& HashTable(std::string_view name);
    AIModelWriter& XML(std::string_view name, std::string_view document = {});

    // A signature is a name, or a name with its parameter list.
    AIModelWriter& Function(std::string_view signature, std::string_view body);
    AIModelWriter& Handler(std::string_view signature, std::string_view body);
    // The first state is the initial one.
    AIModelWriter& State(std::string_view name, const StateBodies& bodies = {});

    // The content of every file, by its path below the home directory. Scripts are source text in ".lub" files.
    std::map<std::string, std::string> Build() const;
    bool Save(const std::filesystem::path& home) const;
    void AddTo(PackWriter& pack) const;

private:
    struct Records {
        void Add(const std::string& record);

        uint32_t count = 0;
        std::string sections;
    };

    AIModelWriter& Variable(std::string_view name, uint32_t type, const std::string& value);
    void AddScript(std::string_view kind, std::string_view signature, std::string_view body);

    std::string m_folder; // with its slash
    std::string m_shortName;
    Records m_variables;
    Records m_functions;
    Records m_states;
    Records m_handlers;
    std::string m_initialState;
    std::map<std::string, std::string> m_scripts;
};

} // namespace Corvane::Authoring
