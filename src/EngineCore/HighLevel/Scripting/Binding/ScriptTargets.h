// What script functions can act on: the targets of handles, and what is found through the current game.
#pragma once

#include "EngineCore/HighLevel/AI/AIVariable.h"
#include "EngineCore/HighLevel/Scripting/Binding/Row.h"

namespace Corvane::EngineCore {

class Game;
class GameClock;
class GamePlayer;
class GFXDevice;
class Kernel;
class LocationManager;
class Scene;
class XMLNode;
struct XMLAttr;

// clang-format off
template <> struct ScriptTarget<Object> : HandleTarget<Object, HandleKind::Object> {};
template <> struct ScriptTarget<GamePlayer> : HandleTarget<GamePlayer, HandleKind::User> {};
template <> struct ScriptTarget<Scene> : HandleTarget<Scene, HandleKind::Scene> {};
template <> struct ScriptTarget<AITable> : HandleTarget<AITable, HandleKind::Table> {};
template <> struct ScriptTarget<AIHashTable> : HandleTarget<AIHashTable, HandleKind::HashTable> {};
template <> struct ScriptTarget<XMLObject> : HandleTarget<XMLObject, HandleKind::XMLObject> {};
template <> struct ScriptTarget<XMLNode> : HandleTarget<XMLNode, HandleKind::XMLElement> {};
template <> struct ScriptTarget<XMLAttr> : HandleTarget<XMLAttr, HandleKind::XMLAttribute> {};
// clang-format on

// These take no argument.
template <class T, T* (*Get)()>
struct ContextTarget {
    static constexpr uint32_t kWidth = 0;
    static T* Find(const ScriptCall&, uint32_t) { return Get(); }
};

Kernel* FindKernel();
GFXDevice* FindGraphicsDevice();
LocationManager* FindLocationManager();
Game* FindCurrentGame();
GameClock* FindCurrentClock();
GamePlayer* FindCurrentUser();

// clang-format off
template <> struct ScriptTarget<Kernel> : ContextTarget<Kernel, FindKernel> {};
template <> struct ScriptTarget<GFXDevice> : ContextTarget<GFXDevice, FindGraphicsDevice> {};
template <> struct ScriptTarget<LocationManager> : ContextTarget<LocationManager, FindLocationManager> {};
template <> struct ScriptTarget<Game> : ContextTarget<Game, FindCurrentGame> {};
template <> struct ScriptTarget<GameClock> : ContextTarget<GameClock, FindCurrentClock> {};
// clang-format on

// As a parameter: the current game's current user, who must exist.
struct CurrentUser {
    GamePlayer* operator->() const { return &player; }
    GamePlayer& player;
};

template <>
struct Binding::Parameter<CurrentUser> {
    static constexpr uint32_t kWidth = 0;
    static GamePlayer* Read(ScriptCall&, uint32_t) { return FindCurrentUser(); }
    static bool IsPresent(GamePlayer* player) { return player != nullptr; }
    static CurrentUser Pass(GamePlayer* player) { return {*player}; }
};

} // namespace Corvane::EngineCore
