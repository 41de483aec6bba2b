#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include "EngineCore/LowLevel/Core/EditionData.h"
#include "EngineCore/LowLevel/Resource/ResourceField.h"
#include "support/ByteBuilder.h"
#include "support/FileServices.h"

#include <gmock/gmock.h>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using testing::ElementsAre;
using Type = Resource::Type;

// A resource whose file names another one.
template <Type LinkType>
struct Link : Resource {
    static constexpr Type kType = LinkType;
    static constexpr uint8_t kVersion = 2;

    Link() : Resource(kType) { SetSavable(true); }

    bool Load() override
    {
        File file;
        uint8_t version;
        return OpenForLoad(file, version, kVersion) && FinishLoad(file >> next);
    }
    bool Reload() override { return Load(); }
    bool Save() override
    {
        File file;
        return OpenForSave(file, kVersion) && FinishSave(file << next);
    }
    bool CanBeReleased() override { return !working; }
    bool GetReferencedResources(ResourceSearch& search) const override { return search.Visit(next); }

    Ref<Link> next;
    bool working = false;
};
using Mesh = Link<Type::Mesh>;
using Font = Link<Type::Font>;

class Resources : public FileServices {
protected:
    Resources()
    {
        factory.Register<Mesh>();
        factory.Register<Font>();
    }

    std::string PathOf(const std::string& name) const { return home / ("Resources/Meshes/" + name + ".msh"); }
    void WriteMesh(const std::string& name, std::string_view next = "") const
    {
        ByteBuilder().Header(2).Str(next).Save(PathOf(name));
    }
};

TEST_F(Resources, AResourceIsLoadedOnceAndListedWhileItLives)
{
    WriteMesh("Rock");
    Ref<Mesh> rock = factory.GetResource<Mesh>("Rock");
    ASSERT_TRUE(rock && rock->IsLoaded());
    EXPECT_EQ(factory.GetResource<Mesh>("Rock"), rock);
    EXPECT_EQ(rock->GetRefCount(), 1u);

    const Ref<Font> font = factory.CreateTemporaryResource<Font>();
    factory.Dump();
    EXPECT_TRUE(log.Contains("    [000] 'Rock' (type: P, cat: 2, ref: 1)"));
    EXPECT_TRUE(log.Contains("    [001] 'Temporary resource' (type: T, cat: 4, ref: 1)"));

    rock->SetName("Renamed");
    rock = nullptr;
    EXPECT_FALSE(factory.FindResource<Mesh>("Rock"));
}

TEST_F(Resources, OnlyTheUntypedSearchCrossesTypes)
{
    const Ref<Font> font = factory.CreateTemporaryResource<Font>();
    EXPECT_EQ(factory.FindResource(Type::Mesh, "Temporary resource"), font);
    EXPECT_FALSE(factory.GetResource<Mesh>("Temporary resource"));
    EXPECT_EQ(factory.GetResource<Font>("Temporary resource"), font);
}

TEST_F(Resources, AFailedLoadSaysWhyAndLeavesNothingBehind)
{
    ByteBuilder().Header(2, "VhZ").Str("").Save(PathOf("Magic"));
    ByteBuilder().Header(2).U16(0).Save(PathOf("Cut"));
    const std::tuple<Type, const char*, const char*> cases[] = {
        {Type::Mesh, "", "Bad resource file name"},
        {Type::Mesh, "Missing", "Cannot load Resource 'Missing'"},
        {Type::Mesh, "Magic", "Trying to load corrupted resource file 'Magic'"},
        {Type::Mesh, "Cut", "Trying to load corrupted resource file 'Cut'"},
        {Type::None, "a", "Could not load resource : unknown file extension"},
        {Type(6), "a", "Cannot allocate memory for a resource"},
        {Type(25), "a", "Cannot allocate memory for a resource"},
    };
    for (const auto& [type, name, warning] : cases) {
        log.Clear();
        EXPECT_FALSE(factory.GetResource(type, name));
        EXPECT_TRUE(log.Contains(warning)) << warning;
        EXPECT_FALSE(factory.FindResource(type, name));
    }

    WriteMesh("Late");
    context.willShutdown = true;
    EXPECT_FALSE(factory.GetResource<Mesh>("Late"));
}

TEST_F(Resources, ANewerFileLoadsAndIsSavedWithItsOwnMagic)
{
    WriteMesh("@@ImPOrT@@Next");
    ByteBuilder().Header(9, "VhI").Str("@@ImPOrT@@Next").Save(PathOf("Rock"));
    const Ref<Mesh> rock = factory.GetResource<Mesh>("Rock");
    ASSERT_TRUE(rock);
    EXPECT_TRUE(log.Contains("'Rock' which has been saved in a more recent format"));

    rock->SetModified(true);
    EXPECT_TRUE(rock->Save());
    EXPECT_FALSE(rock->IsModified());
    EXPECT_EQ(ReadBytes(PathOf("Rock")), ByteBuilder().Header(2, "VhI").Str("Next").Get());

    rock->SetModified(true);
    rock->SetName("NoFolder/Rock");
    EXPECT_FALSE(rock->Save());
    EXPECT_TRUE(rock->IsModified());
}

