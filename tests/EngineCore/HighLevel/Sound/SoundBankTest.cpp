#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "SoundFixture.h"

namespace Corvane::Testing {
namespace {

class SoundBankTest : public SoundFixture {
protected:
    SoundBankTest()
    {
        for (const char* name : {"a", "c", "d"})
            WriteSound(name, WaveFile(Tone(441, 100)));
    }

    Ref<SoundBank> Load(std::string_view name) { return Resource::GetFactory().GetResource<SoundBank>(name); }

    static std::vector<std::pair<uint32_t, std::string>> Entries(const SoundBank& bank)
    {
        std::vector<std::pair<uint32_t, std::string>> entries;
        for (uint32_t i = 0; i < bank.GetSounds().GetCount(); ++i)
            entries.emplace_back(bank.GetSounds().GetKeyAt(i), bank.GetSounds().GetAt(i)->GetName().CStr());
        return entries;
    }

    using Listed = std::vector<std::pair<uint32_t, std::string>>;
};

TEST_F(SoundBankTest, IndicesComeFromTheFileOrFromThePlacesOfOlderFiles)
{
    WriteBank("Old", {{0, "a"}, {0, ""}, {0, "c"}}, 1);
    WriteBank("New", {{5, "a"}, {2, "c"}, {9, "missing"}, {7, ""}});
    WriteBank("Newer", {{1, "d"}}, 3);
    const Ref<SoundBank> old = Load("Old"), current = Load("New"), newer = Load("Newer");
    EXPECT_EQ(Entries(*old), (Listed{{0, "a"}, {2, "c"}}));
    EXPECT_EQ(old->GetSoundCount(), 3u);
    EXPECT_EQ(Entries(*current), (Listed{{2, "c"}, {5, "a"}})) << "a sound that cannot be had leaves its index empty";
    EXPECT_EQ(current->GetSoundCount(), 6u);
    EXPECT_EQ(current->GetSound(5), old->GetSound(0)) << "banks share their sounds";
    EXPECT_EQ(current->GetSound(3), nullptr);
    ASSERT_TRUE(newer) << "a newer file is read after a warning";
    EXPECT_EQ(Entries(*newer), (Listed{{1, "d"}}));

    EXPECT_FALSE(Load("Absent"));
    SoundBank bank;
    bank.SetName("Absent");
    EXPECT_FALSE(bank.Load());
    EXPECT_EQ(bank.GetSoundCount(), 0u);
}

TEST_F(SoundBankTest, SettingASoundMarksTheBankOnlyWhenItChanges)
{
    const Ref<SoundBank> bank = Load("Empty");
    ASSERT_FALSE(bank);
    WriteBank("Empty", {});
    const Ref<SoundBank> empty = Load("Empty");
    const Ref<SNDSound> a = Resource::GetFactory().GetResource<SNDSound>("a");
    EXPECT_FALSE(empty->IsModified());
    EXPECT_TRUE(empty->SetSound(3, nullptr));
    EXPECT_FALSE(empty->IsModified()) << "nothing to take away";
    EXPECT_TRUE(empty->SetSound(3, a));
    EXPECT_TRUE(empty->IsModified());
    EXPECT_EQ(empty->GetSoundCount(), 4u);
    EXPECT_EQ(a->GetRefCount(), 2);
    empty->SetModified(false);
    EXPECT_TRUE(empty->SetSound(3, a));
    EXPECT_FALSE(empty->IsModified()) << "the same sound again";
    EXPECT_TRUE(empty->SetSound(3, nullptr));
    EXPECT_EQ(empty->GetSoundCount(), 0u);
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(SoundBankTest, SavesItsEntriesInIndexOrderAndListsItsSounds)
{
    WriteBank("Mixed", {{5, "a"}, {2, "c"}});
    const Ref<SoundBank> bank = Load("Mixed");
    ASSERT_TRUE(bank->Save());
    EXPECT_EQ(ReadBytes(home / "Resources/SoundBanks/Mixed.snb"), BankFile({{2, "c"}, {5, "a"}}).Get());

    ResourceSearch textures{.type = Resource::Type::Texture};
    EXPECT_FALSE(bank->GetReferencedResources(textures));
    ResourceSearch sounds{.type = Resource::Type::Sound};
    EXPECT_TRUE(bank->GetReferencedResources(sounds));
    EXPECT_EQ(sounds.found.GetCount(), 2u);
    ResourceSearch modified{.type = Resource::Type::Sound, .modifiedOnly = true};
    EXPECT_FALSE(bank->GetReferencedResources(modified));
}

} // namespace
} // namespace Corvane::Testing
