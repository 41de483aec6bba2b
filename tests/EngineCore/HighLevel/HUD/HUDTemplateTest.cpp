#include "EngineCore/HighLevel/HUD/HUDTemplate.h"
#include "EngineCore/HighLevel/HUD/HUDElement.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "authoring/HUDTemplateWriter.h"
#include "support/GraphicsFixture.h"
#include "support/TestFonts.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using Authoring::HUDTemplateWriter;
using Element = HUDTemplateWriter::ElementRecord;
using testing::ElementsAre;

// Each field differs from its neighbours and from every default, and colours differ in all four channels.
Element Sample(std::string tag, uint8_t kind, std::string parent = {})
{
    const float base = float(kind);
    return {.tag = std::move(tag),
            .kind = kind,
            .parent = std::move(parent),
            .flags = 0x5B,
            .origin = 4,
            .position = {base + 0.1f, -0.2f},
            .size = {0.3f, 0.4f},
            .rotation = 0.5f,
            .opacity = 200,
            .fillMode = 2,
            .blendMode = 1,
            .shapeType = 3,
            .zOrder = uint8_t(100 + kind),
            .cornerRadius = 0.07f,
            .colors = {0x11223344, 0x55667788, 0x99AABBCC},
            .backgroundImage = "Back",
            .uvOffset = {0.25f, 0.75f},
            .uvScale = {2.0f, 3.0f},
            .addressing = {0, 2},
            .focusActions = {"gain", "lose", "enter", "leave"},
            .text = "Hello",
            .textHeight = 0.6f,
            .letterSpacing = 0.01f,
            .lineSpacing = 0.02f,
            .textCase = 1,
            .textEncoding = 1,
            .textDirection = 1,
            .alignment = {2, 1},
            .font = "Sans",
            .actionA = "a",
            .actionB = "b",
            .kindFlags = 0x21,
            .icons = {"On", "Off"},
            .listSizes = {0.11f, 0.12f, 0.13f},
            .rowImages = {"Rows", "Selected"},
            .listColors = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10, 0x11121314, 0x15161718, 0x191A1B1C},
            .scrollBarImages = {"T", "B", "BgT", "BgM", "BgB", "ThT", "ThM", "ThB"},
            .scrollBarSizes = {0.08f, 0.09f},
            .progress = {77, 1},
            .sliderType = 2,
            .slider = {-5, 300, 42},
            .map = "Mirror"};
}

const uint8_t kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15};

class HUDTemplateTest : public GraphicsFixture {
protected:
    HUDTemplateTest()
    {
        // The resources that the samples name, but for the movie: a missing movie loads closed, and waits for its file.
        Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0, 0, 0};
        for (const char* name :
             {"Back", "On", "Off", "Rows", "Selected", "T", "B", "BgT", "BgM", "BgB", "ThT", "ThM", "ThB"})
            WriteBytes(home / (std::string("Resources/Textures/") + name + ".tga"), tga);
        MakeDynamicFontFile(256).Save(home / "Resources/Fonts/Sans.fnt");
        ByteBuilder().Header(1).U32(0).U16(8, 8).Save(home / "Resources/RenderMaps/Mirror.rmp");
        ByteBuilder().Header(1).U32(0).U16(8, 8).Save(home / "Resources/PixelMaps/Mirror.pmp");
    }

    static HUDTemplateWriter EveryKind(uint8_t version)
    {
        HUDTemplateWriter writer(version);
        writer.InitialAction("start").Element(Sample("root", 1));
        for (uint8_t kind : kKinds) {
            if (kind != 1)
                writer.Element(Sample("k" + std::to_string(kind), kind, "root"));
        }
        return writer.Action("start", {"<13><1,3>500", "<4><4,4>root<3,1>0"}, "a note")
            .Action("", {"never read"})
            .Timer("tick", 1500, "start");
    }

    Ref<HUDTemplate> Load(const std::string& name)
    {
        return kernel.GetResourceFactory()->GetResource<HUDTemplate>(name);
    }

    Ref<HUDTemplate> Load(const HUDTemplateWriter& writer, const std::string& name = "Menu")
    {
        ReplaceFile(home / ("Resources/HUD/" + name + ".hud"), ToBytes(writer.Build()));
        return Load(name);
    }

    static Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

    static std::string NameOf(const Resource* resource) { return resource ? resource->GetName().CStr() : "(none)"; }
};

