#include "SceneScriptFixture.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;

class ObjectPackageTest : public SceneScriptFixture {
protected:
    // The leaf stands at 12, 0, -2. Its axes point along -Z, +X and -Y, and its units are twice the world's.
    void BuildHierarchy()
    {
        Run("local root, mid, leaf = new('root'), new('mid'), new('leaf')"
            "object.setParent(mid, root, false) object.setParent(leaf, mid, false)"
            "object.setTranslation(root, 10, 0, 0, G) object.setRotation(root, 0, 90, 0, G)"
            "object.setUniformScale(root, 2)"
            "object.setTranslation(mid, 1, 0, 0, P) object.setRotation(mid, 90, 0, 0, P)"
            "object.setTranslation(leaf, 0, 1, 0, P)");
    }

    std::string OnLeaf(const std::string& code) { return Run("local o = get('leaf') " + code); }
};

TEST_F(ObjectPackageTest, AHierarchyMovesAndTurnsInAllThreeSpaces)
{
    BuildHierarchy();
    EXPECT_EQ(OnLeaf("show(object.getXAxis(o, G)) show(object.getYAxis(o, G)) show(object.getZAxis(o, G))"),
              "0,0,-1 1,0,0 0,-1,0");

    // Each goes on from the one before: the global position, the position in the parent and the global X axis.
    const std::pair<const char*, const char*> steps[] = {
        {"", "12,0,-2 0,1,0 0,0,-1"},
        {"object.translate(o, 0, 4, 0, G)", "12,4,-2 0,1,-2 0,0,-1"},
        {"object.translate(o, 1, 0, 0, P)", "12,4,-4 1,1,-2 0,0,-1"},
        {"object.rotate(o, 0, 0, 90, L)", "12,4,-4 1,1,-2 1,0,0"},
        {"object.setTranslation(o, 1, 0, 0, L) object.resetTranslation(o, L)", "14,4,-4 1,2,-2 1,0,0"},
        {"object.rotate(o, 0, 90, 0, G)", "14,4,-4 1,2,-2 0,0,-1"},
        {"object.rotate(o, 0, 90, 0, P)", "14,4,-4 1,2,-2 0,1,0"},
        {"object.setScale(get('mid'), 3, 1, 1) object.resetRotation(o, G)", "14,4,-8 1,2,-2 1,0,0"},
        {"object.translateTo(o, 10, 0, -2, G, 0.5)", "12,2,-5 0.5,1,-1 1,0,0"},
        {"object.matchTranslation(o, get('mid'), G) object.matchRotation(o, get('root'), G)", "10,0,-2 0,0,0 0,0,-1"},
    };
    for (const auto& [step, pose] : steps) {
        EXPECT_EQ(OnLeaf(std::string(step) + " show(object.getTranslation(o, G)) show(object.getTranslation(o, P))"
                                             "show(object.getXAxis(o, G))"),
                  pose)
            << step;
    }
}

TEST_F(ObjectPackageTest, AVectorsNumbersMayBeSpelledAsTextOrGoMissing)
{
    Run("new('o')");
    const std::pair<const char*, const char*> cases[] = {
        {"1, 2, 3, G", "1,2,3"}, {"'1', 2, '-3.5', G", "1,2,-3.5"}, {"1, 2", "1,2,0"},
        {"1", "1,0,0"},          {"nil, 'x', 4, G", "0,0,4"},       {"", "0,0,0"},
    };
    for (const auto& [arguments, translation] : cases) {
        EXPECT_EQ(Run("local o = get('o') object.setTranslation(o, 9, 9, 9, G) object.setTranslation(o, " +
                      std::string(arguments) + (*arguments ? ")" : "nil)") + " show(object.getTranslation(o, G))"),
                  translation)
            << arguments;
    }
}

TEST_F(ObjectPackageTest, PointsAndVectorsAreConvertedBetweenSpaces)
{
    BuildHierarchy();
    EXPECT_EQ(OnLeaf("show(object.transformPoint(o, 1, 0, 0, L, G)) show(object.transformPoint(o, 12, 0, -4, G, L))"
                     "show(object.transformPoint(o, 1, 0, 0, L, P)) show(object.transformPoint(o, 1, 1, 0, P, L))"
                     "show(object.transformPoint(o, 1, 1, 0, P, G)) show(object.transformPoint(o, 12, 0, -4, G, P))"),
              "12,0,-4 1,0,0 1,1,0 1,0,0 12,0,-4 1,1,0");
    EXPECT_EQ(OnLeaf("show(object.transformVector(o, 1, 0, 0, L, G)) show(object.transformPoint(o, 1, 2, 3, L, 256))"
                     "show(object.transformPoint(nil, 1, 2, 3, L, G))"),
              "0,0,-1 1,2,3 1,2,3");
}

