#include "EngineCore/External/LUA/LuaInterrupt.h"
#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "support/GameFixture.h"

#include <chrono>
#include <functional>
#include <list>
#include <random>
#include <thread>

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using enum MessageKind;

class MessageManagerTest : public GameFixture {
protected:
    // onSay traces its arguments; onCall traces its argument on both sides of the test's `engineCall`.
    static AIModelWriter Listener(std::string_view name)
    {
        return AIModelWriter(name)
            .Handler("onSay(...)", "probe.trace(unpack(arg))")
            .Handler("onCall(word)", "probe.trace('<' .. word) probe.engine() probe.trace(word .. '>')");
    }

    void Send(const MessageAddress& address, std::string_view model, const auto&... arguments)
    {
        (messages.PushMessageArgument(arguments), ...);
        messages.SendMessage(address, model);
    }
    void Say(const auto&... arguments) { Send(user, "Main", "onSay", arguments...); }
    void Post(float delay, const char* word, const MessageAddress& address, std::string_view model)
    {
        messages.PushMessageArgument("onSay");
        messages.PushMessageArgument(word);
        messages.PostMessage(address, model, delay);
    }
    void Post(float delay, const char* word) { Post(delay, word, user, "Main"); }

    // A record for onSay of the user's "Main". The count includes the handler's name.
    static ByteBuilder Record(uint8_t kind, uint8_t count, const ByteBuilder& arguments, uint32_t target = 0)
    {
        ByteBuilder body = ByteBuilder().U8(kind).U32(target, 5).Text("Main").U8(0, count);
        body.U8(9).U32(6).Text("onSay").U8(0).Raw(arguments);
        return ByteBuilder().U16(body.Size()).Raw(body);
    }

    MessageManager& messages = game->GetMessageManager();
    AIInstance& listener = AddUserAI(Listener("Main"));
    const MessageAddress user = MessageManager::AddressOf(GetUser());
};

TEST_F(MessageManagerTest, PostedMessagesFollowSentOnesByDelayAndThenInPostingOrder)
{
    Post(2.5f * kFrameTime, "third");
    Post(kFrameTime, "exact"); // due only once its delay has been passed
    Post(0.5f * kFrameTime, "b");
    Post(0.5f * kFrameTime, "c");
    Post(0, "a");
    Post(2.5f * kFrameTime, "third too");
    Say("sent", 1.5f, true, static_cast<Object*>(nullptr), &Spawn());
    EXPECT_EQ(Step(), "sent,1.5,true,nil,handle a b c");

    engineCall = [&] { Post(0, "next frame"); };
    Send(user, "Main", "onCall", "x");
    EXPECT_EQ(Step(), "<x x> exact");
    EXPECT_EQ(Step(), "next frame third third too");
    EXPECT_EQ(Step(), "");
}

// Posts kept as a walk from the first one places them: behind the last whose delay is not greater. All age by the same
// frame time, and those below 0 are due, in their order.
class WalkedPosts {
public:
    void Post(float delay, std::string word)
    {
        const auto place = std::ranges::find_if(m_waiting, [&](const auto& post) { return post.first > delay; });
        m_waiting.emplace(place, delay, std::move(word));
    }
    std::string Age(float elapsed)
    {
        std::string due;
        for (auto post = m_waiting.begin(); post != m_waiting.end();) {
            post->first -= elapsed;
            if (post->first >= 0.0f) {
                ++post;
                continue;
            }
            due += (due.empty() ? "" : " ") + post->second;
            post = m_waiting.erase(post);
        }
        return due;
    }
    bool IsEmpty() const { return m_waiting.empty(); }

private:
    std::list<std::pair<float, std::string>> m_waiting;
};

