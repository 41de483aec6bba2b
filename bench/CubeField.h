// The picture that both contestants draw: unit cubes on a square grid, which turn in the light of one sun.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

#include <cmath>
#include <filesystem>

namespace Corvane::Bench {

using EngineCore::Vector3;

inline constexpr EngineCore::Platform::ScreenSize kScreen = {320, 240};
inline constexpr float kSpacing = 2.0f;
inline constexpr float kDegreesPerFrame = 1.5f; // about the Y axis
inline constexpr float kViewSlope = 0.5f;       // half the visible height, per unit of distance
inline constexpr float kFarDistance = 1000.0f;
inline constexpr Vector3 kToSun = {0.36f, 0.48f, 0.8f}; // of length 1
inline constexpr Vector3 kCubeColor = {1.0f, 0.6f, 0.2f};
inline constexpr float kFloorGap = 1.0f; // between the falling cubes and their floor

// In the plane z = 0, around the origin. The camera looks down the Z axis.
struct CubeField {
    int count;

    int GetSide() const { return int(std::ceil(std::sqrt(count))); }
    float GetCameraDistance() const { return (GetSide() + 1) * kSpacing / 2 / kViewSlope; }
    Vector3 GetPosition(int cube) const
    {
        const float middle = (GetSide() - 1) / 2.0f;
        return Vector3(cube % GetSide() - middle, cube / GetSide() - middle, 0) * kSpacing;
    }
};

// Both write `folder`/Cubes.qmk. In the first game every cube has an AI instance that turns it; the second draws
// nothing, and creates and destroys that many cubes in every frame.
void MakeTurningCubes(const CubeField& field, const std::filesystem::path& folder);
void MakeFleetingCubes(int count, const std::filesystem::path& folder);
// The cubes of the first game, AI and all, with bodies that fall onto a floor behind them, and over them a HUD label
// for each hundred cubes.
void MakeFallingCubes(const CubeField& field, const std::filesystem::path& folder);

} // namespace Corvane::Bench
