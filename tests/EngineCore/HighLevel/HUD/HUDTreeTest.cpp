// A HUD tree's objects, tags, drawing order, focus and modal mode.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <vector>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAre;
using testing::HasSubstr;
using Kind = HUDElementKind;

class HUDTreeTest : public testing::Test {
protected:
    HUDElement& Make(Kind kind = Kind::Label, const char* tag = nullptr)
    {
        HUDElement* component = tree->CreateComponent(kind, tag);
        EXPECT_NE(component, nullptr);
        return *component;
    }

    // The tags of the root components, in drawing order.
    std::vector<std::string> RootTags() const { return TagsOf(tree->GetRootElements()); }
    std::vector<std::string> TagsOf(std::span<HUDElement* const> list) const
    {
        std::vector<std::string> tags;
        for (const HUDElement* component : list)
            tags.emplace_back(tree->GetComponentTag(*component) ? tree->GetComponentTag(*component) : "-");
        return tags;
    }

    LogCapture log;
    Ref<HUDTree> tree = MakeRef<HUDTree>();
};

TEST_F(HUDTreeTest, ATagNamesOneObjectOfEachKind)
{
    HUDElement& first = Make(Kind::Button, "ok");
    EXPECT_EQ(tree->CreateComponent(Kind::Label, "ok"), nullptr);
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("Could not create component : tag 'ok' already in use")));
    EXPECT_EQ(tree->GetElementFromTag("ok"), &first);
    EXPECT_TRUE(first.IsA(Kind::Button));
    ASSERT_NE(tree->CreateAction("ok"), nullptr);
    ASSERT_NE(tree->CreateTimer("ok"), nullptr);
    EXPECT_EQ(tree->CreateAction("ok"), nullptr);
    EXPECT_EQ(tree->GetActionFromTag("ok")->GetOwner(), tree.Get());

    HUDElement& empty = Make(Kind::Label, "");
    HUDElement& untagged = Make();
    EXPECT_EQ(tree->GetElementFromTag(""), &empty);
    EXPECT_STREQ(tree->GetComponentTag(empty), "");
    EXPECT_EQ(tree->GetComponentTag(untagged), nullptr);
    EXPECT_EQ(tree->GetElementFromTag(nullptr), nullptr);

    // A freed tag may be taken again, and the old handle does not reach the new object.
    const HUDHandle old = first.GetHandle();
    tree->DestroyComponent(&first);
    EXPECT_EQ(HUDElement::FromHandle(old), nullptr);
    HUDElement& again = Make(Kind::Label, "ok");
    EXPECT_NE(again.GetHandle(), old);
    EXPECT_EQ(HUDElement::FromHandle(old), nullptr);
    EXPECT_EQ(tree->GetRegistry().GetComponents().GetCount(), 3u);
}

