#include "authoring/ScriptReference.h"

#include "EngineCore/HighLevel/AI/AIBuiltInHandlers.h"
#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"

#include <charconv>
#include <string_view>

namespace Corvane::Authoring {

using EngineCore::ScriptAPIConstant;
using EngineCore::ScriptAPIFunction;
using EngineCore::ScriptAPIPackage;

namespace {

constexpr std::string_view kIntroduction = R"doc(# Script API

Every handler that the engine calls, and every function and constant that a game's Lua scripts can reach, package by
package. This file is generated from the engine's own tables by `cmake --build build --target script-reference`: do not
edit it by hand.

The first letter of each argument and result gives its type: `n` a number, `s` a string, `b` a boolean, `h` a handle
(to an object, a scene, a user, a table...), `k` one of the package's constants, `t` a table and `v` any value. `...`
stands for any number of values. Functions marked *deprecated or internal* are there for old games.

Arguments are read by their place, and one that is not given reads as nil. An argument of another kind than the
signature asks for is read as follows, and the function goes on with what was read:

- A number (`n`, `k` and names without a prefix): a text that spells a number is that number (`"2.5"` is 2.5); any
  other value is 0, a text that spells none included. Counts, indices and constants are cut to whole numbers, towards
  0 (-1.5 is -1). Where a function takes no negative number, a negative one is 0 (`string.getByte("abc", -1)` is 97);
  some give a negative one a meaning of their own: `string.getSubString("abcdef", -3, 2)` counts from the end and
  gives `"de"`.
- A text (`s`): a number is its text (12 is `"12"`); nil and any other value are the empty text.
- A boolean (`b`): nil and false are false; every other value is true, 0 and the empty text included.
- A handle (`h`, `t`): a value that is no handle, or a handle to something of another kind or to something that is
  gone, names nothing. A function whose handle names nothing does nothing and gives its neutral results: 0, false, nil
  or the empty text, one for each result.

The log is told of some of these, in one warning that names the function, the argument, the model, the handler and the
line, once for each place in a script for as long as the game is loaded, its restarts included. That happens only where
the engine meets the fault anyway:

- A handle that the function needs is no handle at all (nil, a number, a text...), or lies past the handles that the
  running handler call has made. The warning names the first argument of the call that is not of the kind read, which
  may be another than the handle.
- The last argument is read as a number and is not one (missing, nil, a text that spells none). The warning names the
  first argument of the call that is not of the kind read, which may come before the last.
- A table, a boolean, a handle or a function is given where a text is read (`string.getLength({})`). Functions that
  take a missing text for none read such a value as none, and say nothing of it: `string.contains` (`string.contains({},
  "a")` and `string.contains(print, "a")` are false, `string.contains("abc", {})` is true), `hashtable` with its keys,
  and the functions that take the name of a resource, a font, a sound bank, a HUD component, action or template, or a
  joint.

Everything else is read as above in silence. A number before the last that is not one reads as 0 untold:
`object.setTranslation(hBall, 0, "high", 4, object.kGlobalSpace)` sets the ball's y to 0, and the log says nothing,
since the last argument is a number. A handle to something of another kind or to something that is gone is told only
through another argument of the call that is told. Values of `v` and `...` arguments are taken by their own type (the
event functions name those that they leave out), and calls from native plug-ins are never told of.

## Units and ranges

- Angles are in degrees, in `math` (`math.sin(90)` is 1) as in the rotations of `object`.
- HUD colours run from 0 to 255 for each of red, green, blue and opacity; the colours of scenes and lights from 0
  to 1. A HUD colour is drawn at twice its red, green and blue, as materials are: 128 is full, and (64, 128, 32)
  shows as (128, 255, 64). Its opacity is drawn squared: 128 covers about a quarter.
- HUD positions and sizes are percentages of the screen, from the lower left. The points that input handlers receive
  run from -1 to 1 across the screen, (-1, -1) at its lower left.
- An object looks along its direction, `object.getDirection`, which is its -Z axis; a directional light shines that
  way.
- Handles last as long as the handler call that made them: one kept in a variable names nothing, or something else,
  in the next frame.

## Lua as scripts know it

The language is that of Lua 5.0, run by Lua 5.1:

- A function with `...` finds its extra arguments in the table `arg`, with their count in `arg.n`.
- Of Lua's libraries there are the base library with `coroutine`, and Lua 5.0's `string` functions as rows of the
  engine's `string` package. Strings have no methods: write `string.len(s)`, not `s:len()`.
- `math`, `table` and `debug` are the engine's packages: there is no `table.insert` or `math.pi` (`math.kPi` is
  there). There is no `os`, `io`, `load`, `newproxy` or `select`.
- Numbers in the source are the nearest 32-bit floats, as are the numbers that functions give; arithmetic runs in
  doubles.

## Lua files that scripts load

`dofile(sPath)`, `loadfile(sPath)` and `require(sName)` read Lua source files from the game's home folder and from the
folder that holds its packs, never from inside a pack or from anywhere else. `require` tries each part of the search
path in turn, with `?` replaced by the name: the parts, separated by `;`, are those of the global `LUA_PATH` when a
script has set it (`LUA_PATH = "Lib/?.lua"`), else `"?;?.lua"`; the environment variable of that name is not read. A
file that `require` ran is not run again: `require` gives what it returned, or true, and `_LOADED[sName]` holds that.
Their failures read as below. An error that `dofile` or `require` raises begins with the place of the call, as the other
errors of the scripts do: "[Function] Main.load (line 2): cannot read Level.lua", to which the log adds "(called from
[Handler] Main.onInit (line 5))" where a handler called that function.

