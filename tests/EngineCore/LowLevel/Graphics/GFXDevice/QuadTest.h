// A quad that fills the screen and faces the camera, bound with a material that shows its maps unchanged.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/PassTest.h"

#include <deque>

namespace Corvane::Testing {

class QuadTest : public PassTest {
protected:
    static constexpr Vector2 kCorners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

    QuadTest()
    {
        material->SetEmissiveColor(GFXColor(0x808080FF));
        Matrix44 projection;
        projection.SetOrthographicProjection({-1, -1}, {1, 1}, -10, 10);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix({}, nullptr);
        device.SetModelMatrix({}, nullptr);
        device.SetPrimitiveType(PrimitiveType::TriangleFan);
        device.SetVertexBuffer(MakeQuad());
        device.SetMaterial(material);
        device.SetDepthTestAndWriteEnable(true, true);
    }

    static Ref<GFXVertexBuffer> MakeQuad(GFXVertexFormat format = GFXVertexFormat::PNT, GFXColor color = {})
    {
        Ref<GFXVertexBuffer> quad = GFXVertexBuffer::Create(format, BufferUsage::Static, 4);
        const BufferLock lock(*quad, LockMode::Write);
        for (uint32_t i = 0; i < 4; ++i) {
            quad->SetPosition(i, kCorners[i].x, kCorners[i].y, 0);
            quad->SetNormal(i, Vector3::UnitZ());
            quad->SetTexCoord(i, 0, (kCorners[i] + Vector2(1, 1)) * 0.5f);
            if (quad->Has(VertexComponent::Color))
                quad->SetColorRGBA(i, color);
            if (quad->Has(VertexComponent::Weights))
                quad->SetWeights(i, {255, 0, 0, 0});
        }
        return quad;
    }

    static Ref<GFXTexture> MakeFlat(uint32_t rgba) { return MakeTexture(1, 1, {GFXColor(rgba)}); }

    // Red and green at the bottom, blue and white above.
    void UseFourColorMap()
    {
        material->SetBaseMap(MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite}).Get());
        material->SetTextureFilteringMode(TextureFiltering::Nearest);
    }

    // Only lights show, and a white one head-on gives white.
    void MakeMatt()
    {
        material->SetEmissiveColor(kBlack);
        material->SetDiffuseColor(GFXColor(0x808080FF));
    }

    void AddSun(uint32_t rgba, const Vector3& direction = {0, 0, -1})
    {
        device.AddLight(lights.emplace_back(GFXLight{GFXLight::Kind::Directional, direction, 0, GFXColor(rgba)}));
    }

    void AddLamp(uint32_t rgba, const Vector3& position, float inverseRange)
    {
        device.AddLight(lights.emplace_back(GFXLight{GFXLight::Kind::Point, position, inverseRange, GFXColor(rgba)}));
    }

    // The centre of the screen after a draw over that background.
    Pixel Draw(GFXColor background = kBlack, const DrawOptions& options = {})
    {
        device.Clear(true, true, false, background);
        EXPECT_TRUE(device.DrawPrimitives(options));
        return ReadPicture().Center();
    }

    DrawInputs& inputs = device.GetInputs();
    Ref<GFXMaterial> material = Resource::GetFactory().CreateTemporaryResource<GFXMaterial>();
    std::deque<GFXLight> lights;
};

} // namespace Corvane::Testing
