// A node of an XML tree. It owns its attributes and children, whose addresses last until they are removed.
// A tree is used by one thread at a time.
#pragma once

#include "EngineCore/HighLevel/XML/XMLSettings.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

namespace Corvane::EngineCore {

class XMLDoc;

// What nodes and attributes hold counts against the scripts' bound (ScriptMemory), whoever holds the document.
struct XMLAttr {
    XMLAttr(std::string_view name, std::string_view value) : name(name), value(value) { CountBytes(); }
    XMLAttr(const XMLAttr&) = delete;
    XMLAttr& operator=(const XMLAttr&) = delete;

    String name;
    String value;

    bool IsEmpty() const { return name.IsEmpty() && value.IsEmpty(); }
    String WriteToString(const XMLWriteOptions& options = {}) const;
    // After a change of the name or the value.
    void CountBytes() { m_bytes.Set(sizeof(XMLAttr) + name.GetLength() + value.GetLength()); }

private:
    ScriptMemory::Share m_bytes;
};

class XMLNode {
public:
    enum class Kind : uint8_t { Element = 1, ProcessingInstruction, Comment, CData, DocType, Document };

    // Parsing, writing, copying and freeing all recurse, so neither a text nor a script may nest elements without end.
    static constexpr uint32_t kMaxNesting = 1000;

    explicit XMLNode(Kind kind = Kind::Element) : m_kind(kind) { CountBytes(); }
    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;

    // The value is stored even when it is only white space.
    static Owned<XMLNode> CreateNode(std::string_view name, std::string_view value = {}, Kind kind = Kind::Element);
    // A detached deep copy.
    Owned<XMLNode> Clone() const;

    Kind GetKind() const { return m_kind; }
    const String& GetName() const { return m_name; }
    void SetName(std::string_view name)
    {
        m_name = name;
        CountBytes();
    }
    // An element's text, or the body of a comment, CDATA section or document type.
    const String& GetValue() const { return m_value; }
    // White space alone empties the value.
    void SetValue(std::string_view value);

    // Look-ups give null for what is not there.
    XMLNode* GetParent() const { return m_parent; }
    uint32_t GetChildCount() const { return m_children.GetCount(); }
    XMLNode* GetChildAt(uint32_t index) const { return index < GetChildCount() ? m_children[index].get() : nullptr; }
    std::span<const Owned<XMLNode>> GetChildren() const { return m_children; }
    XMLNode* GetChild(std::string_view name) const { return FindChild(name, 0); }
    XMLNode* GetFirstChild() const { return GetChildAt(0); }
    XMLNode* GetFirstChild(std::string_view name) const { return GetChild(name); }
    XMLNode* GetNextSibling() const;
    XMLNode* GetNextSibling(std::string_view name) const;
    uint32_t IndexOfChild(const XMLNode* child) const; // or kNoIndex

    // These give the new child. They give null when this node has a value, or when the tree would grow too deep.
    // A reference that is not a child of this node appends. A copy may be of this node or of one of its ancestors.
    XMLNode* AppendChild(Owned<XMLNode> node) { return InsertChildAt(GetChildCount(), std::move(node)); }
    XMLNode* AppendChild(std::string_view name, std::string_view value = {})
    {
        return AppendChild(CreateNode(name, value));
    }
    // An index past the last child appends.
    XMLNode* InsertChildAt(uint32_t index, Owned<XMLNode> node);
    XMLNode* InsertChildBefore(const XMLNode* reference, Owned<XMLNode> node);
    XMLNode* InsertChildAfter(const XMLNode* reference, Owned<XMLNode> node);
    XMLNode* AppendChildCopy(const XMLNode& original) { return AppendChild(original.Clone()); }
    XMLNode* InsertChildCopyBefore(const XMLNode* reference, const XMLNode& original)
    {
        return InsertChildBefore(reference, original.Clone());
    }
    XMLNode* InsertChildCopyAfter(const XMLNode* reference, const XMLNode& original)
    {
        return InsertChildAfter(reference, original.Clone());
    }
    bool RemoveChildAt(uint32_t index);
    bool RemoveChild(const XMLNode* child) { return RemoveChildAt(IndexOfChild(child)); }

    uint32_t GetAttributeCount() const { return m_attributes.GetCount(); }
    XMLAttr* GetAttributeAt(uint32_t index) const
    {
        return index < GetAttributeCount() ? m_attributes[index].get() : nullptr;
    }
    std::span<const Owned<XMLAttr>> GetAttributes() const { return m_attributes; }
    XMLAttr* GetAttribute(std::string_view name) const;
    // Null without such an attribute. A null name asks for the node's own value.
    const char* GetAttributeValue(const char* name) const;
    // Names may repeat.
    XMLAttr* AddAttribute(std::string_view name, std::string_view value);
    XMLAttr* AppendAttribute(Owned<XMLAttr> attribute);
    bool RemoveAttributeAt(uint32_t index);
    bool RemoveAttribute(const XMLAttr* attribute);

    // Frees the attributes and the children.
    void RemoveAll();

    // This node becomes a copy of the other, without or with its children, and keeps its own place in its tree.
    // On failure it is unchanged.
    bool CopyFrom(const XMLNode& original);
    bool CopyBranch(const XMLNode& original);

    // Parses the first element of a zero-terminated text into this node. Gives the rest of the text, or null with the
    // reason in `info`. The document, if any, receives the processing instructions and reports the progress.
    const char* Load(const char* text, XMLDoc* document, ParseInfo& info);
    String WriteToString(const XMLWriteOptions& options = {}) const;

private:
    friend class XMLParser;

    XMLNode* FindChild(std::string_view name, uint32_t start) const;
    // Without the checks of `InsertChildAt`: a parsed element may have both text and children.
    XMLNode* Adopt(uint32_t index, Owned<XMLNode> node);
    XMLNode* Adopt(Owned<XMLNode> node) { return Adopt(GetChildCount(), std::move(node)); }
    Owned<XMLNode> CloneWithoutChildren() const;
    bool Become(Owned<XMLNode> other);
    uint32_t CountAncestors() const;
    uint32_t CountLevels() const;
    // After a change of what the node holds itself; its attributes and children count for themselves.
    void CountBytes()
    {
        const size_t slots = size_t(m_attributes.GetSlotCount()) + m_children.GetSlotCount();
        m_bytes.Set(sizeof(XMLNode) + m_name.GetLength() + m_value.GetLength() + slots * sizeof(Owned<XMLNode>));
    }

    Kind m_kind;
    mutable uint32_t m_lastFoundChild = 0;
    XMLNode* m_parent = nullptr;
    String m_name;
    String m_value;
    Array<Owned<XMLAttr>> m_attributes;
    Array<Owned<XMLNode>> m_children;
    ScriptMemory::Share m_bytes;
};

} // namespace Corvane::EngineCore
