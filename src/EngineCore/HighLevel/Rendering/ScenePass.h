// What one drawing of a scene is about. The main view, render maps, reflections and refractions are all scene passes.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawInputs.h"

namespace Corvane::EngineCore {

// What a reflector's pass has beyond its camera.
struct ReflectorView {
    enum class Kind : uint8_t { Reflection, Refraction };

    Kind kind = Kind::Reflection;
    Plane clipPlane; // everything behind it is cut away
    FogSettings fog; // in place of the scene's
};

struct ScenePass {
    Scene& scene;
    Object& camera;
    const ObjectCameraAttributes& view;
    const ReflectorView* reflector = nullptr;

    // Only the main view has shadows, a background, post effects and occlusion queries.
    bool IsMainView() const { return !view.GetRenderMap(); }
    bool Is(ReflectorView::Kind kind) const { return reflector && reflector->kind == kind; }
    const Frustum& GetFrustum() const { return view.GetFrustum(); }
    Vector3 GetEye() const { return camera.GetTransform().GetTranslation(Space::Global); }
    // The deepest sector that holds the eye, whatever the camera object's own bounds span; none outside the sectors'
    // box. What the pass sees is what can see this sector: each object's or chunk's own visibility bits decide.
    int32_t GetEyeSector() const
    {
        const SceneSectorManager& sectors = scene.GetSectorManager();
        const Vector3 eye = GetEye();
        return sectors.IsInsideBoundingBox(eye) ? sectors.GetSectorAt(eye) : kNoSector;
    }

    bool HasHeightFog() const
    {
        return reflector ? reflector->fog.byHeight
                         : scene.GetEnvironment().fog.options.Has(SceneEnvironment::Fog::Option::Height);
    }
};

} // namespace Corvane::EngineCore
