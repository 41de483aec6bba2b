// Voice as players send it, and as the microphone gives it: the first byte chooses the stream's role (bit 0: a remote
// player's voice to decode, else the microphone's PCM to encode), its channel count (bits 1 and 2, 0 and 3 being
// refused) and its rate (bits 3 to 5, of the rates below); the second the size, less one, of the pieces in which the
// rest arrives. The stream is stepped after each piece as the converter thread would, its output taken as the mix
// takes it.
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Sound/SNDStream.h"
#include "fuzz/FuzzSupport.h"

#include <array>

using namespace Corvane::EngineCore;

namespace {

constexpr std::array<uint16_t, 8> kRates = {8000, 11025, 16000, 22050, 44100, 1, 65535, 0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t format = data[0];
    const size_t pieceSize = size_t(data[1]) + 1;
    std::span<const uint8_t> rest(data + 2, size - 2);

    SNDStream stream;
    stream.SetRoleFlags(format & 1 ? SNDStream::kDecode | SNDStream::kMixed : SNDStream::kEncode);
    stream.SetChannelCount(uint8_t(format >> 1 & 3));
    stream.SetSampleRate(kRates[format >> 3 & 7]);
    stream.SetQuality(0.5f);
    if (!stream.OpenCodec())
        return 0;
    while (!rest.empty()) {
        const std::span<const uint8_t> piece = rest.first(std::min(pieceSize, rest.size()));
        rest = rest.subspan(piece.size());
        {
            const auto lock = stream.LockInput();
            stream.CompactInput();
            (void)stream.GetInput().AddData(piece);
        }
        stream.AddElapsed(0.05f);
        stream.Step();
        const auto lock = stream.LockOutput();
        stream.ConsumeOutput(stream.GetOutput().GetBuffer().GetSize() / 2);
    }
    return 0;
}
