// A player's saved environment, binary or XML. What decodes is encoded again, and read back: past the first trip, which
// turns the values of other types into nil, every trip must give the same bytes, since the file keeps numbers, texts
// and booleans whatever they hold.
#include "ClientCore/Game/EnvironmentFile.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdlib>

using namespace Corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)Fuzzing::Home();
    const std::optional<EngineCore::AIHashTable> variables = ClientCore::EnvironmentFile::Decode({data, size});
    if (!variables)
        return 0;
    const std::optional<EngineCore::Buffer> first = ClientCore::EnvironmentFile::Encode(*variables);
    if (!first)
        return 0; // more than the file's counts can hold
    const auto trip = [](const EngineCore::Buffer& file) {
        const std::optional<EngineCore::AIHashTable> read = ClientCore::EnvironmentFile::Decode(file.GetBytes());
        if (!read)
            std::abort(); // what was written cannot be read
        std::optional<EngineCore::Buffer> written = ClientCore::EnvironmentFile::Encode(*read);
        if (!written)
            std::abort();
        return std::move(*written);
    };
    const EngineCore::Buffer second = trip(*first);
    if (!std::ranges::equal(trip(second).GetBytes(), second.GetBytes()))
        std::abort(); // a value changed on the way
    return 0;
}
