#include "EngineCore/HighLevel/Animation/AnimController.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionObjectChannel = 30;
constexpr uint8_t kVersionUpdateRate = 37;
// Records up to this one knew no scale tracks worth playing.
constexpr uint8_t kLastVersionWithoutScale = 40;

using Layer = AnimController::Layer;
using Bit = AnimController::LayerBit;
using Mode = AnimController::PlaybackMode;

void Restart(Layer& layer, const AnimClip& clip)
{
    layer.firstKeyFrame = clip.GetFirstKeyFrame();
    layer.lastKeyFrame = clip.GetLastKeyFrame();
    layer.cursor = float(layer.firstKeyFrame);
}

// A Once layer that stands at its end goes out of range only at the next advance.
void Advance(Layer& layer, float dt)
{
    const float step = dt * layer.speed;
    const float first = float(layer.firstKeyFrame);
    const float last = float(layer.lastKeyFrame);
    float& cursor = layer.cursor;
    switch (Mode(layer.mode)) {
    case Mode::Once:
        if (cursor == last)
            layer.bits.Set(Bit::OutOfRange, layer.bits.Has(Bit::IgnoreIfCursorOutOfRange));
        else if ((cursor += step) > last)
            cursor = last;
        break;
    case Mode::OnceReversed:
        if (cursor == first)
            layer.bits.Set(Bit::OutOfRange, layer.bits.Has(Bit::IgnoreIfCursorOutOfRange));
        else if ((cursor -= step) < first)
            cursor = first;
        break;
    // The loops drop what lies beyond the end.
    case Mode::Loop:
        if ((cursor += step) >= last)
            cursor = first;
        break;
    case Mode::LoopReversed:
        if ((cursor -= step) <= first)
            cursor = last;
        break;
    case Mode::LoopMirrored:
        if (layer.bits.Has(Bit::Forward)) {
            if ((cursor += step) >= last) {
                cursor = 2 * last - cursor;
                layer.bits.Clear(Bit::Forward);
            }
        } else if ((cursor -= step) <= first) {
            cursor = 2 * first - cursor;
            layer.bits.Set(Bit::Forward);
        }
        break;
    }
}

} // namespace

AnimController::AnimController(Object& object) : ObjectController(object)
{
    m_layers[0].level = 1.0f;
}

AnimController::~AnimController()
{
    SetAnimBank(nullptr);
}

void AnimController::SetAnimBank(AnimBank* bank)
{
    if (bank == m_bank)
        return;
    m_bank = bank;
    if (bank && !bank->GetClips().IsEmpty())
        Restart(m_layers[0], *bank->GetClips().GetAt(0));
}

void AnimController::ChangeClip(uint8_t index, uint32_t clip)
{
    Layer* layer = FindLayer(index);
    if (!layer || layer->clip == clip)
        return;
    layer->clip = clip;
    layer->bits.Set(Bit::Forward);
    layer->bits.Clear(Bit::OutOfRange);
    if (const AnimClip* found = m_bank ? m_bank->GetClip(clip) : nullptr)
        Restart(*layer, *found);
}

void AnimController::SetPlaybackSpeed(uint8_t index, float speed)
{
    if (Layer* layer = FindLayer(index))
        layer->speed = speed;
}

void AnimController::SetPlaybackLevel(uint8_t index, float level)
{
    if (Layer* layer = FindLayer(index))
        layer->level = Math::Clamp(level, 0.0f, 1.0f);
}

void AnimController::SetPlaybackKeyFrameBegin(uint8_t index, uint32_t keyFrame)
{
    if (Layer* layer = FindLayer(index)) {
        layer->firstKeyFrame = keyFrame;
        layer->cursor = std::max(layer->cursor, float(keyFrame));
    }
}

void AnimController::SetPlaybackKeyFrameEnd(uint8_t index, uint32_t keyFrame)
{
    if (Layer* layer = FindLayer(index)) {
        layer->lastKeyFrame = keyFrame;
        layer->cursor = std::min(layer->cursor, float(keyFrame));
    }
}

void AnimController::SetPlaybackMode(uint8_t index, uint32_t mode)
{
    if (Layer* layer = FindLayer(index)) {
        layer->mode = mode;
        layer->bits.Clear(Bit::OutOfRange);
    }
}

void AnimController::SetPlaybackCursor(uint8_t index, float cursor)
{
    if (Layer* layer = FindLayer(index)) {
        layer->cursor = cursor;
        layer->bits.Clear(Bit::OutOfRange);
    }
}

void AnimController::MatchPlaybackCursor(uint8_t index, uint8_t otherIndex)
{
    Layer* layer = FindLayer(index);
    if (const Layer* other = FindLayer(otherIndex); layer && other) {
        layer->cursor = other->cursor;
        layer->bits.Clear(Bit::OutOfRange);
    }
}

void AnimController::SetPlaybackIgnoreNotAnimatedChannels(uint8_t index, bool ignore)
{
    if (Layer* layer = FindLayer(index))
        layer->bits.Set(Bit::IgnoreNotAnimatedChannels, ignore);
}

void AnimController::SetPlaybackIgnoreIfCursorOutOfRange(uint8_t index, bool ignore)
{
    if (Layer* layer = FindLayer(index))
        layer->bits.Set(Bit::IgnoreIfCursorOutOfRange, ignore);
}

void AnimController::SetSkeletonScale(uint8_t index, float scale)
{
    if (Layer* layer = FindLayer(index))
        layer->skeletonScale = scale;
}

void AnimController::SetObjectChannel(const String& name)
{
    m_objectChannelID = Crc32::Compute(name.View());
    m_objectChannelName = name;
}

void AnimController::UpdatePlaybackCursors(float dt)
{
    for (Layer& layer : m_layers)
        Advance(layer, dt);
}

bool AnimController::Load(File& file, uint8_t version)
{
    SetAnimBank(nullptr);
    const FileSection section(file);
    if (!section) {
        file.SetOverrun();
        return false;
    }
    const String bankName = file.Read<String>();
    if (!bankName.IsEmpty() && !file.HasOverrun())
        SetAnimBank(Resource::GetFactory().GetReferencedResource<AnimBank>(bankName.View()));
    if (version >= kVersionObjectChannel)
        SetObjectChannel(file.Read<String>());
    if (version >= kVersionUpdateRate)
        file >> m_flags >> m_rate.minInterval >> m_rate.maxInterval >> m_rate.highScreenSize >> m_rate.lowScreenSize;
    if (version <= kLastVersionWithoutScale)
        m_flags.Set(Flag::IgnoreScale);
    return true;
}

bool AnimController::Save(File& file)
{
    const FileSection section(file);
    file << (m_bank ? m_bank->GetNameForSave().View() : std::string_view()) << m_objectChannelName.View();
    file << m_flags << m_rate.minInterval << m_rate.maxInterval << m_rate.highScreenSize << m_rate.lowScreenSize;
    return true;
}

bool AnimController::Copy(const ObjectController& source)
{
    const auto& other = static_cast<const AnimController&>(source);
    SetAnimBank(other.m_bank);
    m_objectChannelID = other.m_objectChannelID;
    m_objectChannelName = other.m_objectChannelName;
    m_flags = other.m_flags;
    m_rate = other.m_rate;
    return true;
}

bool AnimController::SearchReferencedResources(ResourceSearch& search) const
{
    return search.Visit(m_bank.Get());
}

} // namespace Corvane::EngineCore
