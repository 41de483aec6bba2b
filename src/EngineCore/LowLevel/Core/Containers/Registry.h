// A list of live objects that it does not own. An object joins through a Registration, one of its own members, and
// leaves when that member dies. Both take constant time and allocate nothing. Not synchronised.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

template <class T>
class Registry;

template <class T>
class Registration {
public:
    Registration() = default;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { Leave(); }

    void Leave()
    {
        m_previous->m_next = m_next;
        m_next->m_previous = m_previous;
        m_previous = m_next = this;
    }

private:
    friend Registry<T>;

    T* m_object = nullptr;
    Registration* m_previous = this;
    Registration* m_next = this;
};

template <class T>
class Registry {
public:
    void Add(T& object, Registration<T>& registration)
    {
        registration.Leave();
        registration.m_object = &object;
        registration.m_previous = m_head.m_previous;
        registration.m_next = &m_head;
        registration.m_previous->m_next = m_head.m_previous = &registration;
    }

    // Oldest first.
    template <class Visitor>
    void ForEach(Visitor visit) const
    {
        for (const Registration<T>* entry = m_head.m_next; entry != &m_head; entry = entry->m_next)
            visit(*entry->m_object);
    }

    uint32_t GetCount() const
    {
        uint32_t count = 0;
        ForEach([&](T&) { ++count; });
        return count;
    }

private:
    Registration<T> m_head;
};

} // namespace Corvane::EngineCore
