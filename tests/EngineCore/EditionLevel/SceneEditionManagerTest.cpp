#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/EditionLevel/ObjectEditionData.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "support/KernelFixture.h"
#include "support/SceneTesting.h"

namespace Corvane::Testing {
namespace {

using Axis = SceneEditionManager::Axis;
using Mode = SceneEditionManager::ManipulationMode;

class SceneEditionManagerTest : public KernelFixture {
protected:
    SceneEditionManagerTest() : KernelFixture(RunMode::Editor) {}

    Ref<Object> AddObject()
    {
        Ref<Object> object = MakeObject();
        scene->AddObject(*object);
        return object;
    }

    bool Load(const ByteBuilder& record)
    {
        File file;
        return file.OpenBytes(record.Get()) && edition.Load(file) && file.GetRemaining() == 0;
    }

    // Up to the layers, as a version 5 record holds them.
    static ByteBuilder RecordBeforeLayers()
    {
        return ByteBuilder().U8(5).U32(0, 0, 20).F32(1, 10).U32(0).U8(0).U16(50).F32(0.01, 10).Fill(7).F32(0.01, 0.5);
    }

    const Ref<Scene> scene = GetScene();
    SceneEditionManager& edition = *scene->GetEditionManager();
};

TEST_F(SceneEditionManagerTest, RemovingALayerMovesItsObjectsIntoTheCurrentOne)
{
    const Ref<Object> first = AddObject(), last = AddObject();
    ByteBuilder record = RecordBeforeLayers().U16(2, 3);
    record.Str("a").U32(0, 0, 1, first->GetID()).Str("b").U32(0, 0, 0).Str("c").U32(0, 0, 1, last->GetID());
    ASSERT_TRUE(Load(record));
    ASSERT_EQ(edition.GetCurrentLayer(), 2);

    edition.RemoveLayer(2);
    EXPECT_EQ(edition.GetLayers().size(), 3u);
    edition.RemoveLayer(0);
    EXPECT_EQ(edition.GetCurrentLayer(), 1);
    EXPECT_EQ(edition.GetLayers()[1].name, "c");
    EXPECT_EQ(edition.GetLayers()[1].objects.GetCount(), 2u);
    EXPECT_EQ(edition.GetObjectLayer(first), 1);
    EXPECT_EQ(edition.GetObjectLayer(last), 1);

    while (edition.GetLayers().size() < 5)
        edition.AddLayer();
    EXPECT_EQ(edition.GetLayerColor(4), GFXColor(0x577A8AFF));
    EXPECT_EQ(edition.GetLayerColor(5), GFXColor(0x808080FF));
}

TEST_F(SceneEditionManagerTest, AManipulationNeedsEveryGrant)
{
    const auto allowed = [&](Mode mode, Axis axis) {
        edition.GetManipulator().mode = mode;
        return edition.IsManipulationAllowed(axis);
    };
    EXPECT_FALSE(allowed(Mode::Translate, Axis::X)) << "nothing is granted at first";
    edition.SetAllowedManipulations(true);
    EXPECT_TRUE(allowed(Mode::Translate, Axis::X));
    EXPECT_FALSE(allowed(Mode::None, Axis::X));
    EXPECT_FALSE(allowed(Mode::Translate, Axis::All));

    // The object forbids translating along X and rotating about Z.
    const Ref<Object> object = AddObject();
    object->GetEditionData()->SetAllowedManipulations(0x1FF & ~0x001 & ~0x020);
    edition.UpdateAllowedManipulations(*object);
    EXPECT_FALSE(allowed(Mode::Translate, Axis::X));
    EXPECT_TRUE(allowed(Mode::Translate, Axis::Y));
    EXPECT_FALSE(allowed(Mode::Rotate, Axis::Z));

    SceneEditionManager::Manipulator& manipulator = edition.GetManipulator();
    manipulator.constrained = true;
    manipulator.constrainedAxis = Axis::All;
    EXPECT_FALSE(allowed(Mode::Translate, Axis::Y));
    EXPECT_TRUE(allowed(Mode::Scale, Axis::Y)) << "scaling takes the constraint to all axes";
    manipulator.constrainedAxis = Axis::Y;
    EXPECT_TRUE(allowed(Mode::Translate, Axis::Y));
    EXPECT_FALSE(allowed(Mode::Translate, Axis::Z));
    manipulator.locked = true;
    EXPECT_FALSE(allowed(Mode::Translate, Axis::Y));

    edition.Reset();
    EXPECT_FALSE(allowed(Mode::Translate, Axis::Y));
}

TEST_F(SceneEditionManagerTest, TheRecordIsWrittenFieldByField)
{
    const Ref<Object> object = AddObject();
    File file;
    ASSERT_TRUE(file.OpenForSave(home / "edition") && edition.Save(file) && file.Close());

    ByteBuilder expected = ByteBuilder().U8(8).U32(0, 0x2627FF, 20).F32(1, 10).U32(0).U8(0).U16(50).F32(0.01, 10);
    expected.U8(0, 5, 1, 2, 1, 3, 0).F32(0.01, 0.5, 0, 10).U16(0, 1);
    expected.Str("").U32(0x575757FF, 0, 1, object->GetID()).U8(1);
    EXPECT_EQ(ReadBytes(home / "edition"), expected.Get());

    // A version 4 record has no layers, and stops after the ninth setting.
    const ByteBuilder old = ByteBuilder().U8(4).U32(14, 0, 20).F32(1, 10).U32(0).U8(0).U16(50).F32(0.01, 10);
    ASSERT_TRUE(Load(ByteBuilder(old).Fill(7).F32(0.25, 0.75)));
    EXPECT_EQ(edition.GetSettings().values[1], 0.75f);
    EXPECT_EQ(edition.GetSettings().values[3], 10.0f);
    EXPECT_TRUE(edition.IsFlagSet(0x200000));
    EXPECT_EQ(edition.GetLayers().size(), 1u);
}

TEST_F(SceneEditionManagerTest, AnObjectsRecordGrewByVersionAndACopyIsNotSelected)
{
    const Ref<Object> object = MakeObject();
    ObjectEditionData& data = *object->GetEditionData();
    File file;
    ASSERT_TRUE(file.OpenBytes(ByteBuilder().U8(1).U32(0x7).Get()) && data.Load(file));
    EXPECT_TRUE(data.IsSelected() && data.HasFlag(ObjectEditionData::Flag::NotCopied));
    EXPECT_EQ(data.GetName(), "Unknown");
    ASSERT_TRUE(file.OpenBytes(ByteBuilder().U8(2).U32(0).Str("Crate").Get()) && data.Load(file));
    EXPECT_EQ(data.GetName(), "Crate");

    data.SetSelected(true, true);
    data.SetLayer(3);
    ObjectEditionData copy;
    copy.Copy(data);
    EXPECT_EQ(copy.GetName(), "Crate");
    EXPECT_EQ(copy.GetLayer(), 3);
    EXPECT_FALSE(copy.IsSelected() || copy.HasFlag(ObjectEditionData::Flag::SelectionMark));
}

// Without a selected object the handles grow with their distance from the last selected point of a road.
TEST_F(SceneEditionManagerTest, HandlesMeasureToTheLastSelectedRoadPoint)
{
    edition.GetManipulator().mode = Mode::Translate;
    edition.GetManipulator().referencePoint = {0, 0, 0};
    edition.GetTools().selectedPoints.Add(1 << 20 | 1 << 8 | 2);
    edition.UpdateHandleSize();
    EXPECT_FLOAT_EQ(edition.GetHandleSize(), 1);

    Terrain& terrain = *scene->CreateTerrain();
    uint32_t road;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(terrain.AddRoadLayer(road));
    terrain.GetRoadLayerAt(1).curves.AddEmpty(2);
    for (const Vector3& point : {Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(0, 30, 40)})
        terrain.GetRoadLayerAt(1).curves[1].AddPoint(point);
    edition.UpdateHandleSize();
    EXPECT_FLOAT_EQ(edition.GetHandleSize(), 50 * 0.125f);

    edition.GetTools().selectedPoints.Add(1 << 20 | 2 << 8);
    edition.UpdateHandleSize();
    EXPECT_FLOAT_EQ(edition.GetHandleSize(), 1);
}

} // namespace
} // namespace Corvane::Testing
