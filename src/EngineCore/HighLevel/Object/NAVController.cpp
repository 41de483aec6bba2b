#include "EngineCore/HighLevel/Object/NAVController.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/HighLevel/Scene/Scene.h"

namespace Corvane::EngineCore {

SceneNavigationManager* NAVController::GetGrid() const
{
    Scene* scene = GetObject().GetScene();
    return scene ? &scene->GetNavigationManager() : nullptr;
}

Vector3 NAVController::GetPosition(uint32_t node) const
{
    const auto* found = GetGrid()->GetNodeAt(node);
    return found ? found->position : Vector3();
}

void NAVController::SetCurrentNode(uint32_t node)
{
    SceneNavigationManager* grid = GetGrid();
    if (node == m_current || !grid || (node != kNone && node >= grid->GetNodeCount()))
        return;
    ReleaseNodes();
    Halt();
    m_current = node;
    m_target = m_cluster = kNone;
    if (node == kNone)
        return;

    grid->SetNodeInUseAt(node, true);
    m_cluster = grid->GetNodeAt(node)->cluster;
    Transform& transform = GetObject().GetTransform();
    transform.SetTranslation(GetPosition(node), Space::Global);
    transform.Translate({0.0f, m_heightOffset, 0.0f}, Space::Global);
}

bool NAVController::SetTargetNode(uint32_t node)
{
    if (node == m_target)
        return true;
    const auto* target = GetGrid() ? GetGrid()->GetNodeAt(node) : nullptr;
    if (!target)
        return false;
    Halt();
    m_target = m_current != kNone && target->cluster == m_cluster ? node : kNone;
    return m_target == node;
}

void NAVController::SetPathMaxLength(float length)
{
    m_tuning.pathMaxLength = length;
    if (GetGrid())
        TrimPath();
}

void NAVController::SetHeightOffset(float offset)
{
    const float rise = offset - std::exchange(m_heightOffset, offset);
    if (rise != 0.0f && GetGrid())
        GetObject().GetTransform().Translate({0.0f, rise, 0.0f}, Space::Global);
}

void NAVController::Update(float dt)
{
    if (!(dt > Math::kEpsilon))
        return;
    if (m_target == m_current) {
        m_target = kNone;
        m_speed = m_targetDistance = 0.0f;
        return;
    }
    if (!GetGrid() || m_current == kNone || m_target == kNone || (m_path.IsEmpty() && !PlanPath()))
        return;

    if (m_next != m_path.GetLast())
        HeadForNextNode();
    m_speed = std::min(m_speed + m_tuning.acceleration * 0.5f * dt, m_tuning.speedLimit);
    if (m_speed > 0.0f)
        Walk(m_speed * dt);
    m_targetDistance = GetObject().GetTransform().GetTranslation(Space::Global).DistTo(GetPosition(m_target));
}

bool NAVController::PlanPath()
{
    if (!GetGrid()->FindPath(m_current, m_target, m_path))
        return false;
    TrimPath();
    m_progress = 0.0f;
    m_path.RemoveLast(); // the current node
    return !m_path.IsEmpty();
}

void NAVController::TrimPath()
{
    if (m_path.IsEmpty())
        return;
    uint32_t farthest = m_path.GetCount() - 1;
    for (float length = 0.0f; farthest > 0; --farthest) {
        length += GetPosition(m_path[farthest]).DistTo(GetPosition(m_path[farthest - 1]));
        if (length > m_tuning.pathMaxLength)
            break;
    }
    m_path.RemoveAt(0, farthest);
    m_target = m_path[0];
}

void NAVController::HeadForNextNode()
{
    m_next = m_path.GetLast();
    GetGrid()->SetNodeInUseAt(m_next, true);
}

void NAVController::Walk(float distance)
{
    for (float remaining = (1.0f - m_progress) * GetSegmentLength(); distance > remaining;
         remaining = GetSegmentLength()) {
        m_path.RemoveLast();
        m_previous = std::exchange(m_current, m_next);
        m_progress = 0.0f;
        GetGrid()->SetNodeInUseAt(m_previous, false);
        GetGrid()->SetNodeInUseAt(m_current, true);
        // The step that would pass the last node is not taken, so the object stops a little short of it.
        if (m_path.IsEmpty())
            return;
        HeadForNextNode();
        distance -= remaining;
    }
    m_progress = Math::Clamp01(m_progress + distance * Math::InvIfNotNull(GetSegmentLength()));
    if (!(distance > 0.0f))
        return;

    Transform& transform = GetObject().GetTransform();
    const Vector3 position = GetPathPoint() + Vector3(0.0f, m_heightOffset, 0.0f);
    m_velocity = position - transform.GetTranslation(Space::Global);
    m_velocity.SetLength(m_speed);
    transform.SetTranslation(position, Space::Global);
}

// The curve is smooth seen from above only, so that it neither dips into stairs nor floats over them.
Vector3 NAVController::GetPathPoint() const
{
    const Vector3 from = GetPosition(m_current);
    if (m_next == m_current)
        return from;
    const Vector3 to = GetPosition(m_next);
    const Vector3 before = m_previous != kNone ? GetPosition(m_previous) : from;
    const Vector3 after = m_path.GetCount() >= 2 ? GetPosition(m_path[m_path.GetCount() - 2]) : to;
    return {Math::InterpolateCatmullRom(before.x, from.x, to.x, after.x, m_progress),
            Math::Lerp(from.y, to.y, m_progress),
            Math::InterpolateCatmullRom(before.z, from.z, to.z, after.z, m_progress)};
}

void NAVController::ReleaseNodes()
{
    SceneNavigationManager* grid = GetGrid();
    for (uint32_t* node : {&m_previous, &m_current, &m_next}) {
        if (grid)
            grid->SetNodeInUseAt(*node, false);
        *node = kNone;
    }
}

void NAVController::Halt()
{
    m_speed = m_progress = m_targetDistance = 0.0f;
    m_velocity = {};
    m_path.RemoveAll();
}

void NAVController::Reinit()
{
    ReleaseNodes();
    m_target = kNone;
    m_tuning = {};
    m_speed = 0.0f;
    m_velocity = {};
    m_path.RemoveAll(true);
}

bool NAVController::Load(File& file, uint8_t)
{
    return SkipSection(file);
}

bool NAVController::Save(File& file)
{
    return SkipSection(file);
}

bool NAVController::Copy(const ObjectController& source)
{
    const auto& other = static_cast<const NAVController&>(source);
    m_tuning = other.m_tuning;
    m_heightOffset = other.m_heightOffset;
    return true;
}

} // namespace Corvane::EngineCore