void ExpectLoaded(const Element& e, const HUDTemplate::ElementDesc& d, int v)
{
    EXPECT_EQ(uint8_t(d.kind), e.kind);
    EXPECT_EQ(d.parentTag, e.parent);
    EXPECT_EQ(d.flags, e.flags);
    EXPECT_EQ(d.origin, v >= 5 ? e.origin : 0);
    EXPECT_EQ(d.position, Vector2(e.position[0], e.position[1]));
    EXPECT_EQ(d.size, Vector2(e.size[0], e.size[1]));
    EXPECT_EQ(d.rotation, e.rotation);
    EXPECT_EQ(d.opacity, e.opacity);
    EXPECT_EQ(d.fillMode, e.fillMode);
    EXPECT_EQ(d.blendMode, v >= 7 ? e.blendMode : 0);
    EXPECT_EQ(d.shapeType, e.shapeType);
    EXPECT_EQ(d.zOrder, e.zOrder);
    EXPECT_EQ(d.cornerRadius, v >= 4 ? e.cornerRadius : 0.05f);
    EXPECT_EQ(d.backgroundColor.rgba, e.colors[0]);
    EXPECT_EQ(d.foregroundColor.rgba, e.colors[1]);
    EXPECT_EQ(d.borderColor.rgba, e.colors[2]);
    EXPECT_EQ(d.backgroundImage ? d.backgroundImage->GetName() : "", e.backgroundImage);
    EXPECT_EQ(d.backgroundImageUVOffset, v >= 11 ? Vector2(0.25f, 0.75f) : Vector2(0, 0));
    EXPECT_EQ(d.backgroundImageUVScale, v >= 11 ? Vector2(2, 3) : Vector2(1, 1));
    EXPECT_EQ(d.backgroundImageAddressingU, v >= 11 ? 0 : 1);
    EXPECT_EQ(d.backgroundImageAddressingV, v >= 11 ? 2 : 1);
    EXPECT_EQ(d.onGainFocusAction, v >= 2 ? "gain" : "");
    EXPECT_EQ(d.onMouseLeaveAction, v >= 2 ? "leave" : "");

    const bool texts = e.kind == 2 || e.kind == 4 || e.kind == 6 || e.kind == 15;
    const bool textSizes = texts || e.kind == 3;
    EXPECT_EQ(d.text, texts ? "Hello" : "");
    EXPECT_EQ(d.textHeight, textSizes ? e.textHeight : 0);
    EXPECT_EQ(d.textLineSpacing, textSizes ? (v >= 8 ? e.lineSpacing : 0.05f) : 0);
    EXPECT_EQ(d.textCase, textSizes ? e.textCase : 0);
    EXPECT_EQ(d.textEncoding, textSizes && v >= 11 ? e.textEncoding : 0);
    EXPECT_EQ(d.textDirection, textSizes && v >= 12 ? e.textDirection : 0);
    EXPECT_EQ(d.textAlignmentHorizontal, texts ? e.alignment[0] : 0);
    EXPECT_EQ(d.textAlignmentVertical, texts ? e.alignment[1] : 0);

    const bool hasFont = e.kind == 15 || e.kind == 3 || (v >= 1 && texts);
    EXPECT_EQ(d.font ? d.font->GetName() : "", hasFont ? "Sans" : "");
    const bool hasA = e.kind == 15 || e.kind == 3 || (e.kind == 2 && v >= 3);
    const bool hasB = e.kind == 15 || e.kind == 11 || (v >= 1 && (e.kind == 2 || e.kind == 6));
    EXPECT_EQ(d.kindActionA, hasA ? "a" : "");
    EXPECT_EQ(d.kindActionB, hasB ? "b" : "");
    EXPECT_EQ(d.editFlags, e.kind == 6 && v >= 12 ? e.kindFlags : 0);
    EXPECT_EQ(d.checkFlags, e.kind == 15 && v >= 12 ? e.kindFlags : 0);
    EXPECT_EQ(d.checkedIcon ? d.checkedIcon->GetName() : "", e.kind == 15 ? "On" : "");
    EXPECT_EQ(d.uncheckedIcon ? d.uncheckedIcon->GetName() : "", e.kind == 15 ? "Off" : "");

    if (e.kind == 3) {
        EXPECT_EQ(d.listFlags, e.kindFlags);
        EXPECT_EQ(d.listTextLeftMargin, e.listSizes[0]);
        EXPECT_EQ(d.listTextRightMargin, e.listSizes[1]);
        EXPECT_EQ(d.listRowHeight, e.listSizes[2]);
        const std::array<GFXColor, 7> colors = {
            d.listOddRowsBackgroundColor, d.listEvenRowsBackgroundColor, d.listSelectedRowBackgroundColor,
            d.listSelectedRowTextColor,   d.scrollBarBackgroundColor,    d.scrollBarForegroundColor,
            d.scrollBarArrowColor};
        const std::array<uint32_t, 7> old = {0x444444CC, 0x444444CC, 0x444444FF, 0xFFFF00FF,
                                             0x000000FF, 0x666666FF, 0x555555FF};
        for (size_t index = 0; index < colors.size(); ++index)
            EXPECT_EQ(colors[index].rgba, v >= 6 ? e.listColors[index] : old[index]) << index;
        EXPECT_EQ(d.scrollBarThumbBottomImage ? d.scrollBarThumbBottomImage->GetName() : "", v >= 6 ? "ThB" : "");
        EXPECT_EQ(d.listSelectedRowBackgroundImage ? d.listSelectedRowBackgroundImage->GetName() : "",
                  v >= 6 ? "Selected" : "");
        EXPECT_EQ(d.listScrollBarWidth, v >= 10 ? e.scrollBarSizes[0] : 0.05f);
        EXPECT_EQ(d.listScrollBarArrowHeight, v >= 10 ? e.scrollBarSizes[1] : 0.05f);
    }
    EXPECT_EQ(d.progressValue, e.kind == 8 ? 77 : 0);
    EXPECT_EQ(d.progressType, e.kind == 8 ? 1 : 0);
    if (e.kind == 11) {
        EXPECT_EQ(d.sliderType, 2);
        EXPECT_EQ(d.sliderMinimum, -5);
        EXPECT_EQ(d.sliderMaximum, 300);
        EXPECT_EQ(d.sliderValue, 42);
        EXPECT_EQ(d.sliderThumbImage ? d.sliderThumbImage->GetName() : "", "On");
    }
    EXPECT_EQ(d.renderMap ? d.renderMap->GetName() : "", e.kind == 12 ? "Mirror" : "");
    EXPECT_EQ(d.movie ? d.movie->GetName() : "", e.kind == 7 ? "Mirror" : "");
}

