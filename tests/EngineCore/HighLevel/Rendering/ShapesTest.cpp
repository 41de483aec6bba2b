#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "RenderingFixture.h"

namespace Corvane::Testing {
namespace {

class ShapesTest : public RenderingOnBothDrivers {
protected:
    int CountIndexedDraws()
    {
        static int count;
        static decltype(gl.DrawElements) draw;
        count = 0;
        draw = gl.DrawElements;
        const ScopedValue spy(gl.DrawElements, [](GLenum mode, GLsizei size, GLenum type, const void* indices) {
            ++count;
            draw(mode, size, type, indices);
        });
        kernel.Render(true);
        return count;
    }

    Object& AddProjector(const Vector3& position, GFXTexture* map)
    {
        Object& object = AddObject(ObjectType::Projector, position);
        auto& projector = *object.GetAttributes<ObjectProjectorAttributes>();
        projector.SetMapTexture(map);
        projector.SetFieldOfView(std::atan(0.5f));
        projector.SetMaxClipDistance(5);
        return object;
    }
};
CORVANE_TEST_ON_BOTH_DRIVERS(ShapesTest);

// Shapes that share a mesh and a material take a short cut, unless something else tells them apart.
TEST_P(ShapesTest, ACrowdOfOneMeshLooksAsIfEachHadItsOwn)
{
    const Ref<GFXMesh> shared = MakeBox(Vector3::One());
    const Ref<GFXMaterial> material = MakeLit(GFXColor(0x604020FF));
    AddSun({-1, -2, -3});

    std::vector<Object*> crowd;
    for (int i = 0; i < 12; ++i) {
        crowd.push_back(&AddShape(shared, material, {i % 4 * 3 - 4.5f, i / 4 * 3 - 3.0f, 0}));
        Aim(*crowd.back(), {0, float(i), 20});
    }
    const auto setApart = [&] {
        crowd[1]->GetTransform().SetScale({-1, 1, 1});
        GetInstance(*crowd[4]).SetOverriddenDiffuse(0, kGreen);
        GetInstance(*crowd[7]).SetOpacity(200);
        GetInstance(*crowd[8]).SetOpacity(60);
    };
    AddLight(ObjectLightAttributes::Type::Point, GFXColor::White(), {4.5f, 3, 1.2f}).GetTransform().SetScale({2, 2, 2});
    setApart();
    const Picture together = Render();

    for (Object* object : crowd) {
        object->GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBox(Vector3::One()));
        GetInstance(*object).SetMaterial(0, material);
    }
    setApart();
    EXPECT_EQ(Render().CountDifferences(together), 0);
    EXPECT_THAT(At(together, -4.5f, -3), testing::Not(IsColor(0, 0, 0)));
}

TEST_P(ShapesTest, TheFacesOfACubeAreLitByTheirAngleToTheSun)
{
    AddShape(MakeBox({3, 3, 3}), MakeLit(GFXColor(0x804000FF)));
    AddSun({-2, -3, -6});
    camera.GetTransform().SetTranslation({5, 4, 7}, Space::Global);
    Aim(camera, {});

    const Picture picture = Render();
    EXPECT_THAT(At(picture, {1.5f, 0, 0}), IsColor(256 * 2 / 7.0, 128 * 2 / 7.0, 0));
    EXPECT_THAT(At(picture, {0, 1.5f, 0}), IsColor(256 * 3 / 7.0, 128 * 3 / 7.0, 0));
    EXPECT_THAT(At(picture, {0, 0, 1.5f}), IsColor(256 * 6 / 7.0, 128 * 6 / 7.0, 0));
    EXPECT_THAT(picture.At(2, 2), IsColor(0, 0, 0));
}

// Drawn one after the other, cubes that turn alike share their normals' matrix and the others do not.
TEST_P(ShapesTest, EachOfCubesTurnedAlikeAndApartIsLitByItsOwnTurn)
{
    const Ref<GFXMesh> cube = MakeBox(Vector3::One());
    const Ref<GFXMaterial> material = MakeLit(GFXColor(0x800000FF));
    AddSun({0, 0, -1});
    const std::pair<float, float> places[] = {{-4.5f, 0.3f}, {-1.5f, 0.3f}, {1.5f, 0.6f}, {4.5f, 0.3f}, {0, -0.2f}};
    for (const auto& [x, angle] : places) {
        Object& object = AddShape(cube, material, {x, 1.5f * (angle < 0), 0});
        object.GetTransform().SetRotation(Quaternion::FromEulerAngles(0, angle, 0), Space::Global);
    }

    const Picture picture = Render();
    for (const auto& [x, angle] : places) {
        const Vector3 frontFaceCentre(x - 0.5f * std::sin(angle), 1.5f * (angle < 0), 0.5f * std::cos(angle));
        EXPECT_THAT(At(picture, frontFaceCentre), IsColor(256 * std::cos(angle), 0, 0, 3)) << x;
    }
}

TEST_P(ShapesTest, AQuadLandsOnItsPixelsAtEveryScreenRotation)
{
    AddShape(MakeQuad(1, 2), MakeGlowing(kRed), {1.5f, 3, 0});

    // Held sideways, the screen is 160 pixels high and so has 16 of them to the unit.
    const struct {
        int16_t rotation;
        PixelRectangle covered;
    } cases[] = {{0, {90, 70, 10, 20}}, {180, {60, 10, 10, 20}}, {90, {112, 18, 32, 16}}, {-90, {16, 66, 32, 16}}};

    for (const auto& [rotation, covered] : cases) {
        device.GetOptions().screenRotation = rotation;
        const Picture picture = Render();
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside =
                    x >= covered.x && x < covered.x + covered.width && y >= covered.y && y < covered.y + covered.height;
                wrong += (picture.At(x, y)[0] > 250) != inside;
            }
        }
        EXPECT_EQ(wrong, 0) << "at " << rotation;
    }
}

