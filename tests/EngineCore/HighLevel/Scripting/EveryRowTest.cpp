// Calls every row of every package, in both forms, with arguments that no sane script passes.
// It finds the most under the sanitizers.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "support/GameFixture.h"

#include <limits>
#include <set>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using Value = VZRX::AIVariable;

constexpr size_t kArgumentCount = 16;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rows whose signature does not tell how many results they give.
const std::set<std::string> kIrregularRows = {
    "string.toNumber",
    "table.getLast",
    // These promise a result and give none.
    "hud.setRenderMap",
    "hud.setPixelMap",
    "hud.setListItemsBackgroundImage",
    "hud.setListItemsBackgroundImageSelected",
    "hud.setListItemIconAt",
};

std::optional<int> GetPromisedResultCount(const std::string& name, const ScriptAPIFunction& row)
{
    const std::string_view returns = row.returns;
    if (returns.ends_with("...") || (row.hidden && returns.empty()) || kIrregularRows.contains(name))
        return std::nullopt;
    return returns.empty() ? 0 : int(std::ranges::count(returns, ',')) + 1;
}

void Push(lua_State* state, const Value& value)
{
    switch (value.type) {
    case Value::Type::Nil: return lua_pushnil(state);
    case Value::Type::Number: return lua_pushnumber(state, value.number);
    case Value::Type::String: return lua_pushstring(state, value.string);
    case Value::Type::Boolean: return lua_pushboolean(state, value.boolean);
    case Value::Type::Handle: return lua_pushlightuserdata(state, reinterpret_cast<void*>(value.handle));
    }
}

class EveryRow : public GameFixture {
protected:
    // Each row gets targets of its own, since the one before may have destroyed or emptied them.
    void Exercise(const std::string& name, const ScriptAPIFunction& row)
    {
        game->SetCurrentUserScene(scene);
        AIVariable table, hashTable, document;
        table.SetType(AIVariable::Type::Table);
        table.GetTableValue()->Emplace(1.0f);
        hashTable.SetType(AIVariable::Type::HashTable);
        document.SetType(AIVariable::Type::XML);
        XMLObject& xml = *document.GetXMLObjectValue();
        ASSERT_TRUE(xml.CreateFromString("<a b='c'><d/></a>"));

        const Value stale = Value::FromHandle(1'000'000);
        const Value plain[] = {{}, kNaN, 1e30f, -1e30f, "text", stale, Handle(HandleKind::Object, nullptr)};
        HUDTree& hud = *GetUser().GetHUDTree();
        HUDElement& list = *hud.CreateComponent(HUDElementKind::List, "list");
        list.ListAddItem("row", nullptr);
        HUDElement& container = *hud.CreateComponent(HUDElementKind::Container);
        container.SetContainer(*hud.CreateComponent(HUDElementKind::Slider));
        HUDAction& action = *hud.CreateAction("action");
        hud.CallAction(&action);
        HUDTimer& timer = *hud.CreateTimer();
        // A component that has died since its handle was made.
        const Value dead = Handle(HandleKind::HUDComponent, hud.CreateComponent(HUDElementKind::Label));
        hud.DestroyComponent(hud.GetRegistry().GetComponents().GetAt(hud.GetRegistry().GetComponents().GetCount() - 1));
        std::vector<Value> firsts = {
            Handle(HandleKind::HUDComponent, &list),
            Handle(HandleKind::HUDComponent, &container),
            Handle(HandleKind::HUDAction, &action),
            Handle(HandleKind::HUDTimer, &timer),
            dead,
            Handle(HandleKind::Object, &Spawn()),
            Handle(HandleKind::User, &GetUser()),
            Handle(HandleKind::Scene, scene),
            Handle(HandleKind::Table, table.GetTableValue()),
            Handle(HandleKind::HashTable, hashTable.GetHashTableValue()),
            Handle(HandleKind::XMLAttribute, xml.GetRootElement()->GetAttributeAt(0)),
            Handle(HandleKind::XMLElement, xml.GetRootElement()),
            Handle(HandleKind::XMLObject, &xml),
        };
        firsts.insert(firsts.end(), std::begin(plain), std::end(plain));

        Call(name, row, {});
        for (const Value& first : firsts) {
            std::vector<Value> arguments(kArgumentCount, first);
            Call(name, row, arguments);
            for (const Value& rest : plain) {
                std::fill(arguments.begin() + 1, arguments.end(), rest);
                Call(name, row, arguments);
            }
        }
        game->GetMessageManager().Clear();
        game->GetAIStack().GetHandles().Clear();
        hud.Clear();
        game->DestroyAllRuntimeObjects();
        log.Clear();
    }

    std::set<std::string> faults;

private:
    Value Handle(HandleKind kind, void* target)
    {
        return Value::FromHandle(game->GetAIStack().CreateTemporaryHandle(kind, target));
    }

    void Call(const std::string& name, const ScriptAPIFunction& row, const std::vector<Value>& arguments)
    {
        const auto check = [&](const char* form, int count) {
            if (count != GetPromisedResultCount(name, row).value_or(count))
                faults.insert(name + " gives " + std::to_string(count) + " results to " + form);
        };
        if (row.twin) {
            Value results[VZRX::kMaxValueCount];
            check("a plug-in", row.twin(int(arguments.size()), arguments.data(), results));
        }
        if (!row.function)
            return;

        lua_State* state = m_state.get();
        lua_settop(state, 0);
        lua_pushcfunction(state, row.function);
        for (const Value& argument : arguments)
            Push(state, argument);
        if (lua_pcall(state, int(arguments.size()), LUA_MULTRET, 0) == 0)
            check("Lua", lua_gettop(state));
        else if (!row.hidden) // Lua's own string functions do raise errors
            faults.insert(name + " raises an error");
    }

    std::unique_ptr<lua_State, decltype(&lua_close)> m_state{luaL_newstate(), lua_close};
};

void ForEachRow(const ScriptAPI& api, const auto& action)
{
    for (const ScriptAPIPackage* package : api.GetPackages()) {
        for (const ScriptAPIFunction& row : package->GetFunctions()) {
            if (package != &ScriptProbe::GetProbePackage())
                action(std::string(package->GetName()) + '.' + row.name, row);
        }
    }
}

TEST_F(EveryRow, GivesItsResultsWhateverTheArguments)
{
    engineCall = [&] {
        ForEachRow(*kernel.GetScriptAPI(), [&](const auto& name, const auto& row) { Exercise(name, row); });
    };
    EXPECT_EQ(RunScript("probe.engine() probe.trace('done')"), "done");
    EXPECT_THAT(faults, testing::IsEmpty());
}

TEST_F(EveryRow, HasANativeIdentifierOfItsOwn)
{
    std::set<uint32_t> identifiers;
    ForEachRow(*kernel.GetScriptAPI(), [&](const std::string& name, const ScriptAPIFunction&) {
        EXPECT_TRUE(identifiers.insert(Crc32::Compute(name)).second) << name;
    });
}

TEST(ScriptAPI, HoldsItsPackagesInOrderOfName)
{
    const AIScriptAPI api;
    std::vector<std::string> names;
    for (const ScriptAPIPackage* package : api.GetPackages())
        names.emplace_back(package->GetName());
    EXPECT_EQ(names.size(), 35u);
    EXPECT_TRUE(std::ranges::is_sorted(names)) << testing::PrintToString(names);
}

} // namespace
} // namespace Corvane::Testing
