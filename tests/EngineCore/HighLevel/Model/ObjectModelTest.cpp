#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "support/KernelFixture.h"
#include "support/SceneTesting.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;

class ObjectModelTest : public KernelFixture {
protected:
    using KernelFixture::KernelFixture;

    static ByteBuilder ModelFile(const ByteBuilder& record, uint8_t version = 5)
    {
        ByteBuilder file = ByteBuilder().Str("VhI").U32(0).U8(version, 0, 0, 0).U32(11, 22);
        if (version <= 3)
            file.Str("old name");
        if (version <= 4)
            file.F32(1, 2, 3, 4);
        return file.Section(record);
    }

    static ByteBuilder GroupOf(std::string_view childModel)
    {
        return ObjectRecord::Group(0, {ObjectRecord{.model = childModel}.Build()});
    }

    ObjectModelFactory& models = *kernel.GetObjectModelFactory();
};

TEST_F(ObjectModelTest, AModelLivesAsLongAsObjectsMadeFromIt)
{
    ModelFile(GroupOf("Lid")).Save(home / "Props/Models/Crate.mdo");
    ModelFile(ObjectRecord().Build()).Save(home / "Props/Models/Lid.mdo");

    Ref<Object> crate = kernel.GetObjectFactory()->CreateObjectFromModel(models.GetObjectModel("Props/Crate"), 8);
    EXPECT_EQ(models.GetObjectModel("Props/Crate"), crate->GetModel());
    Array<ObjectModel*> referenced;
    crate->SearchReferencedObjectModels(kAllObjectTypes, referenced);
    EXPECT_THAT(std::span(referenced), ElementsAre(crate->GetModel(), models.FindLoadedModel("Props/Lid")));
    EXPECT_THAT(log.Problems(), ElementsAre());

    crate = nullptr;
    EXPECT_EQ(models.GetModelCount(), 0u);
    EXPECT_EQ(CountLivingObjects(), 0u);
}

TEST_F(ObjectModelTest, ABrokenModelIsDroppedAndItsUsersGetAPlaceholder)
{
    const Bytes whole = ModelFile(GroupOf(""));
    std::vector<Bytes> broken = {ModelFile(ObjectRecord().Build(), 0), ByteBuilder().Header(5, "Bad")};
    for (size_t size = 0; size < whole.size(); ++size)
        broken.emplace_back(whole.begin(), whole.begin() + size);
    for (const Bytes& bytes : broken) {
        const std::string name = "Broken" + std::to_string(&bytes - broken.data());
        WriteBytes(home / ("Models/" + name + ".mdo"), bytes);
        EXPECT_FALSE(models.GetObjectModel(name)) << name;
    }
    EXPECT_EQ(models.GetModelCount(), 0u);

    ModelFile(GroupOf("Broken0")).Save(home / "Models/User.mdo");
    const Ref<ObjectModel> user = models.GetObjectModel("User");
    EXPECT_EQ(user->GetDefaultObject()->GetChildren()[0]->GetModel()->GetName(), "Broken0");
}

TEST_F(ObjectModelTest, ModelsThatContainEachOtherLoseTheClosingLink)
{
    ModelFile(GroupOf("Egg")).Save(home / "Models/Hen.mdo");
    ModelFile(GroupOf("Hen")).Save(home / "Models/Egg.mdo");

    Ref<ObjectModel> hen = models.GetObjectModel("Hen");
    EXPECT_THAT(log.Problems(), ElementsAre("Model 'Hen' had an integrity problem (looping references): fixed."));
    ResourceSearch search;
    EXPECT_FALSE(hen->GetDefaultObject()->SearchReferencedResources(search));
    hen = nullptr;
    EXPECT_EQ(models.GetModelCount(), 0u);
}

TEST_F(ObjectModelTest, AChainOfModelsWithEverLongerNamesEnds)
{
    ModelFile(GroupOf("./Self")).Save(home / "Models/Self.mdo");
    EXPECT_TRUE(models.GetObjectModel("Self"));
    EXPECT_EQ(models.GetModelCount(), 0u);
}

TEST_F(ObjectModelTest, ThePlayerLeavesAnOldFileAloneAndSavesTheCurrentForm)
{
    const Bytes old = ModelFile(ObjectRecord{.id = 9}.Build(), 2);
    WriteBytes(home / "Models/Old.mdo", old);
    const Ref<ObjectModel> model = models.GetObjectModel("Old");
    EXPECT_EQ(ReadBytes(home / "Models/Old.mdo"), old);

    EXPECT_TRUE(model->Save());
    Bytes saved = ReadBytes(home / "Models/Old.mdo");
    constexpr size_t kTransformStateBits = 59;
    saved.at(kTransformStateBits) = 0;
    EXPECT_EQ(saved, ModelFile(ObjectRecord().Build()).Get());
}

TEST_F(ObjectModelTest, AModelIsWrittenUnderModelsWithItsFolderAndNeedsADefaultObject)
{
    ModelFile(ObjectRecord{.id = 4}.Build()).Save(home / "Props/Models/Crate.mdo");
    const Ref<ObjectModel> crate = models.GetObjectModel("Props/Crate");
    std::filesystem::create_directories(home.Path() / "Models/Props");
    ASSERT_TRUE(crate->Save());
    Bytes saved = ReadBytes(home / "Models/Props/Crate.mdo");
    constexpr size_t kTransformStateBits = 59;
    saved.at(kTransformStateBits) = 0;
    EXPECT_EQ(saved, ModelFile(ObjectRecord().Build()).Get());

    const Ref<ObjectModel> empty = MakeRef<ObjectModel>();
    empty->SetName("Empty");
    EXPECT_FALSE(empty->Save());
    EXPECT_THAT(log.Problems(), ElementsAre("Trying to save model 'Empty' without default object"));
    EXPECT_EQ(ReadBytes(home / "Models/Empty.mdo"), ByteBuilder().Str("VhX").U32(0).U8(5, 0, 0, 0).U32(0, 0, 0).Get());
}

class ObjectModelInEditorTest : public ObjectModelTest {
protected:
    ObjectModelInEditorTest() : ObjectModelTest(RunMode::Editor) {}
};

TEST_F(ObjectModelInEditorTest, OnlyTheOldestFilesAreRewrittenAndNoPlaceholderIsMade)
{
    constexpr size_t kVersionOffset = 11;
    for (const auto& [version, versionAfter] : {std::pair{2, 5}, {3, 3}}) {
        const std::string name = "V" + std::to_string(version), path = home / ("Models/" + name + ".mdo");
        ModelFile(GroupOf("Missing"), version).Save(path);
        EXPECT_EQ(models.GetObjectModel(name)->GetDefaultObject()->GetChildren()[0]->GetModel(), nullptr);
        EXPECT_EQ(ReadBytes(path)[kVersionOffset], versionAfter);
    }
}

} // namespace
} // namespace Corvane::Testing