TEST_F(ObjectPackageTest, EachSpellingOfARotationHasItsOwnSense)
{
    // From 1, 0, 0 without a rotation: the X axis and the position.
    const std::pair<const char*, const char*> cases[] = {
        {"setRotation(o, 0, 90, 0, G)", "0,0,-1 1,0,0"},
        {"setRotationAxisAngle(o, 0, 2, 0, 90, G)", "0,0,-1 1,0,0"},
        {"rotateAxisAngle(o, 0, 0, 1, 90, L)", "0,1,0 1,0,0"},
        {"setRotationYPR(o, 90, 0, 0, G)", "0,0,1 1,0,0"},
        {"rotateYPR(o, 0, 0, 90, P)", "0,-1,0 1,0,0"},
        {"rotateTo(o, 0, 90, 0, G, 0.5)", "0.707,0,-0.707 1,0,0"},
        {"rotateToYPR(o, 90, 0, 0, G, 2.5)", "0,0,1 1,0,0"},
        {"rotateToAxisAngle(o, 0, 1, 0, 90, G, 1 / 3)", "0.866,0,-0.5 1,0,0"},
        {"rotateAround(o, 0, 0, 0, 0, 90, 0, P)", "1,0,0 0,0,1"},
        {"rotateAroundTo(o, 3, 0, 0, 0, 180, 0, G, 0)", "1,0,0 5,0,0"},
        {"rotateAround(o, 0, 0, 0, 0, 90, 0, 3)", "1,0,0 1,0,0"},
        {"interpolateRotation(o, 0, 30, 0, 7, 0, 150, 0, G, 0.5)", "0,0,-1 1,0,0"},
        {"interpolateTranslation(o, 0, 4, 0, 7, 0, 8, 0, G, 0.25)", "1,0,0 0,5,0"},
    };
    for (const auto& [call, pose] : cases) {
        EXPECT_EQ(Run("local o = new() object.translate(o, 1, 0, 0, G) object." + std::string(call) +
                      " show(object.getXAxis(o, G)) show(object.getTranslation(o, G))"),
                  pose)
            << call;
    }
    EXPECT_EQ(Run("local o = new() object.setRotation(o, 10, -20, 30, P)"
                  "show(object.getRotation(o, G)) show(object.getRotation(o, L))"),
              "10,-20,30 0,0,0");
}

TEST_F(ObjectPackageTest, RotateAroundTurnsInTheFrameOfItsSpaceAndKeepsTheRotation)
{
    // Both turn a quarter about an X axis, seen from the rotation of the object or of its parent, a quarter about Y.
    EXPECT_EQ(Run("local o = new() object.setTranslation(o, 0, 1, 0, G) object.setRotation(o, 0, 90, 0, G)"
                  "object.rotateAround(o, 0, 0, 0, 90, 0, 0, L)"
                  "show(object.getTranslation(o, G)) show(object.getXAxis(o, G))"),
              "-1,0,0 0,0,-1");
    EXPECT_EQ(Run("local parent, o = new(), new() object.setRotation(parent, 0, 90, 0, G)"
                  "object.setParent(o, parent, false) object.setTranslation(o, 0, 1, 0, P)"
                  "object.rotateAround(o, 0, 0, 0, 90, 0, 0, G)"
                  "show(object.getTranslation(o, P)) show(object.getTranslation(o, G)) show(object.getXAxis(o, P))"),
              "-1,0,0 0,0,1 1,0,0");
}

TEST_F(ObjectPackageTest, LookAtPointsTheDirectionAtTheTarget)
{
    BuildHierarchy();
    const std::pair<const char*, const char*> cases[] = {
        {"lookAt(o, 15, 0, 2, G, 1)", "0.6,0,0.8"},
        {"lookAt(o, 12, 9, -2, G, 1)", "0,1,0"},
        {"lookAt(o, 12, -9, -2, G, 1)", "0,-1,0"},
        {"lookAt(o, 3, 1, 0, P, 1)", "0,0,-1"},
        {"lookAt(o, 1, 0, 0, L, 0.5)", "0,-0.707,-0.707"},
        {"lookAtWithUp(o, 12, 0, -9, 0, -3, 0, G, 1) show(object.getYAxis(o, G))", "0,-1,0 0,0,-1"},
    };
    for (const auto& [call, direction] : cases)
        EXPECT_EQ(OnLeaf("object." + std::string(call) + " show(object.getDirection(o, G))"), direction) << call;
}

