// What each version of the mesh file brought.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore::MeshFile {

inline constexpr uint8_t kVersionWithSubsetNames = 1; // this one alone
inline constexpr uint8_t kVersionSphere = 3;
inline constexpr uint8_t kVersionJointNames = 6;
inline constexpr uint8_t kVersionJointKeys = 7;
inline constexpr uint8_t kVersionTangents = 8;
inline constexpr uint8_t kVersionBoxes = 9;
inline constexpr uint8_t kVersion = kVersionBoxes;

} // namespace Corvane::EngineCore::MeshFile
