// Root components drawn into render maps in place of the screen.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAre;
using Kind = HUDElementKind;

class HUDOutputTest : public KernelFixture {
protected:
    HUDOutputTest()
    {
        std::filesystem::create_directories(home / "Resources/RenderMaps");
        for (const char* name : {"Mirror", "Screen"}) {
            const Ref<GFXRenderMap> map = Resource::GetFactory().CreateTemporaryResource<GFXRenderMap>();
            map->SetName(name);
            map->SetSavable(true);
            EXPECT_TRUE(map->Save());
        }
    }

    std::span<HUDElement* const> Attached(std::string_view name) const
    {
        const Owned<HUDOutput>* output = tree->GetOutputs().Get(name);
        return output ? std::span<HUDElement* const>((*output)->components.begin(), (*output)->components.end())
                      : std::span<HUDElement* const>();
    }

    Ref<HUDTree> tree = MakeRef<HUDTree>();
};

TEST_F(HUDOutputTest, AnOutputHoldsItsRootComponentsUntilTheLastOneLeaves)
{
    HUDElement& a = *tree->CreateComponent(Kind::Label);
    HUDElement& b = *tree->CreateComponent(Kind::Label);
    HUDElement& c = *tree->CreateComponent(Kind::Label);
    EXPECT_TRUE(tree->SetComponentOffscreenOutput(a, "Mirror"));
    EXPECT_TRUE(tree->SetComponentOffscreenOutput(b, "Mirror"));
    EXPECT_FALSE(tree->SetComponentOffscreenOutput(b, "Mirror"));
    EXPECT_FALSE(tree->SetComponentOffscreenOutput(c, "Nowhere"));
    EXPECT_FALSE(tree->SetComponentOffscreenOutput(b, "Nowhere"));
    EXPECT_THAT(Attached("Mirror"), ElementsAre(&a, &b));
    EXPECT_THAT(tree->GetRootElements(), ElementsAre(&c));
    ASSERT_NE((*tree->GetOutputs().Get("Mirror"))->renderMap, nullptr);

    // Back on the screen it is drawn on top until the next sort.
    c.SetZOrder(200);
    EXPECT_TRUE(tree->SetComponentOffscreenOutput(a, ""));
    EXPECT_THAT(tree->GetRootElements(), ElementsAre(&c, &a));
    EXPECT_FALSE(tree->SetComponentOffscreenOutput(a, ""));
    tree->CreateComponent(Kind::Label);
    EXPECT_EQ(tree->GetRootElements()[0], &a);

    // Another output, or a container, takes it out of the one that holds it.
    EXPECT_TRUE(tree->SetComponentOffscreenOutput(b, "Screen"));
    EXPECT_EQ(tree->GetOutputs().Get("Mirror"), nullptr);
    HUDElement& box = *tree->CreateComponent(Kind::Container);
    box.SetContainer(b);
    EXPECT_EQ(tree->GetOutputs().Get("Screen"), nullptr);
    EXPECT_FALSE(tree->SetComponentOffscreenOutput(b, "Mirror"));

    // Destroying the last attached component destroys its output; clearing returns them all first.
    tree->SetComponentOffscreenOutput(c, "Screen");
    tree->DestroyComponent(&c);
    EXPECT_TRUE(tree->GetOutputs().IsEmpty());
    tree->SetComponentOffscreenOutput(a, "Mirror");
    tree->Clear();
    EXPECT_TRUE(tree->GetOutputs().IsEmpty());
    EXPECT_TRUE(tree->GetRootElements().empty());
    EXPECT_EQ(tree->GetRegistry().GetComponents().GetCount(), 0u);
}

