// The scene's world and its fixed steps.
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"

#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Dynamics/ODE.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kShortestFrame = 1e-5f;    // seconds; anything shorter is ignored
constexpr float kLongestFrame = 1.0f;      // seconds; a frame's time beyond it is dropped
constexpr float kShortestTimeStep = 1e-6f; // seconds
constexpr uint32_t kMaxIterations = 100;
constexpr int kMaxContactsPerPair = 16;
// Where the static meshes are sorted: a square of this half size around the origin, cut into 4^depth cells.
constexpr double kStaticHalfSize = 4096.0;
constexpr int kStaticDepth = 6;

struct Surface {
    float friction, bounce, bounceThreshold, softness;
};

Surface SurfaceOf(const DYNController& c)
{
    return {c.GetFriction(), c.GetBounce(), c.GetBounceThreshold(), c.GetSoftness()};
}

// Values that cannot be given to the library are left out of the contact.
dReal Finite(float value, dReal fallback)
{
    return ODE::IsFinite(value) ? value : fallback;
}

} // namespace

SceneDynamicsManager::SceneDynamicsManager(Scene& scene) : m_scene(scene)
{
    m_world.reset(dWorldCreate());
    if (!m_world)
        return;
    dWorldID world = m_world.get();
    dWorldSetContactSurfaceLayer(world, 0.001);
    dWorldSetGravity(world, m_gravity.x, m_gravity.y, m_gravity.z);
    dWorldSetAutoDisableLinearThreshold(world, 0.01);
    dWorldSetAutoDisableAngularThreshold(world, 0.01);
    dWorldSetAutoDisableTime(world, 0.1);
    dWorldSetAutoDisableSteps(world, 0);

    m_bodies.reset(dHashSpaceCreate(nullptr));
    const dVector3 centre = {0, 0, 0, 0};
    const dVector3 extents = {kStaticHalfSize * 2, kStaticHalfSize * 2, kStaticHalfSize * 2, 0};
    m_staticGeoms.reset(dQuadTreeSpaceCreate(nullptr, centre, extents, kStaticDepth));
    m_contacts.reset(dJointGroupCreate(0));
    m_ray.reset(dCreateRay(nullptr, 1));
    if (!m_bodies || !m_staticGeoms || !m_contacts || !m_ray) {
        m_ray.reset(), m_contacts.reset(), m_staticGeoms.reset(), m_bodies.reset(), m_world.reset();
        return;
    }
    // Whatever the spaces hold has owners of its own.
    dSpaceSetCleanup(m_bodies.get(), 0);
    dSpaceSetCleanup(m_staticGeoms.get(), 0);
}

SceneDynamicsManager::~SceneDynamicsManager()
{
    Clear();
    m_colliders.RemoveAll(true);
    // Destroying the world would take the bodies and their joints along, behind their controllers' backs.
    while (!m_builtControllers.IsEmpty())
        m_builtControllers.GetAt(0)->DestroyBody(false, false);
}

void SceneDynamicsManager::SetTimeStep(float step)
{
    if (ODE::IsFinite(step) && step >= kShortestTimeStep)
        m_timeStep = step;
}

void SceneDynamicsManager::SetIterationsPerStep(uint32_t iterations)
{
    m_iterations = std::clamp(iterations, 1u, kMaxIterations);
}

void SceneDynamicsManager::SetGravity(const Vector3& gravity)
{
    if (gravity == m_gravity)
        return;
    m_gravity = gravity;
    if (m_world && ODE::IsFinite(gravity))
        dWorldSetGravity(m_world.get(), gravity.x, gravity.y, gravity.z);
}

void SceneDynamicsManager::Reset()
{
    m_controllers.RemoveAll();
    m_bodiesToBuild.RemoveAll();
    m_jointsToBuild.RemoveAll();
    AddAllTerrainChunks();
    m_accumulator = 0.0f;
    m_timeStep = kDefaultTimeStep;
    m_iterations = kDefaultIterations;
    m_gravity = kDefaultGravity;
    if (m_world)
        dWorldSetGravity(m_world.get(), m_gravity.x, m_gravity.y, m_gravity.z);
}

void SceneDynamicsManager::Clear()
{
    m_controllers.RemoveAll();
    m_bodiesToBuild.RemoveAll();
    m_jointsToBuild.RemoveAll();
    RemoveAllTerrainChunks();
}

bool SceneDynamicsManager::CollectControllers()
{
    m_controllers.RemoveAll();
    m_bodiesToBuild.RemoveAll();
    m_jointsToBuild.RemoveAll();
    for (Object& object : m_scene.GetObjects(ObjectControllerType::Dynamics)) {
        DYNController* controller = object.GetController<DYNController>();
        if (!controller)
            continue;
        m_controllers.Add(controller);
        if (controller->GetChangeMask() & DYNController::kChangeBody)
            m_bodiesToBuild.Add(controller);
        if (controller->GetChangeMask() & DYNController::kChangeJoints)
            m_jointsToBuild.Add(controller);
    }
    return !m_controllers.IsEmpty();
}

