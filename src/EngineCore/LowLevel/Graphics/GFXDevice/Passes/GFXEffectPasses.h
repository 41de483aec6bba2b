// Geometry that is built anew every frame: curves, vegetation, particles and trails. Each kind is a pass of one begin,
// any number of draws with the device's current matrices, and one end. After a failed begin nothing of that kind may be
// drawn. Owned by the device; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

#include <span>

namespace Corvane::EngineCore {

class GFXCurve;
class GFXDevice;
class GFXPolygonTrailInstance;
class GFXTexture;
struct GFXParticle;
enum class TextureFiltering : uint8_t;

// An upright unit quad, standing on the middle of its lower edge.
struct VegetationElement {
    Matrix44 transform;
    GFXColor color;
};

struct VegetationStyle {
    const GFXTexture* texture = nullptr;
    float alphaReference = 0;
    float windAmplitude = 0;
    float windSpeed = 0;
    TextureFiltering filtering{};
};

struct ParticleStyle {
    const GFXTexture* texture = nullptr;
    bool additive = false;
    bool localSpace = false; // the auxiliary model matrix must be the model's inverse
    float opacity = 1;
    bool groundAligned = false; // instead of facing the camera
    bool rotating = false;
};

class GFXEffectPasses {
public:
    explicit GFXEffectPasses(GFXDevice& device) : m_device(device) {}

    bool BeginCurves();
    // The opacity scales only the change of alpha along the curve.
    void DrawCurve(const GFXCurve& curve, bool additive, float opacity);
    void EndCurves() { EndPass(); }

    bool BeginVegetation();
    void DrawVegetation(std::span<const VegetationElement> elements, const VegetationStyle& style);
    void EndVegetation() { EndPass(); }

    bool BeginParticles();
    // Those that do not fit the pass's buffer are left out.
    void DrawParticles(std::span<const GFXParticle> particles, const ParticleStyle& style);
    void EndParticles() { EndPass(); }

    bool BeginTrails();
    void DrawTrail(const GFXPolygonTrailInstance& instance, float opacity);
    void EndTrails() { EndPass(); }

private:
    struct Pass;

    bool BeginPass(const Pass& pass);
    void SetupDraw(bool additive);
    void SetWind(float phase, float amplitude);
    void EndPass();

    GFXDevice& m_device;
};

} // namespace Corvane::EngineCore