// Thousands wait, so that their places lie far apart; equal delays come both from the table and from ageing.
TEST_F(MessageManagerTest, PostsAmongAGreatManyAreDeliveredInTheOrderOfAWalkFromTheFirst)
{
    constexpr float kDelays[] = {-1.0f,      -kFrameTime,    0.0f,           0.5f * kFrameTime,
                                 kFrameTime, 2 * kFrameTime, 3 * kFrameTime, 5 * kFrameTime,
                                 0.1f,       0.3f,           0.3f,           1.0f,
                                 1.0f,       1.0f + 1e-7f,   1.25f,          40 * kFrameTime};
    std::mt19937 pick(52);
    WalkedPosts walked;
    int frames = 0;
    for (int posted = 0; frames == 0 || !walked.IsEmpty(); ++frames) {
        for (int i = 0; i < 600 && frames < 12; ++i, ++posted) {
            const float delay = kDelays[pick() % std::size(kDelays)];
            const std::string word = "w" + std::to_string(posted);
            Post(delay, word.c_str());
            walked.Post(delay, word);
        }
        const std::string delivered = Step();
        ASSERT_EQ(delivered, walked.Age(game->GetClock().GetFrameTime())) << "frame " << frames;
    }
    EXPECT_GT(frames, 30);
}

// As a game that answers each event with a post of no delay does while a later post waits.
TEST_F(MessageManagerTest, APostBeforeAGreatManyIsPlacedWithoutWalkingThem)
{
    constexpr int kPosts = 250'000;
    Post(0.5f, "later");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPosts; ++i)
        Post(0, "sooner", user, "Absent");
    Post(0, "last sooner");
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    EXPECT_LT(spent.count(), 30.0); // some 0.3 s, and 4 s with the address sanitizer; a walk from the first, minutes
    EXPECT_EQ(Step(), "last sooner");
    EXPECT_EQ(Step(8), "later");
}

// A game's posts may go anywhere among those that wait: before a run of later ones, or each just behind the first of a
// run that waits while another goes last. What they take stays a small multiple of what they hold.
TEST_F(MessageManagerTest, PostsTakeMemoryInProportionToThemWhereverTheyGo)
{
    constexpr int kShort = 95, kPosts = 20'000;
    const std::function<float(int)> kPatterns[] = {
        [](int i) { return float(i); },                                // each last
        [](int i) { return 1e6f - float(i); },                         // each first
        [](int i) { return i < kShort ? float(i) : 1e6f - float(i); }, // a countdown behind short ones
        [](int i) { // by turns last, and behind the first of the run that has waited longest
            const int pair = (i - kShort) / 2;
            const float last = 1e6f + float(pair);
            return i < kShort ? float(i) : i % 2 == 0 ? last : pair < kShort ? float(pair) : last - float(kShort);
        },
    };
    for (size_t pattern = 0; pattern < std::size(kPatterns); ++pattern) {
        const size_t before = Memory::GetUsedMemory();
        {
            MessageManager posts(*game);
            for (int i = 0; i < kPosts; ++i) {
                posts.PushMessageArgument("onSay");
                posts.PushMessageArgument("w");
                posts.PostMessage(user, "Main", kPatterns[pattern](i));
            }
            const size_t held = kPosts * (sizeof(float) + sizeof(uint32_t) + 35); // delay, token, record of "w"
            EXPECT_LT(Memory::GetUsedMemory() - before, 5 * held) << "pattern " << pattern;
        }
    }
}

TEST_F(MessageManagerTest, BouncesGoLastUnlessTheyArePrioritized)
{
    engineCall = [&] { Say("first"), Say("second"); };
    for (const auto& [prioritized, expected] :
         {std::pair(0, "<x x> old first second"), {1, "<x x> first second old"}}) {
        game->SetOption(GameOption::PrioritizeEventBounces, prioritized);
        Send(user, "Main", "onCall", "x");
        Say("old");
        EXPECT_EQ(Step(), expected);
    }
}

TEST_F(MessageManagerTest, BouncesPastTheLimitWaitForTheNextFrame)
{
    AddUserAI(AIModelWriter("Echo").Handler("onPing(n)", "probe.trace(n) this.sendEvent('onPing', n + 1)"));
    game->SetOption(GameOption::MaxEventBouncesPerFrame, 3);
    Send(user, "Echo", "onPing", 0.0f);
    EXPECT_EQ(Step(), "0 1 2 3");
    EXPECT_THAT(log.Problems(),
                ElementsAre("New messages limit per frame reached, delaying some messages to next frame"));
    EXPECT_EQ(Step(), "4 5 6 7");
}

