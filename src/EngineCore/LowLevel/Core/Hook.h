// A service that a higher layer installs in a lower one: a function, and the user data that it gets as last argument.
// The user data is not owned.
#pragma once

#include <utility>

namespace Corvane::EngineCore {

template <class Signature>
class Hook;

template <class Result, class... Args>
class Hook<Result(Args...)> {
public:
    using Function = Result (*)(Args..., void* userData);

    Hook() = default;
    Hook(Function function, void* userData) : m_function(function), m_userData(userData) {}

    // A hook that calls a member function: Bind<&CacheManager::RemoveFile>(manager).
    template <auto Method, class Owner>
    static Hook Bind(Owner& owner)
    {
        const Function call = [](Args... args, void* userData) {
            return static_cast<Result>((static_cast<Owner*>(userData)->*Method)(std::forward<Args>(args)...));
        };
        return {call, &owner};
    }

    explicit operator bool() const { return m_function != nullptr; }
    void* GetUserData() const { return m_userData; }

    // An empty hook does nothing and answers false, zero or null.
    Result operator()(Args... args) const
    {
        return m_function ? m_function(std::forward<Args>(args)..., m_userData) : Result();
    }

private:
    Function m_function = nullptr;
    void* m_userData = nullptr;
};

} // namespace Corvane::EngineCore