TEST_P(ShapesTest, BlendedShapesAreLaidOverEachOtherFromTheBack)
{
    const auto add = [&](GFXMesh* mesh, GFXMaterial* material, const Vector3& position) {
        GetInstance(AddShape(mesh, material, position)).SetOpacity(128);
    };
    const Ref<GFXMaterial> red = MakeGlowing(kRed);
    add(MakeQuad(2, 2), red, {0, 0, 1});
    add(MakeQuad(2, 2), MakeGlowing(kGreen), {0, 0, 0});
    AddShape(MakeQuad(2, 2), MakeGlowing(kBlue), {0, 0, -1});
    EXPECT_THAT(Render().Center(), IsColor(128, 64, 63));

    // Alike, and so fit to be batched, but the nearer must not hide the farther.
    for (const Ref<GFXMesh>& mesh : {MakeQuad(2, 2), MakeBox({2, 2, 0.5f})}) {
        scene->RemoveAllObjects();
        scene->SetCurrentCamera(&AddCamera({0, 0, 10}));
        add(mesh, red, {0, 0, 0});
        add(mesh, red, {0, 0, -1});
        EXPECT_THAT(Render().Center(), IsColor(192, 0, 0));
    }
}

TEST_P(ShapesTest, BlendedShapesGatheredInAnyOrderAreLaidFromTheBack)
{
    struct Layer {
        float z;
        GFXColor color;
        std::array<double, 3> shown;
    };
    const Layer layers[] = {{0, kRed, {255, 0, 0}},
                            {-2, kGreen, {0, 255, 0}},
                            {1, kBlue, {0, 0, 255}},
                            {-1, kWhite, {255, 255, 255}},
                            {2, GFXColor(0x808000FF), {255, 255, 0}},
                            {-3, kRed, {255, 0, 0}}};
    for (const Layer& layer : layers)
        GetInstance(AddShape(MakeQuad(2, 2), MakeGlowing(layer.color), {0, 0, layer.z})).SetOpacity(128);

    std::vector<Layer> fromTheBack(std::begin(layers), std::end(layers));
    std::ranges::sort(fromTheBack, {}, &Layer::z);
    std::array<double, 3> expected{}; // the black background
    for (const Layer& layer : fromTheBack) {
        for (size_t channel = 0; channel < 3; ++channel)
            expected[channel] = (layer.shown[channel] * 128 + expected[channel] * 127) / 255;
    }
    EXPECT_THAT(Render().Center(), IsColor(expected[0], expected[1], expected[2], 4));
}

