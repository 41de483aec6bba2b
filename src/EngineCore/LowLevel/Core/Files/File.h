// The reader and writer of every data file. A file is held in memory: opening for load brings it in whole (or, when
// streamed, a window of it), and closing a file opened for save writes it out. One thread uses a File at a time.
//
// Reads never fail one by one. Past the end they give neutral values and raise the overrun flag, so a loader reads a
// whole record and then asks once:
//
//     file >> m_name >> m_kind >> m_flags >> m_position;
//     if (FileSection section{file})                        // leaving it skips what was not read
//         m_keys.Resize(file.ReadCount(kStoredKeySize));    // 0 unless that many keys can be there
//     return !file.HasOverrun();
//
// A record that is both read and written lists its fields once, and then works with >>, << and Transfer:
//
//     static void Fields(auto& self, File& file) { file.Transfer(self.time, StoredAs<uint8_t>(self.kind)); }
//
// Binary files are little-endian and unpadded. Numbers, enumerations and Flags take their own width, a bool one byte.
// A String or an Array is a 32-bit count and then its items; a std::array is its items alone.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Hook.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Core/Thread.h"

#include <array>
#include <bit>

namespace Corvane::EngineCore {

static_assert(std::endian::native == std::endian::little, "Values are copied to and from files as they lie in memory");

class File;
class FileManager;
struct GFXColor;
struct Quaternion;
struct Vector2;
struct Vector3;
struct WaveFunction;

// No file field is wider than 32 bits, so a size_t or a double cannot slip into one.
template <class T>
concept FileNumber = std::is_arithmetic_v<T> && !std::same_as<T, bool> && sizeof(T) <= 4;

template <class T>
concept FileRecord = requires(T& record, File& file)
{
    T::Fields(record, file);
};

struct LoadOptions {
    bool binary = true;
    // In text mode a string read takes one token, which ends at any of these characters.
    std::string_view delimiters = " ";
    bool skipLeadingDelimiters = true;
    // Asks for a window of the file, which the file manager keeps filling.
    bool streamed = false;
};

class File {
public:
    static constexpr uint32_t kStreamWindowSize = 0x40000;
    static constexpr uint32_t kDefaultSaveCapacity = 0x100000;
    static constexpr uint32_t kNoLimit = 0xFFFFFFFF;
    // With these options a string read takes all the text that remains.
    static constexpr LoadOptions kWholeText = {.binary = false, .delimiters = "", .skipLeadingDelimiters = false};

    // Offers a file that is being downloaded, and answers whether it knows it. `progress` comes in as the least that
    // the caller accepts and goes out as the actual one. The callback either fills the file's buffer, or replaces
    // `path` by that of a local copy whose content starts at `dataOffset`. It also runs on the file manager's thread.
    using StreamCallback =
        Hook<bool(String& path, File& file, float& progress, uint32_t& dataOffset, uint32_t& totalSize)>;
    using CloseCallback = Hook<void(const String& path, bool fromStream)>;

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { Close(); }

    // Opening and closing

    // Tries the content cache, the packs, the stream callback, the disk, then the disk under the home directory.
    // A file that is still streaming is left as it is.
    [[nodiscard]] bool OpenForLoad(std::string_view name, const LoadOptions& options = {});
    // Reads a copy of bytes that are already in memory.
    [[nodiscard]] bool OpenBytes(std::span<const uint8_t> bytes, const LoadOptions& options = {});
    // Always true: the disk is not touched before Close.
    [[nodiscard]] bool OpenForSave(std::string_view name, bool binary = true,
                                   uint32_t initialCapacity = kDefaultSaveCapacity);
    // False when a file opened for save did not reach the disk, which leaves any older file whole.
    bool Close();
    // Closes without writing, for a save that cannot be completed.
    void Discard();

    bool IsOpen() const { return m_open; }
    bool IsReadOnly() const { return m_readOnly; }
    bool IsBinary() const { return m_binary; }
    const String& GetPath() const { return m_path; }

    Buffer& GetBuffer() { return m_content; }
    const Buffer& GetBuffer() const { return m_content; }
    uint32_t GetPosition() const { return m_position; }
    uint32_t GetRemaining() const { return m_content.GetSize() - std::min(m_position, m_content.GetSize()); }
    uint8_t GetLastByte() const { return m_lastByte; }

