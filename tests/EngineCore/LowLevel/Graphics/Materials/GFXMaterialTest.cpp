#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureClip.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/ByteBuilder.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using testing::ElementsAre;

// Every field has a value of its own, unlike its default.
struct MaterialFile {
    uint8_t version = 20;
    uint32_t flags = 0;
    uint32_t secondFlags = 0;
    std::vector<std::string> mapNames = {};
    uint8_t effectMode = 2;

    ByteBuilder Build() const
    {
        ByteBuilder file;
        file.Header(version);
        version >= 6 ? file.U8(effectMode) : file.U32(0xDEADBEEF);
        if (version >= 14)
            file.F32(0.5, 2, 3, 4);
        file.U32(flags);
        if (version >= 20)
            file.U32(secondFlags);
        file.U8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
        version >= 12 ? file.U8(21, 22) : file.F32(1.5, 0.5);
        for (const auto& [since, value] : {std::pair{11, 23}, {12, 24}, {15, 25}, {17, 26}}) {
            if (version >= since)
                file.U8(value);
        }
        if (version >= 16)
            file.F32(5);
        if (version >= 4)
            file.U8(2, 4);
        for (const std::string& name : mapNames)
            file.Str(name);
        for (uint32_t modifierBit : {0x100, 0x200}) {
            if (version >= 7 && flags & modifierBit)
                AddModifier(file, modifierBit >> 8);
        }
        if (version >= 18)
            file.U8(31, 32, 33, 34);
        return file;
    }

    // The waves have the bases 10, 20 ... 50, in the order in which they are stored.
    void AddModifier(ByteBuilder& file, int mode) const
    {
        if (version >= 9)
            file.U8(mode);
        if (version >= 10)
            file.U8(0x1 | 0x8);
        for (int wave = 1; wave <= 5; ++wave)
            file.U8(4, 0).U16(0).F32(10 * wave, 1, 0, 0.5);
    }
};

class MaterialTest : public KernelFixture {
protected:
    using KernelFixture::KernelFixture;

    std::string MaterialPath() const { return home / "Resources/Materials/Test.mat"; }

    Ref<GFXMaterial> Load(const MaterialFile& file)
    {
        ReplaceFile(MaterialPath(), file.Build());
        return factory.GetResource<GFXMaterial>("Test");
    }

    // Clips and render maps load without a graphics device.
    void WriteMaps()
    {
        for (const std::string name : {"A", "B"})
            ByteBuilder().Header(2).U32(0).F32(1).Save(home / ("Resources/TextureClips/" + name + ".txc"));
        ByteBuilder().Header(1).U32(0).U16(64, 64).Save(home / "Resources/RenderMaps/Mirror.rmp");
    }

    ResourceFactory& factory = *kernel.GetResourceFactory();
};

class EditorMaterialTest : public MaterialTest {
protected:
    EditorMaterialTest() : MaterialTest(RunMode::Editor) {}
};

