// One pass of the forgiving recursive-descent parser behind XMLDoc::Load and XMLNode::Load.
//
// It knows no namespaces, encodings or numeric references. Of an element's runs of text it keeps the first that is not
// blank. Each Read function starts at its opening mark; on failure it records the error and gives false.
#pragma once

#include "EngineCore/HighLevel/XML/XMLNode.h"

namespace Corvane::EngineCore {

struct XMLMarkup;

class XMLParser {
public:
    // The document may be null, except for `ReadDocument`.
    XMLParser(const char* text, XMLDoc* document, ParseInfo& info);

    bool ReadDocument();
    // The first element of the text. The markup before it goes to `holder`, or nowhere when that is null.
    bool ReadFirstElement(XMLNode& element, XMLNode* holder);

    const char* GetRest() const { return m_rest.data(); }

private:
    enum class Outcome : uint8_t { Absent, Read, Failed };

    bool ReadElement(XMLNode& element, uint32_t depth);
    bool ReadContent(XMLNode& element, uint32_t depth);
    bool ReadChild(XMLNode& parent, uint32_t depth);
    bool ReadText(XMLNode& element, const char* messageIfEndless);
    bool ReadAttributes(XMLNode& node);
    bool ReadAttributeValue(XMLAttr& attribute, bool mayEndWithText);
    Outcome ReadMarkup(XMLNode* holder);
    bool ReadRawMarkup(const XMLMarkup& markup, XMLNode* holder);
    bool ReadInstruction(size_t length);

    bool IsAt(std::string_view text) const { return m_rest.starts_with(text); }
    bool Skip(std::string_view text);
    bool SkipToTag();
    void SkipSpaces();
    std::string_view Take(size_t count);
    size_t FindUnescaped(std::string_view set) const;
    String Decode(std::string_view raw) const;

    size_t GetPosition() const { return static_cast<size_t>(m_rest.data() - m_start); }
    void ReportProgress() const;
    bool Fail(XMLErrorCode code, const char* message);
    bool FailAsCutShort();
    bool HasRoomForNode() const;
    bool FailForMemory();

    std::string_view m_rest;
    const char* m_start;
    size_t m_lastInstructionEnd; // found once, or every "<?" without an end would search the rest of the text again
    XMLDoc* m_document;
    ParseInfo& m_info;
};

} // namespace Corvane::EngineCore
