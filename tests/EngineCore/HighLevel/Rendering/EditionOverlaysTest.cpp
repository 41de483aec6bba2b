#include "EditionOverlaysFixture.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectOccluderAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectReflectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSfxAttributes.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystem.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"

namespace Corvane::Testing {
namespace {

CORVANE_TEST_ON_BOTH_DRIVERS(EditionOverlaysTest);

class EditionOverlaysInPlayerModeTest : public RenderingOnBothDrivers {};
CORVANE_TEST_ON_BOTH_DRIVERS(EditionOverlaysInPlayerModeTest);

TEST_P(EditionOverlaysInPlayerModeTest, AreNotThere)
{
    EXPECT_EQ(renderer.GetEditionManager(), nullptr);
    EXPECT_EQ(scene->GetEditionManager(), nullptr);
    AddShape(MakeBox(Vector3::One()), MakeGlowing(kRed));
    const Picture picture = Render();
    EXPECT_THAT(At(picture, 0, 0), IsColor(255, 0, 0));
    int lit = 0;
    for (const Pixel& pixel : picture.pixels)
        lit += pixel[0] + pixel[1] + pixel[2] > 0;
    EXPECT_EQ(lit, 100);
}

TEST_P(EditionOverlaysTest, DrawNothingWhenNothingIsShownOrUnderWay)
{
    const Picture picture = Render();
    EXPECT_EQ(Count(picture, 0, 0, width - 1, height - 1, IsBlack), width * height);
}

TEST_P(EditionOverlaysTest, QueuedShapesLandWhereTheyWereQueuedAndLastOnePass)
{
    OnEachPass([](Manager& manager) {
        manager.AddSphereQuery({-5, 2, 0}, 1, kRed);
        manager.AddBoxQuery({5, 2, 0}, Quaternion(), {2, 2, 2}, kGreen);
        manager.AddLineQuery({0, -4, 0}, {0, 4, 0}, kBlue);
        manager.AddLineQuery({2, 2, 0}, {2, 2, 0}, kRed); // no length: nothing
        manager.AddCircleQuery({-5, -3, 0}, {0, 0, 3}, 1.5f, kGreen);
        manager.AddCylinderQuery({3, -3, 0}, {7, -3, 0}, 0.5f, kRed);
        manager.AddBoundsCornersQuery({-2, -2, -1}, {-1, -1, 1}, kBlue);
        manager.AddSphereQuery({5, 4, 0}, 0.5f, GFXColor(0x80000044)); // faint
    });
    const Picture picture = Render();

    EXPECT_THAT(At(picture, -5, 2), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, 5, 2.5f), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, 4.5f, 1.2f), IsColor(0, 255, 0));
    EXPECT_TRUE(IsBlack(At(picture, 7.5f, 2)));
    EXPECT_TRUE(IsNear(picture, 0, 1, [](Pixel p) { return p[2] == 255; }));
    EXPECT_TRUE(IsBlack(At(picture, 2, 2)));
    // A ring, hollow in the middle, as it faces the camera.
    EXPECT_GT(Count(picture, 13, 18, 17, 22, [](Pixel p) { return p[1] > 200; }), 0);
    EXPECT_TRUE(IsBlack(At(picture, -5, -3)));
    EXPECT_THAT(At(picture, 5, -3), IsColor(255, 0, 0));
    EXPECT_TRUE(IsBlack(At(picture, 5, -3.8f)));
    // The brackets sit at the corners only.
    EXPECT_TRUE(IsBlack(At(picture, -1.5f, -1.5f)));
    const Pixel faint = At(picture, 5, 4);
    EXPECT_GT(faint[0], 40);
    EXPECT_LT(faint[0], 150);

    OnEachPass([](Manager&) {});
    const Picture next = Render();
    EXPECT_EQ(Count(next, 0, 0, width - 1, height - 1, IsBlack), width * height);
}

