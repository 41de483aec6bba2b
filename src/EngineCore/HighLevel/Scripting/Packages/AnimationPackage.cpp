// The `animation` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Animation/AnimController.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<AnimController> : PartTarget<AnimController, Object> {
    static AnimController* Of(Object& object) { return object.GetController<AnimController>(); }
};

namespace {

using Layer = AnimController::Layer;
using Bit = AnimController::LayerBit;
using Mode = AnimController::PlaybackMode;

// Layer and clip numbers arrive as bytes, the low 8 bits of the number. A layer from 8 on reads as `Neutral`.
template <auto Field, FieldValue<Field> Neutral = {}>
FieldValue<Field> GetLayerField(const AnimController& controller, uint8_t layer)
{
    const Layer* found = controller.GetLayer(layer);
    return found ? found->*Field : Neutral;
}

template <Bit Flag>
bool GetLayerBit(const AnimController& controller, uint8_t layer)
{
    const Layer* found = controller.GetLayer(layer);
    return found && found->bits.Has(Flag);
}

// The whole index, unlike the clip getters.
void SetCurrentClip(AnimController& controller, uint8_t layer, uint32_t clip)
{
    controller.ChangeClip(layer, clip);
}

void SetPlaybackMode(AnimController& controller, uint8_t layer, uint8_t mode)
{
    controller.SetPlaybackMode(layer, mode);
}

const AnimClip* FindClip(const AnimController& controller, uint8_t clip)
{
    return controller.GetAnimBank() ? controller.GetAnimBank()->GetClip(clip) : nullptr;
}

template <uint32_t (AnimClip::*Get)() const>
uint32_t GetClipKeyFrame(const AnimController& controller, uint8_t clip)
{
    const AnimClip* found = FindClip(controller, clip);
    return found ? (found->*Get)() : 0;
}

std::string_view GetClipName(const AnimController& controller, uint8_t clip)
{
    const AnimClip* found = FindClip(controller, clip);
    return found ? found->GetName().View() : "";
}

constexpr ScriptAPIFunction kFunctions[] = {
    Hidden(Row<&SetCurrentClip>("changeClip", "", "hObject, nBlendLayer, nClipIndex")),
    Row<&SetCurrentClip>("setCurrentClip", "", "hObject, nBlendLayer, nClipIndex"),
    Row<&GetLayerField<&Layer::clip>>("getCurrentClip", "nClipIndex", "hObject, nBlendLayer"),
    Row<&AnimController::SetPlaybackSpeed>("setPlaybackSpeed", "", "hObject, nBlendLayer, nSpeed"),
    Row<&GetLayerField<&Layer::speed>>("getPlaybackSpeed", "nSpeed", "hObject, nBlendLayer"),
    Row<&AnimController::SetPlaybackLevel>("setPlaybackLevel", "", "hObject, nBlendLayer, nLevel"),
    Row<&GetLayerField<&Layer::level>>("getPlaybackLevel", "nLevel", "hObject, nBlendLayer"),
    Row<&AnimController::SetPlaybackKeyFrameBegin>("setPlaybackKeyFrameBegin", "", "hObject, nBlendLayer, nKeyFrame"),
    Row<&GetLayerField<&Layer::firstKeyFrame>>("getPlaybackKeyFrameBegin", "nKeyFrame", "hObject, nBlendLayer"),
    Row<&AnimController::SetPlaybackKeyFrameEnd>("setPlaybackKeyFrameEnd", "", "hObject, nBlendLayer, nKeyFrame"),
    Row<&GetLayerField<&Layer::lastKeyFrame>>("getPlaybackKeyFrameEnd", "nKeyFrame", "hObject, nBlendLayer"),
    Row<&SetPlaybackMode>("setPlaybackMode", "", "hObject, nBlendLayer, kMode"),
    Row<&GetLayerField<&Layer::mode>>("getPlaybackMode", "kMode", "hObject, nBlendLayer"),
    Row<&AnimController::SetPlaybackCursor>("setPlaybackCursor", "", "hObject, nBlendLayer, nCursor"),
    Row<&GetLayerField<&Layer::cursor>>("getPlaybackCursor", "nValue", "hObject, nBlendLayer"),
    Row<&AnimController::MatchPlaybackCursor>("matchPlaybackCursor", "", "hObject, nBlendLayer, nOtherBlendLayer"),
    Row<&AnimController::SetSkeletonScale>("setSkeletonScale", "", "hObject, nBlendLayer, nScale"),
    Row<&GetLayerField<&Layer::skeletonScale, 1.0f>, 1.0f>("getSkeletonScale", "nScale", "hObject, nBlendLayer"),
    Row<&AnimController::SetObjectChannel>("setObjectChannel", "", "hObject, sChannel"),
    Row<&GetClipKeyFrame<&AnimClip::GetFirstKeyFrame>>("getClipKeyFrameRangeMin", "nKeyFrame", "hObject, nClipIndex"),
    Row<&GetClipKeyFrame<&AnimClip::GetLastKeyFrame>>("getClipKeyFrameRangeMax", "nKeyFrame", "hObject, nClipIndex"),
    Row<&GetClipName>("getClipName", "sName", "hObject, nClipIndex"),
    Row<&AnimController::SetPlaybackIgnoreNotAnimatedChannels>("setPlaybackIgnoreNotAnimatedChannels", "",
                                                               "hObject, nBlendLayer, bIgnore"),
    Row<&GetLayerBit<Bit::IgnoreNotAnimatedChannels>>("getPlaybackIgnoreNotAnimatedChannels", "bIgnore",
                                                      "hObject, nBlendLayer"),
    Row<&AnimController::SetPlaybackIgnoreIfCursorOutOfRange>("setPlaybackIgnoreIfCursorOutOfRange", "",
                                                              "hObject, nBlendLayer, bIgnore"),
    Row<&GetLayerBit<Bit::IgnoreIfCursorOutOfRange>>("getPlaybackIgnoreIfCursorOutOfRange", "bIgnore",
                                                     "hObject, nBlendLayer"),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kPlaybackModeOnce", Mode::Once),
    Constant("kPlaybackModeOnceReversed", Mode::OnceReversed),
    Constant("kPlaybackModeLoop", Mode::Loop),
    Constant("kPlaybackModeLoopReversed", Mode::LoopReversed),
    Constant("kPlaybackModeLoopMirrored", Mode::LoopMirrored),
};

} // namespace

constexpr ScriptAPIPackage kAnimationPackage("animation", kFunctions, kConstants);

} // namespace Corvane::EngineCore