TEST_F(ObjectPackageTest, SetParentDetachesFirstAndDissolvesEmptyGroups)
{
    BuildHierarchy();
    EXPECT_EQ(OnLeaf("local root, mid = get('root'), get('mid') object.setParent(o, root, true)"
                     "show(object.getTranslation(o, G)) show(object.isKindOf(mid, object.kTypeDummy))"
                     "show(group.getSubObjectCount(root), object.isEqualTo(group.getSubObjectAt(root, 1), o),"
                     "     group.getSubObjectAt(root, 2), group.getSubObjectCount(mid))"),
              "12,0,-2 true 2,true,nil,0");
    EXPECT_EQ(OnLeaf("local mid = get('mid') object.setParent(o, mid, false) object.setParent(mid, o, false)"
                     "show(object.getParent(mid), object.getParent(o)) object.setParent(o, o, false)"
                     "show(object.getParent(o))"),
              "nil,handle nil");
}

TEST_F(ObjectPackageTest, AChildThatOnlyItsParentHoldsSurvivesAMoveAndLeavesNoHandleBehind)
{
    Object& first = *game->CreateRuntimeObject(nullptr);
    Object& second = *game->CreateRuntimeObject(nullptr);
    Attach(first, *MakeObject({}, {1, 2, 3}));
    AIInstance& holder = AddUserAI(AIModelWriter("Holder").Object("first").Object("second"));
    holder.GetVariable("first")->SetObjectValue(&first);
    holder.GetVariable("second")->SetObjectValue(&second);
    const uint32_t living = CountLivingObjects();

    EXPECT_EQ(Run("local o = group.getSubObjectAt(application.getCurrentUserAIVariable('Holder', 'first'), 0)"
                  "object.setParent(o, application.getCurrentUserAIVariable('Holder', 'second'), false)"
                  "show(object.getTranslation(o, G)) show(object.getScene(o), scene.getName(object.getScene(o)) == '')"
                  "object.setParent(o, nil, false) show(object.getScene(o))"),
              "1,2,3 handle,true nil");
    EXPECT_EQ(CountLivingObjects(), living - 1);
}

TEST_F(ObjectPackageTest, TransformOptionsDependOnEachOther)
{
    BuildHierarchy();
    EXPECT_EQ(OnLeaf("local set = object.setTransformOption "
                     "show(set(o, 0, false), set(o, 1, false), set(o, 2, false), set(o, 0, false), set(o, 5, true))"
                     "show(object.getTransformOption(o, 0), object.getTransformOption(o, 1))"
                     "show(object.getTranslation(o, G))"
                     "show(set(o, 2, true), set(o, 1, false), set(o, 1, true), set(o, 0, true), set(o, 2, true))"
                     "show(set(o, 3, false), object.getTransformOption(o, 3), object.getTransformOption(o, 4))"),
              "false,false,true,true,false false,true 0,1,0 false,true,false,true,false true,false,true");
}

TEST_F(ObjectPackageTest, FlagsAreInheritedAndBoundsFollowAMoveAtOnce)
{
    BuildHierarchy();
    EXPECT_EQ(OnLeaf("local function flags() show(object.isVisible(o), object.canBeReflected(o), "
                     "object.canBeRefracted(o)) end local root = get('root') flags()"
                     "object.setCanBeReflected(root, false) flags() object.setVisible(root, nil) flags()"
                     "object.setCanBeRefracted(root, false) flags() show(object.getDistanceToObject(o, root))"),
              "true,true,true true,false,true false,false,true false,false,false 2.828");

    AddSensor(AddTagged("cube"), 0, Box{{0, 0, 0}, {1, 1, 1}});
    EXPECT_EQ(Run("local o = get('cube') object.translate(o, 5, 0, 0, G) show(object.getBoundingBoxMin(o))"
                  "show(object.getBoundingBoxMax(o)) show(object.getBoundingSphereCenter(o))"
                  "show(object.getBoundingSphereRadius(o))"),
              "5,0,0 6,1,1 5.5,0.5,0.5 0.433");
}

TEST_F(ObjectPackageTest, AMissingObjectOrAHandleOfAnotherKindGivesNeutralResults)
{
    for (const std::string missing : {"nil", "S"}) {
        EXPECT_EQ(Run("local o = " + missing +
                      " object.translate(o, 1, 1, 1, G) show(object.getHashCode(o), object.isEqualTo(o, nil))"
                      "show(object.getScale(o)) show(object.getScene(o), object.getDistanceToObject(o, new()))"
                      "show(object.getBoundingBoxMin(o) > 3.4e38, object.getBoundingBoxMax(o) > 0)"
                      "show(object.isKindOf(o, object.kTypeDummy), object.addAIModel(o, 'Any'), light.getType(o))"),
                  "00000000,true 1,1,1 nil,nil true,true false,false,nil");
    }
    scene->SetObjectTag("known", Spawn(nullptr, 0x800000AB).GetID());
    EXPECT_EQ(Run("show(object.getHashCode(get('known')))"), "800000ab");
}

