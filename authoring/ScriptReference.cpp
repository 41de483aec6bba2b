#include "authoring/ScriptReference.h"

#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"

#include <charconv>
#include <string_view>

namespace Corvane::Authoring {

using EngineCore::ScriptAPIConstant;
using EngineCore::ScriptAPIFunction;
using EngineCore::ScriptAPIPackage;

namespace {

constexpr std::string_view kIntroduction = R"(# Script API

Every function and constant that a game's Lua scripts can reach, package by package. This file is generated from the
engine's own tables by `cmake --build build --target script-reference`: do not edit it by hand.

The first letter of each argument and result gives its type: `n` a number, `s` a string, `b` a boolean, `h` a handle
(to an object, a scene, a user, a table...), `k` one of the package's constants, `t` a table and `v` any value. `...`
stands for any number of values. Functions marked *deprecated or internal* are there for old games.
)";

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
    out += "\nPackages:";
    for (const ScriptAPIPackage* package : packages)
        out += std::string(" [") + package->GetName() + "](#" + package->GetName() + ")";
    out += '\n';

    for (const ScriptAPIPackage* package : packages) {
        out += std::string("\n## ") + package->GetName() + '\n';
        if (package->GetFunctions().empty() && package->GetConstants().empty())
            out += "\nNo functions or constants yet.\n";
        WriteFunctions(out, *package);
        WriteConstants(out, *package);
    }
    return out;
}

} // namespace Corvane::Authoring
