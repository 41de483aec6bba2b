// The vertex formats, and where each of them keeps its components.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Corvane::EngineCore {

// Files and program keys hold these values. The letters give the components in memory order: Position, Normal, Colour,
// Texture coordinates (with the number of sets), and Weights followed by their joint indices.
enum class GFXVertexFormat : uint8_t {
    None,
    PNT,
    PNTW,
    Color,
    Tangent,
    PC,
    PCT,
    TexCoord,
    PNCT2,
    PNT2,
    PNT2W,
    PNCT3,
    PNCTW,
    PNCT2W,
    PNCT3W,
    PNCT,
    TCP,
    TNP,
    TCNP,
    CP,
    PT,
    TP,
};

enum class VertexComponent : uint8_t {
    Position,  // three floats
    Normal,    // three floats
    TexCoord0, // two floats each
    TexCoord1,
    TexCoord2,
    Color,        // the bytes R, G, B, A
    Weights,      // four bytes, 255 for the whole weight
    JointIndices, // four bytes, each a joint slot of the subset
    Tangent,      // three floats, then the handedness, 1 or -1
};
inline constexpr size_t kVertexComponentCount = 9;

constexpr VertexComponent TexCoordComponent(uint32_t set)
{
    return VertexComponent(uint32_t(VertexComponent::TexCoord0) + set);
}

constexpr uint8_t GetComponentSize(VertexComponent component)
{
    constexpr std::array<uint8_t, kVertexComponentCount> kSizes{12, 12, 8, 8, 8, 4, 4, 4, 16};
    return kSizes[size_t(component)];
}

struct VertexLayout {
    static constexpr int8_t kAbsent = -1;

    std::array<int8_t, kVertexComponentCount> offsets{kAbsent, kAbsent, kAbsent, kAbsent, kAbsent,
                                                      kAbsent, kAbsent, kAbsent, kAbsent};
    uint8_t stride = 0;
    bool weldable = false;      // whether two vertices can ever compare equal
    bool hasFixedPoint = false; // whether the floats are converted for a fixed-point device

    constexpr int8_t GetOffset(VertexComponent component) const { return offsets[size_t(component)]; }
    constexpr bool Has(VertexComponent component) const { return GetOffset(component) != kAbsent; }

    // A value that names no format has no components and a stride of 0.
    static const VertexLayout& Of(GFXVertexFormat format);
};

} // namespace Corvane::EngineCore
