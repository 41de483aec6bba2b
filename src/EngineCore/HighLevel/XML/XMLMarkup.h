// The kinds of node whose body is kept as raw text, for the parser and the writer.
#pragma once

#include "EngineCore/HighLevel/XML/XMLNode.h"

namespace Corvane::EngineCore {

struct XMLMarkup {
    XMLNode::Kind kind;
    std::string_view name;
    std::string_view opening;
    std::string_view closing;
};

inline constexpr XMLMarkup kXMLMarkups[] = {
    {XMLNode::Kind::Comment, "#COMMENT", "<!--", "-->"},
    {XMLNode::Kind::CData, "#CDATA", "<![CDATA[", "]]>"},
    {XMLNode::Kind::DocType, "#DOCTYPE", "<!DOCTYPE", ">"},
};

} // namespace Corvane::EngineCore