| call | when the file cannot be read | when it does not compile |
|---|---|---|
| `dofile("Level.lua")` | raises "cannot read Level.lua" | raises Lua's reason |
| `loadfile("Level.lua")` | gives nil and "cannot read Level.lua" | gives nil and Lua's reason |
| `require("Util")` | raises "could not load package \`Util' from path \`?;?.lua'" | raises "error loading package \`Util' (Util.lua:2: ...)" |

A path that leads outside the two folders is also warned of in the log: "require : '/etc/passwd.lua' is outside the
game's folders". An error in the code of such a file is logged with its name and line: "Util.lua (Line 3): ...".

A file loaded this way runs in the same globals as the AI models: it sees their tables and `this`, the model whose
handler is running. Of the engine's packages it sees only the functions and constants that a model's scripts name,
since a model's functions are made known to Lua when the model first runs: a file that calls `string.format` finds
`string` nil unless the scripts of a model that has run name `string.format`. A function in the model that loads the
file, which nothing need call, is enough:

```lua
function Main.usedByUtil()
    return string.format, math.sqrt
end
```

Lua's globals last only until the current user's scene changes: once the scene left is unloaded, at the end of that
frame, Lua starts anew with the models' tables and the engine's packages, and the models keep their variables, but
every other global that a script or a loaded file set is gone, `_LOADED` with it. Ask for a file where it is used, and
`require` runs it again after a change:

```lua
function Main.showScore()
    local Util = require("Util")
    hud.setLabelText(hud.getComponent(application.getCurrentUser(), "Score"), Util.score(this.nScore()))
end
```

## Handlers

A model's functions named below are called by the engine, each with the arguments given, to every instance of the
models that declare it. The input handlers go to every model of the current user that declares them, unless
`input.bindEvent` bound some events: then only those go, each to its own model. A state `S` of a model has the
handlers `S_onEnter`, when it becomes the current state, `S_onLoop`, in every frame after `onEnterFrame`, and
`S_onLeave`. Handlers of any other name are the game's own: `object.sendEvent`, `user.sendEvent`, the models' own
`sendEvent` and `postEvent` and the HUD's actions call them, with the arguments given there.
)doc";

