#include "EngineCore/HighLevel/XML/XMLMarkup.h"

#include <string>

namespace Corvane::EngineCore {

namespace {

class XMLWriter {
public:
    explicit XMLWriter(const XMLWriteOptions& options) : m_options(options) {}

    String GetText() const { return String(m_text); }

    // The document begins a line like any other node, so its text starts with two line breaks.
    void Write(const XMLNode& node)
    {
        BeginLine();
        const auto markup = std::ranges::find(kXMLMarkups, node.GetKind(), &XMLMarkup::kind);
        if (markup != std::end(kXMLMarkups)) {
            m_text.append(markup->opening).append(node.GetValue().View()).append(markup->closing);
        } else if (node.GetKind() == XMLNode::Kind::ProcessingInstruction) {
            BeginTag("<?", node);
            m_text += "?>";
        } else if (node.GetKind() == XMLNode::Kind::Document) {
            WriteChildren(node);
        } else {
            WriteElement(node);
        }
    }

    void Write(const XMLAttr& attribute)
    {
        if (attribute.IsEmpty())
            return;
        const char quote = attribute.value.IsEmpty() ? '"' : m_options.quotationMark;
        m_text.append(attribute.name.View()).append({'=', quote});
        WriteValue(attribute.value);
        m_text += {quote, ' '};
    }

private:
    void BeginLine()
    {
        if (m_options.newLines)
            m_text.append("\r\n").append(m_options.indentation, '\t');
    }

    void BeginTag(std::string_view opening, const XMLNode& node)
    {
        m_text.append(opening).append(node.GetName().View());
        if (node.GetAttributeCount() > 0)
            m_text += ' ';
        for (const Owned<XMLAttr>& attribute : node.GetAttributes())
            Write(*attribute);
    }

    void WriteElement(const XMLNode& element)
    {
        BeginTag("<", element);
        const bool hasChildren = element.GetChildCount() > 0;
        if (!hasChildren && element.GetValue().IsEmpty()) {
            m_text += "/>";
            return;
        }
        m_text += '>';
        ++m_options.indentation;
        WriteChildren(element);
        --m_options.indentation;
        WriteValue(element.GetValue());
        if (hasChildren)
            BeginLine();
        m_text.append("</").append(element.GetName().View()).append(">");
    }

    void WriteChildren(const XMLNode& node)
    {
        for (const Owned<XMLNode>& child : node.GetChildren())
            Write(*child);
    }

    void WriteValue(std::string_view value)
    {
        const XMLEntityTable entities = m_options.translateEntities ? m_options.entities : XMLEntityTable();
        for (const char character : value) {
            const auto entity = std::ranges::find(entities, character, &XMLEntity::character);
            if (entity != entities.end())
                m_text += entity->reference;
            else
                m_text += character;
        }
    }

    XMLWriteOptions m_options;
    std::string m_text;
};

} // namespace

String XMLAttr::WriteToString(const XMLWriteOptions& options) const
{
    XMLWriter writer(options);
    writer.Write(*this);
    return writer.GetText();
}

String XMLNode::WriteToString(const XMLWriteOptions& options) const
{
    XMLWriter writer(options);
    writer.Write(*this);
    return writer.GetText();
}

} // namespace Corvane::EngineCore