TEST_F(HUDTemplateTest, ReadsEveryVersionWithItsDefaults)
{
    for (uint8_t version = 0; version <= 12; ++version) {
        SCOPED_TRACE(testing::Message() << "version " << int(version));
        const Ref<HUDTemplate> hud = Load(EveryKind(version), "V" + std::to_string(version));
        ASSERT_TRUE(hud);
        EXPECT_FALSE(hud->IsModified());
        EXPECT_EQ(hud->GetInitialActionTag(), "start");

        const auto& elements = hud->GetElementDescs();
        ASSERT_EQ(elements.GetCount(), std::size(kKinds));
        ExpectLoaded(Sample("root", 1), **elements.Get("root"), version);
        for (uint8_t kind : kKinds) {
            if (kind != 1) {
                SCOPED_TRACE(testing::Message() << "kind " << int(kind));
                ExpectLoaded(Sample("k" + std::to_string(kind), kind, "root"),
                             **elements.Get("k" + std::to_string(kind)), version);
            }
        }

        ASSERT_EQ(hud->GetActionDescs().GetCount(), 1u);
        const HUDTemplate::ActionDesc& start = **hud->GetActionDescs().Get("start");
        EXPECT_THAT(start.commands, ElementsAre("<13><1,3>500", "<4><4,4>root<3,1>0"));
        EXPECT_EQ(start.note, version >= 9 ? "a note" : "");
        const HUDTemplate::TimerDesc& tick = **hud->GetTimerDescs().Get("tick");
        EXPECT_EQ(tick.tickTimeMs, 1500u);
        EXPECT_EQ(tick.onTickAction, "start");
    }
    EXPECT_THAT(log.Problems(), testing::Contains(testing::HasSubstr("Movies/Mirror.ogg")));
}

