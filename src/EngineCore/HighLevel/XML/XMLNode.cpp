#include "EngineCore/HighLevel/XML/XMLNode.h"

namespace Corvane::EngineCore {

namespace {

// The deepest text that parses has a document above its elements and may have a comment below them.
constexpr uint32_t kMaxLevels = XMLNode::kMaxNesting + 2;

template <class T>
uint32_t IndexOf(const Array<Owned<T>>& items, const T* item)
{
    const auto found = std::ranges::find(items, item, &Owned<T>::get);
    return found == items.end() ? kNoIndex : static_cast<uint32_t>(found - items.begin());
}

// A node's children and attributes double as they are appended: a text may hold any number of either. An insertion
// before the last child leaves the growth to the array, which makes its new room on the side that it moves.
template <class T>
bool MakeRoomForOneMore(Array<T>& items)
{
    return items.GetCount() < items.GetCapacity() || items.Reserve(std::max<uint32_t>(items.GetCount(), 4));
}

template <class T>
bool RemoveAt(Array<T>& items, uint32_t index)
{
    if (index >= items.GetCount())
        return false;
    items.RemoveAt(index);
    return true;
}

} // namespace

Owned<XMLNode> XMLNode::CreateNode(std::string_view name, std::string_view value, Kind kind)
{
    Owned<XMLNode> node = MakeOwned<XMLNode>(MemoryTag::General, kind);
    if (node) {
        node->m_name = name;
        node->m_value = value;
        node->CountBytes();
    }
    return node;
}

void XMLNode::SetValue(std::string_view value)
{
    const bool isBlank = value.find_first_not_of(" \t\r\n") == std::string_view::npos;
    m_value = isBlank ? std::string_view() : value;
    CountBytes();
}

// The child found is the one that a walk asks about next.
XMLNode* XMLNode::FindChild(std::string_view name, uint32_t start) const
{
    for (uint32_t index = start; index < GetChildCount(); ++index) {
        if (m_children[index]->m_name == name) {
            m_lastFoundChild = index;
            return m_children[index].get();
        }
    }
    return nullptr;
}

XMLNode* XMLNode::GetNextSibling() const
{
    return m_parent ? m_parent->GetChildAt(m_parent->IndexOfChild(this) + 1) : nullptr;
}

XMLNode* XMLNode::GetNextSibling(std::string_view name) const
{
    return m_parent ? m_parent->FindChild(name, m_parent->IndexOfChild(this) + 1) : nullptr;
}

uint32_t XMLNode::IndexOfChild(const XMLNode* child) const
{
    // A walk asks for the child last found or for one beside it, in either direction, also while the children before
    // it are removed one after the other.
    for (const uint32_t near : {m_lastFoundChild, m_lastFoundChild + 1, m_lastFoundChild - 1}) {
        if (child && GetChildAt(near) == child)
            return m_lastFoundChild = near;
    }
    return m_lastFoundChild = IndexOf(m_children, child);
}

XMLNode* XMLNode::InsertChildBefore(const XMLNode* reference, Owned<XMLNode> node)
{
    const uint32_t index = IndexOfChild(reference);
    return InsertChildAt(index == kNoIndex ? GetChildCount() : index, std::move(node));
}

XMLNode* XMLNode::InsertChildAfter(const XMLNode* reference, Owned<XMLNode> node)
{
    const uint32_t index = IndexOfChild(reference);
    return InsertChildAt(index == kNoIndex ? GetChildCount() : index + 1, std::move(node));
}

XMLNode* XMLNode::InsertChildAt(uint32_t index, Owned<XMLNode> node)
{
    if (!node || !m_value.IsEmpty() || CountAncestors() + 1 + node->CountLevels() > kMaxLevels)
        return nullptr;
    return Adopt(std::min(index, GetChildCount()), std::move(node));
}

XMLNode* XMLNode::Adopt(uint32_t index, Owned<XMLNode> node)
{
    if (!node)
        return nullptr;
    if (index == GetChildCount() && !MakeRoomForOneMore(m_children))
        return nullptr;
    node->m_parent = this;
    const bool inserted = m_children.InsertAt(index, std::move(node));
    CountBytes();
    return inserted ? GetChildAt(index) : nullptr;
}

bool XMLNode::RemoveChildAt(uint32_t index)
{
    return RemoveAt(m_children, index);
}

XMLAttr* XMLNode::GetAttribute(std::string_view name) const
{
    for (const Owned<XMLAttr>& attribute : m_attributes) {
        if (attribute->name == name)
            return attribute.get();
    }
    return nullptr;
}

const char* XMLNode::GetAttributeValue(const char* name) const
{
    if (!name)
        return m_value.CStr();
    const XMLAttr* attribute = GetAttribute(name);
    return attribute ? attribute->value.CStr() : nullptr;
}

XMLAttr* XMLNode::AddAttribute(std::string_view name, std::string_view value)
{
    return AppendAttribute(MakeOwned<XMLAttr>(MemoryTag::General, name, value));
}

XMLAttr* XMLNode::AppendAttribute(Owned<XMLAttr> attribute)
{
    if (!attribute || !MakeRoomForOneMore(m_attributes))
        return nullptr;
    const uint32_t index = m_attributes.Add(std::move(attribute));
    CountBytes();
    return GetAttributeAt(index);
}

bool XMLNode::RemoveAttributeAt(uint32_t index)
{
    return RemoveAt(m_attributes, index);
}

bool XMLNode::RemoveAttribute(const XMLAttr* attribute)
{
    return RemoveAttributeAt(IndexOf(m_attributes, attribute));
}

void XMLNode::RemoveAll()
{
    m_attributes.RemoveAll(true);
    m_children.RemoveAll(true);
    CountBytes();
}

Owned<XMLNode> XMLNode::CloneWithoutChildren() const
{
    Owned<XMLNode> copy = CreateNode(m_name, {}, m_kind);
    if (!copy)
        return nullptr;
    copy->SetValue(m_value);
    if (!copy->m_attributes.Reserve(GetAttributeCount()))
        return nullptr;
    for (const Owned<XMLAttr>& attribute : m_attributes) {
        if (!copy->AddAttribute(attribute->name, attribute->value))
            return nullptr;
    }
    return copy;
}

Owned<XMLNode> XMLNode::Clone() const
{
    Owned<XMLNode> copy = CloneWithoutChildren();
    if (copy && !copy->m_children.Reserve(GetChildCount()))
        return nullptr;
    for (const Owned<XMLNode>& child : m_children) {
        if (!copy || !copy->Adopt(child->Clone()))
            return nullptr;
    }
    return copy;
}

// The copy is complete before anything is freed, because the original may be a descendant of this node.
bool XMLNode::CopyFrom(const XMLNode& original)
{
    return &original == this || Become(original.CloneWithoutChildren());
}

bool XMLNode::CopyBranch(const XMLNode& original)
{
    return &original == this || Become(original.Clone());
}

bool XMLNode::Become(Owned<XMLNode> other)
{
    if (!other || CountAncestors() + other->CountLevels() > kMaxLevels)
        return false;
    m_kind = other->m_kind;
    m_name = std::move(other->m_name);
    m_value = std::move(other->m_value);
    m_attributes = std::move(other->m_attributes);
    m_children = std::move(other->m_children);
    for (const Owned<XMLNode>& child : m_children)
        child->m_parent = this;
    CountBytes();
    return true;
}

uint32_t XMLNode::CountAncestors() const
{
    uint32_t count = 0;
    for (const XMLNode* node = m_parent; node; node = node->m_parent)
        ++count;
    return count;
}

uint32_t XMLNode::CountLevels() const
{
    uint32_t below = 0;
    for (const Owned<XMLNode>& child : m_children)
        below = std::max(below, child->CountLevels());
    return 1 + below;
}

} // namespace Corvane::EngineCore
