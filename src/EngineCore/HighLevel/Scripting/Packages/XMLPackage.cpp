// The `xml` package. Comments and the like count as children, and are handed out as elements.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptVariables.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

using std::string_view;

// Elements

XMLNode* GetElementParent(XMLNode& element)
{
    XMLNode* parent = element.GetParent();
    return parent && parent->GetKind() == XMLNode::Kind::Element ? parent : nullptr;
}

XMLNode* GetElementFirstChildWithName(XMLNode& element, const char* name)
{
    return name ? element.GetChild(name) : element.GetFirstChild();
}

XMLNode* GetElementNextSiblingWithName(XMLNode& element, const char* name)
{
    return name ? element.GetNextSibling(name) : element.GetNextSibling();
}

// clang-format off
XMLNode* GetElementFirstChild(XMLNode& element) { return element.GetFirstChild(); }
XMLNode* GetElementNextSibling(XMLNode& element) { return element.GetNextSibling(); }
String ToString(XMLNode& element) { return element.WriteToString(); }
// clang-format on

// What the engine will hold for a new node.
size_t GetNodeBytes(string_view name, string_view value)
{
    return sizeof(XMLNode) + sizeof(Owned<XMLNode>) + name.size() + value.size() + 2;
}

// Any index but 0 inserts behind the child that has it. By index, since looking the child up again walks the children.
XMLNode* Insert(XMLNode& parent, uint32_t index, Owned<XMLNode> child)
{
    const uint32_t behind = index < kNoIndex ? index + 1 : index;
    return parent.InsertChildAt(index == 0 ? 0 : behind, std::move(child));
}

XMLNode* AppendElementChild(ScriptCall& call, XMLNode& parent, string_view name, string_view value)
{
    return call.HasRoomFor(GetNodeBytes(name, value)) ? parent.AppendChild(name, value) : nullptr;
}

XMLNode* InsertElementChildAt(ScriptCall& call, XMLNode& parent, uint32_t index, string_view name, string_view value)
{
    return call.HasRoomFor(GetNodeBytes(name, value)) ? Insert(parent, index, XMLNode::CreateNode(name, value))
                                                      : nullptr;
}

XMLNode* AppendElementChildElement(ScriptCall& call, XMLNode& parent, const XMLNode& original)
{
    return call.HasRoomFor(GetBytesOfCopy(original)) ? parent.AppendChildCopy(original) : nullptr;
}

XMLNode* InsertElementChildElementAt(ScriptCall& call, XMLNode& parent, uint32_t index, const XMLNode& original)
{
    return call.HasRoomFor(GetBytesOfCopy(original)) ? Insert(parent, index, original.Clone()) : nullptr;
}

void SetElementName(ScriptCall& call, XMLNode& element, string_view name)
{
    if (call.HasRoomFor(ScriptMemory::GetGrowth(element.GetName().GetLength(), name.size() + 1)))
        element.SetName(name);
}

void SetElementValue(ScriptCall& call, XMLNode& element, string_view value)
{
    if (call.HasRoomFor(ScriptMemory::GetGrowth(element.GetValue().GetLength(), value.size() + 1)))
        element.SetValue(value);
}

// Handles to the child and to all that it holds stop resolving.
void ForgetChild(const XMLNode& child)
{
    AIStack::InvalidateXMLHandles(child);
    AIStack::InvalidateHandles(&child);
}

void RemoveElementChild(XMLNode& parent, const XMLNode* child)
{
    if (!child || child->GetParent() != &parent)
        return;
    ForgetChild(*child);
    parent.RemoveChild(child);
}

// By index, since looking the child up again walks the children.
void RemoveElementChildAt(XMLNode& parent, uint32_t index)
{
    if (const XMLNode* child = parent.GetChildAt(index)) {
        ForgetChild(*child);
        parent.RemoveChildAt(index);
    }
}

// Attributes

// clang-format off
string_view GetAttributeName(XMLAttr& attribute) { return attribute.name; }
string_view GetAttributeValue(XMLAttr& attribute) { return attribute.value; }
// clang-format on