TEST_F(Resources, ReferencesLoadUnderTheBasePathAndCannotLoop)
{
    ByteBuilder().Header(2).Str("B").Save(home / "Cars/Resources/Meshes/A.msh");
    ByteBuilder().Header(2).Str("C").Save(home / "Cars/Resources/Meshes/B.msh");
    ByteBuilder().Header(2).Str("A").Save(home / "Cars/Resources/Meshes/C.msh");
    const ScopedBasePath basePath("Cars/");
    const Ref<Mesh> first = factory.GetResource<Mesh>("Cars/A");
    ASSERT_TRUE(first && first->next && first->next->next);
    EXPECT_FALSE(first->next->next->next);

    first->next->next->SetModified(true);
    ResourceSearch search{.modifiedOnly = true};
    EXPECT_TRUE(first->GetReferencedResources(search));
    EXPECT_FALSE(first->GetReferencedResources(search));
    EXPECT_THAT(std::span(search.found), ElementsAre(ResourceRef{Type::Mesh, "Cars/C"}));
}

TEST_F(Resources, OnlyAnAIModelCanBeCopied)
{
    struct Model : Link<Type::AIModel> {
        bool CopyFiles(const String& newName) override
        {
            return std::filesystem::copy_file(GetFactory().BuildPath(kType, GetName()).View(),
                                              GetFactory().BuildPath(kType, newName).View());
        }
    };
    factory.Register<Model>();
    ByteBuilder().Header(2).Str("").Save(home / "Resources/AIModels/A.aim");
    WriteMesh("A");

    const Ref<Resource> copy = factory.CopyResource(Type::AIModel, "A", "B");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetName(), "B");
    EXPECT_FALSE(factory.FindResource(Type::AIModel, "A"));
    EXPECT_FALSE(factory.CopyResource(Type::AIModel, "A", "A"));
    EXPECT_FALSE(factory.CopyResource(Type::Mesh, "A", "B"));
}

TEST_F(Resources, APendingResourceLivesUntilItsWorkIsOver)
{
    Mesh* mesh = nullptr;
    {
        const Ref<Mesh> created = factory.CreateTemporaryResource<Mesh>();
        mesh = created;
        mesh->working = true;
        factory.AddPending(*mesh);
        factory.AddPending(*mesh);
    }
    EXPECT_EQ(factory.CollectGarbage(), 1u);
    mesh->working = false;
    EXPECT_EQ(factory.CollectGarbage(), 0u);
    EXPECT_FALSE(factory.FindResource<Mesh>("Temporary resource"));
}

TEST_F(Resources, TypesLeadToPathsAndExtensionsToTypes)
{
    EXPECT_EQ(factory.BuildPath(Type::Texture, "a/b/c", "pvr").View(), home / "a/b/Resources/Textures/c.pvr");
    EXPECT_EQ(factory.BuildSavePath(Type::Script, "a/b").View(), home / "Resources/Scripts/a/b.lua");
    EXPECT_EQ(factory.BuildPath(Type(25), "a").View(), home / "Resources/Unknown/a.xxx");

    for (const auto& [extension, type] :
         {std::pair{"pvr", 1}, {"lub", 5}, {"aim", 8}, {"pmp", 24}, {"TGA", 0}, {"jpeg", 0}})
        EXPECT_EQ(ResourceFactory::GetTypeFromExtension(extension), Type(type)) << extension;
    EXPECT_THAT(log.Problems(), ElementsAre("Unknown resource type", "Invalid file extension ( 'jpeg' )"));

    for (const Type type : {Type::None, Type::Texture, Type::Mesh, Type(6), Type::Movie})
        EXPECT_EQ(ResourceFactory::IsPreloadable(type), type == Type::Mesh);
}

TEST_F(Resources, EditionDataLiesBesideTheResourceInTheEditorOnly)
{
    WriteMesh("Rock");
    EXPECT_FALSE(factory.GetResource<Mesh>("Rock")->SaveEditionData());

    context.runMode = RunMode::Editor;
    const Ref<Mesh> rock = factory.GetResource<Mesh>("Rock");
    rock->GetEditionData()->AddEntry("note");
    EXPECT_TRUE(rock->SaveEditionData());
    rock->GetEditionData()->RemoveAll();
    EXPECT_TRUE(rock->LoadEditionData() && rock->GetEditionData()->GetEntry("note"));
    EXPECT_TRUE(std::filesystem::exists(home / "Resources/Meshes/Rock.edf"));

    rock->GetEditionData()->RemoveAll();
    EXPECT_TRUE(rock->SaveEditionData());
    EXPECT_FALSE(std::filesystem::exists(home / "Resources/Meshes/Rock.edf"));
}

} // namespace
} // namespace Corvane::EngineCore