TEST_F(HUDOutputTest, AnyChangeOfZOrderSortsTheRootsThatAComponentCameBackTo)
{
    // Whose z-order changes: a child of a root container, or a component that another output holds.
    for (const bool child : {true, false}) {
        tree->Clear();
        HUDElement& box = *tree->CreateComponent(Kind::Container);
        HUDElement& inner = *tree->CreateComponent(Kind::Label);
        box.SetContainer(inner);
        HUDElement& high = *tree->CreateComponent(Kind::Label);
        high.SetZOrder(200);
        HUDElement& back = *tree->CreateComponent(Kind::Label);
        HUDElement& away = *tree->CreateComponent(Kind::Label);
        ASSERT_TRUE(tree->SetComponentOffscreenOutput(back, "Mirror"));
        ASSERT_TRUE(tree->SetComponentOffscreenOutput(away, "Screen"));
        ASSERT_TRUE(tree->SetComponentOffscreenOutput(back, ""));
        ASSERT_THAT(tree->GetRootElements(), ElementsAre(&box, &high, &back));

        (child ? inner : away).SetZOrder(20);
        EXPECT_THAT(tree->GetRootElements(), ElementsAre(&box, &back, &high)) << child;
    }
}

// Changes of z-order that no one has read yet are in their places before the component comes back above them.
TEST_F(HUDOutputTest, AComponentBackFromAnOutputComesAboveChangesMadeBeforeIt)
{
    HUDElement& a = *tree->CreateComponent(Kind::Label);
    HUDElement& b = *tree->CreateComponent(Kind::Label);
    HUDElement& c = *tree->CreateComponent(Kind::Label);
    HUDElement& away = *tree->CreateComponent(Kind::Label);
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(away, "Mirror"));
    c.SetZOrder(10);
    a.SetZOrder(150);
    EXPECT_TRUE(tree->SetComponentOffscreenOutput(away, ""));
    EXPECT_THAT(tree->GetRootElements(), ElementsAre(&c, &b, &a, &away));
    // The next creation sorts them all, and one that is destroyed while they are out of order leaves the others as
    // they stand.
    HUDElement& d = *tree->CreateComponent(Kind::Label);
    EXPECT_THAT(tree->GetRootElements(), ElementsAre(&c, &b, &away, &d, &a));
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(d, "Screen"));
    d.SetZOrder(5);
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(d, ""));
    tree->DestroyComponent(&away);
    EXPECT_THAT(tree->GetRootElements(), ElementsAre(&c, &b, &a, &d));
    b.SetZOrder(250);
    EXPECT_THAT(tree->GetRootElements(), ElementsAre(&d, &c, &a, &b));
}

TEST_F(HUDOutputTest, AnInstanceThatGoesLeavesTheOutputsAndRootsWithTheirOthersInOrder)
{
    HUDElement& first = *tree->CreateComponent(Kind::Label, "keep.first");
    HUDElement& shown = *tree->CreateComponent(Kind::Label, "menu.shown");
    HUDElement& mirrored = *tree->CreateComponent(Kind::Label, "menu.mirrored");
    HUDElement& stays = *tree->CreateComponent(Kind::Label, "keep.mirrored");
    HUDElement& alone = *tree->CreateComponent(Kind::Label, "menu.alone");
    HUDElement& last = *tree->CreateComponent(Kind::Label, "keep.last");
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(mirrored, "Mirror"));
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(stays, "Mirror"));
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(alone, "Screen"));
    ASSERT_THAT(tree->GetRootElements(), ElementsAre(&first, &shown, &last));

    tree->DestroyTemplateInstance("menu");
    EXPECT_THAT(tree->GetRootElements(), ElementsAre(&first, &last));
    EXPECT_THAT(Attached("Mirror"), ElementsAre(&stays));
    EXPECT_EQ(tree->GetOutputs().Get("Screen"), nullptr);
    EXPECT_EQ(tree->GetRegistry().GetComponents().GetCount(), 3u);

    // Clearing returns the attached one to the roots before all go.
    tree->Clear();
    EXPECT_TRUE(tree->GetOutputs().IsEmpty());
    EXPECT_TRUE(tree->GetRootElements().empty());
    EXPECT_EQ(tree->GetRegistry().GetComponents().GetCount(), 0u);
}

TEST_F(HUDOutputTest, AWebComponentGetsNoViewFromAnEmptyWebDevice)
{
    HUDElement& web = *tree->CreateComponent(Kind::WebView);
    EXPECT_EQ(web.GetWebViewID(), 0xFFFF);
    EXPECT_EQ(web.WebGetTexture(), nullptr);
    web.SetType(Kind::Label);
    EXPECT_EQ(web.GetWebViewID(), 0xFFFF);
}

} // namespace
} // namespace Corvane::Testing