    // Whether a read wanted more than was there, or met corrupt data. Stays set until the next opening.
    bool HasOverrun() const { return m_overrun; }
    // For a loader that meets a value it cannot accept, so that its callers fail as they do for a cut file.
    void SetOverrun() { m_overrun = true; }

    // Values

    template <FileNumber T>
    File& operator>>(T& value);
    template <FileNumber T>
    File& operator<<(T value);

    File& operator>>(bool& value) { return value = Read<uint8_t>() != 0, *this; }
    File& operator<<(std::same_as<bool> auto value) { return *this << uint8_t(value); }

    // Any stored value is taken: check it before it indexes a table, or use ReadEnum.
    template <class Enum>
    requires std::is_enum_v<Enum> File& operator>>(Enum& value)
    {
        return value = Enum(Read<std::underlying_type_t<Enum>>()), *this;
    }
    template <class Enum>
    requires std::is_enum_v<Enum> File& operator<<(Enum value) { return *this << ToUnderlying(value); }

    template <class Enum>
    File& operator>>(Flags<Enum>& flags)
    {
        return flags = Flags<Enum>(Read<Enum>()), *this;
    }
    template <class Enum>
    File& operator<<(Flags<Enum> flags)
    {
        return *this << flags.GetBits();
    }

    File& operator>>(String& text) { return ReadString(text, kNoLimit); }
    File& operator<<(std::string_view text);
    // A stored count above the limit gives the empty string and skips only the count.
    File& ReadString(String& text, uint32_t limit);

    File& operator>>(Vector2& vector);
    File& operator<<(const Vector2& vector);
    File& operator>>(Vector3& vector);
    File& operator<<(const Vector3& vector);
    File& operator>>(Quaternion& rotation);
    File& operator<<(const Quaternion& rotation);
    // Stored as alpha, blue, green, red.
    File& operator>>(GFXColor& color);
    File& operator<<(const GFXColor& color);
    // 20 bytes: the type, three spare bytes and the four parameters.
    File& operator>>(WaveFunction& wave);
    File& operator<<(const WaveFunction& wave);

    template <FileRecord T>
    File& operator>>(T& record)
    {
        return T::Fields(record, *this), *this;
    }
    template <FileRecord T>
    File& operator<<(const T& record)
    {
        return T::Fields(record, *this), *this;
    }

    template <class T>
    T Read()
    {
        T value{};
        *this >> value;
        return value;
    }

    // A value above `last` raises the overrun flag and gives the enumerator 0.
    template <class Enum>
    Enum ReadEnum(Enum last);

    // Reads the fields from a file opened for load, and writes them to one opened for save.
    template <class... Fields>
    File& Transfer(Fields&&... fields)
    {
        return (TransferOne(fields), ..., *this);
    }

    // Counts. `minItemSize` is the least that one item takes in the file.

    // Whether so many items can still follow; if not, the overrun flag is raised.
    bool CheckCount(uint64_t count, uint32_t minItemSize);
    // A count stored as a `Stored`, or 0 when it fails CheckCount.
    template <std::unsigned_integral Stored = uint32_t>
    uint32_t ReadCount(uint32_t minItemSize)
    {
        const uint32_t count = Read<Stored>();
        return CheckCount(count, minItemSize) ? count : 0;
    }
    // CheckCount for items that follow as a compressed block, to be asked before their memory is allocated.
    bool CheckCompressedCount(uint64_t count, uint32_t itemSize);

    // Blocks of elementSize * count bytes. Nothing happens for a null pointer or no bytes. What cannot be read is
    // zeroed, and what a compressed block holds beyond that size is passed over.

    File& ReadBuffer(void* destination, uint32_t elementSize, uint32_t count);
    File& WriteBuffer(const void* source, uint32_t elementSize, uint32_t count);
    File& ReadCompressedBuffer(void* destination, uint32_t elementSize, uint32_t count);
    File& WriteCompressedBuffer(const void* source, uint32_t elementSize, uint32_t count);
    // The next bytes without a copy, valid until the file closes; none when fewer remain.
    std::span<const uint8_t> ReadBytes(uint64_t size);
    File& Skip(uint64_t size) { return ReadBytes(size), *this; }

    // Sections: a 32-bit size, then the payload. FileSection pairs these calls.