TEST_P(EditionOverlaysTest, EachKindOfObjectHasItsSymbol)
{
    Object& other = AddCamera({-6, 3, 0});
    Select(other);
    Object& dummy = AddObject({}, {-2, 3, 0});
    Select(dummy);
    Object& point = AddLight(ObjectLightAttributes::Type::Point, GFXColor::White(), {2, 3, 0});
    Select(point);
    Object& sun = AddLight(ObjectLightAttributes::Type::Directional, GFXColor::White(), {5, 3, 0});
    Aim(sun, {10, 3, 0});
    Select(sun);

    Object& sensor = AddObject(ObjectType::Sensor, {-6, -1, 0});
    uint32_t volume = 0;
    auto& sensors = *sensor.GetAttributes<ObjectSensorAttributes>();
    ASSERT_TRUE(sensors.AddSensor(volume));
    sensors.SetSensorShapeTypeAt(volume, ObjectSensorAttributes::ShapeType::Box);
    sensors.SetSensorBoxAt(volume, Box{{-1, -1, -1}, {1, 1, 1}});
    Select(sensor);
    Object& group = AddObject(ObjectType::Group, {-2, -1, 0});
    Select(group);
    Object& occluder = AddObject(ObjectType::Occluder, {2, -1, 0});
    occluder.GetAttributes<ObjectOccluderAttributes>()->AddTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});
    Object& projector = AddObject(ObjectType::Projector, {6, -1, 0});
    auto& lens = *projector.GetAttributes<ObjectProjectorAttributes>();
    lens.SetFieldOfView(std::atan(0.5f));
    lens.SetMaxClipDistance(2);
    Aim(projector, {6, -10, 0});
    Select(projector);
    Object& collider = AddObject(ObjectTypes(ObjectType::Shape) | ObjectTypes(ObjectType::Collider), {0, -4, 0});
    collider.GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBox({3, 1, 1}));
    GetInstance(collider).SetMaterial(0, MakeGlowing(GFXColor::Black()));
    Object& sfx = AddObject(ObjectType::Sfx, {-6, -4, 0});
    const Ref<GFXParticleSystem> sparks = Make<GFXParticleSystem>();
    sparks->GetSettings().emitterType = EmitterType::Sphere;
    sparks->GetSettings().emitterParamB = 0.8f;
    sfx.GetAttributes<ObjectSfxAttributes>()->AddParticleSystem(sparks);
    GFXPolygonTrailInstance& trail = *sfx.GetAttributes<ObjectSfxAttributes>()->AddTrail(Make<GFXPolygonTrail>());
    trail.SetAnchor0({1.2f, 0.6f, 0});
    trail.SetAnchor1({2.4f, 0.6f, 0});
    Select(sfx);
    Object& reflector = AddObject(ObjectType::Reflector, {4.5f, -4.4f, 0});
    reflector.GetTransform().SetScale({1.2f, 0.4f, 1});
    edition.SetDisplayFlags(0xFFFF & ~Manager::kShowShapes);
    const Picture picture = Render();

    const auto isGrey = [](Pixel p) { return p[0] > 60 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12; };
    const auto isOlive = [](Pixel p) { return p[0] > 200 && p[1] > 200 && p[2] < 50; };
    const auto isMagenta = [](Pixel p) { return p[0] > 150 && p[2] > 150 && p[1] < 50; };
    const auto isGreen = [](Pixel p) { return p[1] > 150 && p[0] < 100 && p[2] < 100; };
    EXPECT_GT(CountAround(picture, -6, 3, 6, isGrey), 10);
    EXPECT_GT(CountAround(picture, -2, 3, 1, isOlive), 0);
    EXPECT_EQ(CountAround(picture, -2, 3, 6, isOlive), CountAround(picture, -2, 3, 2, isOlive));
    // A point light's range, and a sun's arrow along its way.
    EXPECT_GT(CountAround(picture, 3, 3, 1, isOlive), 0);
    EXPECT_GT(CountAround(picture, 2, 3, 1, isOlive), 0);
    EXPECT_TRUE(IsBlack(At(picture, 2.5f, 3)));
    EXPECT_GT(CountAround(picture, 5.5f, 3, 1, isOlive), 0);
    EXPECT_EQ(CountAround(picture, 4.5f, 3, 1, isOlive), 0);
    // The sensor's box, the group's small rings, the occluder's triangle and the projector's frustum.
    // A detecting volume is drawn filled, faintly.
    EXPECT_GT(CountAround(picture, -4.9f, -1, 4, isMagenta), 0);
    const Pixel& filled = At(picture, -6, -1);
    EXPECT_GT(filled[0], 20);
    EXPECT_LT(filled[0], 120);
    EXPECT_GT(CountAround(picture, -2, -1, 2, isGreen), 0);
    EXPECT_GT(CountAround(picture, 2, -2, 1, [](Pixel p) { return p[0] > 100 && p[0] == p[2] && p[1] == 0; }), 0);
    EXPECT_GT(CountAround(picture, 6, -2, 3, isGreen), 0);
    // The collider, lit in its own colour, as an outline pass that OpenGL ES 1.1 refuses.
    const Pixel& wall = At(picture, 0, -4);
    if (IsES2()) {
        EXPECT_GT(wall[0], wall[1] + 20);
        EXPECT_GT(wall[1], 0);
    } else {
        EXPECT_TRUE(IsBlack(wall));
    }

    // A sphere emitter: rings of its radius round a small one.
    const auto isBlue = [](Pixel p) { return p[2] > 200 && p[0] < 50 && p[1] < 50; };
    EXPECT_GT(CountAround(picture, -5.2f, -4, 1, isBlue), 0);
    EXPECT_GT(CountAround(picture, -6, -4, 1, isBlue), 0);
    // A trail: the line between its two points.
    EXPECT_TRUE(IsNear(picture, -4.2f, -3.4f, isBlue));
    EXPECT_TRUE(IsBlack(At(picture, -3.3f, -3.4f)));
    // A reflector's rectangle, unselected and so faint, its half sides scaled twice: 1.2 x 1.2 across.
    const auto isReflector = [](Pixel p) { return p[2] > 60 && p[2] < 200 && p[0] > 0 && p[0] < p[2] / 2; };
    EXPECT_TRUE(IsNear(picture, 4.5f + 1.44f, -4.4f, isReflector));
    EXPECT_TRUE(IsNear(picture, 4.5f, -4.4f - 0.16f, isReflector));
    EXPECT_TRUE(IsBlack(At(picture, 4.5f + 1.2f, -4.4f)));

    edition.SetDisplayFlags(0);
    EXPECT_EQ(Count(Render(), 0, 0, width - 1, height - 1, IsBlack), width * height);

    // The object under the pointer is drawn as a collider is, whatever is shown.
    tools.highlightedObject = &collider;
    tools.highlighting = true;
    const Pixel highlighted = At(Render(), 0, -4);
    EXPECT_EQ(highlighted[0] > highlighted[1] + 20, IsES2());
}

