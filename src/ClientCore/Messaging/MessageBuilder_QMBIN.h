// Writes the frames of the binary session protocol (see QMBINFrame.h) from the game's state, and reads the first
// fields of the AI records that the game's message manager queues for other users.
//
// Free functions. The scratch buffer of the sound writer is shared by every thread under a lock.
#pragma once

#include "ClientCore/Messaging/QMBINFrame.h"

namespace Corvane::EngineCore {
class Timer;
struct NetworkInfos;
} // namespace Corvane::EngineCore

namespace Corvane::ClientCore {
class GameManager;
}

namespace Corvane::ClientCore::MessageBuilder_QMBIN {

// What one end of a connection writes with: given by its connection manager, so that a host and clients may share
// a process.
struct FrameContext {
    GameManager* game = nullptr;
    std::string_view tag = kServerTag;
    bool serving = false;
    // The kernel's record: the current server and session, whose name a join carries. Null for none.
    const EngineCore::NetworkInfos* kernelInfos = nullptr;
    // Restarted when the local user pings, to time the round trip. Null for none.
    Timer* roundTrip = nullptr;
};

// Appends the system frame of the command about the user; false, writing nothing, without a game manager. An
// unknown command, or one whose data are missing (no session name, no player), writes nothing and gives true.
// A client follows a join or a leave with a greeting.
bool WriteSystemMessage(const FrameContext& context, uint32_t userID, uint32_t command, Buffer& output);

// Replaces the output, which may be the sound buffer itself, with one sound frame. The format word holds the rate in
// its low 16 bits and the channel count in bits 16 to 23.
bool WriteSoundMessage(std::string_view tag, const Buffer* sound, uint32_t userID, uint32_t secondID, uint32_t format,
                       Buffer& output);
// Lets the scratch buffer's storage go.
void ReleaseFrameScratchBuffer();

// Wraps the record at the front of `records` into a user or scene frame appended to `output`, when there is one,
// and moves past it; but a scene record written to an output stays in front and gives false, so that the caller also
// delivers it locally. A record that does not fit moves the reader to its end and gives true.
bool WriteAIMessage(std::string_view tag, CommandReader& records, uint32_t senderID, uint32_t targetID, Buffer* output);

// Whether the record at the front of `records` leaves the engine: a user event for another user than `target`, which
// then takes that user's id, or a scene event, whose scene id `target` takes. Consumes nothing.
bool ReadAIMessageTarget(const CommandReader& records, uint32_t& target);
// For a user event at the front: the model name followed by the handler name, the argument count, and where the
// arguments after the handler's name begin, from the start of the record. 0 for anything else. Consumes nothing.
size_t ReadAIMessageHandler(const CommandReader& records, String& name, uint8_t& argumentCount);

} // namespace Corvane::ClientCore::MessageBuilder_QMBIN
