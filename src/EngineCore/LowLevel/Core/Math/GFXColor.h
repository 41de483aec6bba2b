// A colour packed as 0xRRGGBBAA; transparent black by default. All arithmetic saturates and includes alpha.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Math/Vector4.h"

namespace Corvane::EngineCore {

struct GFXColor {
    uint32_t rgba = 0;

    constexpr GFXColor() = default;
    constexpr explicit GFXColor(uint32_t packed) : rgba(packed) {}
    // From 0 to 1. For 0 to 255 there is `FromBytes`.
    constexpr GFXColor(float r, float g, float b, float a)
        : GFXColor(FromBytes(ToByte(r * 255.0f), ToByte(g * 255.0f), ToByte(b * 255.0f), ToByte(a * 255.0f)))
    {}
    static constexpr GFXColor FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        return GFXColor(uint32_t{r} << kRed | uint32_t{g} << kGreen | uint32_t{b} << kBlue | uint32_t{a} << kAlpha);
    }
    static constexpr GFXColor White() { return GFXColor(0xFFFFFFFF); }
    static constexpr GFXColor Black() { return GFXColor(0x000000FF); }

    constexpr uint8_t GetR() const { return Get(kRed); }
    constexpr uint8_t GetG() const { return Get(kGreen); }
    constexpr uint8_t GetB() const { return Get(kBlue); }
    constexpr uint8_t GetA() const { return Get(kAlpha); }
    constexpr void SetR(uint8_t value) { Set(kRed, value); }
    constexpr void SetG(uint8_t value) { Set(kGreen, value); }
    constexpr void SetB(uint8_t value) { Set(kBlue, value); }
    constexpr void SetA(uint8_t value) { Set(kAlpha, value); }

    // Opaque. The low bits stay 0, so the brightest value is 248, 252, 248.
    constexpr void SetR5G6B5(uint16_t packed)
    {
        *this = FromBytes(packed >> 8 & 0xF8, packed >> 3 & 0xFC, packed << 3 & 0xF8);
    }

    constexpr float GetRF() const { return GetR() / 255.0f; }
    constexpr float GetGF() const { return GetG() / 255.0f; }
    constexpr float GetBF() const { return GetB() / 255.0f; }
    constexpr float GetAF() const { return GetA() / 255.0f; }
    constexpr void SetRF(float value) { SetR(ToByte(value * 255.0f)); }
    constexpr void SetGF(float value) { SetG(ToByte(value * 255.0f)); }
    constexpr void SetBF(float value) { SetB(ToByte(value * 255.0f)); }
    constexpr void SetAF(float value) { SetA(ToByte(value * 255.0f)); }
    constexpr Vector4 ToVector4() const { return {GetRF(), GetGF(), GetBF(), GetAF()}; }

    constexpr bool operator==(const GFXColor&) const = default;

    constexpr GFXColor operator+(GFXColor other) const
    {
        return Combine(other, [](int a, int b) { return a + b > 255 ? 255 : a + b; });
    }
    constexpr GFXColor operator*(GFXColor other) const
    {
        return Combine(other, [](int a, int b) { return a * b / 255; });
    }
    constexpr GFXColor operator*(float f) const
    {
        return FromBytes(ToByte(GetR() * f), ToByte(GetG() * f), ToByte(GetB() * f), ToByte(GetA() * f));
    }
    constexpr GFXColor operator/(float f) const { return *this * Math::Inv(f); }

    constexpr GFXColor& operator+=(GFXColor other) { return *this = *this + other; }
    constexpr GFXColor& operator*=(GFXColor other) { return *this = *this * other; }
    constexpr GFXColor& operator*=(float f) { return *this = *this * f; }
    constexpr GFXColor& operator/=(float f) { return *this = *this / f; }

    // A factor of 0 keeps the colour and 1 reaches the target.
    constexpr GFXColor& FadeToColor(GFXColor target, float factor)
    {
        const int weight = factor > 0.999999f ? 255 : ToByte(factor * 255.0f);
        return *this = Combine(target, [weight](int from, int to) { return from + (to - from) * weight / 255; });
    }

private:
    enum Shift : uint32_t { kRed = 24, kGreen = 16, kBlue = 8, kAlpha = 0 };

    static constexpr uint8_t ToByte(float value) { return Saturate<uint8_t>(value); }

    constexpr uint8_t Get(Shift channel) const { return static_cast<uint8_t>(rgba >> channel); }
    constexpr void Set(Shift channel, uint8_t value)
    {
        rgba = (rgba & ~(0xFFu << channel)) | uint32_t{value} << channel;
    }

    template <class Function>
    constexpr GFXColor Combine(GFXColor other, Function function) const
    {
        const auto channel = [&](Shift shift) { return static_cast<uint8_t>(function(Get(shift), other.Get(shift))); };
        return FromBytes(channel(kRed), channel(kGreen), channel(kBlue), channel(kAlpha));
    }
};

} // namespace Corvane::EngineCore
