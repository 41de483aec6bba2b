// The client's configuration file: lines of "key=value". A Config is short-lived: load it, change it, write it back.
// Keys that it does not know keep their values and their places.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"

namespace Corvane::ClientCore {

class Config {
public:
    static constexpr std::string_view kFileName = "VZRClient.cfg";
    static constexpr uint32_t kMaxRecordCount = 64;

    // Without a path, the default one.
    explicit Config(bool load, const String& path = {});
    // In the kernel's home directory; empty while there is none.
    static String GetDefaultPath();

    // Both give the number of records.
    uint32_t Parse();
    uint32_t Write() const;
    uint32_t GetRecordCount() const { return m_records.GetCount(); }

    // Of a key that occurs twice, the first record counts.
    const String* Get(std::string_view key) const;
    std::optional<int32_t> GetInt(std::string_view key) const;
    // False for a new key when the file is full.
    bool Set(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, int32_t value) { return Set(key, String::Format("%i", value)); }

private:
    struct Record {
        String key;
        String value;
    };

    void ParseLine(std::string_view line);
    bool Append(std::string_view key, std::string_view value);

    String m_path;
    Array<Record> m_records;
};

} // namespace Corvane::ClientCore
