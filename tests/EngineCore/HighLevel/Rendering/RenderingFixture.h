// A scene that the real kernel draws. Its camera stands at z = 10 and looks at the origin, where it sees 5 units up and
// 5 down.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/ByteBuilder.h"
#include "support/GraphicsFixture.h"

#include <cstdlib>

namespace Corvane::Testing {

using namespace EngineCore;

// Half intensity is full brightness.
inline constexpr GFXColor kRed{0x800000FF};
inline constexpr GFXColor kGreen{0x008000FF};
inline constexpr GFXColor kBlue{0x000080FF};
inline constexpr GFXColor kWhite{0x808080FF};

class RenderingFixture : public GraphicsFixture {
protected:
    explicit RenderingFixture(DriverType driver = DriverType::GLES2, bool offscreenBuffers = false,
                              RunMode runMode = RunMode::Player)
        : GraphicsFixture({driver, 160, 100, offscreenBuffers, runMode})
    {
        environment.background.color = GFXColor::Black();
        environment.ambientColor = GFXColor::Black();
        scene->SetCurrentCamera(&camera);
        kernel.SetDefaultScene(scene);
    }

    template <class T>
    static Ref<T> Make()
    {
        return Resource::GetFactory().CreateTemporaryResource<T>();
    }

    Object& AddObject(ObjectTypes types, const Vector3& position = {})
    {
        const Ref<Object> object = kernel.GetObjectFactory()->CreateObject(types);
        object->SetFlag(ObjectFlag::Visible);
        object->GetTransform().SetTranslation(position, Space::Global);
        scene->AddObject(*object);
        return *object;
    }

    Object& AddCamera(const Vector3& position)
    {
        Object& object = AddObject(ObjectType::Camera, position);
        GetLens(object).fieldOfView = std::atan(0.5f);
        return object;
    }

    Object& AddShape(GFXMesh* mesh, GFXMaterial* material, const Vector3& position = {})
    {
        Object& object = AddObject(ObjectType::Shape, position);
        object.GetAttributes<ObjectShapeAttributes>()->SetMesh(mesh);
        GetInstance(object).SetMaterial(0, material);
        return object;
    }

    Object& AddLight(ObjectLightAttributes::Type type, GFXColor color, const Vector3& position = {})
    {
        Object& object = AddObject(ObjectType::Light, position);
        auto& light = *object.GetAttributes<ObjectLightAttributes>();
        light.SetType(type);
        light.SetColor(color);
        light.SetFlag(ObjectLightAttributes::Flag::Dynamic);
        light.SetFlag(ObjectLightAttributes::Flag::Active);
        return object;
    }

    Object& AddSun(const Vector3& direction, GFXColor color = GFXColor::White())
    {
        Object& sun = AddLight(ObjectLightAttributes::Type::Directional, color);
        Aim(sun, direction);
        return sun;
    }

    static void Aim(Object& object, const Vector3& target)
    {
        const Vector3 way = (target - object.GetTransform().GetTranslation(Space::Global)).Normalized();
        const Vector3 up = std::fabs(way.y) > 0.99f ? -Vector3::UnitZ() : Vector3::UnitY();
        object.GetTransform().LookAt(target, up, 1, Space::Global);
    }

    static ObjectCameraAttributes::Lens& GetLens(Object& camera)
    {
        return camera.GetAttributes<ObjectCameraAttributes>()->GetLens();
    }

    static GFXMeshInstance& GetInstance(Object& shape)
    {
        return *shape.GetAttributes<ObjectShapeAttributes>()->GetMeshInstance();
    }

    static Ref<GFXMesh> MakeBox(const Vector3& size)
    {
        Ref<GFXMesh> mesh = Make<GFXMesh>();
        GFXMeshGenerator::GetInstance().GenerateBox(*mesh->AddSubset(), size, {});
        mesh->UpdateBoundingVolumes();
        return mesh;
    }

    // Around the origin, facing +Z.
    static Ref<GFXMesh> MakeQuad(float width, float height, PrimitiveType type = PrimitiveType::TriangleList)
    {
        const Ref<GFXVertexBuffer> vertices = GFXVertexBuffer::Create(GFXVertexFormat::PNT, BufferUsage::Static, 4);
        vertices->Lock(LockMode::Write);
        for (uint32_t i = 0; i < 4; ++i) {
            const Vector2 uv(i % 2, i / 2);
            vertices->SetPosition(i, (uv.x - 0.5f) * width, (uv.y - 0.5f) * height, 0);
            vertices->SetNormal(i, Vector3::UnitZ());
            vertices->SetTexCoord(i, 0, uv);
        }
        vertices->Unlock();

        Ref<GFXMesh> mesh = Make<GFXMesh>();
        GFXMeshSubset& subset = *mesh->AddSubset();
        subset.SetPrimitiveType(type);
        subset.SetVB(vertices);
        if (type == PrimitiveType::TriangleList)
            subset.SetIB(MakeIndices({0, 1, 2, 2, 1, 3}));
        mesh->UpdateBoundingVolumes();
        return mesh;
    }

