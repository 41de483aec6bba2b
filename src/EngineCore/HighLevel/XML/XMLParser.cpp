#include "EngineCore/HighLevel/XML/XMLParser.h"

#include "EngineCore/HighLevel/XML/XMLDoc.h"
#include "EngineCore/HighLevel/XML/XMLMarkup.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <string>

namespace Corvane::EngineCore {

namespace {

constexpr size_t kNowhere = std::string_view::npos;
constexpr const char* kNotClosed = " not closed ";

std::string_view Strip(std::string_view text, std::string_view set)
{
    const size_t first = text.find_first_not_of(set);
    return first == kNowhere ? std::string_view() : text.substr(first, text.find_last_not_of(set) + 1 - first);
}

// Tabs and line ends around a text are layout. Blanks are content, unless there is nothing else.
std::string_view Tidy(std::string_view text, bool stripBlanks = false)
{
    text = Strip(text, "\t\r\n");
    const std::string_view withoutBlanks = Strip(text, " ");
    return stripBlanks || withoutBlanks.empty() ? withoutBlanks : text;
}

bool BeginsWithInAnyCase(std::string_view text, std::string_view upperCasePrefix)
{
    return std::ranges::equal(text.substr(0, upperCasePrefix.size()), upperCasePrefix, {}, Ascii::ToUpper);
}

} // namespace

const char* XMLNode::Load(const char* text, XMLDoc* document, ParseInfo& info)
{
    RemoveAll();
    XMLParser parser(text, document, info);
    return parser.ReadFirstElement(*this, m_parent ? m_parent : document) ? parser.GetRest() : nullptr;
}

XMLParser::XMLParser(const char* text, XMLDoc* document, ParseInfo& info)
    : m_rest(text ? text : ""),
      m_start(m_rest.data()),
      m_lastInstructionEnd(m_rest.rfind("?>")),
      m_document(document),
      m_info(info)
{}

bool XMLParser::ReadDocument()
{
    Owned<XMLNode> root = MakeOwned<XMLNode>();
    if (!root)
        return FailForMemory();
    if (!ReadFirstElement(*root, m_document))
        return false;
    if (!m_document->Adopt(std::move(root)))
        return FailForMemory();

    for (;;) {
        const std::string_view leftOver = m_rest;
        SkipSpaces();
        if (const Outcome outcome = ReadMarkup(m_document); outcome != Outcome::Read) {
            m_rest = leftOver;
            return outcome == Outcome::Absent;
        }
    }
}

bool XMLParser::ReadFirstElement(XMLNode& element, XMLNode* holder)
{
    while (SkipToTag() && !IsAt("</")) {
        switch (ReadMarkup(holder)) {
        case Outcome::Absent: return ReadElement(element, 1);
        case Outcome::Failed: return false;
        case Outcome::Read: break;
        }
    }
    return Fail(XMLErrorCode::NoRootElement, "no root element");
}

bool XMLParser::ReadElement(XMLNode& element, uint32_t depth)
{
    if (depth > XMLNode::kMaxNesting)
        return Fail(XMLErrorCode::TooDeep, "elements nested too deeply");
    ReportProgress();

    Skip("<");
    element.SetName(Take(m_rest.find_first_of(" />\t\r\n")));
    if (!ReadAttributes(element))
        return false;
    if (Skip("/"))
        return Skip(">") || Fail(XMLErrorCode::NotClosed, "Element must be closed.");
    if (!Skip(">"))
        return FailAsCutShort();
    return ReadText(element, kNotClosed) && ReadContent(element, depth);
}

bool XMLParser::ReadContent(XMLNode& element, uint32_t depth)
{
    while (SkipToTag()) {
        if (!Skip("</")) {
            if (!ReadChild(element, depth + 1))
                return false;
            if (!m_rest.empty() && !ReadText(element, "it must be closed "))
                return false;
            continue;
        }

        SkipSpaces();
        const size_t nameLength = m_rest.find_first_of(" >\t\r\n");
        if (nameLength == kNowhere)
            return Fail(XMLErrorCode::NotClosed, "not closed ");
        const std::string_view name = Take(nameLength);
        SkipSpaces();
        Skip(">");
        if (element.GetName() == name)
            return true;
        if (!m_info.forceParse)
            return Fail(XMLErrorCode::NotNested, "not wel-formed.");
        if (m_rest.empty())
            return true;
    }
    return FailAsCutShort();
}

bool XMLParser::ReadChild(XMLNode& parent, uint32_t depth)
{
    if (const Outcome outcome = ReadMarkup(&parent); outcome != Outcome::Absent)
        return outcome == Outcome::Read;

    Owned<XMLNode> child = HasRoomForNode() ? MakeOwned<XMLNode>() : nullptr;
    if (!child)
        return FailForMemory();
    if (!ReadElement(*child, depth))
        return false;
    return child->GetName().IsEmpty() || parent.Adopt(std::move(child)) || FailForMemory();
}

bool XMLParser::ReadText(XMLNode& element, const char* messageIfEndless)
{
    if (!element.GetValue().IsEmpty())
        return true;
    const size_t length = FindUnescaped("<");
    if (length == kNowhere)
        return Fail(XMLErrorCode::NotClosed, messageIfEndless);
    element.SetValue(Decode(Take(length)));
    return true;
}

// An instruction's attributes are read from its body alone, so there the end of the text may end a name or a value.
bool XMLParser::ReadAttributes(XMLNode& node)
{
    const bool mayEndWithText = node.GetKind() == XMLNode::Kind::ProcessingInstruction;
    for (SkipSpaces(); !m_rest.empty() && !IsAt("/") && !IsAt(">"); SkipSpaces()) {
        const size_t nameLength = m_rest.find_first_of(" =");
        if (nameLength == kNowhere && !mayEndWithText)
            return Fail(XMLErrorCode::BadAttribute, "attribute has error ");
        XMLAttr* attribute = HasRoomForNode() ? node.AddAttribute(Tidy(Take(nameLength)), {}) : nullptr;
        if (!attribute)
            return FailForMemory();
        SkipSpaces();
        if (Skip("=") && !ReadAttributeValue(*attribute, mayEndWithText))
            return false;
    }
    return true;
}

bool XMLParser::ReadAttributeValue(XMLAttr& attribute, bool mayEndWithText)
{
    SkipSpaces();
    const std::string_view quote = Take(IsAt("\"") || IsAt("'") ? 1 : 0);
    const size_t length = FindUnescaped(quote.empty() ? " >" : quote);
    if (length == kNowhere && !mayEndWithText)
        return FailAsCutShort();
    attribute.value = Decode(Take(length));
    attribute.CountBytes();
    Skip(quote);
    return true;
}

// Anything but an element or a text. A "<?" that never ends passes for the start of an element.
XMLParser::Outcome XMLParser::ReadMarkup(XMLNode* holder)
{
    if (IsAt("<?") && m_lastInstructionEnd != kNowhere && m_lastInstructionEnd >= GetPosition() + 2)
        return ReadInstruction(m_rest.find("?>", 2)) ? Outcome::Read : Outcome::Failed;
    for (const XMLMarkup& markup : kXMLMarkups) {
        if (BeginsWithInAnyCase(m_rest, markup.opening))
            return ReadRawMarkup(markup, holder) ? Outcome::Read : Outcome::Failed;
    }
    return Outcome::Absent;
}

bool XMLParser::ReadRawMarkup(const XMLMarkup& markup, XMLNode* holder)
{
    ReportProgress();
    Take(markup.opening.size());
    const std::string_view body = Take(m_rest.find(markup.closing));
    if (!Skip(markup.closing))
        return FailAsCutShort();
    return !holder || (HasRoomForNode() && holder->Adopt(XMLNode::CreateNode(markup.name, Tidy(body), markup.kind))) ||
           FailForMemory();
}

// Instructions belong to the document, wherever they stand.
bool XMLParser::ReadInstruction(size_t length)
{
    ReportProgress();
    XMLParser body = *this;
    body.m_rest = Take(length);
    Skip("?>");
    if (!m_document)
        return true;

    body.Skip("<?");
    const std::string_view name = body.Take(body.m_rest.find_first_of(" ?>"));
    XMLNode* instruction = m_document->Adopt(XMLNode::CreateNode(name, {}, XMLNode::Kind::ProcessingInstruction));
    return instruction ? body.ReadAttributes(*instruction) : FailForMemory();
}

bool XMLParser::Skip(std::string_view text)
{
    if (!IsAt(text))
        return false;
    m_rest.remove_prefix(text.size());
    return true;
}

bool XMLParser::SkipToTag()
{
    Take(m_rest.find('<'));
    return !m_rest.empty();
}

void XMLParser::SkipSpaces()
{
    while (!m_rest.empty() && Ascii::IsSpace(m_rest.front()))
        m_rest.remove_prefix(1);
}

// At most what is left.
std::string_view XMLParser::Take(size_t count)
{
    const std::string_view taken = m_rest.substr(0, count);
    m_rest.remove_prefix(taken.size());
    return taken;
}

size_t XMLParser::FindUnescaped(std::string_view set) const
{
    size_t index = m_rest.find_first_of(set);
    while (index != kNowhere && index > 0 && m_rest[index - 1] == m_info.escapeCharacter)
        index = m_rest.find_first_of(set, index + 1);
    return index;
}

String XMLParser::Decode(std::string_view raw) const
{
    raw = Tidy(raw, m_info.trimValues);
    if (!m_info.translateReferences || raw.find('&') == kNowhere)
        return String(raw);

    std::string text;
    while (!raw.empty()) {
        const auto entity = std::ranges::find_if(
            m_info.entities, [&](const XMLEntity& candidate) { return raw.starts_with(candidate.reference); });
        const XMLEntity next = entity != m_info.entities.end() ? *entity : XMLEntity{raw.front(), raw.substr(0, 1)};
        text += next.character;
        raw.remove_prefix(next.reference.size());
    }
    return String(text);
}

void XMLParser::ReportProgress() const
{
    if (m_document)
        m_document->SetProgressCurrent(static_cast<uint32_t>(GetPosition()));
}

bool XMLParser::Fail(XMLErrorCode code, const char* message)
{
    if (!m_info.error)
        m_info.error = {code, message, GetPosition()};
    return false;
}

bool XMLParser::FailAsCutShort()
{
    return Fail(XMLErrorCode::NotClosed, kNotClosed);
}

// A script's text of many small elements would pass the scripts' bound long before its own size does.
bool XMLParser::HasRoomForNode() const
{
    return !m_info.withinScriptBound || ScriptMemory::HasRoomForValues(sizeof(XMLNode));
}

bool XMLParser::FailForMemory()
{
    return Fail(XMLErrorCode::OutOfMemory, "out of memory");
}

} // namespace Corvane::EngineCore