void SceneDynamicsManager::Update(float dt)
{
    if (!m_world || !(dt > kShortestFrame))
        return;
    // Only the frame's own time is bounded: what earlier frames left owing is still stepped. That is less than a step
    // unless the step has just been shortened, and then what the longer step left owing is bounded as well, so that a
    // frame runs no more steps than a second and a step of them.
    m_accumulator = std::min(m_accumulator + std::min(dt, kLongestFrame), kLongestFrame + m_timeStep);
    if (m_accumulator < m_timeStep)
        return;
    if (!CollectControllers()) {
        m_accumulator = 0.0f;
        return;
    }

    for (DYNController* controller : m_bodiesToBuild)
        controller->BuildBody(*this);
    for (DYNController* controller : m_jointsToBuild)
        controller->BuildJoints(*this);
    for (DYNController* controller : m_controllers)
        controller->ApplyChanges();

    while (m_accumulator >= m_timeStep) {
        Step();
        m_accumulator -= m_timeStep;
    }

    const float alpha = m_accumulator / m_timeStep;
    for (DYNController* controller : m_controllers)
        controller->FinishFrame(alpha);
}

void SceneDynamicsManager::Step()
{
    for (DYNController* controller : m_controllers)
        controller->ApplyForces(m_timeStep);
    // Static meshes only meet bodies.
    dSpaceCollide(m_bodies.get(), this, &OnNearPair);
    dSpaceCollide2(reinterpret_cast<dGeomID>(m_bodies.get()), reinterpret_cast<dGeomID>(m_staticGeoms.get()), this,
                   &OnNearPair);
    dWorldSetQuickStepNumIterations(m_world.get(), int(m_iterations));
    dWorldQuickStep(m_world.get(), m_timeStep);
    dJointGroupEmpty(m_contacts.get());
    for (DYNController* controller : m_controllers)
        controller->UpdateFromBody(m_timeStep);
}

void SceneDynamicsManager::OnNearPair(void* data, dGeomID first, dGeomID second)
{
    static_cast<SceneDynamicsManager*>(data)->Collide(first, second);
}

void SceneDynamicsManager::Collide(dGeomID first, dGeomID second)
{
    // The normal's sign follows the order of the pair, so a body comes first.
    if (!dGeomGetBody(first))
        std::swap(first, second);
    dBodyID body1 = dGeomGetBody(first);
    dBodyID body2 = dGeomGetBody(second);
    if (body1 == body2 || (body1 && body2 && dAreConnectedExcluding(body1, body2, dJointTypeContact)))
        return;
    auto* c1 = body1 ? static_cast<DYNController*>(dBodyGetData(body1)) : nullptr;
    auto* c2 = body2 ? static_cast<DYNController*>(dBodyGetData(body2)) : nullptr;

    Surface surface;
    if (c1 && c2) {
        if (c1->IsIdle() && c2->IsIdle())
            return;
        const Surface a = SurfaceOf(*c1), b = SurfaceOf(*c2);
        surface = {std::min(a.friction, b.friction), std::max(a.bounce, b.bounce),
                   std::min(a.bounceThreshold, b.bounceThreshold), std::max(a.softness, b.softness)};
    } else if (DYNController* only = c1 ? c1 : c2) {
        if (only->IsIdle())
            return;
        surface = SurfaceOf(*only);
    } else {
        return;
    }

    dContact contacts[kMaxContactsPerPair];
    std::memset(contacts, 0, sizeof contacts);
    const int count = dCollide(first, second, kMaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
    dBodyID a = c1 && c1->HasOption(DYNController::Option::Dynamics) ? body1 : nullptr;
    dBodyID b = c2 && c2->HasOption(DYNController::Option::Dynamics) ? body2 : nullptr;
    for (int i = 0; i < count; ++i) {
        dContact& contact = contacts[i];
        contact.surface.mode = dContactBounce | dContactSoftCFM | dContactApprox1;
        contact.surface.mu = Finite(surface.friction, 0);
        contact.surface.mu2 = 0;
        contact.surface.bounce = Finite(surface.bounce, 0);
        contact.surface.bounce_vel = Finite(surface.bounceThreshold, 0);
        contact.surface.soft_cfm = Finite(surface.softness, 0);
        if (!ODE::IsFinite(contact.geom.pos) || !ODE::IsFinite(contact.geom.normal) ||
            !std::isfinite(contact.geom.depth))
            continue;
        dJointAttach(dJointCreateContact(m_world.get(), m_contacts.get(), &contact), a, b);
        const DYNController::Contact record = {ODE::ToVector3(contact.geom.pos), ODE::ToVector3(contact.geom.normal)};
        if (c1)
            c1->AddContact(record);
        if (c2)
            c2->AddContact(record);
    }
}

} // namespace Corvane::EngineCore
