#include "EngineCore/LowLevel/Sound/SNDMusic.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Sound/SNDContext.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

Ref<Resource> SNDMusic::Create()
{
    Ref<SNDMusic> music = MakeRef<SNDMusic>(MemoryTag::Sounds);
    if (!music)
        Log::Error(LogCategory::None, "Not enougth memory to allocate music");
    return music;
}

SNDMusic::~SNDMusic()
{
    CloseStream();
}

void SNDMusic::CloseStream()
{
    if (m_stream == 0)
        return;
    if (SNDDevice* device = SNDContext::Get().device)
        device->CloseStream(m_stream);
    m_stream = 0;
}

float SNDMusic::GetPlaybackCursor() const
{
    SNDDevice* device = SNDContext::Get().device;
    return m_stream != 0 && device ? device->GetStreamCursor(m_stream) : 0.0f;
}

// The stream reads from the bytes, which therefore change only while there is none.
// Without a started device the music stays empty, and says nothing: the device has said that there is no sound.
bool SNDMusic::Load()
{
    SNDDevice* device = SNDContext::Get().GetInitializedDevice();
    if (!device)
        return true;
    CloseStream();
    File file;
    if (!OpenResourceFile(file, true))
        return false;
    m_bytes.Empty();
    const bool copied = m_bytes.AddData(file.GetBuffer().GetBytes());
    file.Close();

    const bool opened = copied && device->OpenStreamFromMemory(m_stream, m_bytes.GetBytes());
    if (opened)
        m_length = device->GetStreamLength(m_stream);
    SetModified(false);
    return opened;
}

bool SNDMusic::Reload()
{
    CloseStream();
    return Load();
}

bool SNDMusic::Save()
{
    SetModified(false);
    return true;
}

} // namespace Corvane::EngineCore
