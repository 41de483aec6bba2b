// A running game whose scripts find an empty table, hash table and document, and their user, in local variables.
#pragma once

#include "support/GameFixture.h"

namespace Corvane::Testing {

class ScriptFixture : public GameFixture {
protected:
    struct Case {
        std::string expression;
        std::string results; // joined by commas
    };

    ScriptFixture() { AddUserAI(AIModelWriter("Data").Table("list").HashTable("map").XML("document")); }

    // `list`, `map` and `document` keep their content from one run to the next.
    std::string Run(const std::string& code)
    {
        return RunScript("local me = application.getCurrentUser() "
                         "local list = application.getCurrentUserAIVariable('Data', 'list') "
                         "local map = application.getCurrentUserAIVariable('Data', 'map') "
                         "local document = application.getCurrentUserAIVariable('Data', 'document') " +
                         code);
    }

    std::string Evaluate(const std::string& expression) { return Run("probe.trace(" + expression + ")"); }

    // In order, so that a case may look at what an earlier one did.
    void Expect(std::initializer_list<Case> cases)
    {
        for (const auto& [expression, results] : cases) {
            EXPECT_EQ(Evaluate(expression), results) << expression;
            // A script that fails traces nothing either.
            ASSERT_STREQ(game->GetAIStack().GetLastError().CStr(), "") << expression;
        }
    }
};

} // namespace Corvane::Testing
