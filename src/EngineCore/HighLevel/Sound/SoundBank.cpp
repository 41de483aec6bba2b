#include "EngineCore/HighLevel/Sound/SoundBank.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersion = 2;
constexpr uint8_t kVersionIndices = 2; // before it, an entry's index was its place

} // namespace

Ref<Resource> SoundBank::Create()
{
    Ref<SoundBank> bank = MakeRef<SoundBank>(MemoryTag::General);
    if (!bank)
        Log::Error(LogCategory::None, "Not enougth memory to allocate sound bank");
    return bank;
}

SNDSound* SoundBank::GetSound(uint32_t index) const
{
    const Ref<SNDSound>* sound = m_sounds.Get(index);
    return sound ? sound->Get() : nullptr;
}

bool SoundBank::SetSound(uint32_t index, SNDSound* sound)
{
    if (Ref<SNDSound>* entry = m_sounds.Get(index)) {
        if (entry->Get() != sound) {
            if (sound)
                *entry = sound;
            else
                m_sounds.Remove(index);
            SetModified(true);
        }
    } else if (sound) {
        if (!m_sounds.Add(index, Ref<SNDSound>(sound)))
            return false;
        SetModified(true);
    }
    UpdateNextIndex();
    return true;
}

void SoundBank::RemoveAllSounds()
{
    m_sounds.RemoveAll(true);
    SetModified(true);
    UpdateNextIndex();
}

void SoundBank::UpdateNextIndex()
{
    m_nextIndex = m_sounds.IsEmpty() ? 0 : m_sounds.GetKeys().back() + 1;
}

bool SoundBank::Load()
{
    RemoveAllSounds();
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;
    const bool indexed = version >= kVersionIndices;
    const uint32_t count = file.ReadCount(indexed ? 2 * sizeof(uint32_t) : sizeof(uint32_t));
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        const uint32_t index = indexed ? file.Read<uint32_t>() : i;
        const String name = file.Read<String>();
        if (!name.IsEmpty() && !file.HasOverrun())
            SetSound(index, GetFactory().GetReferencedResource<SNDSound>(name));
    }
    UpdateNextIndex();
    return FinishLoad(file);
}

bool SoundBank::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;
    file << m_sounds.GetCount();
    for (uint32_t i = 0; i < m_sounds.GetCount(); ++i)
        file << m_sounds.GetKeyAt(i) << m_sounds.GetAt(i)->GetNameForSave();
    return FinishSave(file);
}

bool SoundBank::GetReferencedResources(ResourceSearch& search) const
{
    if (!search.Wants(SNDSound::kType))
        return false;
    bool added = false;
    for (const Ref<SNDSound>& sound : m_sounds.GetValues())
        added |= search.Add(sound.Get());
    return added;
}

} // namespace Corvane::EngineCore
