#include "ClientCore/Network/Peer/PeerSession.h"

#include <atomic>

namespace Corvane::ClientCore {

namespace {

std::atomic<PeerSessionProvider*> g_provider = nullptr;

} // namespace

PeerSessionProvider* GetPeerSessionProvider()
{
    return g_provider;
}

void SetPeerSessionProvider(PeerSessionProvider* provider)
{
    g_provider = provider;
}

} // namespace Corvane::ClientCore
