// What running emitters and trails share: the frame of the object that owns them, the switches that scripts work, and
// a box that estimates the space they cover. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXRenderable.h"

namespace Corvane::EngineCore {

class Transform;

class GFXEffectInstance : public GFXRenderable {
public:
    GFXEffectInstance(const GFXEffectInstance&) = delete;
    GFXEffectInstance& operator=(const GFXEffectInstance&) = delete;

    // Not owned. Without one, the object's space is the world's.
    const Transform* GetTransform() const { return m_transform; }
    void SetTransform(const Transform* transform) { m_transform = transform; }

    void Start() { m_paused = false; }
    bool IsPaused() const { return m_paused; }

    // In world space. Made from a few samples, so parts of the effect may lie outside it.
    const Box& GetBoundingBox() const { return m_boundingBox; }

protected:
    static constexpr uint8_t kRecordVersion = 1;
    static constexpr int kBoxSampleCount = 16;

    GFXEffectInstance() = default;
    ~GFXEffectInstance() = default;

    Vector3 ToWorld(const Vector3& point) const;
    // One of `count` items, for the box; the first is in it anyway.
    static uint32_t DrawSampleIndex(uint32_t count);
    // The box grows at once, and shrinks by the share `blend` of the way.
    void BlendBoundingBox(const Box& sampled, float blend);

    Box m_boundingBox;
    bool m_paused = false;
    bool m_resetPending = false;

private:
    const Transform* m_transform = nullptr;
};

} // namespace Corvane::EngineCore
