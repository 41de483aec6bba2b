// A running game whose scripts know a few short names: S is the scene, G, P and L are the spaces, show is probe.trace,
// new(tag) makes a tagged dummy and get(tag) finds it again.
#pragma once

#include "support/GameFixture.h"

#include <regex>

namespace Corvane::Testing {

class SceneScriptFixture : public GameFixture {
protected:
    static std::string WithShortNames(std::string_view code)
    {
        return "local S, show = application.getCurrentUserScene(), probe.trace "
               "local G, P, L = object.kGlobalSpace, object.kParentSpace, object.kLocalSpace "
               "local function get(tag) return scene.getTaggedObject(S, tag) end "
               "local function new(tag) local o = scene.createRuntimeObject(S, '') "
               "scene.setRuntimeObjectTag(S, o, tag) return o end " +
               std::string(code);
    }

    // Gives what was traced, with fractions rounded to three places.
    std::string Run(std::string_view code)
    {
        const std::string trace = RunScript(WithShortNames(code));
        EXPECT_EQ(game->GetAIStack().GetLastError().View(), "");
        return Rounded(trace);
    }

    Object& AddTagged(std::string_view tag, ObjectTypes types = {})
    {
        Object& object = Spawn();
        object.CreateAttributes(types);
        scene->SetObjectTag(tag, object.GetID());
        return object;
    }

private:
    static std::string Rounded(std::string trace)
    {
        static const std::regex kNumber(R"(-?\d+\.\d+(e[-+]\d+)?|-?\de-\d+|-0\b)");
        std::string result;
        for (std::smatch match; std::regex_search(trace, match, kNumber); trace = match.suffix()) {
            const double rounded = std::round(std::stod(match.str()) * 1000) / 1000 + 0.0;
            result += match.prefix().str() + String::Format("%g", rounded).CStr();
        }
        return result + trace;
    }
};

} // namespace Corvane::Testing