// Said under a package's heading, before its tables.
constexpr std::pair<std::string_view, std::string_view> kPackageNotes[] = {
    {"application", R"doc(
What a player has done is kept in the current user's environment, which is saved by name:
`application.loadCurrentUserEnvironment("Progress")` names it and reads `Saves/Progress.qms` in the game's home, and
gives false, with a warning in the log, while nothing has been saved by that name;
`application.setCurrentUserEnvironmentVariable("nStars", 3)` changes it, and `application.saveCurrentUserEnvironment()`
writes it, so that the next run of the game reads it back.
)doc"},
    {"cache", R"doc(
`cache.getFileStatus` gives where the reception of a file stands, and `cache.getFileSendStatus` where its sending
stands:

| status | |
|---|---|
| 1 | the file is complete in the cache: received, or sent |
| 0 to 0.99 | under way: the part done, at most 0.99; 0 while the size is not known yet |
| -1 | no such file in the cache (none was added by that name), a name that is not of the form `name.ext`, or no cache; also a file of the game's that does not exist, which stays at -1 and never gives -2 |
| -2 | the transfer failed, or the file that arrived could not be used |

A file's address may be a web address or a file of the game's: `cache.addFile("Level.xml", "Level.xml")` takes the file
beside the packs, or in the home, and its status is soon 1. Where no such file is there, the status stays -1: a script
that waits for 1 or -2 after `cache.addFile("Level.xml", "Levle.xml")` waits for ever: after the call, -1 means that the
file is missing.
)doc"},
    {"hud", R"doc(
A button runs an action when it is clicked, `hud.setButtonOnClickedAction(hButton, hAction)`. An action is made of
commands: each begins with `hud.beginActionCommand(hAction, kCommandType)`, takes its arguments one by one from
`hud.pushActionCommandArgument` and ends with `hud.endActionCommand(hAction)`. `hud.kCommandTypeSendEventToUser` takes
the user, a model's name and a handler's name, and calls that handler of the user's model:

```lua
local hAction = hud.newAction(hUser, "Next")
hud.beginActionCommand(hAction, hud.kCommandTypeSendEventToUser)
hud.pushActionCommandArgument(hAction, hUser)
hud.pushActionCommandArgument(hAction, "Main")
hud.pushActionCommandArgument(hAction, "onNextPressed")
hud.endActionCommand(hAction)
```
)doc"},
    {"string", R"doc(
Positions count bytes from 0. Each call reads its text up to the first zero byte, that is, the whole text: a loop of
`string.getByte`, `string.getSubString` or `string.getLength` over the positions of one long text costs the square of
its length (480,000 positions take seconds). Walk a long text with Lua's own `string.byte` and `string.sub`, whose
positions count from 1, which take a byte or a piece where it lies:

```lua
for i = 1, #sText do
    local nByte = string.byte(sText, i)
end
```
)doc"},
    {"system", R"doc(
`system.openURL(sURL, sTarget)` opens a web page or a mail: an `http` or `https` address with a host, or a `mailto`
address that attaches no file. Any other address is refused, with a warning that names it. The player hands the
address to the desktop's opener, `xdg-open`, which opens it in the program that the desktop chose for such addresses,
and goes on at once; the characters that no address holds, such as blanks, go as escapes (`%20`), and the host is
checked in that form, so that a blank host, as in `http:// /x`, is refused, and so is a backslash before the path,
which a browser would read as a slash. `sTarget` does not matter. At most four openers run at once; while four run,
the next addresses are refused. Where the address does not open, the log says why, each line once while the player
runs:

| the log says | when |
|---|---|
| "system.openURL : the desktop has no opener: xdg-open is not on the PATH, and no address opens" | xdg-open is not installed |
| "system.openURL : an address of 131092 bytes is too long for the desktop's opener, xdg-open: '...'" | the address, escaped, has 131,072 bytes or more |
| "system.openURL : the desktop's opener, xdg-open, did not open '...': it found no program to open it with (status 3)" | xdg-open failed; the line gives its status and what that means |
| "system.openURL : the desktop's opener, xdg-open, is opening 4 addresses still: no other opens until one of them is done" | four openers run already |
| "256 failures of the desktop's opener were told : the next go untold" | 256 of the lines above were told |

A player without a window (`--headless`) opens nothing.
)doc"},
    {"xml", R"doc(
`xml.receive` and `xml.send` return whether the transfer could be started; their result comes later, by the status that
`xml.getReceiveStatus` and `xml.getSendStatus` give, which are those of `cache.getFileStatus`, and one more:

| status | |
|---|---|
| 1 | complete: the document holds what was received, or it was sent |
| 0 to 0.99 | under way: the part done |
| -1 | nothing received or sent yet for this document, or its handle names nothing; also a `file://` address of a file that does not exist, which stays at -1 and never gives -2 |
| -2 | the transfer failed |
| -3 | only from `xml.getReceiveStatus`: the text that arrived is not a well-formed document |

Each call of `xml.getReceiveStatus` that finds the status 1 reads the received text into the document again, over what
a script changed since. A file is written and read by its `file://` address, in the game's home, and read beside its
packs: `xml.send(hXML, "file://Notes.xml")` writes Notes.xml into the home at once and gives true, and then
`xml.getSendStatus` gives 1; a file outside those folders gives false, the status -2 and a warning. `xml.receive(hXML,
"file://Level.xml")` reads Level.xml beside the packs, or in the home, and `xml.getReceiveStatus` then gives 1; where
no such file is there, it keeps giving -1, so a script that waits for 1 or -2 after `xml.receive(hXML,
"file://Levle.xml")` waits for ever: after the call, -1 means that the file is missing.
An address without a scheme is sent as a web address: give a file to `xml.send` by its `file://` address.
)doc"},
};