// The next frame's order starts from the last one; when that no longer holds the list is sorted anew. Shapes that
// leave the list and come back take the places of others in that order.
TEST_P(ShapesTest, BlendedShapesThatChangePlacesAreLaidFromTheBackInTheNextFrame)
{
    const std::pair<GFXColor, std::array<double, 3>> colors[] = {
        {kRed, {255, 0, 0}}, {kGreen, {0, 255, 0}}, {kBlue, {0, 0, 255}}, {kWhite, {255, 255, 255}}};
    std::vector<std::pair<Object*, std::array<double, 3>>> layers;
    for (const auto& [color, shown] : colors) {
        layers.emplace_back(&AddShape(MakeQuad(2, 2), MakeGlowing(color), {0, 0, float(layers.size())}), shown);
        GetInstance(*layers.back().first).SetOpacity(128);
    }
    const auto expected = [&] {
        auto fromTheBack = layers;
        std::erase_if(fromTheBack, [](const auto& layer) { return !layer.first->IsVisible(); });
        std::ranges::sort(fromTheBack, {}, [](const auto& layer) {
            return layer.first->GetTransform().GetTranslation(Space::Global).z;
        });
        std::array<double, 3> color{};
        for (const auto& [object, shown] : fromTheBack) {
            for (size_t channel = 0; channel < 3; ++channel)
                color[channel] = (shown[channel] * 128 + color[channel] * 127) / 255;
        }
        return IsColor(color[0], color[1], color[2], 4);
    };
    struct Frame {
        std::array<float, 4> depths;
        std::array<bool, 4> shown = {true, true, true, true};
    };
    const Frame frames[] = {{{0, 1, 2, 3}},
                            {{0, 1, 2, 3}},
                            {{3, 1, 2, 0}},
                            {{3, 1, 2, 0}},
                            {{2, 3, 0, 1}},
                            {{-1, 1, 2, 0}},
                            {{0, 1, 2, 3}, {true, false, true, true}},
                            {{0, 1, 2, 3}, {false, true, true, false}},
                            {{3, 1, 2, 0}},
                            {{3, 1, 2, 0}, {true, true, false, true}},
                            {{2, 0, 3, 1}, {false, false, false, true}},
                            {{2, 0, 3, 1}}};
    for (const auto& [depths, shown] : frames) {
        for (size_t i = 0; i < layers.size(); ++i) {
            layers[i].first->GetTransform().SetTranslation({0, 0, depths[i]}, Space::Global);
            layers[i].first->SetFlag(ObjectFlag::Visible, shown[i]);
        }
        EXPECT_THAT(Render().Center(), expected())
            << depths[0] << depths[1] << depths[2] << depths[3] << shown[0] << shown[1] << shown[2] << shown[3];
    }
}

TEST_P(ShapesTest, BatchingChangesNothingButTheNumberOfDraws)
{
    // 600 indices on four vertices fit only into an empty batch, and 1200 into none.
    const auto makeDense = [](size_t indexCount) {
        std::vector<uint32_t> indices(indexCount - 6, 0);
        indices.insert(indices.end(), {0, 1, 2, 2, 1, 3});
        Ref<GFXMesh> mesh = MakeQuad(0.4f, 0.4f);
        mesh->GetSubset(0)->SetIB(MakeIndices(indices));
        return mesh;
    };
    const Ref<GFXMesh> common[] = {MakeQuad(0.4f, 0.4f), MakeBox({0.3f, 0.3f, 0.3f})};
    const Ref<GFXMesh> odd[] = {MakeQuad(0.4f, 0.4f, PrimitiveType::TriangleStrip), makeDense(600), makeDense(1200)};
    const Ref<GFXMaterial> materials[] = {MakeGlowing(kRed), MakeGlowing(kGreen)};

    std::vector<Object*> shapes;
    for (int i = 0; i < 400; ++i) {
        Object& shape = AddShape(i % 41 == 0 ? odd[i % 3] : common[i % 2], materials[i / 200],
                                 {i % 25 * 0.6f - 7.23f, i / 25 * 0.6f - 4.52f, 0});
        if (i % 67 == 0)
            shape.GetTransform().SetScale({-1, 1, 1});
        shapes.push_back(&shape);
    }
    AddProjector({3, 2, 0.5f}, MakeTexture(0, 0, 255))
        .GetAttributes<ObjectProjectorAttributes>()
        ->SetMaxClipDistance(1);

    const int batchedDraws = CountIndexedDraws();
    const Picture batched = Capture();
    for (Object* shape : shapes)
        GetInstance(*shape).ReserveOverriddenParams(0);
    const int singleDraws = CountIndexedDraws();

    EXPECT_EQ(batched.CountDifferences(Capture(), 1), 0);
    EXPECT_GT(singleDraws, 390);
    EXPECT_LT(batchedDraws, singleDraws / 4);
}

