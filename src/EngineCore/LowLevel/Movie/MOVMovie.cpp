#include "EngineCore/LowLevel/Movie/MOVMovie.h"

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Movie/MOVOggState.h"
#include "EngineCore/LowLevel/Movie/MOVPlayer.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/SNDContext.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#include <algorithm>
#include <bit>
#include <cctype>

namespace Corvane::EngineCore {

Ref<Resource> MOVMovie::Create()
{
    Ref<MOVMovie> movie = MakeRef<MOVMovie>(MemoryTag::General);
    if (!movie)
        Log::Error(LogCategory::None, "Not enougth memory to allocate movie");
    return movie;
}

Ref<MOVMovie> LoadMovieResource(const String& name)
{
    String path(FileContext::Get().GetBasePath());
    path += name;
    Ref<MOVMovie> movie = StaticRefCast<MOVMovie>(Resource::GetFactory().GetResource(MOVMovie::kType, path));
    return movie && movie->IsFound() ? movie : nullptr;
}

Ref<MOVMovie> CreateExternalMovie(const String& path)
{
    Ref<MOVMovie> movie = Resource::GetFactory().CreateTemporaryResource<MOVMovie>();
    if (!movie || !movie->OpenExternal(path))
        return nullptr;
    return movie;
}

MOVMovie::MOVMovie() : Resource(kType), m_ogg(std::make_unique<MOVOggState>()) {}

MOVMovie::~MOVMovie()
{
    Close();
}

void MOVMovie::Register()
{
    if (MOVPlayer* player = MOVContext::Get().player) {
        player->AddMovie(*this);
        m_registered = true;
    }
    OpenSound();
}

// Without a stream nobody takes the samples, which would then hold the audio step, and the movie's end, for ever.
void MOVMovie::OpenSound()
{
    SNDDevice* device = SNDContext::Get().GetInitializedDevice();
    m_audioTaken = device && device->OpenSourceStream(*this);
}

void MOVMovie::Unregister()
{
    if (SNDDevice* device = SNDContext::Get().device)
        device->CloseSourceStream(*this);
    if (m_registered) {
        if (MOVPlayer* player = MOVContext::Get().player)
            player->RemoveMovie(*this);
        m_registered = false;
    }
}

void MOVMovie::Close()
{
    Unregister();
    if (m_backend == Backend::OggTheora)
        OGGClose();
    ReleaseTexture();
}

void MOVMovie::ReleaseTexture()
{
    m_pixels.RemoveAll(true);
    m_texture = nullptr;
}

bool MOVMovie::Load()
{
    m_backend = Backend::OggTheora;
    if (!OGGOpen(false)) {
        OGGClose();
        m_backend = Backend::None;
        Log::WarningF(LogCategory::LoadSave, "Error while opening movie '%s'", GetName().CStr());
        return false;
    }
    const bool setUp = SetupTexture();
    if (setUp)
        SetModified(false);
    return setUp;
}

bool MOVMovie::Reload()
{
    Close();
    return Load();
}

bool MOVMovie::Save()
{
    SetModified(false);
    return true;
}

bool MOVMovie::OpenExternal(const String& path)
{
    const std::string_view text = path.View();
    if (text.size() < 4 || text[text.size() - 4] != '.')
        return false;
    std::string extension(text.substr(text.size() - 3));
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != "ogg") {
        Log::WarningF(LogCategory::LoadSave, "Error while opening movie '%s' : unsupported file extension.",
                      path.CStr());
        return false;
    }
    // Scripts name the file, which lies in the home.
    if (!CheckNameStaysInFolder(text, "Movie"))
        return false;
    m_backend = Backend::OggTheora;
    m_externalPath = FileContext::Get().GetHomeDirectory();
    m_externalPath += text;
    if (!OGGOpen(true)) {
        OGGClose();
        m_backend = Backend::None;
        Log::WarningF(LogCategory::LoadSave, "Error while opening movie '%s'", path.CStr());
        return false;
    }
    return SetupTexture();
}

bool MOVMovie::Play()
{
    SetFlag(kPaused, false);
    return true;
}

