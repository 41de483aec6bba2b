// What the `object` package does with the link between an object and its parent.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Transform.h"

namespace Corvane::EngineCore {

class Object;

namespace ScriptObject {

// What a child takes over from its parent. Scripts pass these values.
enum class TransformOption : uint8_t {
    InheritsParentTranslation,
    InheritsParentRotation,
    InheritsParentScale,
    TranslationAffectedByParentRotation,
    TranslationAffectedByParentScale,
};

// Detaches first, so an object that is offered itself or a descendant ends up without a parent.
// A parent that loses its last child stops being a group.
void SetParent(Object& object, Object* parent, bool keepGlobal);

bool GetTransformOption(const Transform& transform, TransformOption option);
// False when the other options rule the change out.
bool SetTransformOption(Transform& transform, TransformOption option, bool enable);

} // namespace ScriptObject
} // namespace Corvane::EngineCore