    bool BeginWriteSection();
    bool EndWriteSection();
    // False when no size can be read. At the very end of the file that is no overrun: the section is just absent.
    bool BeginReadSection();
    bool EndReadSection();
    uint32_t GetCurrentSectionSize() const { return m_sections.IsEmpty() ? 0 : m_sections.GetLast().size; }
    // Lets a loader that recurses bound its nesting.
    uint32_t GetSectionDepth() const { return m_sections.GetCount(); }

    // Streaming. The consumer holds the lock while it looks at the window, takes bytes off its front (RemoveLeft) or
    // asks for the total size. Once IsStreaming is false, what the window holds is the last of the file.

    bool IsStreaming() const { return m_streaming; }
    uint32_t GetTotalSize() const { return m_totalSize; }
    [[nodiscard]] std::unique_lock<Mutex> Lock() { return std::unique_lock(m_lock); }
    bool SetLocked(bool locked);

    // Process-wide. Once a setter returns, the previous one is no longer running.
    static void SetStreamCallback(StreamCallback callback);
    static void SetCloseCallback(CloseCallback callback);

    // The content key that the open packs record for a name; 0 when they have none.
    static uint32_t GetPakFileCRC(std::string_view name);

private:
    friend class FileManager;

    struct Section {
        uint32_t start; // of the size field
        uint32_t size;  // of the payload
    };

    enum class StreamSource : uint8_t { DownloadNotStarted, Pack, Disk, DownloadInMemory, DownloadOnDisk };

    template <class T>
    void TransferOne(T& field);
    void WriteBytes(const void* bytes, uint64_t size);
    uint8_t ReadByte();
    bool ParseText(float& value);
    bool ParseText(int32_t& value);
    void PrintText(float value);
    void PrintText(int32_t value);
    void ReadToken(String& token);
    File& WriteFloats(std::initializer_list<float> values);

    void BeginOpening(std::string_view name, bool binary, bool readOnly);
    void BeginLoading(std::string_view name, const LoadOptions& options);
    [[nodiscard]] bool LoadFromCache(uint32_t window);
    [[nodiscard]] bool LoadFromPacks(uint32_t window);
    [[nodiscard]] bool LoadFromDownload(uint32_t window);
    [[nodiscard]] bool LoadLocalCopy(uint32_t window);
    [[nodiscard]] bool LoadFromDisk(const String& path, uint32_t window);
    [[nodiscard]] bool LoadFromHomeDirectory(uint32_t window);
    bool WriteToDisk();
    void OfferToCache() const;

    bool CallStreamCallback(String& path, float& progress, uint32_t& dataOffset);
    void CallCloseCallback() const;
    void StartStreaming();
    void FillWindow(FileManager& manager);
    bool AppendFromPack(FileManager& manager);
    bool AppendFromDisk();
    bool AppendFromDownload();
    uint32_t GetWindowRoom() const { return m_content.GetCapacity() - m_content.GetSize(); }

    Buffer m_content;
    String m_path;
    String m_requestedName;
    String m_delimiters;
    Array<Section> m_sections;
    uint32_t m_position = 0;
    uint32_t m_streamOffset = 0; // in the whole file, of the first byte not yet brought into the window
    uint32_t m_totalSize = 0;
    uint8_t m_lastByte = 0;
    bool m_binary = false;
    bool m_open = false;
    bool m_readOnly = false;
    bool m_skipLeadingDelimiters = true;
    bool m_fromStream = false;
    bool m_overrun = false;
    bool m_writeFailed = false;

    Mutex m_lock;
    std::atomic<bool> m_streaming = false;
    bool m_registered = false; // with the file manager, at some time since the opening
    StreamSource m_streamSource = StreamSource::DownloadNotStarted;
};

// A section for the length of a scope: entered in a file opened for load, written in one opened for save.
class FileSection {
public:
    explicit FileSection(File& file)
        : m_file(file), m_entered(file.IsReadOnly() ? file.BeginReadSection() : file.BeginWriteSection())
    {}
    FileSection(const FileSection&) = delete;
    FileSection& operator=(const FileSection&) = delete;
    ~FileSection()
    {
        if (m_entered)
            m_file.IsReadOnly() ? m_file.EndReadSection() : m_file.EndWriteSection();
    }

    explicit operator bool() const { return m_entered; }
    // Of a section being read.
    bool IsEmpty() const { return !m_entered || m_file.GetCurrentSectionSize() == 0; }

private:
    File& m_file;
    bool m_entered;
};

// A field whose stored type is not its type in memory: file >> StoredAs<uint8_t>(m_kind).
template <class Stored, class T>
struct StoredField {
    T& value;

