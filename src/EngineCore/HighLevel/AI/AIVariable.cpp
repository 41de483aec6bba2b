#include "EngineCore/HighLevel/AI/AIVariable.h"

#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore {

namespace {

Owned<XMLObject> CreateDocument()
{
    Owned<XMLObject> document = MakeOwned<XMLObject>();
    if (document)
        document->AppendChild("xml");
    return document;
}

} // namespace

AIVariable::AIVariable() = default;
AIVariable::AIVariable(float number) : m_value(std::in_place_type<float>, number) {}
AIVariable::AIVariable(bool boolean) : m_value(std::in_place_type<bool>, boolean) {}
AIVariable::AIVariable(const char* text) : AIVariable(std::string_view(text ? text : "")) {}

AIVariable::AIVariable(std::string_view text)
{
    SetStringValue(text);
}

AIVariable::AIVariable(const Object* object)
{
    SetObjectValue(object);
}

AIVariable::AIVariable(const AIVariable& other) : m_status(other.m_status)
{
    SetType(other.GetType());
    if (GetType() == Type::Number)
        SetNumberValue(other.GetNumberValue());
    else if (GetType() == Type::Boolean)
        SetBooleanValue(other.GetBooleanValue());
    else if (GetType() == Type::String)
        SetStringValue(other.GetStringValue());
    else if (GetType() == Type::Object)
        SetObjectValue(other.GetObjectValue());
    else if (const AITable* table = other.GetTableValue())
        SetTableValue(*table);
    else if (const AIHashTable* hashTable = other.GetHashTableValue())
        SetHashTableValue(*hashTable);
    else if (const XMLObject* document = other.GetXMLObjectValue())
        SetXMLObjectValue(*document);
}

AIVariable::AIVariable(AIVariable&& other) noexcept
    : m_value(std::exchange(other.m_value, Value())), m_status(other.m_status)
{
    m_textBytes.Swap(other.m_textBytes);
}

AIVariable::~AIVariable()
{
    InvalidateHandles();
}

AIVariable& AIVariable::operator=(const AIVariable& other)
{
    return this == &other ? *this : *this = AIVariable(other);
}

AIVariable& AIVariable::operator=(AIVariable&& other) noexcept
{
    // The other may lie inside the old content, which therefore goes last.
    AIVariable incoming(std::move(other));
    m_value.swap(incoming.m_value);
    m_textBytes.Swap(incoming.m_textBytes);
    m_status = incoming.m_status;
    return *this;
}

// The container is about to be freed, perhaps by the very script that holds a handle to it.
void AIVariable::InvalidateHandles() const
{
    if (const AITable* table = GetTableValue()) {
        AIStack::InvalidateHandles(table);
    } else if (const AIHashTable* hashTable = GetHashTableValue()) {
        AIStack::InvalidateHandles(hashTable);
    } else if (const XMLObject* document = GetXMLObjectValue()) {
        AIStack::InvalidateHandles(document);
        AIStack::InvalidateXMLHandles(*document);
    }
}

void AIVariable::SetType(Type type)
{
    if (type == GetType())
        return;

    InvalidateHandles();
    switch (type) {
    case Type::Number: m_value.emplace<float>(); break;
    case Type::String: m_value.emplace<String>(); break;
    case Type::Boolean: m_value.emplace<bool>(); break;
    case Type::Table: m_value = MakeOwned<AITable>(); break;
    case Type::Object: m_value.emplace<ObjectReference>(); break;
    case Type::HashTable: m_value = MakeOwned<AIHashTable>(); break;
    case Type::XML: m_value = CreateDocument(); break;
    default: m_value.emplace<std::monostate>(); break;
    }
    CountText();
}

void AIVariable::CountText()
{
    const String* text = std::get_if<String>(&m_value);
    m_textBytes.Set(text ? text->GetLength() : 0);
}

// --- Texts and containers

const String& AIVariable::GetStringValue() const
{
    static const String kEmpty;
    const String* text = std::get_if<String>(&m_value);
    return text ? *text : kEmpty;
}

void AIVariable::SetStringValue(std::string_view text)
{
    if (String* own = std::get_if<String>(&m_value)) {
        *own = text;
    } else {
        String copy(text);
        InvalidateHandles();
        m_value = std::move(copy);
    }
    CountText();
}

void AIVariable::SetTableValue(const AITable& table)
{
    if (&table == GetTableValue())
        return;
    AITable copy = table;
    SetType(Type::Table);
    if (AITable* own = GetTableValue())
        *own = std::move(copy);
}

void AIVariable::SetHashTableValue(const AIHashTable& table)
{
    if (&table == GetHashTableValue())
        return;
    AIHashTable copy = table;
    SetType(Type::HashTable);
    if (AIHashTable* own = GetHashTableValue())
        *own = std::move(copy);
}

void AIVariable::SetXMLObjectValue(const XMLObject& document)
{
    if (&document == GetXMLObjectValue())
        return;

    // The document may lie inside the table that this value is now, so that table stays until the copy is made.
    AIVariable previous;
    if (GetType() != Type::XML) {
        previous.m_value.swap(m_value);
        previous.m_textBytes.Swap(m_textBytes);
    }

    SetType(Type::XML);
    if (XMLObject* own = GetXMLObjectValue()) {
        AIStack::InvalidateXMLHandles(*own);
        own->CopyFrom(document);
    }
}

// --- Objects

void AIVariable::SetObjectValue(const Object* object)
{
    const Scene* scene = object ? object->GetScene() : nullptr;
    SetPlain(Type::Object, ObjectReference{scene ? scene->GetID() : 0, object ? object->GetID() : 0});
}

Object* AIVariable::GetObjectValue() const
{
    const auto reference = GetOr<ObjectReference>();
    const Game* game = reference.objectID != 0 ? Kernel::GetInstance().GetCurrentGame() : nullptr;
    return game ? game->FindObject(reference.objectID, reference.sceneID) : nullptr;
}

void AIVariable::ResetObjectReferences(const Object* object)
{
    if (!object)
        return;

    if (const auto* reference = std::get_if<ObjectReference>(&m_value)) {
        // The identifiers of run-time objects are unique in the game, the others only in their scene.
        const Scene* scene = object->GetScene();
        const bool sameScope = object->IsRuntimeObject() || (scene && scene->GetID() == reference->sceneID);
        if (sameScope && reference->objectID == object->GetID())
            SetObjectValue(nullptr);
    } else if (AITable* table = GetTableValue()) {
        for (AIVariable& item : *table)
            item.ResetObjectReferences(object);
    } else if (AIHashTable* hashTable = GetHashTableValue()) {
        for (AIVariable& item : hashTable->GetValues())
            item.ResetObjectReferences(object);
    }
}

} // namespace Corvane::EngineCore