const std::string kHidden = "*deprecated or internal*";

// Markdown would take a "|" for the end of a cell.
std::string Cell(std::string_view text)
{
    std::string cell;
    for (const char character : text)
        character == '|' ? cell += "\\|" : cell += character;
    return cell;
}

std::string Code(std::string_view text)
{
    return text.empty() ? std::string() : "`" + Cell(text) + "`";
}

std::string DescribeValue(const ScriptAPIConstant& constant)
{
    if (const auto* number = std::get_if<float>(&constant.value)) {
        char digits[32];
        return {digits, std::to_chars(digits, std::end(digits), *number).ptr};
    }
    if (const auto* text = std::get_if<const char*>(&constant.value))
        return Code(std::string("\"") + (*text ? *text : "") + "\"");
    return "nil";
}

void WriteHandlers(std::string& out)
{
    out += "\n| handler | arguments | when |\n|---|---|---|\n";
    for (const EngineCore::AIBuiltInHandler& handler : EngineCore::kAIBuiltInHandlers)
        out += "| " + Code(handler.name) + " | " + Code(handler.arguments) + " | " + Cell(handler.when) + " |\n";
}

void WriteFunctions(std::string& out, const ScriptAPIPackage& package)
{
    if (package.GetFunctions().empty())
        return;
    out += "\n| function | arguments | results | |\n|---|---|---|---|\n";
    for (const ScriptAPIFunction& function : package.GetFunctions()) {
        std::string notes = function.description ? Cell(function.description) : std::string();
        if (function.hidden)
            notes = kHidden + (notes.empty() ? "" : " " + notes);
        out += "| " + Code(std::string(package.GetName()) + '.' + function.name) + " | " +
               Code(function.arguments ? function.arguments : "") + " | " +
               Code(function.returns ? function.returns : "") + " | " + notes + " |\n";
    }
}

void WriteConstants(std::string& out, const ScriptAPIPackage& package)
{
    if (package.GetConstants().empty())
        return;
    out += "\n| constant | value | |\n|---|---|---|\n";
    for (const ScriptAPIConstant& constant : package.GetConstants()) {
        if (constant.name)
            out += "| " + Code(std::string(package.GetName()) + '.' + constant.name) + " | " + DescribeValue(constant) +
                   " | " + (constant.hidden ? kHidden : "") + " |\n";
    }
}

} // namespace

std::string WriteScriptReference(std::span<const ScriptAPIPackage* const> packages)
{
    std::string out(kIntroduction);
    WriteHandlers(out);
    out += "\n## Packages\n\n";
    out += "Packages:";
    for (const ScriptAPIPackage* package : packages)
        out += std::string(" [") + package->GetName() + "](#" + package->GetName() + ")";
    out += '\n';

    for (const ScriptAPIPackage* package : packages) {
        out += std::string("\n## ") + package->GetName() + '\n';
        for (const auto& [name, note] : kPackageNotes) {
            if (name == package->GetName())
                out += note;
        }
        if (package->GetFunctions().empty() && package->GetConstants().empty())
            out += "\nNo functions or constants yet.\n";
        WriteFunctions(out, *package);
        WriteConstants(out, *package);
    }
    return out;
}

} // namespace Corvane::Authoring
