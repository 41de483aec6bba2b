#include "SceneScriptFixture.h"

#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "authoring/TerrainWriter.h"
#include "support/GraphicsFixture.h"
#include "support/TestImages.h"

namespace Corvane::Testing {
namespace {

class ScenePackageTest : public SceneScriptFixture {
protected:
    static double ToThousandths(float value) { return std::round(double(value) * 1000) / 1000 + 0.0; }
};

TEST_F(ScenePackageTest, OnlyRuntimeObjectsAreTaggedAndDestroyed)
{
    const Ref<Object> fixed = MakeObject();
    scene->AddObject(*fixed);
    scene->SetObjectTag("fixed", fixed->GetID());

    EXPECT_EQ(Run("local a, b, fixed = new('long tag'), new('b'), get('fixed') local tag = scene.setRuntimeObjectTag "
                  "show(tag(S, fixed, ''), tag(S, a, 'b'), tag(S, b, 'c'), scene.getObjectTag(S, b))"
                  "scene.destroyRuntimeObject(S, fixed)"
                  "for i = 0, scene.getTaggedObjectCount(S) do "
                  "    show(scene.getTaggedObjectTagAt(S, i), scene.getTaggedObjectAt(S, i)) end "
                  "show(tag(S, a, nil), get('long tag'), object.isEqualTo(scene.getObjectAt(S, 0), fixed))"),
              "false,false,true,c c,handle fixed,handle long tag,handle ,nil true,nil,true");
    Step();
    EXPECT_EQ(fixed->GetScene(), scene);
}

TEST_F(ScenePackageTest, ADestroyedGroupLosesTagAndParentAtOnceAndGoesWithTheFrame)
{
    Run("local root, mid = new('root'), new('mid') object.setParent(mid, root) object.setParent(new('leaf'), mid)");
    const uint32_t count = scene->GetObjectCount();
    const uint32_t living = CountLivingObjects();

    // The second call, and the new parent, come too late to matter.
    EXPECT_EQ(Run("local mid = get('mid') scene.destroyRuntimeObject(S, mid) scene.destroyRuntimeObject(S, mid)"
                  "show(get('mid'), object.isKindOf(get('root'), object.kTypeGroup))"
                  "object.setParent(mid, get('root'))"),
              "nil,false");
    EXPECT_EQ(scene->GetObjectCount(), count);
    Step();
    EXPECT_EQ(scene->GetObjectCount(), count - 2);
    EXPECT_EQ(CountLivingObjects(), living - 2);
    EXPECT_EQ(Run("show(get('leaf'), group.getSubObjectCount(get('root')))"), "nil,0");
}

TEST_F(ScenePackageTest, ObjectsAreMadeFromModelsAndCombined)
{
    const Ref<ObjectModel> model = kernel.GetObjectModelFactory()->CreateModel(ObjectType::Shape);
    model->SetName("Crate");
    model->GetDefaultObject()->GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBoxMesh({{0, 0, 0}, {1, 1, 1}}));

