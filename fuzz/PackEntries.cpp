// Packs whose checksums and scrambling are sound, so that what lies behind them is reached: either old entries whose
// NRV2B streams and sizes come straight from the input, or entries of any version written out whole, which must read
// back as they went in.
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "authoring/PackWriter.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

using namespace Corvane::EngineCore;
using Corvane::Authoring::PackWriter;

namespace {

constexpr int kMaxEntries = 8;

void Append(std::vector<uint8_t>& bytes, uint32_t value, int width = 4)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// Version 1 has no table checksum, and a key of 0 leaves everything unscrambled.
std::vector<uint8_t> RawStreams(FuzzedDataProvider& input, std::vector<std::string>& names)
{
    std::vector<uint8_t> table, streams;
    const int count = input.ConsumeIntegralInRange(1, kMaxEntries);
    for (int index = 0; index < count; ++index) {
        const std::string stream = input.ConsumeRandomLengthString(4096);
        const uint32_t unpackedSize = input.ConsumeIntegral<uint32_t>();
        const std::string name = "e" + std::to_string(index);
        Append(table, uint32_t(name.size()));
        table.insert(table.end(), name.begin(), name.end());
        Append(table, uint32_t(streams.size()));
        Append(table, uint32_t(stream.size()));
        Append(table, unpackedSize);
        Append(table, Crc32::Compute(stream));
        Append(table, input.ConsumeIntegral<uint16_t>(), 2);
        streams.insert(streams.end(), stream.begin(), stream.end());
        names.push_back(name);
    }
    std::vector<uint8_t> pack = {1};
    for (const uint32_t field : {8u, 0u, 0u, 0u, uint32_t(count), uint32_t(25 + table.size())})
        Append(pack, field);
    pack.insert(pack.end(), table.begin(), table.end());
    pack.insert(pack.end(), streams.begin(), streams.end());
    return pack;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::string> names, contents;
    std::vector<uint8_t> bytes;
    const bool raw = input.ConsumeBool();
    if (raw) {
        bytes = RawStreams(input, names);
    } else {
        PackWriter writer(input.ConsumeIntegralInRange<uint8_t>(1, PackWriter::kNewestVersion));
        const int count = input.ConsumeIntegralInRange(1, kMaxEntries);
        for (int index = 0; index < count; ++index) {
            names.push_back("e" + std::to_string(index));
            contents.push_back(input.ConsumeRandomLengthString(1 << 16));
            writer.Add(names.back(), contents.back(),
                       input.ConsumeBool() ? PackWriter::Storage::Stored : PackWriter::Storage::Compressed);
        }
        bytes = writer.Build();
    }

    const String path = Corvane::Fuzzing::WriteInput("entries.qmk", bytes.data(), bytes.size());
    PakFile pack;
    pack.SetEnabled(true);
    if (!pack.Open(path)) {
        if (!raw)
            std::abort(); // a pack written whole must open
        return 0;
    }
    for (size_t index = 0; index < names.size(); ++index) {
        Buffer content;
        uint32_t totalSize = 0;
        const bool read = pack.OpenFile(names[index], content, totalSize);
        if (!raw && (!read || content.GetText() != contents[index]))
            std::abort(); // an entry written whole must read back as it went in
    }
    return 0;
}
