// Root components drawn into render maps in place of the screen.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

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

// Against lists that are sorted whole and stably by z-order at each change that sorts, while outputs take roots away
// and give them back to the end, unsorted: containers in containers and in outputs, components moved and destroyed, and
// the lists read only now and then, so that changes wait together, drawn by a fixed generator.
TEST_F(HUDOutputTest, OrdersStayAsIfSortedWholeWhileOutputsTakeAndGiveBackRoots)
{
    using List = std::vector<HUDElement*>;
    List roots, all;
    std::map<const HUDElement*, List> children;
    std::map<const HUDElement*, HUDElement*> parents;
    std::map<std::string, List> outputs;
    const auto byZOrder = [](const HUDElement* a, const HUDElement* b) { return a->GetZOrder() < b->GetZOrder(); };
    const auto sortAll = [&] {
        std::stable_sort(roots.begin(), roots.end(), byZOrder);
        for (auto& [container, list] : children)
            std::stable_sort(list.begin(), list.end(), byZOrder);
    };
    const auto backToRoots = [&](HUDElement* component) {
        for (auto& [name, list] : outputs) {
            if (std::erase(list, component))
                roots.push_back(component);
        }
    };
    const std::function<void(HUDElement*)> forget = [&](HUDElement* component) {
        for (HUDElement* child : children[component])
            forget(child);
        children.erase(component);
        parents.erase(component);
        std::erase(all, component);
    };
    uint32_t seed = 2718281;
    const auto draw = [&](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };

    uint32_t nextRead = 0;
    for (int step = 0; step < 4000; ++step) {
        const uint32_t choice = all.size() < 6 ? 0 : draw(14);
        HUDElement* component = all.empty() ? nullptr : all[draw(uint32_t(all.size()))];
        HUDElement* other = all.empty() ? nullptr : all[draw(uint32_t(all.size()))];
        HUDElement* parent = component && parents.contains(component) ? parents[component] : nullptr;
        if (choice < 2) {
            all.push_back(tree->CreateComponent(draw(3) ? Kind::Label : Kind::Container));
            if (all.back()->IsA(Kind::Container))
                children[all.back()];
            roots.push_back(all.back());
            sortAll();
        } else if (choice < 6) {
            // Few z-orders, so that many are equal.
            const uint8_t zOrder = uint8_t(120 + draw(4) * 5);
            const bool changed = zOrder != component->GetZOrder();
            component->SetZOrder(zOrder);
            if (changed)
                sortAll();
        } else if (choice < 8) {
            bool refused = !other->IsA(Kind::Container) || parent == other;
            for (const HUDElement* up = other; up && !refused; up = parents.contains(up) ? parents[up] : nullptr)
                refused = up == component;
            if (refused)
                continue;
            other->SetContainer(*component);
            if (parent) {
                std::erase(children[parent], component);
                roots.push_back(component);
                sortAll();
            }
            backToRoots(component);
            std::erase(roots, component);
            children[other].push_back(component);
            std::stable_sort(children[other].begin(), children[other].end(), byZOrder);
            parents[component] = other;
        } else if (choice == 8) {
            if (!parent)
                continue;
            parent->RemoveChild(*component);
            std::erase(children[parent], component);
            parents.erase(component);
            roots.push_back(component);
            sortAll();
        } else if (choice < 11) {
            const std::string name = draw(2) ? "Mirror" : "Screen";
            const bool held = std::ranges::find(outputs[name], component) != outputs[name].end();
            ASSERT_EQ(tree->SetComponentOffscreenOutput(*component, name), !parent && !held) << step;
            if (parent || held)
                continue;
            backToRoots(component);
            std::erase(roots, component);
            outputs[name].push_back(component);
        } else if (choice == 11) {
            if (!parent)
                tree->SetComponentOffscreenOutput(*component, "");
            backToRoots(component);
        } else {
            if (parent) {
                std::erase(children[parent], component);
            } else {
                backToRoots(component);
                std::erase(roots, component);
            }
            forget(component);
            tree->DestroyComponent(component);
        }
        if (step < int(nextRead))
            continue;
        nextRead = step + 1 + draw(30);
        ASSERT_TRUE(std::ranges::equal(tree->GetRootElements(), roots)) << step;
        for (const auto& [container, list] : children)
            ASSERT_TRUE(std::ranges::equal(container->GetChildren(), list)) << step;
        for (const auto& [name, list] : outputs)
            ASSERT_TRUE(std::ranges::equal(Attached(name), list)) << step << " " << name;
    }
    EXPECT_TRUE(tree->CheckValidity());
    tree->Clear();
    EXPECT_EQ(tree->GetRegistry().GetComponents().GetCount(), 0u);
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
