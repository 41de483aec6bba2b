// The root of an XML tree, with the settings and the outcome of parsing into it.
#pragma once

#include "EngineCore/HighLevel/XML/XMLNode.h"
#include "EngineCore/LowLevel/Core/ProgressData.h"

namespace Corvane::EngineCore {

class XMLDoc : public ProgressData, public XMLNode {
public:
    XMLDoc() : XMLNode(Kind::Document) {}

    // Adds the root element of a zero-terminated text and the declarations and comments around it. Gives the text that
    // is left over, or null with the reason in the settings, which are the document's own unless others are passed.
    const char* Load(const char* text, ParseInfo* info = nullptr);
    void Empty() { RemoveAll(); }

    XMLNode* GetRootElement() const;

    ParseInfo& GetParseInfo() { return m_parseInfo; }
    const XMLError& GetError() const { return m_parseInfo.error; }
    bool HasError() const { return static_cast<bool>(GetError()); }
    void ResetError() { m_parseInfo.error = {}; }

private:
    ParseInfo m_parseInfo;
};

} // namespace Corvane::EngineCore