TEST_F(HUDTreeTest, DestroyingAContainerTakesItsWholeSubtreeAndAnInstanceItsPrefixedObjects)
{
    HUDElement& menu = Make(Kind::Container, "menu");
    HUDElement& inner = Make(Kind::Container, "menu.a");
    HUDElement& deep = Make(Kind::Button, "menu.a.b");
    HUDElement& untagged = Make(Kind::Label);
    menu.SetContainer(inner);
    inner.SetContainer(deep);
    inner.SetContainer(untagged);
    Make(Kind::Label, "menu2.a");
    tree->CreateAction("menu.go");
    tree->CreateTimer("menu.tick");
    tree->CreateAction("menu");
    ASSERT_EQ(tree->GetRegistry().GetComponents().GetCount(), 5u);

    tree->DestroyTemplateInstance("menu");
    EXPECT_EQ(tree->GetRegistry().GetComponents().GetCount(), 2u);
    EXPECT_EQ(tree->GetElementFromTag("menu"), &menu);
    EXPECT_NE(tree->GetElementFromTag("menu2.a"), nullptr);
    EXPECT_TRUE(menu.GetChildren().empty());
    EXPECT_EQ(tree->GetActionFromTag("menu.go"), nullptr);
    EXPECT_NE(tree->GetActionFromTag("menu"), nullptr);
    EXPECT_EQ(tree->GetTimerFromTag("menu.tick"), nullptr);
    EXPECT_TRUE(tree->CheckValidity());
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(HUDTreeTest, EqualZOrdersKeepTheirOrderAndAChangeMovesOnlyWithinItsList)
{
    Make(Kind::Label, "a");
    HUDElement& b = Make(Kind::Label, "b");
    Make(Kind::Label, "c");
    EXPECT_THAT(RootTags(), ElementsAre("a", "b", "c"));
    b.SetZOrder(200);
    EXPECT_THAT(RootTags(), ElementsAre("a", "c", "b"));
    // Back among equals, it takes its old place behind those that were before it.
    b.SetZOrder(127);
    EXPECT_THAT(RootTags(), ElementsAre("a", "c", "b"));
    HUDElement& low = Make(Kind::Label, "low");
    low.SetZOrder(10);
    EXPECT_THAT(RootTags(), ElementsAre("low", "a", "c", "b"));
    low.SetZOrder(127);
    EXPECT_THAT(RootTags(), ElementsAre("low", "a", "c", "b"));

    // Children are sorted within their container, also when the container draws into no screen.
    HUDElement& box = Make(Kind::Container, "box");
    HUDElement& x = Make(Kind::Label, "x");
    HUDElement& y = Make(Kind::Label, "y");
    box.SetContainer(x);
    box.SetContainer(y);
    x.SetZOrder(130);
    EXPECT_THAT(TagsOf(box.GetChildren()), ElementsAre("y", "x"));
    EXPECT_THAT(RootTags(), ElementsAre("low", "a", "c", "b", "box"));
    box.RemoveChild(x);
    EXPECT_THAT(RootTags(), ElementsAre("low", "a", "c", "b", "box", "x"));
    EXPECT_EQ(x.GetParent(), nullptr);
}

// Against lists that are sorted whole, stably by z-order, after every change, and a register that loses its dead at
// once: many changes of z-orders and containers, creations and destroys, in an order drawn by a fixed generator.
TEST_F(HUDTreeTest, OrdersAndTheRegisterStayAsIfEveryListWereSortedWholeAfterEachChange)
{
    using List = std::vector<HUDElement*>;
    const auto byZOrder = [](const HUDElement* a, const HUDElement* b) { return a->GetZOrder() < b->GetZOrder(); };
    const auto insert = [&](List& list, HUDElement* component) {
        list.insert(std::upper_bound(list.begin(), list.end(), component, byZOrder), component);
    };
    const auto erase = [](List& list, const HUDElement* component) { std::erase(list, component); };

    List roots, made, boxes;
    std::map<const HUDElement*, List> children;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(&Make(Kind::Container));
        insert(roots, boxes.back());
        made.push_back(boxes.back());
    }
    uint32_t seed = 12345;
    const auto draw = [&](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    // Tags of destroyed labels are taken again, while the register may still hold their dead.
    List labels;
    std::vector<std::string> freeTags;
    std::map<const HUDElement*, std::string> tags;
    for (int step = 0; step < 3000; ++step) {
        const uint32_t choice = labels.size() < 8 ? 0 : draw(10);
        HUDElement* label = labels.empty() ? nullptr : labels[draw(uint32_t(labels.size()))];
        HUDElement* box = boxes[draw(uint32_t(boxes.size()))];
        List& home = label && label->GetParent() ? children[label->GetParent()] : roots;
        if (choice == 0 || choice == 1) {
            std::string tag = "t" + std::to_string(step);
            if (!freeTags.empty() && draw(2)) {
                tag = freeTags.back();
                freeTags.pop_back();
            }
            labels.push_back(&Make(Kind::Label, tag.c_str()));
            tags[labels.back()] = tag;
            made.push_back(labels.back());
            insert(roots, labels.back());
        } else if (choice < 5) {
            // Few z-orders, so that many are equal.
            const uint8_t zOrder = uint8_t(120 + draw(4) * 5);
            const bool changed = zOrder != label->GetZOrder();
            label->SetZOrder(zOrder);
            if (changed) {
                std::stable_sort(roots.begin(), roots.end(), byZOrder);
                for (auto& [container, list] : children)
                    std::stable_sort(list.begin(), list.end(), byZOrder);
            }
        } else if (choice < 7) {
            if (label->GetParent() != box) {
                erase(home, label);
                box->SetContainer(*label);
                insert(children[box], label);
            }
        } else if (choice == 7) {
            if (HUDElement* parent = label->GetParent()) {
                erase(home, label);
                parent->RemoveChild(*label);
                insert(roots, label);
            }
        } else {
            erase(home, label);
            erase(labels, label);
            erase(made, label);
            freeTags.push_back(tags[label]);
            tags.erase(label);
            tree->DestroyComponent(label);
        }
        ASSERT_TRUE(std::ranges::equal(tree->GetRootElements(), roots)) << step;
        for (const HUDElement* container : boxes)
            ASSERT_TRUE(std::ranges::equal(container->GetChildren(), children[container])) << step;
        for (const auto& [component, tag] : tags)
            ASSERT_EQ(tree->GetElementFromTag(tag.c_str()), component) << step;
        if (step % 5 != 0)
            continue;
        const auto& registered = tree->GetRegistry().GetComponents();
        ASSERT_EQ(registered.GetCount(), made.size()) << step;
        for (uint32_t i = 0; i < made.size(); i += 7)
            ASSERT_EQ(registered.GetAt(i), made[i]) << step;
    }
    // A container goes with what it holds.
    const size_t held = children[boxes[0]].size();
    tree->DestroyComponent(boxes[0]);
    EXPECT_EQ(tree->GetRegistry().GetComponents().GetCount(), made.size() - 1 - held);
    EXPECT_TRUE(tree->CheckValidity());
}

// The same model, read only now and then, so that many changes wait together: z-orders changed again and again,
// components that change lists or are destroyed while their change waits, and a pick as the first read after them.
TEST_F(HUDTreeTest, ManyChangesBetweenTwoReadsLeaveTheOrdersAsIfEachWereSortedAtOnce)
{
    using List = std::vector<HUDElement*>;
    const auto byZOrder = [](const HUDElement* a, const HUDElement* b) { return a->GetZOrder() < b->GetZOrder(); };
    const auto insert = [&](List& list, HUDElement* component) {
        list.insert(std::upper_bound(list.begin(), list.end(), component, byZOrder), component);
    };
    List roots, boxes, labels;
    std::map<const HUDElement*, List> children;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(&Make(Kind::Container));
        insert(roots, boxes.back());
    }
    uint32_t seed = 987654321;
    const auto draw = [&](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    // Labels cover the screen and empty containers nothing, so that the pick is the last label among the roots.
    const auto expectedPick = [&]() -> HUDElement* {
        const auto last = std::find_if(roots.rbegin(), roots.rend(), [](HUDElement* c) { return c->IsA(Kind::Label); });
        return last == roots.rend() ? nullptr : *last;
    };
    uint32_t nextRead = 0;
    for (int step = 0; step < 4000; ++step) {
        const uint32_t choice = labels.size() < 8 ? 0 : draw(10);
        HUDElement* label = labels.empty() ? nullptr : labels[draw(uint32_t(labels.size()))];
        HUDElement* box = boxes[draw(uint32_t(boxes.size()))];
        List& home = label && label->GetParent() ? children[label->GetParent()] : roots;
        if (choice < 2) {
            labels.push_back(&Make(Kind::Label));
            labels.back()->SetSize({2, 2});
            insert(roots, labels.back());
        } else if (choice < 6) {
            const uint8_t zOrder = uint8_t(120 + draw(4) * 5);
            const bool changed = zOrder != label->GetZOrder();
            label->SetZOrder(zOrder);
            if (changed) {
                std::stable_sort(roots.begin(), roots.end(), byZOrder);
                for (auto& [container, list] : children)
                    std::stable_sort(list.begin(), list.end(), byZOrder);
            }
        } else if (choice < 8) {
            if (label->GetParent() != box) {
                std::erase(home, label);
                box->SetContainer(*label);
                insert(children[box], label);
            }
        } else if (choice == 8) {
            if (HUDElement* parent = label->GetParent()) {
                std::erase(home, label);
                parent->RemoveChild(*label);
                insert(roots, label);
            }
        } else {
            std::erase(home, label);
            std::erase(labels, label);
            tree->DestroyComponent(label);
        }
        if (step < int(nextRead))
            continue;
        nextRead = step + 1 + draw(60);
        ASSERT_EQ(tree->GetComponentAtPoint({0.5f, 0.5f}), expectedPick()) << step;
        ASSERT_TRUE(std::ranges::equal(tree->GetRootElements(), roots)) << step;
        for (const HUDElement* container : boxes)
            ASSERT_TRUE(std::ranges::equal(container->GetChildren(), children[container])) << step;
    }
    // What waits goes with a container that is destroyed before anyone reads its children.
    for (HUDElement* label : children[boxes[1]])
        label->SetZOrder(uint8_t(255 - label->GetZOrder()));
    tree->DestroyComponent(boxes[1]);
    std::erase(roots, boxes[1]);
    EXPECT_TRUE(std::ranges::equal(tree->GetRootElements(), roots));
    EXPECT_TRUE(tree->CheckValidity());
}

TEST_F(HUDTreeTest, AContainerRefusesWhatWouldMakeACycleAndALabelHoldsNothing)
{
    HUDElement& outer = Make(Kind::Container, "outer");
    HUDElement& inner = Make(Kind::Container, "inner");
    HUDElement& label = Make(Kind::Label, "label");
    outer.SetContainer(inner);
    inner.SetContainer(outer);
    outer.SetContainer(outer);
    EXPECT_EQ(outer.GetParent(), nullptr);
    EXPECT_EQ(inner.GetParent(), &outer);

    label.SetContainer(inner);
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("Trying to add a child to an element that is not a container")));
    EXPECT_EQ(inner.GetParent(), &outer);

    const Ref<HUDTree> other = MakeRef<HUDTree>();
    HUDElement& stranger = *other->CreateComponent(Kind::Label, "stranger");
    outer.SetContainer(stranger);
    EXPECT_EQ(stranger.GetParent(), nullptr);
    EXPECT_THAT(RootTags(), ElementsAre("outer", "label"));
}