template <String XMLAttr::*Text>
void SetAttributeText(ScriptCall& call, XMLAttr& attribute, string_view text)
{
    if (!call.HasRoomFor(ScriptMemory::GetGrowth((attribute.*Text).GetLength(), text.size() + 1)))
        return;
    attribute.*Text = text;
    attribute.CountBytes();
}

XMLAttr* AppendElementAttribute(ScriptCall& call, XMLNode& element, string_view name, string_view value)
{
    const size_t bytes = sizeof(XMLAttr) + sizeof(Owned<XMLAttr>) + name.size() + value.size() + 2;
    return call.HasRoomFor(bytes) ? element.AddAttribute(name, value) : nullptr;
}

void RemoveElementAttribute(XMLNode& element, const XMLAttr* attribute)
{
    if (attribute && element.RemoveAttribute(attribute))
        AIStack::InvalidateHandles(attribute);
}

void RemoveElementAttributeAt(XMLNode& element, uint32_t index)
{
    RemoveElementAttribute(element, element.GetAttributeAt(index));
}

// Documents

XMLNode* GetRootElement(XMLObject& document)
{
    return document.GetRootElement();
}

void BeginNewContent(XMLObject& document)
{
    AIStack::InvalidateXMLHandles(document);
    document.Empty();
    document.ResetError();
}

void EnsureRootElement(XMLObject& document)
{
    if (document.IsEmpty())
        document.AppendChild("xml");
}

void Empty(XMLObject& document)
{
    BeginNewContent(document);
    EnsureRootElement(document);
}

// The scripts' parses stop at their bound, and say so.
template <class Parse>
bool ParseWithinBound(ScriptCall& call, XMLObject& document, Parse parse)
{
    ParseInfo& info = document.GetParseInfo();
    info.withinScriptBound = true;
    const bool parsed = parse();
    info.withinScriptBound = false;
    if (!parsed && document.HasError() && document.GetError().code == XMLErrorCode::OutOfMemory)
        call.RefuseForMemory();
    return parsed;
}

bool CreateFromString(ScriptCall& call, XMLObject& document, const char* text)
{
    const bool hasText = text && *text;
    if (hasText)
        BeginNewContent(document);
    const bool parsed = hasText && ParseWithinBound(call, document, [&] { return document.CreateFromString(text); });
    EnsureRootElement(document);
    return parsed;
}

// Transfers go through a cache file that belongs to the document.

constexpr float kComplete = 1.0f;
constexpr float kNoTransfer = -1.0f;
constexpr float kNotWellFormed = -3.0f;

String GetCacheName(const XMLObject& document)
{
    return String::Format("temp/%.8x.xml", document.GetSerialNumber());
}

// The cache keeps a copy of the text, which counts for the scripts, and its upload holds another, about as long, until
// it ends.
bool Send(ScriptCall& call, Kernel& kernel, XMLObject& document, const String& uri)
{
    Buffer text;
    const String name = GetCacheName(document);
    return document.ToBuffer(text) && call.HasRoomFor(size_t(text.GetSize()) * 2) &&
           kernel.ReceiveCacheFile(name, text) && kernel.SendCacheFile(name, uri);
}

bool Receive(Kernel& kernel, XMLObject& document, const String& uri, const String& header)
{
    const String name = GetCacheName(document);
    if (!kernel.ReceiveCacheFile(name, Buffer()))
        return false;
    kernel.AddCacheFile(name, uri, header, false);
    return true;
}

float GetSendStatus(Kernel& kernel, XMLObject& document)
{
    return kernel.GetCacheFileSendStatus(GetCacheName(document));
}