    EXPECT_EQ(Run("local pile = new() for x = 0, 4, 4 do local o = scene.createRuntimeObject(S, 'Crate')"
                  "    object.translate(o, x, 0, 0, G) object.setParent(o, pile) show(object.getModelName(o)) end "
                  "local merged = scene.combineRuntimeObjectsGroup(S, pile) show(object.getBoundingBoxMax(merged))"
                  "show(scene.getName(object.getScene(merged)), scene.combineRuntimeObjectsGroup(S, new()))"
                  "show(scene.createRuntimeObject(S, 'Absent'), scene.createRuntimeObject(nil, 'Crate'))"),
              "Crate Crate 5,1,1 Level,nil nil,nil");
}

TEST_F(ScenePackageTest, AnObjectThatTheSceneRefusesIsDestroyed)
{
    constexpr uint32_t kTaken = 0x80001001;
    Spawn(nullptr, kTaken - 1);
    scene->AddObject(*MakeObject({}, {}, kTaken));
    const uint32_t count = game->GetRuntimeObjectCount();

    EXPECT_EQ(Run("show(scene.createRuntimeObject(S, ''))"), "nil");
    EXPECT_EQ(game->GetRuntimeObjectCount(), count);
}

TEST_F(ScenePackageTest, EventsReachAllObjectsInOrderAndTheCurrentUser)
{
    const auto listener = [](const std::string& name) {
        return AIModelWriter(name).Handler("onHear(word)", "probe.trace('" + name + "', word)");
    };
    Spawn(LoadAI(listener("Late")), 0x80000200);
    Object& both = Spawn(LoadAI(listener("Zone/Early")), 0x80000100);
    both.GetAIController()->AddAIInstance(LoadAI(AIModelWriter("Deaf")));
    both.GetAIController()->AddAIInstance(LoadAI(listener("Second")));
    AddUserAI(listener("User"));
    Step(2);

    EXPECT_EQ(Run("scene.sendEventToAllObjects(S, '*', 'onHear', 'all')"
                  "scene.sendEventToAllObjects(S, 'Late', 'onHear', 'one')"
                  "scene.sendEventToAllUsers(S, 'User', 'onHear', 'users')"
                  "show(scene.getUserCount(S), user.isLocal(scene.getUserAt(S, 0)), scene.getUserAt(S, 1))"),
              "1,true,nil");
    EXPECT_EQ(Step(), "Zone/Early,all Second,all Late,all Late,one User,users");
}

TEST_F(ScenePackageTest, RaysFindTheNearestSensor)
{
    Run("local ball, crate = new('ball'), new('crate')"
        "sensor.add(ball, sensor.kShapeTypeSphere) sensor.setIDAt(ball, 0, 3) sensor.setSphereRadiusAt(ball, 0, 5)"
        "object.setTranslation(ball, 3, 0, -20, G)"
        "sensor.add(crate, sensor.kShapeTypeBox) sensor.setIDAt(crate, 0, 9) sensor.setBoxSizeAt(crate, 0, 8, 2, 2)"
        "object.setTranslation(crate, 0, 0, -40, G) object.setRotation(crate, 0, 90, 0, G)");

    // The ray passes the ball's centre at 3, so it enters 4 before it. The crate's long side lies along the ray.
    const std::pair<const char*, const char*> cases[] = {
        {"getFirstHitSensor(S, 0, 0, 0, 0, 0, -1, 100)", "ball,16,3"},
        {"getFirstHitSensor(S, 0, 0, -60, 0, 0, 1, 100)", "crate,16,9"},
        {"getFirstHitSensor(S, 0, 0, 0, 0, 0, -1, 15.9)", ",0,0"},
        {"getFirstHitSensor(S, 0, 0, 0, 0, 0, -0.1, 100)", ",0,0"},
        {"getFirstHitSensor(S, 0, 0, 0, 0, 0, -10, 10)", ",0,0"},
        {"getFirstHitSensorWithID(S, 0, 0, 0, 0, 0, -1, 100, 256 + 9)", "crate,36,nil"},
        {"getFirstHitSensorWithIDInRange(S, 0, 0, 0, 0, 0, -1, 100, 4, 9)", "crate,36,9"},
        {"getFirstHitSensorWithIDInRange(S, 0, 0, 0, 0, 0, -1, 100, -1, 3)", "ball,16,3"},
    };
    const auto cast = [&](const std::string& call) {
        return Run("local o, distance, id = scene." + call + " show(scene.getObjectTag(S, o), distance, id)");
    };
    for (const char* when : {"just moved", "with new bounds"}) {
        for (const auto& [call, hit] : cases)
            EXPECT_EQ(cast(call), hit) << call << ", " << when;
        scene->PreRender();
    }
    Run("sensor.setAllActive(get('ball'), false)");
    EXPECT_EQ(cast(cases[0].first), "crate,36,9");
}

TEST_F(ScenePackageTest, SensorsAreEditedInAnySpaceAndTakeTheirAttributesAlong)
{
    EXPECT_EQ(Run("local o = new('o') object.setTranslation(o, 10, 0, 0, G) object.setUniformScale(o, 2)"
                  "show(sensor.add(o, 7), sensor.add(o, sensor.kShapeTypeBox), sensor.add(nil, 1))"
                  "sensor.setIDAt(o, 0, 300) sensor.setActiveAt(o, 1, false)"
                  "show(sensor.getShapeTypeAt(o, 0), sensor.getIDAt(o, 0), sensor.getSphereRadiusAt(o, 0))"
                  "show(sensor.isActiveAt(o, 0), sensor.isActiveAt(o, 1), sensor.isActiveAt(o, 2))"
                  "sensor.setSphereCenterAt(o, 0, 14, 2, 0, G) show(sensor.getSphereCenterAt(o, 0, 9))"),
              "true,true,false 7,44,1 true,false,false 2,1,0");
    EXPECT_EQ(Run("local o = get('o') sensor.setBoxSizeAt(o, 1, 2, 4, 6) sensor.setBoxCenterAt(o, 1, 12, 2, 2, P)"
                  "show(sensor.getBoxCenterAt(o, 1, G)) show(sensor.getBoxSizeAt(o, 1))"
                  "show(sensor.getSphereCenterAt(o, 1, L)) show(sensor.getBoxCenterAt(o, 2, G))"),
              "12,2,2 2,4,6 0,-1,-2 nil,nil,nil");
    EXPECT_EQ(Run("local o = get('o') for _, i in ipairs({2, 0, 0}) do sensor.removeAt(o, i)"
                  "    show(sensor.getCount(o), object.isKindOf(o, object.kTypeSensor)) end "
                  "sensor.add(o, 1) sensor.removeAll(o) show(object.isKindOf(o, object.kTypeDummy))"),
              "2,true 1,true 0,false true");
}

TEST_F(ScenePackageTest, EverySettingKeepsItsOwnValue)
{
    const std::string names[] = {"FogDensity",
                                 "ColorContrast",
                                 "BloomIntensity",
                                 "BloomThreshold",
                                 "BloomColoring",
                                 "BloomMotionBlurFactor",
                                 "PerPixelLightingMinScreenSize",
                                 "NormalMappingMinScreenSize",
                                 "NormalMappingFadeScreenSize",
                                 "SpecularLightingMinScreenSize",
                                 "SpecularLightingFadeScreenSize",
                                 "DynamicShadowsFadeDistance",
                                 "DynamicShadowsMaxDistance",
                                 "OceanWavesAmplitude",
                                 "OceanWavesMeanHeight",
                                 "OceanWavesFrequency",
                                 "OceanUnderwaterFogDensity",
                                 "OceanSurfaceColorMaxDistance",
                                 "OceanFoamMapTiling",
                                 "OceanNormalMapTiling",
                                 "OceanReflectionNoiseScale",
                                 "OceanRefractionNoiseScale",
                                 "OceanFresnelPower",
                                 "OceanFresnelBias",
                                 "OceanReflectorBias",
                                 "BackgroundOpacity",
                                 "OceanSurfaceColorFactor",
                                 "BackgroundColor",
                                 "SkyBoxColor",
                                 "AmbientColor",
                                 "ShadowAmbientColor",
                                 "FogColor",
                                 "OceanUnderwaterFogColor",
                                 "OceanSurfaceColor",
                                 "ColorLevels",
                                 "ColorSaturation",
                                 "MonochromeFilter"};
    std::string settings;
    for (const std::string& name : names)
        settings += "{'" + name + "', scene.set" + name + ", scene.get" + name + "},";

    // All are set before any is read, which shows two rows that share a field.
    EXPECT_EQ(Run("local settings = {" + settings + R"(}
        scene.createOcean(S, 8, 1, 4)
        for i, setting in ipairs(settings) do setting[2](S, i / 64, i / 64 + 0.1, i / 64 + 0.2, i / 64 + 0.3) end
        local count = 0
        for i, setting in ipairs(settings) do
            for k, value in ipairs({setting[3](S)}) do
                if math.abs(value - i / 64 - (k - 1) / 10) > 1 / 255 then show(setting[1], k, value) end
                count = count + 1
            end
        end
        show(count))"),
              std::to_string(27 + 7 * 3 + 3 * 4));
}

TEST_F(ScenePackageTest, SettingsAreClampedAndAMissingSceneGivesNeutralOnes)
{
    EXPECT_EQ(Run("scene.setAmbientColor(S, 2, -1, 0.5) show(scene.getAmbientColor(S))"
                  "scene.setColorLevels(S, 3, 3, 0 / 0, 3) show(scene.getColorLevels(S))"
                  "scene.setBloomIntensity(S, 5) scene.setColorContrast(S, -3)"
                  "show(scene.getBloomIntensity(S), scene.getColorContrast(S))"),
              "1,0,0.498 2,2,0,1 3,-1");
    EXPECT_EQ(Run("show(scene.getBackgroundOpacity(nil), scene.getDynamicShadowsMaxDistance(nil) > 3.4e38)"
                  "show(scene.getMonochromeFilter(nil)) show(scene.getOceanNormal(nil, 0, 0))"
                  "show(scene.getTerrainHeight(nil, 0, 0), scene.getTerrainStatus(nil))"
                  "show(scene.getFirstHitColliderEx(nil))"),
              "1,true 0,0,0,0 0,1,0 nil,-1 nil,0,0,0,0,0,0,0,0");
}

TEST_F(ScenePackageTest, TerrainRowsReachTheScenesTerrain)
{
    EXPECT_EQ(Run("show(scene.getTerrainHeight(S, 1, 1), scene.getTerrainStatus(S), "
                  "scene.getTerrainVegetationLayerCount(S)) show(scene.getTerrainNormal(S, 1, 1))"
                  "scene.setTerrainVegetationLayerVisible(S, 0, false)"),
              "nil,-1,0 0,1,0");

    Authoring::TerrainWriter writer{
        .columns = 2, .rows = 2, .ground = [](float x, float z) { return 0.1f * x + 0.05f * z + 2; }};
    writer.vegetationLayers = {{.plants = {{.x = 3, .z = 3}}}};
    Terrain& terrain = *scene->CreateTerrain();
    File file;
    ASSERT_TRUE(file.OpenBytes(writer.Build()) && terrain.Load(file));
    Vector3 normal;
    ASSERT_TRUE(terrain.GetNormalAt(40, 50, normal));
    EXPECT_EQ(
        Run("show(scene.getTerrainHeight(S, 10, 20), scene.getTerrainHeight(S, -1, 0), scene.getTerrainStatus(S))"
            "show(scene.getTerrainNormal(S, 40, 50)) show(scene.getTerrainNormal(S, 40, 70))"
            "scene.setTerrainVegetationLayerVisible(S, 0, false) scene.setTerrainVegetationLayerVisible(S, 1, true)"
            "scene.setTerrainVegetationLayerMaxVisibleInstances(S, 0, 12)"
            "scene.setTerrainVegetationLayerMaxVisibleInstances(S, 1, 13)"
            "scene.setTerrainVegetationLayerTextureFilteringMode(S, 0, 258)"
            "scene.setTerrainTextureFilteringMode(S, 256) scene.setTerrainLODSwitchThreshold(S, 0.25)"
            "show(scene.getTerrainVegetationLayerCount(S))"),
        String::Format("4,nil,1 %g,%g,%g 0,1,0 1", ToThousandths(normal.x), ToThousandths(normal.y),
                       ToThousandths(normal.z))
            .CStr());
    const TerrainVegetationLayer& layer = terrain.GetVegetationLayerAt(0);
    EXPECT_TRUE(layer.IsHidden());
    EXPECT_EQ(layer.maxVisibleInstances, 12u);
    EXPECT_EQ(layer.filteringMode, 2);
    EXPECT_EQ(terrain.GetTextureFilteringMode(), 0);
    EXPECT_EQ(terrain.GetLODSwitchThreshold(), 0.25f);

    // Rays meet the chunks once the scene has built their collision geometry, and no farther than they reach.
    terrain.SetFlags(Terrain::kCollisionGeometry);
    scene->Reinit();
    EXPECT_EQ(Run("show(scene.getFirstHitTerrainChunk(S, 40, 100, 50, 0, -1, 0, 200))"
                  "show(scene.getFirstHitTerrainChunk(S, 10, 100, 20, 0, -1, 0, 200))"
                  "show(scene.getFirstHitTerrainChunk(S, 40, 100, 50, 0, -1, 0, 50))"
                  "show(scene.getFirstHitTerrainChunk(nil, 40, 100, 50, 0, -1, 0, 200))"),
              "3,91.5,0 0,96,0 nil,0,0 nil,0,0");
}

TEST_F(ScenePackageTest, AFactorBesideAColourReadsAsTheColourDoes)
{
    EXPECT_EQ(Run("scene.createOcean(S, 8, 1, 4) local differences = 0 "
                  "for byte = 0, 255 do local value = (byte + 0.5) / 255 "
                  "    scene.setBackgroundColor(S, value, 0, 0) scene.setBackgroundOpacity(S, value)"
                  "    scene.setOceanSurfaceColor(S, value, 0, 0) scene.setOceanSurfaceColorFactor(S, value)"
                  "    if scene.getBackgroundOpacity(S) ~= scene.getBackgroundColor(S) then differences = differences "
                  "+ 1 end "
                  "    if scene.getOceanSurfaceColorFactor(S) ~= scene.getOceanSurfaceColor(S) then "
                  "        differences = differences + 1 end end "
                  "show(differences, scene.getBackgroundOpacity(S), scene.getOceanSurfaceColorFactor(S))"),
              "0,1,1");
}

TEST_F(ScenePackageTest, SomeOceanSettingsNeedAnOceanAndABadGridDestroysIt)
{
    EXPECT_EQ(Run("scene.setOceanWavesMeanHeight(S, 7) scene.setOceanSurfaceColorFactor(S, 1)"
                  "scene.setOceanSurfaceColorMaxDistance(S, 5)"
                  "local function state() show(scene.getOceanHeight(S, 100, 0), scene.getOceanSurfaceColorFactor(S),"
                  "    scene.getOceanSurfaceColorMaxDistance(S)) end state()"
                  "show(scene.createOcean(S, 65536 + 16, 2, 4)) state() show(scene.createOcean(S, 100, 2, 4)) state()"),
              "0,0,0 true 7,0.498,1000 false 0,0,0");
}

// The context is a base, so that it outlives the kernel.
class ScenePictureTest : private GLContext, public SceneScriptFixture {
protected:
    static constexpr uint16_t kSize = 64;

