// Makes an object a camera that looks down its -Z axis: the lens, the camera's own post effects, and the matrices and
// frustum that follow from the object's placement.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"
#include "EngineCore/LowLevel/Core/Math/Frustum.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

#include <cmath>
#include <limits>

namespace Corvane::EngineCore {

class GFXDevice;
class GFXRenderMap;

class ObjectCameraAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Camera;

    // A change shows at the next ComputeProjectionMatrix.
    struct Lens {
        float fieldOfView = 0.3839724f; // *half* the vertical angle, in radians
        float aspectRatioScale = 1.0f;
        float minViewDistance = 0.1f;
        float maxViewDistance = 1000.0f;
        // The part of the full view that is projected.
        Vector2 windowMin = {0.0f, 0.0f};
        Vector2 windowMax = {1.0f, 1.0f};
        // The renderer sets these for each eye of a stereo pair.
        float eyeShift = 0.0f;
        float convergenceDistance = 0.0f;
    };

    struct PostEffects {
        float velocityBlurFactor = 0.0f;
        float motionBlurFactor = 0.0f;
        float depthBlurFactor = 0.0f;
        float depthBlurFocusRangeMin = 0.0f;
        float depthBlurFocusRangeMax = std::numeric_limits<float>::max();
        float distortionFactor = 0.0f;
        float distortionAmplitude = 0.01f;
        float distortionFrequency = 0.15f;
        float distortionTiling = 1.0f;
    };

    explicit ObjectCameraAttributes(Object& owner);
    ~ObjectCameraAttributes() override;

    Lens& GetLens() { return m_lens; }
    const Lens& GetLens() const { return m_lens; }
    PostEffects& GetPostEffects() { return m_postEffects; }
    const PostEffects& GetPostEffects() const { return m_postEffects; }

    // What the camera draws into; null for the screen.
    GFXRenderMap* GetRenderMap() const { return m_renderMap; }
    void SetRenderMap(GFXRenderMap* renderMap);

    // The ratio is the target's height over its width. The rotation is the screen's: 0, 90, 180 or -90 degrees.
    void ComputeProjectionMatrix(float screenRatio, int16_t screenRotation);
    // For the device's current target, which may have changed since the camera was last drawn through. Without a
    // target it stays as it was.
    void ComputeProjectionMatrix(const GFXDevice& device);

    const Matrix44& GetProjectionMatrix() const { return m_projection; }
    const Matrix44& GetViewMatrix() const { return m_view; }
    const Matrix44& GetInverseViewMatrix() const { return m_inverseView; }
    const Matrix44& GetViewProjectionMatrix() const { return m_viewProjection; }
    const Matrix44& GetInverseViewProjectionMatrix() const { return m_inverseViewProjection; }
    const Frustum& GetFrustum() const { return m_frustum; }
    // The height of the view at distance 1.
    float GetViewHeightFactor() const { return m_viewHeightFactor; }

    // Between global space and the view, which spans -1 to 1 on every axis.
    Vector3 ProjectPoint(const Vector3& point) const { return m_viewProjection.TransformCoord(point); }
    Vector3 UnProjectPoint(const Vector3& point) const { return m_inverseViewProjection.TransformCoord(point); }

    // The fraction of the view's height that the volume would fill, at most 1.
    float ComputeScreenSize(const Box& box) const;
    float ComputeScreenSize(const Sphere& sphere) const;
    // For a sphere whose squared distance from the camera is known.
    float ComputeScreenSize(float radius, float sqrDistance) const
    {
        const float distance = std::sqrt(sqrDistance);
        return Math::Clamp01(2.0f * radius * m_inverseViewHeightFactor * Math::InvIfNotNull(distance));
    }

    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    bool Copy(const Object& source) override;
    bool SearchReferencedResources(ResourceSearch& search) const override;
    bool ComputeBoundingBox(Box& box) const override;
    void OnObjectUpdate() override;

private:
    void BuildPerspective(float screenRatio);
    void TransferFields(File& file, uint8_t version);
    void TransferRenderMap(File& file);

    Lens m_lens;
    PostEffects m_postEffects;
    Ref<GFXRenderMap> m_renderMap;

    Matrix44 m_projection;
    Matrix44 m_view;
    Matrix44 m_inverseView;
    Matrix44 m_viewProjection;
    Matrix44 m_inverseViewProjection;
    Frustum m_frustum;
    float m_viewHeightFactor = 2.0f;
    float m_inverseViewHeightFactor = 2.0f;
};

} // namespace Corvane::EngineCore