TEST_F(HUDTreeTest, OnlyAVisibleActiveFocusableComponentTakesTheFocusWhichLeavesAsItFades)
{
    HUDElement& button = Make(Kind::Button);
    HUDElement& label = Make(Kind::Label);
    EXPECT_TRUE(tree->SetFocus(&button));
    EXPECT_FALSE(tree->SetFocus(&label));
    EXPECT_EQ(tree->GetFocusedElement(), &button);
    // A label made from a button keeps what made the button focusable.
    label.SetType(Kind::Button);
    label.SetType(Kind::Label);
    EXPECT_TRUE(tree->SetFocus(&label));

    const std::function<void(HUDElement&)> fades[] = {
        [](HUDElement& c) { c.SetVisible(false); },
        [](HUDElement& c) { c.SetActive(false); },
        [](HUDElement& c) {
            c.SetSize({0, 0});
        },
        [](HUDElement& c) { c.SetOpacity(0); },
    };
    for (const auto& fade : fades) {
        HUDElement& focused = Make(Kind::Edit);
        focused.SetSize({1, 1});
        ASSERT_TRUE(tree->SetFocus(&focused));
        fade(button); // another one's change leaves the focus
        EXPECT_EQ(tree->GetFocusedElement(), &focused);
        fade(focused);
        EXPECT_EQ(tree->GetFocusedElement(), nullptr);
    }
    EXPECT_TRUE(tree->SetFocus(nullptr));
}

