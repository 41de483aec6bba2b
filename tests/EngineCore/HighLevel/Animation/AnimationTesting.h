// What the tests of this folder share: clips and banks written by the independent writer, and a model of the blend
// worked out in double precision with the textbook formulas.
#pragma once

#include "EngineCore/HighLevel/Animation/AnimBank.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/AnimationFiles.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <cmath>

namespace Corvane::Testing {

using namespace EngineCore;

inline uint32_t JointID(std::string_view name)
{
    return crc32(0, reinterpret_cast<const Bytef*>(name.data()), uInt(name.size()));
}

struct ModelQuaternion {
    double x, y, z, w;
};

inline ModelQuaternion ModelSlerp(ModelQuaternion a, ModelQuaternion b, double t)
{
    double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    double wa = 1 - t, wb = t;
    if (dot < 0.999999) {
        const double angle = std::acos(dot);
        wa = std::sin((1 - t) * angle) / std::sin(angle);
        wb = std::sin(t * angle) / std::sin(angle);
    }
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

MATCHER_P(IsNearQuaternion, expected, "")
{
    return std::abs(arg.x - expected.x) < 1e-5 && std::abs(arg.y - expected.y) < 1e-5 &&
           std::abs(arg.z - expected.z) < 1e-5 && std::abs(arg.w - expected.w) < 1e-5;
}

MATCHER_P(IsNearVector, expected, "")
{
    return std::abs(arg.x - expected[0]) < 1e-4 && std::abs(arg.y - expected[1]) < 1e-4 &&
           std::abs(arg.z - expected[2]) < 1e-4;
}

class AnimationFixture : public KernelFixture {
protected:
    template <class T>
    Ref<T> Write(const std::string& name, const std::string& description)
    {
        const char* folder = T::kType == AnimClip::kType ? "AnimClips/" : "AnimBanks/";
        const char* extension = T::kType == AnimClip::kType ? ".ani" : ".anb";
        WriteAnimationFile(home.Path() / "Resources" / (folder + name + extension), description);
        return Resource::GetFactory().GetResource<T>(name);
    }
    Ref<AnimClip> WriteClip(const std::string& name, const std::string& description)
    {
        return Write<AnimClip>(name, description);
    }
    Ref<AnimBank> WriteBank(const std::string& name, const std::string& description)
    {
        return Write<AnimBank>(name, description);
    }

    // The file that the resource writes over its own when it is saved.
    template <class T>
    Bytes Resaved(T& resource)
    {
        EXPECT_TRUE(resource.Save());
        const char* folder = T::kType == AnimClip::kType ? "AnimClips/" : "AnimBanks/";
        const char* extension = T::kType == AnimClip::kType ? ".ani" : ".anb";
        return ReadBytes(home.Path() / "Resources" / (folder + std::string(resource.GetName().View()) + extension));
    }
    Bytes Written(const std::string& description)
    {
        WriteAnimationFile(home / "written", description);
        return ReadBytes(home / "written");
    }
};

} // namespace Corvane::Testing
