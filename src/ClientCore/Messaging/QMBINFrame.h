// The frames of the binary session protocol. Each is a 17-byte header and a payload:
//
//     tag "SMN3" or "SMS3" (4), kind (1), payload length (u32), first id (u32), second id (u32), payload
//
// All integers are little-endian. Strings inside payloads are a u32 count that includes the terminating zero, then
// the text and the zero. A reader finds frames in a byte stream with FindFrame and takes each apart with ReadFrame,
// which never reads outside the frame; the payload readers below never read outside the payload.
//
// Free functions without state; any thread.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/HighLevel/Game/Message.h"

#include <array>
#include <optional>
#include <span>

namespace Corvane::EngineCore {
class Buffer;
}

namespace Corvane::ClientCore {

enum class QMBINFrameKind : uint8_t {
    System = 'S',
    UserMessage = 'M',
    SceneMessage = 'B',
    BroadcastMessage = 'C', // read and relayed, never written here
    Sound = 'N',
};

enum class QMBINCommand : uint32_t {
    JoinSession = 1,
    LeaveSession = 2,
    Hello = 4,
    SceneChanged = 16,
    SceneLeft = 32,
    SoundDiffusionList = 64,
    Ping = 256,
    Pong = 512,
    ServerClosed = 1024, // read, never written here
};

inline constexpr std::string_view kClientTag = "SMN3";
inline constexpr std::string_view kServerTag = "SMS3";
inline constexpr uint32_t kFrameHeaderSize = 17;
// A peer that announces more is not one of ours: its connection closes.
inline constexpr uint32_t kMaxFramePayload = 1u << 20;
inline constexpr uint8_t kHelloUserMarker = 'U';
inline constexpr std::string_view kDefaultSessionName = "Default";

struct QMBINFrameHeader {
    QMBINFrameKind kind = QMBINFrameKind::System;
    uint32_t length = 0;
    uint32_t firstID = 0;
    uint32_t secondID = 0;
};

// Where the earliest frame tag, of either kind, starts at or after `start` in the used bytes; nullopt when none does.
// A partial tag at the very end counts as none yet.
std::optional<uint32_t> FindFrame(const Buffer& stream, uint32_t start = 0);

struct QMBINFrame {
    QMBINFrameHeader header;
    std::span<const uint8_t> payload;
};

enum class FrameRead { Complete, Incomplete, Oversized };
// Reads the frame whose tag starts `bytes`. Incomplete until the whole payload is there; Oversized, at once, for a
// length above kMaxFramePayload.
FrameRead ReadFrame(std::span<const uint8_t> bytes, QMBINFrame& frame);

// Appends the header; the caller appends exactly `length` payload bytes.
void WriteFrameHeader(std::string_view tag, const QMBINFrameHeader& header, Buffer& output);
void WriteFrameString(std::string_view text, Buffer& output);

// Payloads. Each gives nullopt when a field, count or string does not fit the payload, or when bytes are left over.
struct HelloAnswer {
    struct Session {
        std::string_view name;
        uint32_t userCount = 0;
    };
    static constexpr uint32_t kMaxSessions = 64;
    std::array<Session, kMaxSessions> sessions{};
    uint32_t sessionCount = 0;
    // Present when the sessions are followed by 'U' and the id; another byte there leaves the rest unread.
    std::optional<uint32_t> userID;
};
std::optional<uint32_t> ReadHelloRequest(std::span<const uint8_t> payload);
std::optional<HelloAnswer> ReadHelloAnswer(std::span<const uint8_t> payload);

struct JoinRequest {
    uint32_t applicationKey = 0;
    std::string_view sessionName;
};
std::optional<JoinRequest> ReadJoinSession(std::span<const uint8_t> payload);
// SceneChanged's scene id.
std::optional<uint32_t> ReadSingleWord(std::span<const uint8_t> payload);
// At most kMaxDiffusionUsers ids, which stay in the payload.
inline constexpr uint32_t kMaxDiffusionUsers = 1024;
std::optional<std::span<const uint8_t>> ReadSoundDiffusionList(std::span<const uint8_t> payload, uint32_t& count);

struct SoundPayload {
    uint16_t rate = 0;
    uint8_t channels = 0;
    std::span<const uint8_t> samples;
};
std::optional<SoundPayload> ReadSound(std::span<const uint8_t> payload);

// The one AI record of an 'M' or 'B' payload, or nullopt when the payload is not exactly one valid record.
std::optional<MessageAddress> ReadMessageRecord(std::span<const uint8_t> payload);

} // namespace Corvane::ClientCore