    friend File& operator<<(File& file, StoredField field) { return file << static_cast<Stored>(field.value); }
    friend File& operator>>(File& file, StoredField field) requires(!std::is_const_v<T>)
    {
        return field.value = static_cast<T>(file.Read<Stored>()), file;
    }
};

template <class Stored, class T>
StoredField<Stored, T> StoredAs(T& value)
{
    return {value};
}

// One bit of a Flags, stored as a bool: file >> FlagByte(m_flags, LightFlag::Dynamic).
template <class Set, class Enum>
struct FlagByte {
    FlagByte(Set& flags, Enum flag) : flags(flags), flag(flag) {}

    Set& flags;
    Enum flag;

    friend File& operator<<(File& file, FlagByte field) { return file << field.flags.Has(field.flag); }
    friend File& operator>>(File& file, FlagByte field) requires(!std::is_const_v<Set>)
    {
        return field.flags.Set(field.flag, file.Read<bool>()), file;
    }
};

// A field that nothing uses: passed over when read, and written as `value`.
template <class T>
struct Spare {
    T value{};

    friend File& operator<<(File& file, const Spare& field) { return file << field.value; }
    friend File& operator>>(File& file, const Spare&) { return file.Read<T>(), file; }
};

template <class T, size_t Count>
File& operator>>(File& file, std::array<T, Count>& items)
{
    for (T& item : items)
        file >> item;
    return file;
}

template <class T, size_t Count>
File& operator<<(File& file, const std::array<T, Count>& items)
{
    for (const T& item : items)
        file << item;
    return file;
}

template <class T, MemoryTag Tag>
File& operator>>(File& file, Array<T, Tag>& items)
{
    items.RemoveAll();
    const uint32_t count = file.ReadCount(FileNumber<T> ? sizeof(T) : 1);
    // An item may be far larger in memory than in the file, so a false count must not be believed all at once.
    for (uint32_t index = 0; index < count && !file.HasOverrun(); ++index) {
        const bool hasRoom = index < items.GetCapacity() || items.Reserve(std::min(count - index, 3 * index + 256));
        if (hasRoom && items.Emplace() != kNoIndex)
            file >> items.GetLast();
        else
            file.SetOverrun();
    }
    return file;
}

template <class T, MemoryTag Tag>
File& operator<<(File& file, const Array<T, Tag>& items)
{
    file << items.GetCount();
    for (const T& item : items)
        file << item;
    return file;
}

template <FileNumber T>
File& File::operator>>(T& value)
{
    if constexpr (sizeof(T) == 1) {
        value = static_cast<T>(ReadByte());
    } else if (!m_binary) [[unlikely]] {
        if (std::conditional_t<std::is_integral_v<T>, int32_t, float> parsed; ParseText(parsed))
            value = static_cast<T>(parsed);
    } else if (const std::span<const uint8_t> bytes = ReadBytes(sizeof(T)); bytes.empty()) {
        value = 0;
    } else {
        std::memcpy(&value, bytes.data(), sizeof(T));
    }
    return *this;
}

template <FileNumber T>
File& File::operator<<(T value)
{
    if (m_binary || sizeof(T) == 1)
        WriteBytes(&value, sizeof(T));
    else
        PrintText(static_cast<std::conditional_t<std::is_integral_v<T>, int32_t, float>>(value));
    return *this;
}

inline std::span<const uint8_t> File::ReadBytes(uint64_t size)
{
    if (size > GetRemaining()) [[unlikely]] {
        m_overrun = true;
        m_position = m_content.GetSize();
        return {};
    }
    return {m_content.GetData() + std::exchange(m_position, m_position + uint32_t(size)), size_t(size)};
}

template <class Enum>
Enum File::ReadEnum(Enum last)
{
    const Enum value = Read<Enum>();
    if (value >= Enum{} && value <= last)
        return value;
    m_overrun = true;
    return Enum{};
}

template <class T>
void File::TransferOne(T& field)
{
    if (!m_readOnly)
        *this << std::as_const(field);
    else if constexpr (requires { *this >> field; } && !std::is_const_v<T>)
        *this >> field;
    else
        assert(!"A constant field can only be written");
}

} // namespace Corvane::EngineCore