TEST_F(HUDTreeTest, ModalModeStacksEachComponentOnceAndClearForgetsEverything)
{
    HUDElement& a = Make(Kind::Container);
    HUDElement& b = Make(Kind::Container);
    EXPECT_TRUE(tree->EnterModalMode(&a));
    EXPECT_TRUE(tree->EnterModalMode(&b));
    EXPECT_FALSE(tree->EnterModalMode(&a));
    EXPECT_FALSE(tree->EnterModalMode(nullptr));
    EXPECT_TRUE(tree->LeaveModalMode(&a));
    EXPECT_TRUE(tree->LeaveModalMode(&a));
    EXPECT_THAT(tree->GetModalElements(), ElementsAre(&b));
    tree->DestroyComponent(&b);
    EXPECT_TRUE(tree->GetModalElements().empty());

    HUDElement& button = Make(Kind::Button);
    HUDAction* action = tree->CreateAction("go");
    button.SetAction(HUDElementEvent::A, action);
    tree->SetDefaultOnClickAction(action);
    tree->SetFocus(&button);
    tree->BindEvent(4, 0, 255, "Main");
    tree->Clear();
    EXPECT_TRUE(tree->GetRootElements().empty());
    EXPECT_EQ(tree->GetRegistry().GetActions().GetCount(), 0u);
    EXPECT_EQ(tree->GetFocusedElement(), nullptr);
    EXPECT_EQ(tree->GetDefaultOnClickAction(), nullptr);
    EXPECT_TRUE(tree->GetBindings().empty());
}

