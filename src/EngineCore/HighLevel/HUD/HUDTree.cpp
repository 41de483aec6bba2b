#include "EngineCore/HighLevel/HUD/HUDTree.h"

namespace Corvane::EngineCore {

HUDTree::HUDTree() = default;

HUDTree::~HUDTree()
{
    Clear();
}

void HUDTree::BindEvent(uint32_t type, uint32_t filter, uint32_t destination, std::string_view model)
{
    m_forwarding.Bind(type, filter, destination, model);
}

void HUDTree::Clear()
{
    m_forwarding.Clear();
}

} // namespace Corvane::EngineCore