TEST_P(ShapesTest, ALightReachesOnlyWhatItIsMeantFor)
{
    using Flag = ObjectLightAttributes::Flag;
    const Ref<GFXMaterial> material = MakeLit(kWhite);
    Object& left = AddShape(MakeQuad(1, 1), material, {-3, 0, 0});
    AddShape(MakeQuad(1, 1), material, {3, 0, 0});

    AddLight(ObjectLightAttributes::Type::Point, GFXColor(0xFF0000FF), {3, 0, 1}).GetTransform().SetScale({4, 4, 4});

    Object& own = AddSun({0, 0, -1}, GFXColor(0x00FF00FF));
    own.GetAttributes<ObjectLightAttributes>()->SetFlag(Flag::LightsOnlyParent);
    left.CreateAttributes(ObjectType::Group);
    left.GetAttributes<ObjectGroupAttributes>()->AddChild(own, true);

    AddSun({0, 0, -1}, GFXColor(0x0000FFFF)).GetAttributes<ObjectLightAttributes>()->SetFlag(Flag::SparesShapes);
    AddSun({0, 0, -1}, GFXColor(0x0000FFFF)).GetAttributes<ObjectLightAttributes>()->SetFlag(Flag::Active, false);

    const Picture picture = Render();
    EXPECT_THAT(At(picture, -3, 0), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, 3, 0), testing::ElementsAre(testing::Gt(60), 0, 0, testing::_));
}

TEST_P(ShapesTest, OnlyTheFirstThirtyTwoLightsCount)
{
    AddShape(MakeQuad(2, 2), MakeLit(kWhite));
    AddSun({0, 0, -1}, GFXColor::Black());
    for (int i = 0; i < 31; ++i)
        AddSun({0, 0, -1}, GFXColor(0x040000FF));
    AddSun({0, 0, -1}, GFXColor(0x00FF00FF));
    AddSun({0, 0, -1}, GFXColor(0x0000FFFF));
    EXPECT_THAT(Render().Center(), IsColor(124, 255, 0, 12));
}

// Drawn by priority: each lit shape comes after one that takes no lights, alone or in a batch.
TEST_P(ShapesTest, SunsLightEveryLitShapeOfAListAndNoneOfTheOthers)
{
    const auto prioritised = [](Ref<GFXMaterial> material, uint8_t priority) {
        material->SetRenderPriority(priority);
        return material;
    };
    const auto makePlain = [&](uint8_t priority) {
        Ref<GFXMaterial> material = Make<GFXMaterial>();
        material->SetDiffuseColor(kWhite);
        return prioritised(material, priority);
    };
    const Ref<GFXMesh> quad = MakeQuad(1, 1);
    const std::pair<Ref<GFXMaterial>, std::vector<float>> rows[] = {
        {prioritised(MakeLit(kRed), 5), {-6}},         {makePlain(4), {-4.5f}},
        {prioritised(MakeLit(kBlue), 3), {-3, -1.5f}}, {makePlain(2), {0, 1.5f, 3}},
        {prioritised(MakeLit(kWhite), 1), {4.5f}},
    };
    for (const auto& [material, places] : rows) {
        for (float x : places)
            AddShape(quad, material, {x, 0, 0});
    }
    AddSun({0, 0, -1}, GFXColor(0x808080FF));
    AddSun({0, 0, -1}, GFXColor(0x808080FF));

    const Picture picture = Render();
    const GFXColor seen[] = {GFXColor(0xFF0000FF), GFXColor::Black(), GFXColor(0x0000FFFF), GFXColor(0x0000FFFF),
                             GFXColor::Black(),    GFXColor::Black(), GFXColor::Black(),    GFXColor::White()};
    for (size_t i = 0; const auto& [material, places] : rows) {
        for (float x : places) {
            const GFXColor color = seen[i++];
            EXPECT_THAT(At(picture, x, 0), IsColor(color.GetR(), color.GetG(), color.GetB())) << x;
        }
    }
}

