// The shapes and colours of the lagoon, as functions.
#pragma once

#include "authoring/Workshop.h"

namespace Corvane::Lagoon {

using namespace Authoring;

inline constexpr float kTurn = 6.2831853f;
inline constexpr float kIslandSide = 44.0f;
// Where the sun stands; of any length.
inline constexpr Vector3 kToSun = {-0.75f, 0.42f, 0.35f};

// Smooth and repeatable, from 0 to 1.
float Noise(float x, float y);
// 0 below `from`, 1 above `to`, and smooth in between.
float Ramp(float from, float to, float value);
Vector3 Mix(const Vector3& from, const Vector3& to, float share);
GFXColor ToColor(const Vector3& rgb, float alpha = 1.0f);

Vector3 GroundAt(float x, float z);
Vector3 IslandPoint(float u, float v);
GFXColor IslandColor(float u, float v);
GFXColor SkyColor(SkyBoxFace face, float u, float v);

} // namespace Corvane::Lagoon
