// A 32-bit stand-in for an object's address, for byte streams that may outlive the object. The object holds its Token
// as a member; once that is revoked or destroyed, the values it gave out resolve to nothing. Main thread only.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

enum class TokenKind : uint8_t { Object, User, HUDComponent, HUDAction, HUDTimer };

class Token {
public:
    static constexpr uint32_t kNone = 0;

    Token() = default;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { Revoke(); }

    // The same value until it is revoked. kNone when the table is full.
    uint32_t Issue(TokenKind kind, void* owner);
    void Revoke();

    // Null unless the value is a living token of that kind.
    static void* Resolve(uint32_t value, TokenKind kind);

private:
    uint32_t m_value = kNone;
};

} // namespace Corvane::EngineCore