TEST_F(HUDTemplateTest, SavesTheNewestVersionAsItWasRead)
{
    // The movie's file is missing, so it is the one kind that would not come back whole.
    HUDTemplateWriter writer = HUDTemplateWriter(12).InitialAction("start");
    for (uint8_t kind : kKinds) {
        if (kind != 7)
            writer.Element(Sample("k" + std::to_string(kind), kind, kind == 1 ? "" : "k1"));
    }
    writer.Action("start", {"<13><1,3>500"}, "a note").Action("second", {}).Timer("tick", 1500, "start");
    const std::string path = home / "Resources/HUD/Menu.hud";
    WriteBytes(path, ToBytes(writer.Build()));

    const Ref<HUDTemplate> hud = Load("Menu");
    ASSERT_TRUE(hud);
    ASSERT_TRUE(hud->Save());
    EXPECT_EQ(ReadBytes(path), ToBytes(writer.Build()));
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(HUDTemplateTest, SaveWritesZeroForTheSpareAndEmptiesUnknownParents)
{
    HUDTemplateWriter old(3);
    Element orphan = Sample("orphan", 5, "nobody");
    orphan.spare = 9.0f;
    old.Element(orphan);
    const Ref<HUDTemplate> hud = Load(old);
    ASSERT_TRUE(hud && hud->Save());
    EXPECT_EQ((*hud->GetElementDescs().Get("orphan"))->parentTag, "");

    Element expected = Sample("orphan", 5);
    expected.origin = 0;
    expected.blendMode = 0;
    expected.cornerRadius = 0.05f;
    expected.uvOffset = {0, 0};
    expected.uvScale = {1, 1};
    expected.addressing = {1, 1};
    const std::string saved = HUDTemplateWriter(12).Element(expected).Build();
    EXPECT_EQ(ReadBytes(home / "Resources/HUD/Menu.hud"), ToBytes(saved));
}

TEST_F(HUDTemplateTest, RepeatedTagsGainZerosAndRepeatedActionsAreDropped)
{
    HUDTemplateWriter writer(2);
    writer.Element(Sample("t", 4)).Element(Sample("t", 5)).Element(Sample("t", 1)).Element(Sample("", 2));
    writer.Action("go", {"<13><1,1>1"}).Action("go", {"<13><1,1>2"}).Timer("x", 5, "go").Timer("x", 6, "go");
    const Ref<HUDTemplate> hud = Load(writer);
    ASSERT_TRUE(hud);
    const auto& elements = hud->GetElementDescs();
    EXPECT_THAT(elements.GetKeys(), ElementsAre("0", "t", "t0", "t00"));
    EXPECT_EQ((*elements.Get("t00"))->kind, HUDTemplate::Kind::Container);
    // A version-2 button has an on-clicked action and no on-click one.
    EXPECT_EQ((*elements.Get("0"))->kindActionA, "");
    EXPECT_EQ((*elements.Get("0"))->kindActionB, "b");
    EXPECT_THAT((*hud->GetActionDescs().Get("go"))->commands, ElementsAre("<13><1,1>1"));
    EXPECT_EQ((*hud->GetTimerDescs().Get("x"))->tickTimeMs, 5u);
}

TEST_F(HUDTemplateTest, ManyRepeatedTagsLoadInLinearTime)
{
    // A tag that another one's zeros have taken is passed over as well.
    HUDTemplateWriter writer(0);
    for (const char* tag : {"t", "t0", "t", "t"})
        writer.Element({.tag = tag, .kind = 1});
    for (int index = 0; index < 5000; ++index)
        writer.Element({.tag = "many", .kind = 1});
    const Ref<HUDTemplate> hud = Load(writer);
    ASSERT_TRUE(hud);
    const auto& elements = hud->GetElementDescs();
    for (const char* tag : {"t", "t0", "t00", "t000"})
        EXPECT_TRUE(elements.Contains(tag)) << tag;
    EXPECT_EQ(elements.GetCount(), 5004u);
    EXPECT_TRUE(elements.Contains("many" + std::string(4999, '0')));
}

TEST_F(HUDTemplateTest, CutAndFalseFilesLoadWhatIsWhole)
{
    const std::string whole = EveryKind(12).Build();
    for (size_t size = 8; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        ReplaceFile(home / "Resources/HUD/Cut.hud", ToBytes(whole.substr(0, size)));
        const Ref<HUDTemplate> hud = Load("Cut");
        ASSERT_TRUE(hud);
        EXPECT_LE(hud->GetElementDescs().GetCount(), std::size(kKinds));
    }

    const Ref<HUDTemplate> falseCounts =
        Load(HUDTemplateWriter(12).ElementCount(0xFFFFFFFF).Element(Sample("one", 4)).Timer("t", 1, ""), "False");
    ASSERT_TRUE(falseCounts);
    EXPECT_THAT(falseCounts->GetElementDescs().GetKeys(), ElementsAre("one"));
    EXPECT_EQ(falseCounts->GetTimerDescs().GetCount(), 1u);

    // A file that ends after its actions has no timers.
    std::string noTimers = HUDTemplateWriter(12).Action("a", {"<13><1,1>1"}).Timer("t", 1, "").Build();
    noTimers.resize(noTimers.size() - 4 - 2 - 4 - 1 - 4 - 4);
    ReplaceFile(home / "Resources/HUD/NoTimers.hud", ToBytes(noTimers));
    const Ref<HUDTemplate> withoutTimers = Load("NoTimers");
    ASSERT_TRUE(withoutTimers);
    EXPECT_EQ(withoutTimers->GetActionDescs().GetCount(), 1u);
    EXPECT_EQ(withoutTimers->GetTimerDescs().GetCount(), 0u);
}

TEST_F(HUDTemplateTest, RemovingAnElementRemovesWhatIsNestedInItEvenInACycle)
{
    HUDTemplateWriter writer(12);
    for (auto [tag, parent] :
         {std::pair{"a", "b"}, {"b", "a"}, {"c", "c"}, {"d", "a"}, {"e", "d"}, {"f", "x"}, {"g", ""}})
        writer.Element(Sample(tag, 1, parent));
    const Ref<HUDTemplate> hud = Load(writer);
    ASSERT_TRUE(hud);

    hud->RemoveElementDesc("a");
    EXPECT_THAT(hud->GetElementDescs().GetKeys(), ElementsAre("c", "f", "g"));
    EXPECT_TRUE(hud->IsModified());
    hud->RemoveElementDesc("c");
    hud->RemoveElementDesc("x");
    EXPECT_THAT(hud->GetElementDescs().GetKeys(), ElementsAre("g"));
}

TEST_F(HUDTemplateTest, ListsItsResourcesOnceInOrder)
{
    HUDTemplateWriter writer(12);
    writer.Element(Sample("one", 4)).Element(Sample("two", 4));
    const Ref<HUDTemplate> hud = Load(writer);
    ASSERT_TRUE(hud);
    ResourceSearch search;
    EXPECT_TRUE(hud->GetReferencedResources(search));
    ASSERT_GE(search.found.GetCount(), 2u);
    EXPECT_EQ(search.found[0], (ResourceRef{Resource::Type::Texture, "Back"}));
    EXPECT_EQ(search.found[1], (ResourceRef{Resource::Type::Font, "Sans"}));
    const uint32_t count = search.found.GetCount();
    EXPECT_FALSE(hud->GetReferencedResources(search));
    EXPECT_EQ(search.found.GetCount(), count);
}

TEST_F(HUDTemplateTest, AFailedSaveIsReportedAndLeavesTheTemplateModified)
{
    const Ref<HUDTemplate> hud = Load(HUDTemplateWriter(12).Element(Sample("one", 1)));
    ASSERT_TRUE(hud);
    hud->AddTimerDesc("new");
    std::filesystem::remove(home / "Resources/HUD/Menu.hud");
    std::filesystem::create_directories(home / "Resources/HUD/Menu.hud/blocked");
    EXPECT_FALSE(hud->Save());
    EXPECT_TRUE(hud->IsModified());
}

} // namespace
} // namespace Corvane::Testing