TEST_P(EditionOverlaysTest, ATurnedSensorBoxLiesAlongItsObject)
{
    Object& sensor = AddObject(ObjectType::Sensor);
    sensor.GetTransform().SetRotation(Quaternion::FromAxisAngle(Vector3::UnitZ(), 0.5f), Space::Global);
    uint32_t volume = 0;
    auto& sensors = *sensor.GetAttributes<ObjectSensorAttributes>();
    ASSERT_TRUE(sensors.AddSensor(volume));
    sensors.SetSensorShapeTypeAt(volume, ObjectSensorAttributes::ShapeType::Box);
    sensors.SetSensorBoxAt(volume, Box{{-3, -0.2f, -0.2f}, {3, 0.2f, 0.2f}});
    Select(sensor);
    edition.SetDisplayFlags(Manager::kShowSensors);
    const Picture picture = Render();

    const Vector3 along = sensor.GetTransform().GetXAxis(Space::Global);
    const auto isMagenta = [](Pixel p) { return p[0] > 150 && p[2] > 150 && p[1] < 50; };
    EXPECT_TRUE(IsNear(picture, 2.5f * along.x, 2.5f * along.y, isMagenta));
    EXPECT_TRUE(IsNear(picture, -2.5f * along.x, -2.5f * along.y, isMagenta));
    EXPECT_FALSE(IsNear(picture, 2.5f * along.x, -2.5f * along.y, isMagenta));
}

