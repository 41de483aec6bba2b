// Typing into the focused edit box.
#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include "EngineCore/LowLevel/Core/Text/Unicode.h"

namespace Corvane::EngineCore {

namespace {

// kKey… of the input package.
enum Key : uint8_t {
    kKeyZ = 25,
    kKeyLShift = 28,
    kKeyRShift = 29,
    kKeyRight = 32,
    kKeyLeft = 33,
    kKeySpace = 36,
    kKeyHome = 39,
    kKeyEnd = 40,
    kKeyDelete = 42,
    kKey0 = 56,
    kKeyBackspace = 76,
    kKeyPercent = 114,
};

// The byte that each key types where the device gives no characters, from kKeyComma (77) on. 98 types 0x80.
constexpr uint8_t kPunctuation[] = {
    0x2C, 0x21, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x5B, 0x5D, 0x7B, 0x7D, 0x28, 0x29, 0x5F, 0x2E, 0x23,
    0x2F, 0x5C, 0x24, 0x80, 0x26, 0x2D, 0x2B, 0x2A, 0x27, 0x60, 0x22, 0x7C, 0xE8, 0xE9, 0xE0, 0xE7, 0xF9,
};
constexpr uint8_t kFirstPunctuationKey = 77;

// 0 for a key that types nothing.
uint8_t GetTypedByte(uint8_t key, bool shift)
{
    if (key <= kKeyZ)
        return uint8_t((shift ? 'A' : 'a') + key);
    if (key >= kKey0 && key < kKey0 + 20)
        return uint8_t('0' + (key - kKey0) % 10);
    if (key == kKeySpace)
        return ' ';
    if (key >= kFirstPunctuationKey && key < kFirstPunctuationKey + std::size(kPunctuation))
        return kPunctuation[key - kFirstPunctuationKey];
    if (key == kKeyPercent)
        return '%';
    return 0;
}

// The keys that edit rather than type. False for any other.
bool Edit(HUDElement& edit, uint8_t key)
{
    switch (key) {
    case kKeyRight: edit.EditMoveCursorRight(); return true;
    case kKeyLeft: edit.EditMoveCursorLeft(); return true;
    case kKeyHome: edit.EditSetCursorPos(0); return true;
    case kKeyEnd:
        edit.EditSetCursorPos(uint16_t(std::min<uint32_t>(edit.GetText().GetCharCount(), 0xFFFF)));
        return true;
    case kKeyDelete: edit.EditDeleteCharAfterCursor(); return true;
    case kKeyBackspace: edit.EditDeleteCharBeforeCursor(); return true;
    default: return false;
    }
}

// Control, shift, the arrows, escape, return, the page keys, tab and alt type nothing in UTF-8.
bool TypesNothing(uint8_t key)
{
    return (key >= 26 && key <= 31) || key == 34 || key == 35 || key == 37 || key == 38 || key == 43 || key == 112 ||
           key == 113;
}

} // namespace

void HUDTree::ProcessTextEntry(HUDElement& edit)
{
    const bool shift = m_input.keysDown.Get(kKeyLShift) || m_input.keysDown.Get(kKeyRShift);
    const bool utf8 = edit.GetTextStyle().encoding == 1;
    if (m_input.keyboardEventsActive) {
        for (const INPDevice::KeyboardEvent& event : m_input.keyboardEvents) {
            if (!event.down || Edit(edit, event.key))
                continue;
            if (!utf8) {
                if (const uint8_t byte = GetTypedByte(event.key, shift))
                    edit.EditInsertChar(byte);
            } else if (event.key == kKeySpace) {
                edit.EditInsertChar(' ');
            } else if (const auto character = uint16_t(event.character); character != 0 && !TypesNothing(event.key)) {
                char bytes[Unicode::kMaxEncodedSize];
                const uint32_t count = Unicode::EncodeUTF8(character, bytes);
                edit.EditInsertBytes({reinterpret_cast<const uint8_t*>(bytes), count});
            }
        }
        return;
    }

    // Without events, the keys that went down in this frame, in a fixed order.
    const auto pressed = [&](uint8_t key) { return m_input.keysPressed.Get(key); };
    const auto type = [&](uint8_t key) {
        if (pressed(key))
            edit.EditInsertChar(GetTypedByte(key, shift));
    };
    for (uint8_t key = 0; key <= kKeyZ; ++key)
        type(key);
    for (uint8_t key = kKey0; key < kKey0 + 20; ++key)
        type(key);
    type(kKeySpace);
    for (uint8_t key = kFirstPunctuationKey; key < kFirstPunctuationKey + std::size(kPunctuation); ++key)
        type(key);
    type(kKeyPercent);
    for (const uint8_t key : {kKeyBackspace, kKeyDelete, kKeyLeft, kKeyRight, kKeyEnd, kKeyHome}) {
        if (pressed(key))
            Edit(edit, key);
    }
}

} // namespace Corvane::EngineCore