    // The camera looks from 10 units away at a box that fills the middle of the picture.
    ScenePictureTest() : GLContext(DriverType::GLES2, {kSize, kSize})
    {
        StartGraphics({.width = kSize, .height = kSize, .offscreenBuffers = true});
        AddTagged("eye", ObjectType::Camera);
        auto& shape = *AddTagged("box", ObjectType::Shape).GetAttributes<ObjectShapeAttributes>();
        shape.SetMesh(MakeBoxMesh({{-1, -1, -1}, {1, 1, 0}}));
        const Ref<GFXMaterial> material = Resource::GetFactory().CreateTemporaryResource<GFXMaterial>();
        material->SetAmbientColor(GFXColor::White());
        material->Set(MaterialFlag::DynamicLighting, true);
        material->SetFogEnabled(true);
        shape.GetMeshInstance()->SetMaterial(0, material);

        Bitmap dusk{4, 4, 3, {}};
        for (int i = 0; i < 16; ++i)
            dusk.pixels.insert(dusk.pixels.end(), {200, 0, 100});
        WriteBytes(home / "Resources/Textures/Dusk.tga", MagickEncode(dusk, "tga", "-type TrueColor"));
        Run("object.setTranslation(get('eye'), 0, 0, 10, G) application.setCurrentUserActiveCamera(get('eye'))"
            "object.setVisible(get('box'), true)");
    }
    ~ScenePictureTest() override { ExpectNoGLError(); }

