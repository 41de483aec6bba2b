// How XML text is read and written. Texts are bytes; no character encoding is interpreted.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

#include <span>

namespace Corvane::EngineCore {

struct XMLEntity {
    char character;
    std::string_view reference;
};

// Empty for none.
using XMLEntityTable = std::span<const XMLEntity>;

inline constexpr XMLEntity kDefaultXMLEntities[] = {
    {'&', "&amp;"}, {'"', "&quot;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"},
};

enum class XMLErrorCode : uint32_t {
    None = 0,
    NotClosed = 2,
    NotNested,
    BadAttribute,
    NoRootElement,
    TooDeep,
    OutOfMemory
};

// The first error that a parse met. Later ones do not replace it.
struct XMLError {
    XMLErrorCode code = XMLErrorCode::None;
    const char* message = "no error occurs";
    size_t position = 0; // in bytes from the start of the text

    explicit operator bool() const { return code != XMLErrorCode::None; }
};

struct ParseInfo {
    bool trimValues = false; // strip blanks too; tabs and line ends always are
    bool translateReferences = true;
    XMLEntityTable entities = kDefaultXMLEntities;
    char escapeCharacter = '\\'; // keeps the "<" or quote behind it from ending a value, and stays in that value
    bool forceParse = false;     // skip closing tags of the wrong name
    // Make no node past what the scripts' values may hold (ScriptMemory): for the scripts' own parses, not for the
    // engine's documents, such as a saved environment.
    bool withinScriptBound = false;

    XMLError error;
};

struct XMLWriteOptions {
    bool newLines = true;
    bool translateEntities = true;
    char quotationMark = '"';
    XMLEntityTable entities = kDefaultXMLEntities;
    uint32_t indentation = 0; // in tabs
};

} // namespace Corvane::EngineCore
