// Matchers for values that went through float arithmetic: EXPECT_THAT(position, IsNear(Vector3(1, 2, 3))).
#pragma once

#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {

inline constexpr float kMathTolerance = 1e-4f;

inline auto IsNear(const EngineCore::Vector3& v, float tolerance = kMathTolerance)
{
    using testing::FloatNear;
    return testing::FieldsAre(FloatNear(v.x, tolerance), FloatNear(v.y, tolerance), FloatNear(v.z, tolerance));
}

inline auto IsNear(const EngineCore::Matrix44& matrix, float tolerance = kMathTolerance)
{
    return testing::Field(&EngineCore::Matrix44::m, testing::Pointwise(testing::FloatNear(tolerance), matrix.m));
}

// A quaternion and its negative are the same rotation.
inline auto IsNear(const EngineCore::Quaternion& rotation, float tolerance = kMathTolerance)
{
    const auto near = [=](const EngineCore::Quaternion& q) {
        using testing::FloatNear;
        return testing::FieldsAre(FloatNear(q.x, tolerance), FloatNear(q.y, tolerance), FloatNear(q.z, tolerance),
                                  FloatNear(q.w, tolerance));
    };
    return testing::AnyOf(near(rotation), near(-rotation));
}

} // namespace Corvane::Testing