    // A quad that hangs on its second joint, which has moved by `offset`. The skeleton lacks its first.
    Object& AddSkinnedQuad(float side, GFXMaterial* material, const Vector3& offset)
    {
        constexpr uint32_t kJoint = 7;
        ByteBuilder file = ByteBuilder().Header(2).U32(0, 1);
        file.Begin().U32(kJoint).F32(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1).U32(GFXSkeleton::kNoParentKey).End();
        WriteBytes(home / "Resources/Skeletons/Bone.ske", file.Get());
        const Ref<GFXSkeleton> skeleton = Resource::GetFactory().GetResource<GFXSkeleton>("Bone");

        const Ref<GFXMesh> mesh = MakeQuad(side, side);
        GFXMeshSubset& subset = *mesh->GetSubset(0);
        const Ref<GFXVertexBuffer> vertices = GFXVertexBuffer::Create(GFXVertexFormat::PNTW, BufferUsage::Static, 4);
        vertices->CopyFrom(subset.GetVB(), 0, 0, 4);
        vertices->Lock(LockMode::ReadWrite);
        for (uint32_t i = 0; i < 4; ++i) {
            vertices->SetWeights(i, {255, 0, 0, 0});
            vertices->SetJointIndices(i, {1, 0, 0, 0});
        }
        vertices->Unlock();
        subset.SetVB(vertices);
        subset.AddJoint(kJoint + 1);
        subset.AddJoint(kJoint);
        mesh->SetSkeleton(skeleton);

        Object& object = AddShape(mesh, material);
        GFXSkinningData& skinning = *GetInstance(object).GetSkinningData();
        skinning.SetUpdateMode(GFXSkinningData::UpdateMode::Write);
        skinning.GetJointAt(0).pose.localTranslation = offset;
        skinning.Update();
        return object;
    }

    static Ref<GFXIndexBuffer> MakeIndices(const std::vector<uint32_t>& values)
    {
        Ref<GFXIndexBuffer> indices = GFXIndexBuffer::Create(2, BufferUsage::Static, values.size());
        const BufferLock lock(*indices, LockMode::Write);
        for (uint32_t i = 0; i < values.size(); ++i)
            indices->SetIndex(i, values[i]);
        return indices;
    }

    // Shows its colour whatever the light.
    static Ref<GFXMaterial> MakeGlowing(GFXColor color)
    {
        Ref<GFXMaterial> material = Make<GFXMaterial>();
        material->SetEmissiveColor(color);
        return material;
    }

    static Ref<GFXMaterial> MakeLit(GFXColor diffuse)
    {
        Ref<GFXMaterial> material = Make<GFXMaterial>();
        material->SetDiffuseColor(diffuse);
        material->Set(MaterialFlag::DynamicLighting, true);
        return material;
    }

    static Ref<GFXTexture> MakeTexture(uint8_t red, uint8_t green, uint8_t blue)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16; ++i)
            pixels.insert(pixels.end(), {red, green, blue});
        Ref<GFXTexture> texture = Make<GFXTexture>();
        texture->CreateColorRGB(4, 4, GFXTextureUsage::Static, pixels);
        return texture;
    }

    Picture Render()
    {
        kernel.Render(true);
        return Capture();
    }

    // With CORVANE_PICTURES set to a folder, every picture is saved there for a person to look at.
    Picture Capture()
    {
        Picture picture = ReadPicture();
        if (const char* folder = std::getenv("CORVANE_PICTURES")) {
            std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
            std::ranges::replace(name, '/', '-');
            picture.SaveAsPPM(std::string(folder) + "/" + name + "-" + std::to_string(m_pictureCount++) + ".ppm");
        }
        return picture;
    }

    // Where the camera, as it stands at first, sees a point of the plane z = 0: ten pixels to the unit.
    static const Pixel& At(const Picture& picture, float x, float y)
    {
        return picture.At(int(picture.width / 2 + 10 * x), int(picture.height / 2 + 10 * y));
    }

    // Where the camera saw any point in the last frame.
    const Pixel& At(const Picture& picture, const Vector3& point) const
    {
        const Vector3 seen = camera.GetAttributes<ObjectCameraAttributes>()->ProjectPoint(point);
        return picture.At(int((seen.x + 1) / 2 * width), int((seen.y + 1) / 2 * height));
    }

    Renderer& renderer = *kernel.GetMainRenderer();
    Ref<Scene> scene = MakeRef<Scene>();
    SceneEnvironment& environment = scene->GetEnvironment();
    Object& camera = AddCamera({0, 0, 10});

private:
    int m_pictureCount = 0;
};

class RenderingOnBothDrivers : public testing::WithParamInterface<DriverType>, public RenderingFixture {
protected:
    RenderingOnBothDrivers() : RenderingFixture(GetParam()) {}

    static bool IsES2() { return GetParam() == DriverType::GLES2; }
};

} // namespace Corvane::Testing
