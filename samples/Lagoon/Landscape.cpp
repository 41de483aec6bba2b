#include "Landscape.h"

#include <cmath>

namespace Corvane::Lagoon {

namespace {

constexpr Vector3 kSeaBed = {0.08f, 0.42f, 0.50f};

float Hash(int x, int y)
{
    uint32_t bits = uint32_t(x) * 0x2F0B4C47u + uint32_t(y) * 0x5D21A9E3u;
    bits = (bits ^ bits >> 15) * 0x6C8E9CF5u;
    return float((bits ^ bits >> 13) & 0xFFFF) / 0xFFFF;
}

float Octave(float x, float y)
{
    const int column = int(std::floor(x));
    const int row = int(std::floor(y));
    const float across = Ramp(0, 1, x - column);
    return std::lerp(std::lerp(Hash(column, row), Hash(column + 1, row), across),
                     std::lerp(Hash(column, row + 1), Hash(column + 1, row + 1), across), Ramp(0, 1, y - row));
}

Vector3 SkyDirection(SkyBoxFace face, float u, float v)
{
    const float right = 2 * u - 1;
    const float up = 2 * v - 1;
    const Vector3 directions[kSkyBoxFaceCount] = {
        {right, up, -1}, {1, up, right}, {-right, up, 1}, {-1, up, -right}, {right, 1, up}, {right, -1, -up},
    };
    return directions[ToUnderlying(face)].Normalized();
}

} // namespace

float Noise(float x, float y)
{
    return (8 * Octave(x, y) + 4 * Octave(2 * x, 2 * y) + 2 * Octave(4 * x, 4 * y) + Octave(8 * x, 8 * y)) / 15;
}

float Ramp(float from, float to, float value)
{
    const float share = std::clamp((value - from) / (to - from), 0.0f, 1.0f);
    return share * share * (3 - 2 * share);
}

Vector3 Mix(const Vector3& from, const Vector3& to, float share)
{
    return from + (to - from) * share;
}

GFXColor ToColor(const Vector3& rgb, float alpha)
{
    return {rgb.x, rgb.y, rgb.z, alpha};
}

// A flat cay with one knoll, which carries the lighthouse.
Vector3 GroundAt(float x, float z)
{
    const float shore = std::hypot(x, 1.1f * z) + 5 * (Noise(x / 9, z / 9) - 0.5f);
    const float cay = 4.6f * (1 - Ramp(6, 20, shore)) - 3;
    const float knoll = 1.8f * (1 - Ramp(1.8f, 6, std::hypot(x - 3, z + 2)));
    return {x, cay + knoll + 0.4f * Noise(x / 3, z / 3), z};
}

Vector3 IslandPoint(float u, float v)
{
    return GroundAt((u - 0.5f) * kIslandSide, (0.5f - v) * kIslandSide);
}

GFXColor IslandColor(float u, float v)
{
    constexpr Vector3 kWetSand = {0.72f, 0.66f, 0.48f}, kSand = {0.96f, 0.87f, 0.65f};
    constexpr Vector3 kDarkGrass = {0.20f, 0.42f, 0.16f}, kGrass = {0.50f, 0.66f, 0.24f};

    const float height = IslandPoint(u, v).y;
    const float grain = Noise(60 * u, 60 * v);
    const Vector3 beach = Mix(Mix(kSeaBed, kWetSand, Ramp(-2.5f, 0, height)), kSand, Ramp(0.1f, 0.5f, height));
    const Vector3 grass = Mix(kDarkGrass, kGrass, Noise(14 * u, 14 * v));
    return ToColor(Mix(beach, grass, Ramp(1.5f, 1.8f, height + 0.6f * (grain - 0.5f))) * (0.92f + 0.12f * grain));
}

GFXColor SkyColor(SkyBoxFace face, float u, float v)
{
    constexpr Vector3 kHorizon = {0.93f, 0.86f, 0.78f}, kLowSky = {0.52f, 0.74f, 0.92f},
                      kZenith = {0.16f, 0.40f, 0.80f};
    constexpr Vector3 kCloud = {1.0f, 0.97f, 0.93f}, kSunlight = {1.0f, 0.85f, 0.55f};

    const Vector3 way = SkyDirection(face, u, v);
    const Vector3 clear = Mix(Mix(kHorizon, kLowSky, Ramp(-0.03f, 0.16f, way.y)), kZenith, Ramp(0.05f, 0.7f, way.y));
    const float reach = 1.6f / (std::fabs(way.y) + 0.12f); // to the layer of clouds
    const float clouds = Ramp(0.52f, 0.75f, Noise(way.x * reach, way.z * reach)) * Ramp(0.01f, 0.12f, way.y);
    const float glare = std::max(way.DotProduct(kToSun.Normalized()), 0.0f);
    const Vector3 sky =
        Mix(clear, kCloud, clouds) + kSunlight * (0.3f * std::pow(glare, 12.0f) + std::pow(glare, 600.0f));
    // What lies below the horizon shows through the water, and has to match the rim of the island.
    return ToColor(Mix(kSeaBed * 0.93f, sky, Ramp(-0.09f, -0.01f, way.y)));
}

} // namespace Corvane::Lagoon
