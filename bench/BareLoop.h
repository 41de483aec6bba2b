// The yardstick: the least that OpenGL ES 2.0 needs to draw the field with one matrix and one call for each cube.
#pragma once

#include "CubeField.h"

namespace Corvane::Bench {

class BareLoop {
public:
    // Takes over the current context for good.
    explicit BareLoop(const CubeField& field);

    bool RunFrame();

private:
    CubeField m_field;
    int m_modelLocation;
    int m_frame = 0;
};

} // namespace Corvane::Bench