TEST_P(ShapesTest, OverridesStayWithTheirInstanceAndAMissingMaterialShows)
{
    const Ref<GFXMaterial> red = MakeGlowing(kRed);
    GetInstance(AddShape(MakeQuad(1, 1), red, {-2, 0, 0})).SetOverriddenEmissive(0, kGreen);
    AddShape(MakeQuad(1, 1), red, {3, 0, 0});
    AddShape(MakeQuad(1, 1), nullptr, {0, 3, 0});
    GetInstance(AddShape(MakeQuad(1, 1), MakeGlowing(kRed), {0, -3, 0})).SetOverriddenEmissive(0, kGreen);
    scene->SetSkyBoxFrontFaceMap(MakeTexture(0, 0, 200));

    Render();
    const Picture second = Render();
    EXPECT_THAT(At(second, -2, 0), IsColor(0, 255, 0));
    EXPECT_THAT(At(second, 3, 0), IsColor(255, 0, 0));
    EXPECT_THAT(At(second, 0, 3), IsColor(255, 0, 255));
    EXPECT_THAT(second.Center(), IsColor(0, 0, 200));
}

TEST_P(ShapesTest, HiddenFadedAndBrokenShapesAreLeftOut)
{
    const Ref<GFXMaterial> red = MakeGlowing(kRed);
    AddShape(MakeQuad(2, 2), red).SetFlag(ObjectFlag::Visible, false);

    Object& distant = AddShape(MakeQuad(2, 2), red);
    distant.SetFlag(ObjectFlag::DistanceClipping);
    distant.GetDistanceClipping() = {.nearDistance = 1, .farDistance = 2};
    scene->RefreshDistanceClipping();

    const Ref<GFXMesh> broken = MakeQuad(2, 2);
    broken->GetSubset(0)->SetIB(MakeIndices({0, 1, 2, 2, 1, 3, 0, 1, 60000}));
    AddShape(broken, red);
    AddShape(broken, red);
    EXPECT_THAT(Render().Center(), IsColor(0, 0, 0));

    distant.GetDistanceClipping() = {};
    scene->RefreshDistanceClipping();
    EXPECT_THAT(Render().Center(), IsColor(255, 0, 0));
}

// A shape is drawn when its own sector's visibility set takes in the camera's sector; the camera's set does not count.
TEST_P(ShapesTest, OnlyTheShapesWhoseSectorsCanSeeTheCamerasAreDrawn)
{
    Object& shape = AddShape(MakeQuad(2, 2), MakeGlowing(kRed), {3, 3, -20});
    AddShape(MakeBox({1, 1, 1}), nullptr, Vector3::One() * 100);
    AddShape(MakeBox({1, 1, 1}), nullptr, Vector3::One() * -100);
    scene->PreRender();
    SceneSectorManager& sectors = scene->GetSectorManager();
    ASSERT_TRUE(sectors.Sectorize());
    scene->UpdateObjectSectors();
    const int32_t own = sectors.GetSectorAt({0, 0, 10});
    ASSERT_NE(own, kNoSector);
    ASSERT_NE(shape.GetSector(), kNoSector);
    ASSERT_NE(shape.GetSector(), own);
    EXPECT_THAT(At(Render(), 1, 1), IsColor(255, 0, 0));

    // Only files bring visibility sets; these start out seeing nothing.
    const auto setOf = [&](int32_t sector) -> SceneSectorPVS& {
        return const_cast<SceneSectorPVS&>(sectors.GetSectors()[sector].pvs);
    };
    const auto see = [](SceneSectorPVS& set, int32_t sector) { set.GetBytes()[sector / 8] |= 1 << sector % 8; };
    ASSERT_TRUE(setOf(own).Allocate(sectors.GetSectors().size()));
    EXPECT_THAT(At(Render(), 1, 1), IsColor(255, 0, 0));
    see(setOf(own), shape.GetSector());
    ASSERT_TRUE(setOf(shape.GetSector()).Allocate(sectors.GetSectors().size()));
    EXPECT_THAT(At(Render(), 1, 1), IsColor(0, 0, 0));

    shape.SetFlag(ObjectFlag::NeverCulled);
    EXPECT_THAT(At(Render(), 1, 1), IsColor(255, 0, 0));
    shape.SetFlag(ObjectFlag::NeverCulled, false);
    see(setOf(shape.GetSector()), own);
    EXPECT_THAT(At(Render(), 1, 1), IsColor(255, 0, 0));
}

TEST_P(ShapesTest, AJointThatTheSkeletonLacksDoesNotShiftTheOthers)
{
    AddSkinnedQuad(2, MakeGlowing(kRed), {3, 0, 0});
    const Picture picture = Render();
    EXPECT_THAT(At(picture, 3, 0), IsColor(255, 0, 0));
    EXPECT_THAT(picture.Center(), IsColor(0, 0, 0));
}