// Many objects that go at once leave the others as a single destroy would: in their order of creation, of drawing,
// of modal mode and within their containers, with their tags, while the tags of the dead are free again.
TEST_F(HUDTreeTest, ObjectsThatGoTogetherLeaveTheOthersInTheirOrders)
{
    // Instance and others alternate in every list, with z-orders that make the drawing order differ from creation.
    HUDElement& box = Make(Kind::Container, "box");
    std::vector<HUDElement*> made;
    for (int i = 0; i < 12; ++i) {
        const std::string tag = (i % 2 ? "menu." : "keep.") + std::to_string(i);
        HUDElement& component = Make(i % 3 ? Kind::Label : Kind::Container, tag.c_str());
        component.SetZOrder(uint8_t(200 - i % 4 * 30));
        if (i % 4 == 1 || i % 4 == 2)
            box.SetContainer(component);
        if (i % 3 == 0) {
            EXPECT_TRUE(tree->EnterModalMode(&component));
        }
        made.push_back(&component);
    }
    // A kept child of an instance's container goes with its container.
    HUDElement& inside = Make(Kind::Label, "inside");
    made[3]->SetContainer(inside);
    const HUDHandle insideHandle = inside.GetHandle();
    for (int i = 0; i < 6; ++i) {
        tree->CreateAction(((i % 2 ? "menu.a" : "keep.a") + std::to_string(i)).c_str());
        tree->CreateTimer(((i % 2 ? "keep.t" : "menu.t") + std::to_string(i)).c_str());
    }
    const auto registered = [&](const auto& objects) {
        std::vector<std::string> tags;
        for (uint32_t i = 0; i < objects.GetCount(); ++i)
            tags.emplace_back(objects.GetTag(*objects.GetAt(i))->CStr());
        return tags;
    };
    ASSERT_THAT(RootTags(), ElementsAre("menu.3", "menu.7", "menu.11", "box", "keep.8", "keep.4", "keep.0"));
    ASSERT_THAT(TagsOf(box.GetChildren()), ElementsAre("keep.2", "keep.6", "keep.10", "menu.1", "menu.5", "menu.9"));

    tree->DestroyTemplateInstance("menu");
    EXPECT_THAT(registered(tree->GetRegistry().GetComponents()),
                ElementsAre("box", "keep.0", "keep.2", "keep.4", "keep.6", "keep.8", "keep.10"));
    EXPECT_THAT(RootTags(), ElementsAre("box", "keep.8", "keep.4", "keep.0"));
    EXPECT_THAT(TagsOf(box.GetChildren()), ElementsAre("keep.2", "keep.6", "keep.10"));
    EXPECT_THAT(TagsOf(tree->GetModalElements()), ElementsAre("keep.0", "keep.6"));
    EXPECT_THAT(registered(tree->GetRegistry().GetActions()), ElementsAre("keep.a0", "keep.a2", "keep.a4"));
    EXPECT_THAT(registered(tree->GetRegistry().GetTimers()), ElementsAre("keep.t1", "keep.t3", "keep.t5"));
    EXPECT_EQ(HUDElement::FromHandle(insideHandle), nullptr);
    EXPECT_EQ(tree->GetElementFromTag("inside"), nullptr);
    EXPECT_EQ(tree->GetElementFromTag("menu.3"), nullptr);
    EXPECT_EQ(tree->GetElementFromTag("keep.6"), made[6]);
    EXPECT_TRUE(tree->CheckValidity());

    // A container whose children lie apart among the others, and then one component alone.
    HUDElement& again = Make(Kind::Label, "menu.3");
    EXPECT_EQ(tree->GetElementFromTag("menu.3"), &again);
    tree->DestroyComponent(&box);
    EXPECT_THAT(registered(tree->GetRegistry().GetComponents()), ElementsAre("keep.0", "keep.4", "keep.8", "menu.3"));
    EXPECT_THAT(TagsOf(tree->GetModalElements()), ElementsAre("keep.0"));
    tree->DestroyComponent(made[4]);
    EXPECT_THAT(RootTags(), ElementsAre("menu.3", "keep.8", "keep.0"));
    EXPECT_THAT(registered(tree->GetRegistry().GetComponents()), ElementsAre("keep.0", "keep.8", "menu.3"));

    // A component out of modal mode may enter it again; one made after a clear takes a tag of the old ones.
    EXPECT_TRUE(tree->LeaveModalMode(made[0]));
    EXPECT_TRUE(tree->EnterModalMode(made[0]));
    tree->Clear();
    EXPECT_TRUE(tree->GetModalElements().empty());
    HUDElement& fresh = Make(Kind::Label, "keep.0");
    EXPECT_TRUE(tree->EnterModalMode(&fresh));
    EXPECT_NE(tree->CreateAction("keep.a0"), nullptr);
    EXPECT_THAT(registered(tree->GetRegistry().GetComponents()), ElementsAre("keep.0"));
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(HUDTreeTest, AnActionThatIsDestroyedIsNoLongerFoundWhereItWasSet)
{
    HUDElement& button = Make(Kind::Button);
    HUDAction* action = tree->CreateAction();
    HUDTimer* timer = tree->CreateTimer();
    button.SetAction(HUDElementEvent::B, action);
    timer->SetAction(action);
    tree->SetDefaultOnClickedAction(action);
    EXPECT_EQ(button.GetAction(HUDElementEvent::B), action);
    EXPECT_TRUE(tree->CheckValidity());

    tree->DestroyAction(action);
    HUDAction* successor = tree->CreateAction();
    EXPECT_EQ(button.GetAction(HUDElementEvent::B), nullptr);
    EXPECT_EQ(tree->GetDefaultOnClickedAction(), nullptr);
    EXPECT_NE(timer->GetAction(), successor);
    EXPECT_FALSE(tree->CheckValidity());
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("Timer 0 is referencing an action that has been destroyed"),
                                            HasSubstr("Component 0 is referencing an action that has been destroyed")));

    // Another tree's action is not this tree's.
    const Ref<HUDTree> other = MakeRef<HUDTree>();
    button.SetAction(HUDElementEvent::A, other->CreateAction());
    EXPECT_EQ(button.GetAction(HUDElementEvent::A), nullptr);
}