void MOVMovie::Pause()
{
    SetFlag(kPaused, true);
}

void MOVMovie::Stop()
{
    SetFlag(kPaused | kRewind, true);
}

void MOVMovie::SetTransparentColor(uint32_t key)
{
    m_colorKey = key;
    SetFlag(kColorKey, true);
}

// The player's thread converts under the same lock, so no frame keyed with the old colour is written afterwards.
void MOVMovie::ClearTransparentColor()
{
    const std::scoped_lock lock(m_updateMutex);
    SetFlag(kColorKey, false);
    if (m_texture && m_texture->GetBytesPerPixel() == 4) {
        for (size_t i = 3; i < m_pixels.GetCount(); i += 4)
            m_pixels[i] = 255;
    }
}

float MOVMovie::GetBufferingProgress() const
{
    return m_backend == Backend::OggTheora ? OGGGetBufferingProgress() : 0.0f;
}

float MOVMovie::GetPlaybackProgress() const
{
    return m_backend == Backend::OggTheora ? OGGGetPlaybackProgress() : 0.0f;
}

float MOVMovie::GetPlaybackCursor() const
{
    return m_backend == Backend::OggTheora ? float(m_ogg->videoTime) : 0.0f;
}

// Audio, video and conversion run whether the movie is drawn or not, so that it keeps its time and ends on time.
void MOVMovie::Step(double elapsed)
{
    if (!(m_frameRate > 0.0f) || m_backend != Backend::OggTheora)
        return;
    MOVOggState& ogg = *m_ogg;
    if (!HasFlag(kPaused | kRewind | kBuffering)) {
        m_clock = m_clock + elapsed;
        OGGDecodeAudio();
        StepVideo(true);
        // Both streams have given their last packet: the movie ends once its last frame has had its time.
        if (ogg.videoDrained && ogg.audioDrained && m_clock + kDueTolerance >= ogg.frameStart + m_frameInterval)
            OGGEnd();
    } else if (HasFlag(kBuffering)) {
        // A frame decoded while buffering waits for the conversion after it: decoded over, it would be lost.
        if (!m_decoded && OGGDecodeVideo())
            m_decoded = true;
        OGGDecodeAudio();
        if (m_clock <= ogg.videoTime && GetBufferingProgress() > 0.5f) {
            ogg.audioTime = ogg.videoTime;
            SetFlag(kBuffering, false);
        }
        return;
    }
    // Also once paused, so that the frame that the movie ended on reaches the pixels when they are free.
    if (!HasFlag(kRewind))
        StepVideo(false);
}

// The decoder holds the frame that is due, or the one after it, and goes on past late frames whether or not the last
// converted frame has been shown. A frame is converted once it is due and the one before it has been uploaded.
void MOVMovie::StepVideo(bool decode)
{
    const MOVOggState& ogg = *m_ogg;
    const double clock = m_clock + kDueTolerance;
    for (;;) {
        const bool due = ogg.frameStart <= clock;
        const bool behind = m_decoded ? ogg.frameStart + m_frameInterval <= clock : due;
        if (decode && behind && OGGDecodeVideo()) {
            m_decoded = true;
        } else if (m_decoded && due && !m_frameReady) {
            m_frameReady = OGGConvertFrame();
            m_decoded = false;
        } else {
            return;
        }
    }
}

GFXTexture* MOVMovie::GetTexture()
{
    if (HasFlag(kRewind)) {
        Rewind();
    } else if (!HasFlag(kPaused)) {
        Reopen();
    }
    // A frame is converted once it is due, so it is shown at once, until the next one's time.
    if (m_frameReady) {
        UploadFrame();
        m_lastUploadTime = m_clock;
        m_frameReady = false;
    }
    return m_texture.Get();
}

// A movie that a rewind left closed is still listed: the player's pass must not meet a half-open movie or convert into
// the pixels that the new texture replaces.
void MOVMovie::Reopen()
{
    if (!HasFlag(kClosed) || m_backend != Backend::OggTheora)
        return;
    const std::scoped_lock lock(m_updateMutex);
    if (OGGOpen(!m_externalPath.IsEmpty()) && !HasFlag(kClosed))
        SetupTexture();
}

