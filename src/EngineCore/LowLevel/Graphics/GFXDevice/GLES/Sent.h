#pragma once

#include <optional>

namespace Corvane::EngineCore {

// The value that GL was last given for one of its states; unknown at first.
//
//     if (m_cullFace.Update(face))
//         gl.CullFace(face);
template <typename T>
class Sent {
public:
    // True when GL has yet to be told.
    bool Update(const T& value)
    {
        if (Is(value))
            return false;
        m_value = value;
        return true;
    }

    bool Is(const T& value) const { return m_value && *m_value == value; }
    void Forget() { m_value.reset(); }

private:
    std::optional<T> m_value;
};

} // namespace Corvane::EngineCore