TEST_F(HUDTreeTest, OnlyTheActionSlotsThatAComponentsKindRunsAreChecked)
{
    // Its key actions never are.
    const struct {
        Kind kind;
        HUDElementEvent event;
        bool valid;
    } cases[] = {
        {Kind::Label, HUDElementEvent::KeyUp, true},
        {Kind::Button, HUDElementEvent::KeyLeft, true},
        {Kind::Label, HUDElementEvent::A, true},
        {Kind::Slider, HUDElementEvent::A, true},
        {Kind::Edit, HUDElementEvent::A, true},
        {Kind::List, HUDElementEvent::B, true},
        {Kind::Label, HUDElementEvent::MouseEnter, false},
        {Kind::Picture, HUDElementEvent::LoseFocus, false},
        {Kind::List, HUDElementEvent::A, false},
        {Kind::Slider, HUDElementEvent::B, false},
        {Kind::Edit, HUDElementEvent::B, false},
        {Kind::Check, HUDElementEvent::A, false},
        {Kind::Button, HUDElementEvent::B, false},
        {Kind::Container, HUDElementEvent::GainFocus, false},
    };
    for (const auto& [kind, event, valid] : cases) {
        HUDElement& component = Make(kind);
        HUDAction* lost = tree->CreateAction();
        component.SetAction(event, lost);
        tree->DestroyAction(lost);
        log.Clear();
        EXPECT_EQ(tree->CheckValidity(), valid) << int(kind) << " " << int(event);
        EXPECT_EQ(log.Problems().empty(), valid) << int(kind) << " " << int(event);
        tree->DestroyComponent(&component);
    }
}

} // namespace
} // namespace Corvane::Testing