// A full userdata's address must not pass for a handle.
TEST_F(ObjectPackageTest, AFullUserdataInPlaceOfAnObjectGivesNeutralResults)
{
    EXPECT_EQ(Run("local o = probe.userdata() object.translate(o, 1, 1, 1, G) object.rotate(o, 0, 90, 0, L)"
                  "show(object.getHashCode(o), object.getScale(o)) show(object.getTranslation(o, G))"),
              "00000000,1,1,1 0,0,0");
}

TEST_F(ObjectPackageTest, LightsAreSwitchedAndColoured)
{
    auto& lamp = *AddTagged("lamp", ObjectType::Light).GetAttributes<ObjectLightAttributes>();
    lamp.SetType(ObjectLightAttributes::Type::Directional);
    EXPECT_EQ(Run("local o = get('lamp') light.setActive(o, true) light.setColor(o, 1.5, 0.5, -0.2)"
                  "show(light.getType(o) == light.kTypeDirectional, light.isActive(o), light.isDynamic(o))"
                  "show(light.getColor(o)) o = new() light.setActive(o, true) show(light.isActive(o))"),
              "true,true,false 1,0.498,0 false");
    EXPECT_EQ(lamp.GetColor(), GFXColor(0xFF7F00FF));
}

TEST_F(ObjectPackageTest, OnlyAddAIModelCompletesANameWithTheFolder)
{
    LoadAI(AIModelWriter("Zone/Guard").Number("health", 5).Handler("onHit", "").State("Idle"));
    AddUserAI(AIModelWriter("Zone/Main").Handler("onInit", WithShortNames(R"(
        local o = new('guard')
        show(object.addAIModel(o, 'Absent'), object.hasController(o, object.kControllerTypeAI),
             object.getAIModelCount(o))
        show(object.addAIModel(o, 'Guard'), object.addAIModel(o, 'Guard'), object.getAIModelCount(o))
        object.removeAIModel(o, 'Guard')
        show(object.getAIModelNameAt(o, 0), object.hasAIModel(o, 'Guard'), object.hasAIModel(o, 'Zone/Guard')))")));
    EXPECT_EQ(Step(3), "false,true,0 true,true,1 Zone/Guard,false,true");

    EXPECT_EQ(Run("local o, model = get('guard'), 'Zone/Guard' "
                  "show(object.setAIVariable(o, model, 'health', '12'), object.setAIVariable(o, model, 'health', true))"
                  "show(object.getAIVariable(o, model, 'health'), object.getAIState(o, model))"
                  "show(object.hasAIEventHandler(o, model, 'onHit'), object.hasAIEventHandler(o, model, 'onMiss'))"
                  "show(object.hasController(o, 0), object.hasController(o, 4), object.hasController(o, 6))"),
              "true,false 12,Idle true,false true,false,false");
}

TEST_F(ObjectPackageTest, EventsLeaveOutWhatTheyCannotCarry)
{
    Spawn(LoadAI(AIModelWriter("Ear").Handler("onHear(a, b, c)", "probe.trace(a, b, c)")));
    Step();
    log.Clear();
    Run("local o = scene.getObjectAt(S, scene.getObjectCount(S) - 1)"
        "object.postEvent(o, 0.1, 'Ear', 'onHear', S, 'late') object.sendEvent(o, 'Ear', 'onHear', {}, 1, nil, o)");
    EXPECT_THAT(
        log.Problems(),
        ElementsAre("Unsupported handle argument type : only use object handles",
                    "object.sendEvent ( ) : Unsupported argument : please contact support (because it should be)"));
    EXPECT_EQ(Step(), "1,nil,handle");
    EXPECT_EQ(Step(2), "late,nil,nil");
}

TEST_F(ObjectPackageTest, AHandlerOutlivesItsOwnModelAndObject)
{
    const Ref<AIModel> model = LoadAI(AIModelWriter("Moth").Table("list").Handler("onEnterFrame", WithShortNames(R"(
        local me = this.getObject()
        table.add(this.list(), 'kept')
        show(object.setAIVariable(me, 'Moth', 'list', this.list()))
        local list = this.list()
        scene.destroyRuntimeObject(S, me)
        object.removeAIModel(me, 'Moth')
        show(table.getSize(list), table.getAt(list, 0), object.getAIModelCount(me), object.isActive(me)))")));
    const uint32_t living = CountLivingObjects();
    const uint32_t id = Spawn(model).GetID();

    EXPECT_EQ(Step(4), "true 1,kept,0,true");
    EXPECT_FALSE(scene->FindObject(id));
    EXPECT_EQ(CountLivingObjects(), living);
}

} // namespace
} // namespace Corvane::Testing