// Parses the file anew each time that it finds it complete.
float GetReceiveStatus(ScriptCall& call, Kernel& kernel, XMLObject& document)
{
    const String name = GetCacheName(document);
    if (const float status = kernel.GetCacheFileStatus(name); status != kComplete)
        return status;

    BeginNewContent(document);
    if (ParseWithinBound(call, document, [&] { return document.CreateFromFile(name.CStr()); }))
        return kComplete;
    Log::WarningF(LogCategory::Loading, "Parse XML failed : %s",
                  document.HasError() ? document.GetError().message : "unknown error");
    return kNotWellFormed;
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&GetRootElement>("getRootElement", "hXMLElement", "hXML"),
    Row<&XMLNode::GetName>("getElementName", "sName", "hXMLElement"),
    Row<&SetElementName>("setElementName", "", "hXMLElement, sName"),
    Row<&XMLNode::GetValue>("getElementValue", "sValue", "hXMLElement"),
    Row<&SetElementValue>("setElementValue", "", "hXMLElement, sValue"),
    Row<&XMLNode::GetChildCount>("getElementChildCount", "nCount", "hXMLElement"),
    Row<&XMLNode::GetChildAt>("getElementChildAt", "hXMLElement", "hXMLElement, nChild"),
    Row<&XMLNode::GetAttributeCount>("getElementAttributeCount", "nCount", "hXMLElement"),
    Row<&XMLNode::GetAttributeAt>("getElementAttributeAt", "hXMLAttribute", "hXMLElement, nAttribute"),
    Row<&XMLNode::GetAttribute>("getElementAttributeWithName", "hXMLAttribute", "hXMLElement, sName"),
    Row<&GetElementParent>("getElementParent", "hXMLElement", "hXMLElement"),
    Row<&GetElementFirstChild>("getElementFirstChild", "hXMLElement", "hXMLElement"),
    Row<&GetElementNextSibling>("getElementNextSibling", "hXMLElement", "hXMLElement"),
    Row<&GetElementFirstChildWithName>("getElementFirstChildWithName", "hXMLElement", "hXMLElement, sName"),
    Row<&GetElementNextSiblingWithName>("getElementNextSiblingWithName", "hXMLElement", "hXMLElement, sName"),
    Row<&AppendElementChild>("appendElementChild", "hXMLElement", "hXMLElement, sName, sValue"),
    Row<&InsertElementChildAt>("insertElementChildAt", "hXMLElement", "hXMLElement, nIndex, sName, sValue"),
    Row<&AppendElementChildElement>("appendElementChildElement", "hXMLElement", "hXMLElement, hChild"),
    Row<&InsertElementChildElementAt>("insertElementChildElementAt", "hXMLElement", "hXMLElement, nIndex, hChild"),
    Row<&RemoveElementChildAt>("removeElementChildAt", "", "hXMLElement, nIndex"),
    Row<&RemoveElementChild>("removeElementChild", "", "hXMLElement, hChild"),
    Row<&AppendElementAttribute>("appendElementAttribute", "hXMLAttribute", "hXMLElement, sName, sValue"),
    Row<&RemoveElementAttributeAt>("removeElementAttributeAt", "", "hXMLElement, nIndex"),
    Row<&RemoveElementAttribute>("removeElementAttribute", "", "hXMLElement, hAttribute"),
    Row<&GetAttributeName>("getAttributeName", "sName", "hXMLAttribute"),
    Row<&SetAttributeText<&XMLAttr::name>>("setAttributeName", "", "hXMLAttribute, sName"),
    Row<&GetAttributeValue>("getAttributeValue", "sValue", "hXMLAttribute"),
    Row<&SetAttributeText<&XMLAttr::value>>("setAttributeValue", "", "hXMLAttribute, sValue"),
    Row<&Empty>("empty", "", "hXML"),
    Row<&ToString>("toString", "sValue", "hXMLElement"),
    Row<&CreateFromString>("createFromString", "bOK", "hXML, sValue"),
    Row<&Send>("send", "bOK", "hXML, sURI"),
    Row<&Receive>("receive", "bOK", "hXML, sURI, sOptionalHeader"),
    Row<&GetSendStatus, kNoTransfer>("getSendStatus", "nStatus", "hXML"),
    Row<&GetReceiveStatus, kNoTransfer>("getReceiveStatus", "nStatus", "hXML"),
};

} // namespace

constexpr ScriptAPIPackage kXMLPackage("xml", kFunctions);

} // namespace Corvane::EngineCore