TEST_F(MessageManagerTest, AStopEndsTheDispatchAndLeavesTheFarewellTheDefaultBounces)
{
    AddUserAI(AIModelWriter("Echo").Handler("onPing(n)", R"(probe.trace(n) if n == 5 then probe.engine() end
                                                            if n < 2000 then this.sendEvent('onPing', n + 1) end)"));
    engineCall = [] { StopRequest::Raise(); };
    game->SetOption(GameOption::MaxEventBouncesPerFrame, 1'000'000'000);
    Send(user, "Echo", "onPing", 0.0f);
    EXPECT_EQ(Step(), "0 1 2 3 4 5");
    EXPECT_THAT(log.Problems(), testing::IsEmpty());

    // What waited, and the 512 bounces that any game may make.
    std::string expected = "6";
    for (int n = 7; n <= 6 + 512; ++n)
        expected += " " + std::to_string(n);
    EXPECT_EQ(Step(), expected);
    StopRequest::Clear();
    game->SetOption(GameOption::MaxEventBouncesPerFrame, 1);
    EXPECT_EQ(Step(), "519 520");
}

// The host may see a request only among its events, which wait while the dispatch holds the main thread. The watch of
// scripts may look in too, from within a delivery; those looks are its own, and left alone here.
TEST_F(MessageManagerTest, ALongDispatchLetsTheHostLookForARequestToStop)
{
    struct Look {
        int delivered;
        double after; // seconds since the frame began
    };
    struct Host {
        int delivered = 0;
        std::chrono::steady_clock::time_point start;
        std::vector<Look> looks;
    } host;
    const auto lookout = [](void* data) {
        auto& host = *static_cast<Host*>(data);
        if (LuaInterrupt::GetOutermostCallMarks() % 2 == 1)
            return;
        const std::chrono::duration<double> after = std::chrono::steady_clock::now() - host.start;
        host.looks.push_back({host.delivered, after.count()});
        StopRequest::Raise();
    };
    StopRequest::SetLookout({lookout, &host}, -1);
    engineCall = [&] { ++host.delivered; };
    AddUserAI(AIModelWriter("Echo").Handler("onPing(n)",
                                            "probe.engine() if n < 1000000 then this.sendEvent('onPing', n + 1) end"));
    game->SetOption(GameOption::MaxEventBouncesPerFrame, 1'000'000'000);
    Send(user, "Echo", "onPing", 0.0f);
    host.start = std::chrono::steady_clock::now();
    Step();
    StopRequest::SetLookout({}, -1);
    StopRequest::Clear();
    // After a tenth of a second, and once, between two deliveries: the dispatch ended there.
    ASSERT_EQ(host.looks.size(), 1u);
    EXPECT_GE(host.looks[0].after, 0.1);
    EXPECT_GT(host.looks[0].delivered, 0);
    EXPECT_EQ(host.looks[0].delivered, host.delivered);
    EXPECT_LT(host.delivered, 1000000);
}

// However long one delivery takes, the host looks by the clock: here after the first of them.
TEST_F(MessageManagerTest, ADispatchOfSlowDeliveriesLetsTheHostLookAfterTheFirst)
{
    int looks = 0;
    int delivered = 0;
    const auto lookout = [](void* looks) {
        ++*static_cast<int*>(looks);
        StopRequest::Raise();
    };
    StopRequest::SetLookout({lookout, &looks}, -1);
    engineCall = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ++delivered;
    };
    AddUserAI(AIModelWriter("Echo").Handler("onPing", "probe.engine() this.sendEvent('onPing')"));
    game->SetOption(GameOption::MaxEventBouncesPerFrame, 1'000'000'000);
    Send(user, "Echo", "onPing");
    Step();
    StopRequest::SetLookout({}, -1);
    StopRequest::Clear();
    EXPECT_GE(looks, 1);
    EXPECT_LE(delivered, 2);
}

TEST_F(MessageManagerTest, AnEventBouncedAGreatManyTimesInOneFrameTakesLittleMemory)
{
    constexpr int kBounces = 200'000;
    size_t grown = 0;
    const size_t before = Memory::GetUsedMemory();
    engineCall = [&] { grown = Memory::GetUsedMemory() - before; };
    AddUserAI(AIModelWriter("Echo").Handler("onPing(n)",
                                            "if n < " + std::to_string(kBounces) +
                                                " then this.sendEvent('onPing', n + 1) else probe.engine() end"));
    game->SetOption(GameOption::MaxEventBouncesPerFrame, 1'000'000'000);
    Send(user, "Echo", "onPing", 0.0f);
    Step();
    EXPECT_NE(grown, 0u);
    EXPECT_LT(grown, 1u << 20); // each record takes some 30 bytes
}

// Each of its events makes two: the waiting ones double at each frame until the bound is met. Then nothing is taken
// until they have drained to half; were the refusal to end while a dispatch runs, the second half of what it delivers
// would fill the queue again, and every frame would go on delivering a million.
TEST_F(MessageManagerTest, BreedingEventsAreRefusedUntilHalfHaveGoneAndTheFramesCostWhatTheyDidBefore)
{
    AddUserAI(AIModelWriter("Breeder")
                  .Handler("onBreed", "this.sendEvent('onBreed') this.sendEvent('onBreed')")
                  .Handler("onEnterFrame", "probe.trace('tick')"));
    const size_t before = Memory::GetUsedMemory();
    Send(user, "Breeder", "onBreed");
    const auto refusals = [&] {
        return std::ranges::count_if(log.Problems(), [](const std::string& line) {
            return line.find("Too many messages waiting") != std::string::npos;
        });
    };
    int frames = 0;
    for (; frames < 16 && refusals() == 0; ++frames)
        Step();
    ASSERT_EQ(refusals(), 1) << frames << " frames";
    EXPECT_THAT(log.Problems(),
                testing::Contains(HasSubstr("refusing new ones until half have gone, the first from Breeder.onBreed")));
    const size_t full = Memory::GetUsedMemory();

    struct Counter {
        bool Count(MessageReader) { return onDelivery(++delivered), false; }
        uint32_t delivered = 0;
        std::function<void(uint32_t delivered)> onDelivery;
    } counter{.onDelivery = [&](uint32_t delivered) {
        if (delivered == 1)
            Say("sent while the bound is met");
    }};
    messages.SetCallback(MessageManager::DispatchHook::Bind<&Counter::Count>(counter));
    EXPECT_EQ(Step(), "tick");
    EXPECT_GT(counter.delivered, 1'000'000u / 2);

    counter = {.onDelivery = [](uint32_t) {}};
    Say("sent once they have gone");
    EXPECT_EQ(Step(), "sent once they have gone tick");
    EXPECT_EQ(counter.delivered, 1u);
    messages.SetCallback({});
    EXPECT_EQ(Step(), "tick");
    EXPECT_EQ(refusals(), 1);
    EXPECT_LT(full - before, size_t(128) << 20);
}

// Posted ones count while they wait, and the refusal ends with the dispatch that leaves fewer than half of the bound.
TEST_F(MessageManagerTest, AMessageSentWhileMoreThanHalfOfTheBoundWaitIsRefused)
{
    constexpr int kHalf = (1 << 20) / 2;
    for (int i = 0; i < kHalf - 1; ++i)
        Post(0.5f * kFrameTime, "first", user, "Absent");
    Post(1.5f * kFrameTime, "second");
    Post(1.5f * kFrameTime, "third");
    for (int i = 0; i < kHalf - 1; ++i)
        Post(100, "last", user, "Absent");
    Say("at the bound");
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("Too many messages waiting (1048576, ")));

    EXPECT_EQ(Step(), "");
    Say("half and one waiting");
    EXPECT_EQ(Step(), "second third");
    Say("one short of half waiting");
    EXPECT_EQ(Step(), "one short of half waiting");
    EXPECT_EQ(log.Problems().size(), 1u);
}

TEST_F(MessageManagerTest, ANestedDispatchDeliversTheRestOnceAndKeepsTheOuterArguments)
{
    // onInit runs inside the first delivery, before the handler that was addressed.
    AddUserAI(Listener("Late").Handler("onInit", "probe.engine()"));
    engineCall = [&, inInit = true]() mutable {
        if (!std::exchange(inInit, false))
            return;
        Say("inner", 2.0f);
        messages.DispatchMessages();
        Say("after");
    };
    Say("before");
    Send(user, "Late", "onCall", "outer");
    Say("waiting");
    EXPECT_EQ(Step(), "before waiting inner,2 <outer outer> after");
    EXPECT_EQ(Step(), "");
}

TEST_F(MessageManagerTest, EachKindReachesItsTarget)
{
    const Ref<AIModel> model =
        LoadAI(Listener("Lamp").Number("watts").State("Off").State("On", {.onEnter = "probe.trace(this.watts())"}));
    Object& lamp = Spawn(model);
    GetUser().GetAIController().AddAIInstance(model);

    Send(MessageManager::AddressOf(lamp, ObjectVariable), "Lamp", "watts", 40.0f, "surplus");
    Send(MessageManager::AddressOf(lamp, ObjectStateChange), "Lamp", "On", "surplus");
    Send(MessageManager::AddressOf(GetUser(), UserVariable), "Lamp", "watts", 60.0f);
    Send(MessageManager::AddressOf(GetUser(), UserVariable), "Lamp", "unknown", 1.0f);
    Send(MessageManager::AddressOf(GetUser(), UserStateChange), "Lamp", "On");
    Send(user, "Main");
    Send(user, "Absent", "onSay", "no model");
    Send({UserEvent, 7}, "Main", "onSay", "no user");
    Send(MessageManager::AddressOf(LoadScene("Other")), "Main", "onSay", "elsewhere");
    Send(MessageManager::AddressOf(*scene), "Main", "onSay", "here");
    EXPECT_EQ(Step(), "40 60 here");

    for (const bool takesMessages : {false, true}) {
        lamp.SetActive(false);
        lamp.SetFlag(ObjectFlag::ReceivesMessagesWhileInactive, takesMessages);
        Send(MessageManager::AddressOf(lamp), "Lamp", "onSay", "asleep");
        EXPECT_EQ(Step(), takesMessages ? "asleep" : "");
    }
}

TEST_F(MessageManagerTest, MessagesDieWithTheirObjectThoughItsIdentifierIsUsedAgain)
{
    const Ref<AIModel> model = LoadAI(Listener("Mob"));
    for (const bool inScene : {true, false}) {
        const auto create = [&]() -> Object& {
            Object& mob = Spawn(model, 0x80000100);
            if (!inScene)
                scene->RemoveObject(mob, true);
            return mob;
        };
        Object& doomed = create();
        Send(MessageManager::AddressOf(doomed), "Mob", "onSay", "sent");
        Post(0, "posted", MessageManager::AddressOf(doomed), "Mob");
        Say("about", &doomed);
        game->DestroyRuntimeObject(doomed.GetID(), false, true);

        Object& heir = create();
        Send(MessageManager::AddressOf(heir), "Mob", "onSay", "heir");
        EXPECT_EQ(Step(), "about,nil heir");
        game->DestroyRuntimeObject(heir.GetID(), false, true);
    }
}

TEST_F(MessageManagerTest, AnObjectOfAnUnloadedSceneArrivesEmpty)
{
    Scene& other = LoadScene("Other");
    other.AddObject(*MakeObject());
    Say("about", other.GetObjectAt(0));
    other.Clear();
    Spawn(); // takes its place in the pool
    EXPECT_EQ(Step(), "about,nil");
}

TEST_F(MessageManagerTest, TheHookSeesTheWireFormatAndMayConsumeIt)
{
    struct Wire {
        bool Take(MessageReader record)
        {
            if (record.GetAddress().id == 0)
                return false;
            bytes.assign(record.GetBytes().begin(), record.GetBytes().end());
            return true;
        }
        Bytes bytes;
    } wire;
    messages.SetCallback(MessageManager::DispatchHook::Bind<&Wire::Take>(wire));
    Send(MessageManager::AddressOf(*scene), "Main", "onSay", 0.5f, true, "ab");
    Say("local");
    EXPECT_EQ(Step(), "local");
    const ByteBuilder arguments = ByteBuilder().U8(8).F32(0.5).U8(1, 1, 9).U32(3).Text("ab").U8(0);
    EXPECT_EQ(wire.bytes, Record(34, 4, arguments, scene->GetID()).Get());
}

TEST_F(MessageManagerTest, OnlySoundEventsAreTakenFromOutside)
{
    Object& secret = Spawn();
    const uint32_t token = secret.IssueToken();
    const ByteBuilder word = ByteBuilder().U8(9).U32(2).Text("x").U8(0);
    ByteBuilder stream;
    stream.Raw(Record(17, 7, ByteBuilder().U8(2, -1, 3, -1, 4).U16(-2).U8(5).U16(-2).U8(6).U32(-3).U8(7).U32(70000)))
        .Raw(Record(18, 2, word))                                  // no event
        .Raw(Record(17, 3, word))                                  // an argument short
        .Raw(Record(17, 2, ByteBuilder().U8(11, 0, 0, 0, 0)))      // an unknown tag
        .Raw(Record(17, 2, ByteBuilder().U8(9).U32(0xFFFFFFFF)))   // a text that leaves the record
        .Raw(Record(17, 2, ByteBuilder().U8(9).U32(2).Text("no"))) // and one without its terminator
        .U16(0)
        .Raw(Record(17, 3, ByteBuilder().U8(10).U32(token).Raw(word).U8(1, 2, 3)))
        .Raw(Record(34, 2, word, scene->GetID()));
    messages.AppendRawMessages(stream.Get());
    EXPECT_EQ(Step(), "-1,255,-2,65534,-3,70000 nil,x x");

    const Bytes whole = Record(17, 2, word);
    for (size_t size = 0; size < whole.size(); ++size)
        messages.AppendRawMessages(std::span(whole).first(size));
    Say("sound");
    EXPECT_EQ(Step(), "sound");
}

TEST_F(MessageManagerTest, OversizedMessagesDoNotHarmTheNext)
{
    AddUserAI(AIModelWriter("Counter").Handler("onCount(...)", "probe.trace(arg.n)"));
    Say(std::string(70000, 'x'));
    messages.PushMessageArgument("onCount");
    for (int i = 0; i < 255; ++i)
        messages.PushMessageArgument(true);
    messages.SendMessage(user, "Counter");
    Say("next");
    EXPECT_EQ(Step(), "254 next");
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("too large"), "Too many message arguments (max 255)"));
}

TEST_F(MessageManagerTest, SteadyTrafficAllocatesNothing)
{
    Object& sink = Spawn(LoadAI(AIModelWriter("Sink").Number("sum").Handler("onAdd(n)", "this.sum(this.sum() + n)")));
    const auto flood = [&] {
        for (int i = 0; i < 1000; ++i) {
            Send(MessageManager::AddressOf(sink), "Sink", "onAdd", 1.0f, "a short text", true, &sink);
            messages.PushMessageArgument("onAdd");
            messages.PushMessageArgument(1.0f);
            messages.PostMessage(MessageManager::AddressOf(sink), "Sink", float(i % 7)); // many places, not only last
        }
        InGame([&] {
            messages.Update(10.0f);
            messages.DispatchMessages();
        });
    };
    flood();
    const uint64_t allocations = Memory::GetAllocationCount();
    flood();
    EXPECT_EQ(Memory::GetAllocationCount(), allocations);
    EXPECT_EQ(sink.GetAIController()->GetAIInstanceAt(0)->GetVariable("sum")->GetNumberValue(), 4000);
}

} // namespace
} // namespace Corvane::Testing
