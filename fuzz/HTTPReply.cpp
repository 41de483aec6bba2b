// What a server answers over HTTP, arriving in pieces: the first byte's low seven bits set their size, the rest is the
// stream. The header is found as the connection finds it, read for its status, length, redirect and cookies, and the
// body goes through a request to its data hook, which reads it as a player environment in XML for a running game. With
// the first byte's high bit, the hook is offered the body after every piece and keeps it waiting until it is whole, as
// a login's hook does.
#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "ClientCore/Network/HTTP/HTTPRequest.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "fuzz/FuzzKernel.h"

using namespace Corvane;
using namespace Corvane::ClientCore;
using EngineCore::Buffer;
using EngineCore::Owned;
using EngineCore::String;

namespace {

int32_t ReadEnvironment(const uint8_t* data, int32_t size, uint32_t, bool complete, const String&, void* game,
                        void* waits)
{
    if (!complete && waits)
        return HTTPResult::kWait;
    if (!complete)
        return size > 0 ? size : HTTPResult::kDone;
    if (size > 0) {
        EngineCore::XMLObject document;
        document.CreateFromString(String(std::string_view(reinterpret_cast<const char*>(data), size_t(size))).CStr());
        (void)MessageParser_HTTP::ReadEnvironment(MessageParser_HTTP::FindEnvironment(document),
                                                  *static_cast<EngineCore::Game*>(game));
    }
    return HTTPResult::kDone;
}

void ReadHeader(std::string_view header)
{
    (void)MessageParser_HTTP::ParseStatusCode(header);
    (void)MessageParser_HTTP::IsRedirect(header);
    (void)MessageParser_HTTP::GetFieldValue(header, "Location");
    (void)MessageParser_HTTP::GetFieldValue(header, "content-type");
    String cookies;
    (void)MessageParser_HTTP::ParseCookies(header, cookies);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t pieceSize = (data[0] & 0x7F) + 1;
    const bool waits = data[0] & 0x80;
    std::span<const uint8_t> stream(data + 1, size - 1);
    Fuzzing::PrepareHome();
    const Fuzzing::HomeScope scope;
    const EngineCore::Ref<EngineCore::Game> game = Fuzzing::StartGame();

    const HTTPHooks hooks{.data = ReadEnvironment, .dataUser1 = game.Get(), .dataUser2 = waits ? game.Get() : nullptr};
    Owned<HTTPRequest> request =
        HTTPRequest::Create({.url = String("http://127.0.0.1/environment")}, String("127.0.0.1"), hooks);
    if (!request)
        std::abort();

    Buffer received;
    String header;
    uint32_t searched = 0;
    while (!stream.empty()) {
        const std::span<const uint8_t> piece = stream.first(std::min(pieceSize, stream.size()));
        stream = stream.subspan(piece.size());
        if (request->HasHeader()) {
            request->AddExternalProgress(piece, 0, nullptr, false);
            if (waits && request->DeliverData())
                break;
            continue;
        }
        (void)received.AddData(piece);
        Buffer body;
        if (!MessageParser_HTTP::SplitHeader(received, header, body, searched)) {
            searched = received.GetSize();
            if (searched > HTTPRequest::kMaxHeaderSize)
                break;
            continue;
        }
        ReadHeader(header.View());
        request->AddExternalProgress(body.GetBytes(), 0, header.CStr(), false);
    }
    if (request->HasHeader()) {
        if (request->HasAnnouncedLength())
            request->AddExternalProgress({}, 0, nullptr, true); // the peer closed
        else
            request->CompleteWithWhatArrived();
        (void)request->DeliverData();
        request->TakeCookies();
    }
    game->Stop();
    return 0;
}