TEST_P(EditionOverlaysTest, TheManipulatorShowsItsModeAtTheLastSelectedObject)
{
    using Mode = SceneEditionManager::ManipulationMode;
    using Axis = SceneEditionManager::Axis;
    Object& object = AddObject(ObjectType::Group);
    Select(object);
    edition.RebuildSelection();
    edition.SetAllowedManipulations(true);
    SceneEditionManager::Manipulator& manipulator = edition.GetManipulator();
    manipulator.referencePoint = {0, 0, 10}; // handles 1.875 long

    enum Head : uint8_t { None, Red, Green, Olive, Grey };
    const auto headAt = [](const Picture& picture, int x0, int y0, int x1, int y1) {
        const auto share = [&](auto test) { return Count(picture, x0, y0, x1, y1, test); };
        if (share([](Pixel p) { return p[0] > 60 && p[1] > 60 && p[2] < 20 && std::abs(p[0] - p[1]) < 20; }) > 2)
            return Olive;
        if (share([](Pixel p) { return p[0] > 60 && p[1] < 20; }) > 2)
            return Red;
        if (share([](Pixel p) { return p[1] > 60 && p[0] < 20; }) > 2)
            return Green;
        if (share([](Pixel p) { return p[0] > 10 && std::abs(p[0] - p[2]) < 8 && std::abs(p[1] - p[2]) < 8; }) > 2)
            return Grey;
        return None;
    };
    struct Case {
        Mode mode;
        Axis active;
        bool planar;
        uint32_t toolState;
        bool lockedY;
        Head x;
        Head y;
    };
    for (const Case& c : {
             Case{Mode::Translate, Axis::None, false, 0, false, Red, Green},
             Case{Mode::Rotate, Axis::X, false, 0, false, Olive, Green},
             Case{Mode::Scale, Axis::All, false, 0, true, Olive, Grey},
             Case{Mode::Translate, Axis::None, true, 0, false, Red, None},
             Case{Mode::Translate, Axis::None, false, 10, false, None, None},
             Case{Mode::None, Axis::None, false, 0, false, None, None},
         }) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << int(c.active) << " " << c.planar << " "
                                        << c.toolState);
        manipulator.mode = c.mode;
        manipulator.activeAxis = c.active;
        manipulator.planar = c.planar;
        edition.SetToolState(c.toolState);
        edition.SetAllowedManipulations(true);
        if (c.lockedY) {
            manipulator.constrained = true;
            manipulator.constrainedAxis = Axis::All;
            edition.UpdateAllowedManipulations(object);
            object.GetEditionData()->SetAllowedManipulations(ObjectEditionData::kAllManipulations & ~(1u << 7));
            edition.UpdateAllowedManipulations(object);
        } else {
            manipulator.constrained = false;
        }
        const Picture picture = Render();
        EXPECT_EQ(headAt(picture, 92, 46, 101, 54), c.x);
        EXPECT_EQ(headAt(picture, 76, 61, 84, 71), c.y);
        object.GetEditionData()->SetAllowedManipulations(ObjectEditionData::kAllManipulations);
    }

    // Never at the camera that looks.
    manipulator.mode = Mode::Translate;
    camera.GetEditionData()->SetSelected(true, false);
    edition.RebuildSelection();
    EXPECT_EQ(Count(Render(), 0, 0, width - 1, height - 1, IsBlack), width * height);
}

