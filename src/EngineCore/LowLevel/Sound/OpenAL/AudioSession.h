// The platform's audio session: the category of the application's sound, whether it is active, and the notices of
// interruptions, such as a call, that take the sound away and give it back. This host has no such service, so the
// session is always ready and never interrupted unless Interrupt is called. One per back end; main thread only.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

class AudioSession {
public:
    enum class Category : uint8_t { AmbientSound, PlayAndRecord };
    enum class Interruption : uint32_t { Ends = 0, Begins = 1 };
    using Listener = void (*)(void* user, uint32_t state);

    bool Initialize(Listener listener, void* user);
    bool SetCategory(Category category);
    bool SetActive(bool active);
    bool IsActive() const { return m_active; }
    Category GetCategory() const { return m_category; }

    // Where the platform's notices come in: 1 when an interruption begins, 0 when it ends.
    void Interrupt(uint32_t state) const;

private:
    Listener m_listener = nullptr;
    void* m_user = nullptr;
    Category m_category = Category::AmbientSound;
    bool m_active = false;
};

} // namespace Corvane::EngineCore
