// The byte stream of the binary session protocol, as a peer sends it: the first byte chooses the end that hears it
// (a client, or a server's end of a client that must greet first) and the size of the pieces in which it arrives; the
// rest is the stream. The connection sorts whole frames into its inbox, and every payload is read by each reader of
// its kind, as the main thread takes them.
#include "ClientCore/Messaging/QMBINFrame.h"
#include "ClientCore/Messaging/MessageBuilder_QMBIN.h"
#include "ClientCore/Network/QMBIN/QMBINRequest.h"
#include "ClientCore/Network/Transport.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "fuzz/FuzzSupport.h"

using namespace Corvane::ClientCore;
using Corvane::EngineCore::Buffer;
using Corvane::EngineCore::Owned;
using Corvane::EngineCore::String;

namespace {

constexpr uint32_t kKey = 0xBEEF;

// Gives the stream in pieces, then says that the peer has closed.
class Peer final : public Transport {
public:
    Peer(std::span<const uint8_t> stream, size_t pieceSize) : m_stream(stream), m_pieceSize(pieceSize) {}

    bool Connect() override { return true; }
    void Close() override { m_closed = true; }
    bool IsConnected() const override { return !m_closed; }
    int32_t Send(std::span<const uint8_t> bytes) override { return int32_t(bytes.size()); }
    int32_t Receive(Buffer& buffer) override
    {
        if (m_stream.empty())
            return kEndOfStream;
        const std::span<const uint8_t> piece = m_stream.first(std::min(m_pieceSize, m_stream.size()));
        m_stream = m_stream.subspan(piece.size());
        return buffer.AddData(piece) ? int32_t(piece.size()) : kFailed;
    }

private:
    std::span<const uint8_t> m_stream;
    size_t m_pieceSize;
    bool m_closed = false;
};

class Endpoint final : public QMBINEndpoint {
public:
    const MessageBuilder_QMBIN::FrameContext& GetFrameContext() const override { return m_context; }
    bool AcceptsApplicationKey(uint32_t key) const override { return key == kKey; }
    Owned<Transport> MakeTransport(TransportMode, const String&, uint16_t) override { return nullptr; }

private:
    MessageBuilder_QMBIN::FrameContext m_context{.tag = kClientTag};
};

template <class Read>
void ForEachFrame(const Buffer& frames, Read read)
{
    std::span<const uint8_t> rest = frames.GetBytes();
    QMBINFrame frame;
    while (rest.size() >= kFrameHeaderSize && ReadFrame(rest, frame) == FrameRead::Complete) {
        read(frame);
        rest = rest.subspan(kFrameHeaderSize + frame.payload.size());
    }
}

void ReadSystemPayload(std::span<const uint8_t> payload)
{
    (void)ReadHelloRequest(payload);
    (void)ReadHelloAnswer(payload);
    (void)ReadJoinSession(payload);
    (void)ReadSingleWord(payload);
    uint32_t count = 0;
    if (const auto users = ReadSoundDiffusionList(payload, count); users && users->size() < count * sizeof(uint32_t))
        std::abort(); // the ids are said to stay in the payload
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto role = data[0] & 1 ? QMBINRequest::Role::ServedClient : QMBINRequest::Role::Client;
    const size_t pieceSize = (data[0] >> 1) + 1;
    Endpoint endpoint;
    QMBINRequest request(endpoint, role);
    request.Adopt(Corvane::EngineCore::MakeOwned<Peer>({}, std::span(data + 1, size - 1), pieceSize), 0x7F000001);
    // The main thread's part: it binds the user who greeted, and takes what arrived, which lets reading go on.
    while (request.ReceiveStep()) {
        if (request.HasGreeted() && !request.IsBound())
            request.Bind(7);
        QMBINRequest::Inbox& inbox = request.Fetch();
        ForEachFrame(inbox.system, [](const QMBINFrame& frame) { ReadSystemPayload(frame.payload); });
        ForEachFrame(inbox.messages, [](const QMBINFrame& frame) { (void)ReadMessageRecord(frame.payload); });
        ForEachFrame(inbox.sound, [](const QMBINFrame& frame) { (void)ReadSound(frame.payload); });
        inbox.Empty();
        if (!request.WantsInput() && !request.HasUndelivered())
            std::abort(); // it would wait for ever
    }
    return 0;
}