TEST_P(EditionOverlaysTest, ACallbackWithoutAFunctionIsSkipped)
{
    overlays.GetPrepareDrawCallbacks().Add({});
    OnEachPass([](Manager& manager) { manager.AddSphereQuery({}, 2, kRed); });
    EXPECT_THAT(At(Render(), 0, 0), IsColor(255, 0, 0));
}

TEST_P(EditionOverlaysTest, ToolsShowTheirShapes)
{
    tools.measureState = 1;
    tools.measureStart = {-6, 3, 0};
    tools.measureEnd = {6, 3, 0};
    tools.editionMode = 2;
    tools.outlines[0] = {{-6, -4, 0}, {-2, -4, 0}, {-4, -1, 0}};
    tools.outlines[1] = {{2, -4, 0}, {6, 0, 0}}; // two points are no outline
    const Picture outlines = Render();

    const auto isOlive = [](Pixel p) { return p[0] > 200 && p[1] > 200 && p[2] < 120; };
    EXPECT_TRUE(IsNear(outlines, 0, 3, isOlive));
    EXPECT_TRUE(IsNear(outlines, -4, -4, isOlive));
    EXPECT_TRUE(IsNear(outlines, -5, -2.5f, isOlive));
    EXPECT_TRUE(IsBlack(At(outlines, -4, -2.5f)));
    EXPECT_EQ(Count(outlines, 100, 0, width - 1, 48, isOlive), 0);
    // The distance, printed under the middle of the view.
    EXPECT_GT(Count(outlines, 60, 9, 100, 15, isOlive), 0);

    tools.measureState = 0;
    tools.editionMode = 1;
    tools.brushPosition = {0, 0, 0};
    tools.brushNormal = {0, 0, 1};
    tools.brushSize = 3;
    const Picture brush = Render();
    const Pixel inside = At(brush, 0, 0);
    EXPECT_GT(inside[0], 30);
    EXPECT_LT(inside[0], 150);
    EXPECT_GT(Count(brush, 108, 45, 112, 55, isOlive), 0);
}

TEST_P(EditionOverlaysTest, ScreenElementsSitInTheirCorners)
{
    tools.rectangleSelectionState = 1;
    tools.rectangleSelectionStart = {0.5f, 0.5f};
    tools.rectangleSelectionEnd = {-0.5f, 0.1f};
    tools.statusText = "Moving";
    edition.SetDisplayFlags(Manager::kShowAxes);
    const Picture picture = Render();

    // OpenGL ES 1.1 smooths the overlay's lines over two pixels, each at about half the brightness.
    const auto isFrame = [](Pixel p) { return p[0] > 100 && p[0] == p[1] && p[1] == p[2]; };
    // The rubber band: a faint fill in a light frame.
    EXPECT_GT(Count(picture, 40, 73, 120, 76, isFrame), 40);
    const Pixel fill = OnScreen(picture, 0, 0.3f);
    EXPECT_GT(fill[0], 0);
    EXPECT_LT(fill[0], 60);
    // The status box, with white text in it.
    EXPECT_GT(Count(picture, 20, 19, 140, 21, isFrame), 40);
    EXPECT_GT(Count(picture, 50, 11, 110, 19, [](Pixel p) { return p[0] > 100 && p[1] > 100 && p[2] > 100; }), 0);
    // The camera looks down -Z, so X goes right and Y up from the lower left corner; Z comes at us.
    EXPECT_GT(Count(picture, 9, 4, 14, 6, [](Pixel p) { return p[0] > 100 && p[1] < 50; }), 0);
    EXPECT_GT(Count(picture, 7, 6, 9, 10, [](Pixel p) { return p[1] > 100 && p[0] < 50; }), 0);

    tools.rectangleSelectionState = 0;
    tools.statusText = "";
    edition.SetDisplayFlags(0);
    const Picture cleared = Render();
    EXPECT_EQ(Count(cleared, 0, 0, width - 1, height - 1, IsBlack), width * height);
}

} // namespace
} // namespace Corvane::Testing