TEST_F(MaterialTest, EveryFileVersionLoadsItsFieldsAndKeepsDefaultsForTheRest)
{
    for (uint8_t version = 1; version <= 20; ++version) {
        SCOPED_TRACE(int(version));
        const Ref<GFXMaterial> material = Load({.version = version, .flags = 0x10000000 | 0x100 | 0x80});
        ASSERT_TRUE(material);

        EXPECT_EQ(int(material->GetEffectMode()), version >= 8 ? 2 : version >= 6 ? 3 : 1);
        EXPECT_EQ(material->GetEffectIntensity(), version >= 19 ? 0.5f : 1.0f);
        EXPECT_TRUE(material->Has(MaterialFlag::TwoSided));
        EXPECT_EQ(material->GetAlphaMode(), AlphaMode::Test);
        EXPECT_EQ(material->Has(MaterialFlag::DepthWrite), version < 12);
        EXPECT_EQ(material->Has(MaterialFlag::DepthPrePass), version < 20);
        EXPECT_EQ(material->GetEmissiveColor().rgba, 0x01020304u);
        EXPECT_EQ(material->GetAmbientColor().rgba, 0x05060708u);
        EXPECT_EQ(material->GetDiffuseColor().rgba, 0x090A0B0Cu);
        EXPECT_EQ(material->GetSpecularColor().rgba, 0x0D0E0F10u);
        EXPECT_EQ(material->GetSpecularPower(), version >= 12 ? 21 : 255);
        EXPECT_EQ(material->GetOpacity(), version >= 12 ? 22 : 127);
        EXPECT_EQ(material->GetRenderPriority(), version >= 11 ? 23 : 127);
        EXPECT_EQ(material->GetDepthBias(), version >= 12 ? 24 : 0);
        EXPECT_EQ(material->GetOpacityThreshold(), version >= 15 ? 25 : 0);
        EXPECT_EQ(material->GetSurfaceID(), version >= 17 ? 26 : 0);
        EXPECT_EQ(int(material->GetTextureAddressingMode()), version >= 4 ? 2 : 0);
        EXPECT_EQ(int(material->GetTextureFilteringMode()), version >= 4 ? 4 : 1);
        EXPECT_EQ(material->GetFresnelColor().rgba, version >= 18 ? 0x1F202122u : 0u);

        EXPECT_FALSE(material->GetEffectMapTextureMappingModifier());
        const TextureMappingModifier* modifier = material->GetBaseMapTextureMappingModifier();
        ASSERT_EQ(modifier != nullptr, version >= 7);
        if (modifier) {
            EXPECT_EQ(int(modifier->mode), version >= 9 ? 1 : 0);
            EXPECT_EQ(modifier->GetOffsetU(1.0f), version >= 10 ? 10.5f : 0.0f);
            EXPECT_EQ(modifier->GetScaleV(1.0f), version >= 10 ? 40.5f : 1.0f);
            EXPECT_EQ(modifier->GetOffsetV(1.0f), 0.0f);
            EXPECT_EQ(modifier->GetScaleU(1.0f), 1.0f);
            EXPECT_EQ(modifier->scaleU.base, 30.0f);
        }
    }
    EXPECT_EQ(Load({.version = 18, .effectMode = 5})->GetEffectIntensity(), 0.5f);
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(EditorMaterialTest, SavingGivesBackTheBytesOfTheNewestVersion)
{
    WriteMaps();
    const uint32_t maps = 0x2000000 | 0x40000 | 0x100000 | 0x200000;
    const uint32_t unnamedBit = 0x8000;
    const MaterialFile file{20, maps | unnamedBit | 0xA0400350, 0x11, {"Mirror", "A", "B", "A"}};
    const Ref<GFXMaterial> material = Load(file);
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetBaseMapType(), MapKind::RenderMap);
    EXPECT_EQ(material->GetMap(MaterialMap::Normal).GetResource()->GetName(), "B");

    std::filesystem::remove(MaterialPath());
    ASSERT_TRUE(material->Save());
    EXPECT_EQ(ReadBytes(MaterialPath()), file.Build().Get());
}

TEST_F(MaterialTest, ANewMaterialSavesItsDefaults)
{
    std::filesystem::create_directories(home / "Resources/Materials");
    const Ref<GFXMaterial> material = factory.CreateTemporaryResource<GFXMaterial>();
    material->SetName("Test");
    ASSERT_TRUE(material->Save());

    ByteBuilder expected;
    expected.Header(20).U8(1).F32(1, 1, 1, 1).U32(0x20, 1);
    expected.U8(0, 0, 0, 255, 0x3F, 0x3F, 0x3F, 255, 0x7F, 0x7F, 0x7F, 255, 0, 0, 0, 255);
    expected.U8(128, 255, 127, 0, 0, 0).F32(1).U8(0, 1).U8(0, 0, 0, 0);
    EXPECT_EQ(ReadBytes(MaterialPath()), expected.Get());
}

TEST_F(MaterialTest, AMissingMapIsNamedByItsKindAndLeavesTheSlotEmpty)
{
    const struct {
        uint32_t flags, secondFlags;
        const char* kind;
    } cases[] = {
        {0x1, 0, "texture"},
        {0x8000000 | 0x1, 0, "movie"},
        {0x20000 | 0x8000000, 0, "texture clip"},
        {0x20000, 0x2, "pixel map"},
        {0x2000000, 0x2, "render map"},
        {0x2, 0, "texture"},
        {0x2, 0x4, "movie"},
        {0x40000, 0x4, "texture clip"},
        {0x40000, 0x8, "pixel map"},
        {0x4000000, 0x8, "render map"},
    };
    for (const auto& [flags, secondFlags, kind] : cases) {
        log.Clear();
        const Ref<GFXMaterial> material = Load({20, flags, secondFlags, {"Gone"}});
        ASSERT_TRUE(material) << std::hex << flags;
        // A movie whose file is missing loads closed, and opens once the file is there.
        if (std::string_view(kind) == "movie") {
            EXPECT_TRUE(material->HasBaseMap() || material->HasEffectMap());
            EXPECT_THAT(log.Problems().back(), testing::HasSubstr("Movies/Gone.ogg"));
        } else {
            EXPECT_FALSE(material->HasBaseMap() || material->HasEffectMap());
            EXPECT_EQ(log.Problems().back(), std::string("Could not load ") + kind + " : 'Gone'");
        }
        EXPECT_EQ(material->GetFresnelColor().rgba, 0x1F202122u);
    }
}