    Picture Draw(std::string_view code)
    {
        Run(code);
        Step();
        InGame([&] { kernel.Render(true); });
        return Picture::Read(kSize, kSize);
    }
};

TEST_F(ScenePictureTest, BackgroundAndSkyShow)
{
    EXPECT_THAT(Draw("scene.setBackgroundColor(S, 0, 0.4, 1)").At(2, 2), IsColor(0, 102, 255));
    EXPECT_THAT(Draw("scene.setBackgroundTexture(S, 'Dusk') scene.setBackgroundTexture(S, 'Absent')").At(2, 2),
                IsColor(200, 0, 100));
    EXPECT_THAT(Draw("scene.setBackgroundTexture(S, nil) scene.setSkyBoxFaceMap(S, 6, 'Dusk')").At(2, 2),
                IsColor(0, 102, 255));
    EXPECT_THAT(Draw("scene.setSkyBoxFaceMap(S, scene.kSkyBoxFaceFront, 'Dusk') scene.setSkyBoxColor(S, 0.25, 0, 0.5)")
                    .At(2, 2),
                IsColor(100, 0, 100));
    EXPECT_THAT(Draw("scene.setSkyBoxFaceMap(S, scene.kSkyBoxFaceFront, 'Absent')").At(2, 2), IsColor(0, 102, 255));
}

TEST_F(ScenePictureTest, AmbientLightFogAndColourFiltersShow)
{
    // Half intensity is full brightness.
    EXPECT_THAT(Draw("scene.setAmbientColor(S, 0.4, 0.2, 0)").Center(), IsColor(204, 102, 0));
    EXPECT_THAT(Draw("scene.setFogColor(S, 0, 0.8, 0.6) scene.setFogDensity(S, 5)").Center(), IsColor(0, 204, 153));
    EXPECT_THAT(Draw("scene.setFogDensity(S, 0) scene.setColorLevels(S, 0.5, 2, 1, 1)").Center(), IsColor(102, 204, 0));
}

} // namespace
} // namespace Corvane::Testing
