#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexFormat.h"

#include <initializer_list>

namespace Corvane::EngineCore {
namespace {

enum Traits : uint8_t { kPlain = 0, kWeldable = 1, kFixedPoint = 2 };

constexpr VertexLayout Pack(std::initializer_list<VertexComponent> components, int traits)
{
    VertexLayout layout;
    for (const VertexComponent component : components) {
        layout.offsets[size_t(component)] = int8_t(layout.stride);
        layout.stride += GetComponentSize(component);
    }
    layout.weldable = traits & kWeldable;
    layout.hasFixedPoint = traits & kFixedPoint;
    return layout;
}

using enum VertexComponent;

// In the order of GFXVertexFormat.
constexpr std::array kLayouts{
    VertexLayout{},
    Pack({Position, Normal, TexCoord0}, kWeldable | kFixedPoint),
    Pack({Position, Normal, TexCoord0, Weights, JointIndices}, kWeldable | kFixedPoint),
    Pack({Color}, kWeldable),
    Pack({Tangent}, kPlain),
    Pack({Position, Color}, kWeldable | kFixedPoint),
    Pack({Position, Color, TexCoord0}, kWeldable | kFixedPoint),
    Pack({TexCoord0}, kWeldable | kFixedPoint),
    Pack({Position, Normal, Color, TexCoord0, TexCoord1}, kPlain),
    Pack({Position, Normal, TexCoord0, TexCoord1}, kWeldable | kFixedPoint),
    Pack({Position, Normal, TexCoord0, TexCoord1, Weights, JointIndices}, kWeldable | kFixedPoint),
    Pack({Position, Normal, Color, TexCoord0, TexCoord1, TexCoord2}, kPlain),
    Pack({Position, Normal, Color, TexCoord0, Weights, JointIndices}, kPlain),
    Pack({Position, Normal, Color, TexCoord0, TexCoord1, Weights, JointIndices}, kPlain),
    Pack({Position, Normal, Color, TexCoord0, TexCoord1, TexCoord2, Weights, JointIndices}, kPlain),
    Pack({Position, Normal, Color, TexCoord0}, kPlain),
    Pack({TexCoord0, Color, Position}, kWeldable | kFixedPoint),
    Pack({TexCoord0, Normal, Position}, kWeldable | kFixedPoint),
    Pack({TexCoord0, Color, Normal, Position}, kPlain),
    Pack({Color, Position}, kWeldable),
    Pack({Position, TexCoord0}, kPlain),
    Pack({TexCoord0, Position}, kPlain),
};
static_assert(kLayouts.size() == size_t(GFXVertexFormat::TP) + 1);

} // namespace

const VertexLayout& VertexLayout::Of(GFXVertexFormat format)
{
    return kLayouts[size_t(format) < kLayouts.size() ? size_t(format) : 0];
}

} // namespace Corvane::EngineCore