TEST_F(MaterialTest, APlayerWithoutFragmentProgramsPassesOverNormalAndSpecularMaps)
{
    WriteMaps();
    const Ref<GFXMaterial> material = Load({20, 0x20000 | 0x100000 | 0x8, 0, {"A", "B", "Gone"}});
    ASSERT_TRUE(material);
    EXPECT_TRUE(material->HasBaseMap());
    EXPECT_FALSE(material->HasNormalMap() || material->HasSpecularMap());
    EXPECT_EQ(material->GetFresnelColor().rgba, 0x1F202122u);
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(MaterialTest, ReloadDropsWhatTheFileNoLongerHas)
{
    WriteMaps();
    const Ref<GFXMaterial> material = Load({20, 0x20000 | 0x200, 0, {"A"}});
    ASSERT_TRUE(factory.FindResource<GFXTextureClip>("A"));

    ReplaceFile(MaterialPath(), MaterialFile().Build());
    ASSERT_TRUE(material->Reload());
    EXPECT_FALSE(factory.FindResource<GFXTextureClip>("A"));
    EXPECT_FALSE(material->GetEffectMapTextureMappingModifier());
}

TEST_F(MaterialTest, CutFilesAreRefusedAndMutatedOnesAreSafe)
{
    WriteMaps();
    const Bytes whole = MaterialFile{20, 0x20000 | 0x100, 0, {"A"}}.Build();
    for (size_t size = 0; size < whole.size(); ++size) {
        ReplaceFile(MaterialPath(), Bytes(whole.begin(), whole.begin() + size));
        ASSERT_FALSE(factory.GetResource<GFXMaterial>("Test")) << size;

        Bytes mutated = whole;
        mutated[size] ^= 0xFF;
        ReplaceFile(MaterialPath(), mutated);
        factory.GetResource<GFXMaterial>("Test");
    }
    EXPECT_FALSE(factory.FindResource<GFXTextureClip>("A"));
}

TEST_F(MaterialTest, ASlotHoldsOneReferenceAndResolvesItsTextureByKind)
{
    const auto material = factory.CreateTemporaryResource<GFXMaterial>();
    const auto first = factory.CreateTemporaryResource<GFXTexture>();
    const auto second = factory.CreateTemporaryResource<GFXTexture>();
    const auto clip = factory.CreateTemporaryResource<GFXTextureClip>();
    const auto renderMap = factory.CreateTemporaryResource<GFXRenderMap>();

    material->SetBaseMap(first);
    material->SetBaseMap(first);
    EXPECT_EQ(first->GetRefCount(), 2u);
    material->SetBaseMap(clip);
    EXPECT_EQ(first->GetRefCount(), 1u);

    clip->AddFrame(first);
    clip->AddFrame(second);
    material->SetNormalMap(clip);
    material->SetEffectMap(renderMap);
    EXPECT_EQ(material->GetBaseMapType(), MapKind::TextureClip);
    EXPECT_EQ(material->GetBaseMap(0.75f), second.Get());
    EXPECT_EQ(material->GetNormalMap(), first.Get());
    EXPECT_EQ(material->GetEffectMap(0.0f), renderMap->GetColorTexture());

    material->SetNormalMap(renderMap);
    material->SetBaseMap(material);
    EXPECT_FALSE(material->HasNormalMap() || material->HasBaseMap());
    EXPECT_EQ(clip->GetRefCount(), 1u);
}

TEST_F(MaterialTest, ASearchLooksIntoMapsThatItsFilterLeavesOut)
{
    const auto material = factory.CreateTemporaryResource<GFXMaterial>();
    const auto clip = factory.CreateTemporaryResource<GFXTextureClip>();
    const auto frame = factory.CreateTemporaryResource<GFXTexture>();
    clip->SetName("Fire");
    frame->SetName("Flame");
    clip->AddFrame(frame);
    material->SetBaseMap(clip);
    material->SetSpecularMap(frame);

    const auto names = [&](ResourceSearch search) {
        material->GetReferencedResources(search);
        std::string text;
        for (const ResourceRef& reference : search.found)
            text += std::string(reference.name.View()) + " ";
        return text;
    };
    EXPECT_EQ(names({}), "Fire Flame ");
    material->SetSpecularMap(nullptr);
    EXPECT_EQ(names({.type = Resource::Type::Texture}), "Flame ");
    clip->SetModified(true);
    EXPECT_EQ(names({.modifiedOnly = true}), "Fire ");
}

} // namespace
} // namespace Corvane::EngineCore