bool MOVMovie::IsFound()
{
    if (m_missing)
        Reopen();
    return !m_missing;
}

void MOVMovie::Rewind()
{
    if (HasFlag(kClosed)) {
        SetFlag(kRewind, false);
        return;
    }
    {
        const std::scoped_lock lock(m_updateMutex);
        m_clock = 0.0;
        m_lastUploadTime = 0.0;
        m_audioLead = 0.0f;
        m_frameRate = 0.0f;
        m_frameInterval = 0.0f;
        m_leadFrameCount = 0;
        m_decoded = false;
        m_frameReady = false;
        if (m_backend == Backend::OggTheora) {
            if (SNDDevice* device = SNDContext::Get().device)
                device->CloseSourceStream(*this);
            OGGClose();
            if (OGGOpen(!m_externalPath.IsEmpty()) && !HasFlag(kClosed)) {
                if (HasFlag(kPaused))
                    ClearFrame();
                if (MOVPlayer* player = MOVContext::Get().player) {
                    player->AddMovie(*this);
                    m_registered = true;
                }
                OpenSound();
            }
        }
    }
    SetFlag(kRewind, false);
}

bool MOVMovie::SetupTexture()
{
    if (m_frameWidth == 0 || m_frameHeight == 0)
        return true;
    m_textureWidth = uint16_t(std::bit_ceil(uint32_t(m_frameWidth)));
    m_textureHeight = uint16_t(std::bit_ceil(uint32_t(m_frameHeight)));
    ReleaseTexture();
    Ref<GFXTexture> texture = GetFactory().CreateTemporaryResource<GFXTexture>();
    if (!texture || !texture->CreateColor(m_textureWidth, m_textureHeight, GFXTextureUsage::Dynamic))
        return false;
    const uint32_t bytesPerPixel = texture->GetBytesPerPixel();
    if (bytesPerPixel < 3)
        return false;
    if (!m_pixels.Resize(size_t(m_textureWidth) * m_textureHeight * bytesPerPixel))
        return false;
    m_texture = texture;
    ClearFrame();
    Register();
    return true;
}

void MOVMovie::ClearFrame()
{
    if (m_pixels.IsEmpty() || !m_texture)
        return;
    std::fill(m_pixels.begin(), m_pixels.end(), uint8_t(0));
    if (m_texture->GetBytesPerPixel() == 4) {
        for (size_t i = 3; i < m_pixels.GetCount(); i += 4)
            m_pixels[i] = 255;
    }
    UploadFrame(true);
}

// The rows above the frame stay as the clearing left them.
void MOVMovie::UploadFrame(bool whole)
{
    if (m_texture && !m_pixels.IsEmpty())
        m_texture->UpdateRegion(m_pixels, 0, 0, m_textureWidth, whole ? m_textureHeight : m_frameHeight);
}

bool MOVMovie::IsAudioReady() const
{
    return m_backend == Backend::OggTheora && m_ogg->audioReady;
}

uint32_t MOVMovie::GetAudioChannelCount() const
{
    return m_backend == Backend::OggTheora && m_ogg->vorbisCount != 0 ? uint32_t(m_ogg->vorbisInfo.channels) : 0;
}

uint32_t MOVMovie::GetAudioFrequency() const
{
    return m_backend == Backend::OggTheora && m_ogg->vorbisCount != 0 ? uint32_t(m_ogg->vorbisInfo.rate) : 0;
}

void MOVMovie::ClearAudioSamples()
{
    m_samples.RemoveAll();
    m_ogg->audioReady = false;
}

bool MOVMovie::Drain(Sink& sink)
{
    const std::scoped_lock lock(m_sampleMutex);
    if (!IsAudioReady() || m_samples.IsEmpty())
        return false;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(m_samples.GetData()),
                                         m_samples.GetCount() * sizeof(int16_t));
    const bool written = sink.Write({bytes, GetAudioChannelCount(), GetAudioFrequency()});
    ClearAudioSamples();
    return written;
}

} // namespace Corvane::EngineCore