TEST_P(ShapesTest, InstancesBringTheirOwnVertexColorsAndLightMaps)
{
    const Ref<GFXMesh> quad = MakeQuad(1, 1);
    const Ref<GFXMaterial> painted = Make<GFXMaterial>();
    painted->SetVertexColorEnabled(true);
    for (const auto& [x, color] : {std::pair(-3.0f, kRed), {0.0f, kGreen}}) {
        const Ref<GFXVertexBuffer> colors = GFXVertexBuffer::Create(GFXVertexFormat::Color, BufferUsage::Static, 4);
        const BufferLock lock(*colors, LockMode::Write);
        for (uint32_t i = 0; i < 4; ++i)
            colors->SetColorRGBA(i, color);
        GetInstance(AddShape(quad, painted, {x, 0, 0})).SetColorVB(0, colors);
    }

    const Ref<GFXMaterial> baked = Make<GFXMaterial>();
    baked->SetVertexColorEnabled(true);
    baked->SetVertexColorMode(VertexColorMode::LightMap);
    baked->SetBaseMap(MakeTexture(200, 200, 200));
    GFXMeshInstance& instance = GetInstance(AddShape(quad, baked, {3, 0, 0}));
    instance.SetLightMapVB(0, GFXVertexBuffer::Create(GFXVertexFormat::TexCoord, BufferUsage::Static, 4));
    instance.SetLightMapTexture(MakeTexture(0, 64, 128));

    EXPECT_EQ(CountIndexedDraws(), 2);
    const Picture picture = Capture();
    EXPECT_THAT(At(picture, -3, 0), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, 0, 0), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, 3, 0), IsColor(0, 100, 200));
}

TEST_P(ShapesTest, ANormalMapGetsItsTangentsAndFadesOutWithDistance)
{
    // Its normals lean 60 degrees along u.
    const Ref<GFXMaterial> material = MakeLit(kRed);
    material->SetPerPixelLightingEnabled(true);
    material->SetBaseMap(MakeTexture(255, 255, 255));
    material->SetNormalMap(MakeTexture(238, 128, 191));
    AddShape(MakeQuad(2, 2), material);
    AddSun({0, 0, -1});
    EXPECT_THAT(Render().Center(), IsColor(IsES2() ? 128 : 255, 0, 0, 4));

    environment.quality.normalMapping = {.minScreenSize = 0.8f, .fadeScreenSize = 0.9f};
    EXPECT_THAT(Render().Center(), IsColor(255, 0, 0, 4));
}

TEST_P(ShapesTest, ABillboardTurnsToTheCameraAndIsLitAsItStands)
{
    // A billboard's +Z axis points away from the eye.
    const Ref<GFXMesh> slab = MakeBox({4, 4, 0.01f});
    Object& shape = AddShape(slab, MakeLit(kRed));
    camera.GetTransform().SetTranslation({10, 0, 0}, Space::Global);
    Aim(camera, {});
    AddSun({-1, 0, 0});
    EXPECT_THAT(At(Render(), 1.5f, 1.5f), IsColor(0, 0, 0));

    for (MeshRenderFlag flag : {MeshRenderFlag::SphericalBillboard, MeshRenderFlag::AxialBillboard}) {
        GetInstance(shape).SetRenderFlags(flag);
        EXPECT_THAT(At(Render(), 1.5f, 1.5f), IsColor(255, 0, 0));
    }
}

// Its width lies across the line from the view's centre, where the perspective does not stretch it.
TEST_P(ShapesTest, ASphericalBillboardKeepsItsWidthAcrossTheView)
{
    GetLens(camera).fieldOfView = 56 * Math::kDegToRad;
    Object& shape = AddShape(MakeBox({8, 8, 0.01f}), MakeGlowing(kRed));
    GetInstance(shape).SetRenderFlags(MeshRenderFlag::SphericalBillboard);

    const auto widthAt = [&](const Vector3& position) {
        shape.GetTransform().SetTranslation(position, Space::Global);
        const Picture picture = Render();
        const int row =
            int((camera.GetAttributes<ObjectCameraAttributes>()->ProjectPoint(position).y + 1) / 2 * height);
        int width = 0;
        for (int x = 0; x < picture.width; ++x)
            width += picture.At(x, row)[0] > 128;
        return width;
    };
    const int atCentre = widthAt({});
    EXPECT_GT(atCentre, 20);
    // The line of sight leans 45 degrees there.
    EXPECT_NEAR(widthAt({0, 10, 0}), atCentre, 1);
}

