#include "ClientCore/Messaging/MessageParser_HTTP.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/XML/XMLDoc.h"

#include <cstdlib>

namespace Corvane::ClientCore::MessageParser_HTTP {

namespace {

constexpr std::string_view kEnvironmentElements[] = {"VE", "Environnement"};

// Null when the element has the attribute under neither name.
const char* GetAttribute(const XMLNode& element, const char* shortName, const char* longName)
{
    const char* value = element.GetAttributeValue(shortName);
    return value ? value : element.GetAttributeValue(longName);
}

void ReadTable(AIVariable& value, const XMLNode& element)
{
    value.SetTableValue({});
    AITable* table = value.GetTableValue();
    if (!table || !table->Resize(element.GetChildCount()))
        return;
    for (uint32_t index = 0; index < table->GetCount(); ++index)
        ReadVariable((*table)[index], element.GetChildAt(index));
}

} // namespace

const XMLNode* FindEnvironment(const XMLDoc& document)
{
    const XMLNode* root = document.GetRootElement();
    if (!root)
        return nullptr;
    for (const std::string_view name : kEnvironmentElements) {
        if (const XMLNode* child = root->GetChild(name))
            return child;
    }
    return std::ranges::count(kEnvironmentElements, root->GetName().View()) != 0 ? root : nullptr;
}

String ReadVariable(AIVariable& value, const XMLNode* element)
{
    if (!element || (element->GetName() != "V" && element->GetName() != "Var"))
        return {};

    const String type = GetAttribute(*element, "t", "type");
    const String& text = element->GetValue();
    if (type == "1" || type == "NUMBER")
        value.SetNumberValue(float(std::strtod(text.CStr(), nullptr)));
    else if (type == "2" || type == "STRING")
        value.SetStringValue(text);
    else if (type == "3" || type == "BOOLEAN")
        value.SetBooleanValue(text == "true" || text == "1");
    else if (type == "4")
        ReadTable(value, *element);
    return GetAttribute(*element, "n", "name");
}

bool ReadEnvironment(const XMLNode* element, Game& game)
{
    const char* userID = element ? GetAttribute(*element, "i", "userId") : nullptr;
    GamePlayer* player = userID ? game.GetPlayer(uint32_t(std::strtoul(userID, nullptr, 10))) : nullptr;
    if (!player)
        return false;

    player->GetEnvironment().name = GetAttribute(*element, "n", "name");
    if (element->GetChildCount() == 0)
        player->SetEnvironmentVariable(kPlaceholderVariable, {});
    for (const Owned<XMLNode>& child : element->GetChildren()) {
        // A new value has the status "ready", and takes it along.
        AIVariable value;
        const String name = ReadVariable(value, child.get());
        if (!name.IsEmpty() && value.GetType() != AIVariable::Type::Nil)
            player->SetEnvironmentVariable(name, std::move(value));
    }
    return true;
}

} // namespace Corvane::ClientCore::MessageParser_HTTP
