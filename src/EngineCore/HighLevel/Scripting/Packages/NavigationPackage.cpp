// The `navigation` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Object/NAVController.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<NAVController> : PartTarget<NAVController, Object> {
    static NAVController* Of(Object& object) { return object.GetController<NAVController>(); }
};

template <>
struct ScriptTarget<SceneNavigationManager> : PartTarget<SceneNavigationManager, Scene> {
    static SceneNavigationManager* Of(Scene& scene) { return &scene.GetNavigationManager(); }
};

namespace {

using Grid = SceneNavigationManager;

// In spite of the signatures' "hNode", a node is a number. So none comes back as nil, but nil goes in as node 0.
using OptionalNode = std::optional<uint32_t>;

const Grid* FindGrid(const Object& object)
{
    return object.GetScene() ? &object.GetScene()->GetNavigationManager() : nullptr;
}

template <uint32_t (NAVController::*Get)() const>
OptionalNode GetNode(const NAVController& walker)
{
    const uint32_t node = (walker.*Get)();
    return node != Grid::kNone ? OptionalNode(node) : std::nullopt;
}

bool SetTargetNode(NAVController& walker, uint32_t node)
{
    const Grid* grid = FindGrid(walker.GetObject());
    return grid && node < grid->GetNodeCount() && walker.SetTargetNode(node);
}

bool SetRandomTargetNode(NAVController& walker)
{
    const Grid* grid = FindGrid(walker.GetObject());
    return grid && SetTargetNode(walker, grid->GetRandomNode(walker.GetCurrentCluster()));
}

bool SetNearestTargetNode(NAVController& walker, const Object& other)
{
    const Grid* grid = FindGrid(walker.GetObject());
    const Vector3 position = other.GetTransform().GetTranslation(Space::Global);
    return grid && SetTargetNode(walker, grid->GetNearestNodeInGroup(position, walker.GetCurrentCluster()));
}

// This is what makes an object a walker.
bool SetNearestNode(Object& object, const Object& other)
{
    const Grid* grid = FindGrid(object);
    if (!grid || !object.CreateNAVController())
        return false;
    const uint32_t node = grid->GetNearestNode(other.GetTransform().GetTranslation(Space::Global));
    if (node == Grid::kNone)
        return false;
    object.GetController<NAVController>()->SetCurrentNode(node);
    return true;
}

uint32_t GetPathNodeCount(const NAVController& walker)
{
    return walker.GetPath().size();
}

OptionalNode GetPathNodeAt(const NAVController& walker, uint32_t index)
{
    return index < GetPathNodeCount(walker) ? OptionalNode(walker.GetPath()[index]) : std::nullopt;
}

void EnableNodesInBox(Grid& grid, Vector3 corner, Vector3 oppositeCorner, bool enable)
{
    grid.EnableNodesInBox({Vector3::Min(corner, oppositeCorner), Vector3::Max(corner, oppositeCorner)}, enable);
}

void EnableNode(Grid& grid, uint32_t index, bool enable)
{
    grid.SetNodeDisabledAt(index, !enable);
}

std::optional<Vector3> GetNodeTranslation(const Grid& grid, uint32_t index)
{
    const Grid::Node* node = grid.GetNodeAt(index);
    return node ? std::optional(node->position) : std::nullopt;
}

bool IsNodeOnBorder(const Grid& grid, uint32_t index)
{
    const Grid::Node* node = grid.GetNodeAt(index);
    return node && node->IsOnBorder();
}

bool IsNodeEnabled(const Grid& grid, uint32_t index)
{
    const Grid::Node* node = grid.GetNodeAt(index);
    return node && !node->IsDisabled();
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&SetTargetNode>("setTargetNode", "bOK", "hObject, hNode"),
    Row<&NAVController::SetAcceleration>("setAcceleration", "", "hObject, nAccel"),
    Row<&NAVController::GetAcceleration>("getAcceleration", "nAccel", "hObject"),
    Row<&NAVController::SetSpeedLimit>("setSpeedLimit", "", "hObject, nLimit"),
    Row<&NAVController::GetSpeedLimit>("getSpeedLimit", "nLimit", "hObject"),
    Row<&NAVController::SetHeightOffset>("setHeightOffset", "", "hObject, nHeight"),
    Row<&NAVController::GetHeightOffset>("getHeightOffset", "nHeight", "hObject"),
    Row<&GetNode<&NAVController::GetCurrentNode>>("getNode", "hNode", "hObject"),
    Row<&GetNode<&NAVController::GetTargetNode>>("getTargetNode", "hNode", "hObject"),
    Row<&NAVController::GetTargetDistance>("getTargetNodeDistance", "nDistance", "hObject"),
    Row<&NAVController::GetSpeed>("getSpeed", "nSpeed", "hObject"),
    Row<&NAVController::GetVelocity>("getVelocity", "vx, vy, vz", "hObject"),
    Row<&SetRandomTargetNode>("setRandomTargetNode", "bOK", "hObject"),
    Row<&SetNearestTargetNode>("setNearestTargetNode", "bOK", "hObject, hOtherObject"),
    Row<&SetNearestNode>("setNearestNode", "bOK", "hObject, hOtherObject"),
    Row<&NAVController::SetPathMaxLength>("setPathMaxLength", "", "hObject, nMaxLength"),
    Row<&NAVController::GetPathMaxLength, kLargestNumber>("getPathMaxLength", "nMaxLength", "hObject"),
    Row<&GetPathNodeCount>("getPathNodeCount", "nCount", "hObject"),
    Row<&GetPathNodeAt>("getPathNodeAt", "hNode", "hObject, nIndex"),
    Row<&EnableNodesInBox>("enableNodesInBox", "",
                           "hScene, nBoxMinX, nBoxMinY, nBoxMinZ, nBoxMaxX, nBoxMaxY, nBoxMaxZ, bEnable"),
    Row<&EnableNode>("enableNode", "", "hScene, hNode, bEnable"),
    Row<&GetNodeTranslation>("getNodeTranslation", "x, y, z", "hScene, hNode"),
    Row<&IsNodeOnBorder>("isNodeOnBorder", "bYes", "hScene, hNode"),
    Row<&IsNodeEnabled>("isNodeEnabled", "bYes", "hScene, hNode"),
};

} // namespace

constexpr ScriptAPIPackage kNavigationPackage("navigation", kFunctions);

} // namespace Corvane::EngineCore