TEST_P(ShapesTest, AnOutlineIsDrawnWithoutSpoilingTheFaces)
{
    environment.background.color = GFXColor(0x0000FFFF);
    const Ref<GFXMaterial> material = MakeGlowing(kRed);
    AddShape(MakeBox({3, 3, 3}), material);
    const int plainDraws = CountIndexedDraws();

    material->Set(MaterialFlag::Outline, true);
    // OpenGL ES 1.1 refuses the outline pass.
    EXPECT_EQ(CountIndexedDraws(), (IsES2() ? 2 : 1) * plainDraws);
    EXPECT_THAT(Capture().Center(), IsColor(255, 0, 0));
}

TEST_P(ShapesTest, FogVeilsOnlyTheMaterialsThatTakeIt)
{
    environment.fog.density = 10;
    environment.fog.color = GFXColor(0x0000FFFF);
    const Ref<GFXMaterial> fogged = MakeGlowing(kRed);
    fogged->SetFogEnabled(true);
    AddShape(MakeQuad(1, 1), fogged, {0, 3, 0});
    AddShape(MakeQuad(1, 1), fogged, {0, -3, 0});
    AddShape(MakeQuad(1, 1), MakeGlowing(kRed));

    Picture picture = Render();
    EXPECT_THAT(At(picture, 0, 3), IsColor(0, 0, 255));
    EXPECT_THAT(picture.Center(), IsColor(255, 0, 0));

    // Height fog takes what reaches below its top, at 0; the shape above keeps the ordinary fog.
    environment.fog.options = SceneEnvironment::Fog::Option::Height;
    picture = Render();
    EXPECT_THAT(At(picture, 0, 3), IsColor(0, 0, 255));
    EXPECT_THAT(At(picture, 0, -3), IsES2() ? IsColor(0, 0, 255) : IsColor(255, 0, 0));
    EXPECT_THAT(picture.Center(), IsColor(255, 0, 0));
}

// Whether height fog or the ordinary fog veils a shape depends on where the shape is, and so may differ within one
// material.
TEST_P(ShapesTest, ShapesThatShareADrawKeepTheirOwnHeightFog)
{
    // The ordinary fog, ten units from the eye, leaves e^-1 of the colour. Height fog leaves e^-0.27 at y = -2.7.
    environment.fog = {
        .density = 0.1f, .color = GFXColor(0x0000FFFF), .options = SceneEnvironment::Fog::Option::Height};
    const Ref<GFXMaterial> fogged = MakeGlowing(kRed);
    fogged->SetFogEnabled(true);
    const Ref<GFXMesh> quad = MakeQuad(0.4f, 0.4f);
    std::vector<Object*> shapes;
    for (int i = 0; i < 100; ++i)
        shapes.push_back(&AddShape(quad, fogged, {i % 10 * 0.6f - 2.7f, i / 10 * 0.6f - 2.7f, 0}));

    const int batchedDraws = CountIndexedDraws();
    const Picture batched = Capture();
    for (Object* shape : shapes)
        GetInstance(*shape).ReserveOverriddenParams(0);
    const int singleDraws = CountIndexedDraws();

    EXPECT_EQ(batched.CountDifferences(Capture(), 1), 0);
    EXPECT_THAT(At(batched, 0.3f, 0.3f), IsColor(255 * 0.3679, 0, 255 * 0.6321, 4));
    EXPECT_THAT(At(batched, 0.3f, -2.7f), IsES2() ? IsColor(255 * 0.7634, 0, 255 * 0.2366, 4) : IsColor(255, 0, 0));
    EXPECT_EQ(singleDraws, 100);
    EXPECT_LT(batchedDraws, singleDraws / 2);
}

TEST_P(ShapesTest, AProjectorPaintsWhatItsFrustumReaches)
{
    AddShape(MakeQuad(4, 4), MakeGlowing(kRed), {3, 0, 0});
    AddShape(MakeQuad(4, 4), MakeGlowing(kRed), {-3, 0, 0});
    AddProjector({3, 0, 2}, MakeTexture(0, 0, 255));

    const Picture picture = Render();
    EXPECT_THAT(At(picture, 3, 0), IsES2() ? IsColor(0, 0, 255, 4) : IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, -3, 0), IsColor(255, 0, 0));
}

} // namespace
} // namespace Corvane::Testing
