#include "EngineCore/LowLevel/Core/Files/FileManager.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "authoring/PackWriter.h"
#include "support/ByteBuilder.h"
#include "support/FileServices.h"

#include <future>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using Authoring::PackWriter;
using Storage = PackWriter::Storage;

constexpr uint32_t kKiB = 1024;

class FileOpening : public FileServices {
protected:
    ~FileOpening() override
    {
        File::SetStreamCallback({});
        File::SetCloseCallback({});
    }

    const FileArchive* Mount(const PackWriter& writer, std::string_view mountName = "")
    {
        const String path(home / ("pack" + std::to_string(++m_packCount)));
        Owned<PakFile> pack = MakeOwned<PakFile>();
        EXPECT_TRUE(writer.Save(path.CStr()) && pack->Open(path));
        pack->SetMountName(mountName);
        pack->SetEnabled(true);
        const FileArchive* added = pack.get();
        manager.AddPakFile(std::move(pack));
        return added;
    }

    static std::string Load(std::string_view name)
    {
        File file;
        return file.OpenForLoad(name) ? std::string(file.GetBuffer().GetText()) : "(missing)";
    }

    static bool Save(std::string_view name, std::span<const uint8_t> bytes)
    {
        File file;
        EXPECT_TRUE(file.OpenForSave(name));
        return file.WriteBuffer(bytes.data(), 1, uint32_t(bytes.size())).Close();
    }

    std::string Cached(std::string_view name) const
    {
        Buffer bytes;
        return manager.ReadCachedFile(name, bytes) ? std::string(bytes.GetText()) : "(missing)";
    }

    // Plays the download cache.
    using Download = std::function<bool(String&, File&, float&, uint32_t&, uint32_t&)>;
    void Install(Download download)
    {
        m_download = std::move(download);
        File::SetStreamCallback(File::StreamCallback::Bind<&Download::operator()>(m_download));
    }

private:
    int m_packCount = 0;
    Download m_download;
};

TEST_F(FileOpening, CacheComesBeforePacksBeforeDownloadsBeforeDisk)
{
    const std::string name = home / "a.txt";
    EXPECT_EQ(Load(name), "(missing)");
    WriteText(name, "disk");
    EXPECT_EQ(Load(name), "disk");

    Install([](String&, File& file, float&, uint32_t&, uint32_t&) { return file.GetBuffer().AddData("download"); });
    EXPECT_EQ(Load(name), "disk") << "from the cache";
    manager.EvictOldestCachedFile();
    EXPECT_EQ(Load(name), "download");

    manager.AddToCache(name, ByteBuilder().Text("dropped when a pack comes").Get());
    Mount(PackWriter().Add("a.txt", "old pack"));
    const FileArchive* newer = Mount(PackWriter().Add("a.txt", "new pack"));
    EXPECT_EQ(Load(name), "new pack");
    manager.RemovePakFile(newer);
    EXPECT_EQ(Load(name), "old pack");
}

TEST_F(FileOpening, AMountedPackServesItsFolderAndFallsBackToTheMainPack)
{
    Mount(PackWriter().Add("a", "main a").Add("b", "main b"));
    Mount(PackWriter().Add("a", "extra a"), "Extra");
    EXPECT_EQ(Load("a"), "main a");
    EXPECT_EQ(Load(home / "Extra/a"), "extra a");
    EXPECT_EQ(Load("Extra/b"), "main b");
    EXPECT_EQ(Load("Extras/a"), "(missing)");
    EXPECT_NE(File::GetPakFileCRC("Extra/a"), File::GetPakFileCRC("a"));
    EXPECT_EQ(File::GetPakFileCRC("Extra/b"), File::GetPakFileCRC("b"));
}

TEST_F(FileOpening, NamesAreAlsoTriedUnderTheHomeDirectory)
{
    WriteText(home / "Data/a.txt", "found");
    File file;
    for (const std::string& name : {std::string("Data/a.txt"), home / "One/Two/Data/a.txt"}) {
        ASSERT_TRUE(file.OpenForLoad(name));
        EXPECT_EQ(file.GetPath().View(), home / "Data/a.txt");
    }
    EXPECT_FALSE(file.OpenForLoad("One/Data/a.txt"));
    EXPECT_FALSE(file.OpenForLoad("Data"));
}

TEST_F(FileOpening, ADownloadMayPointAtALocalCopyAndHearsOfTheClosing)
{
    WriteText(home / "copy", "HEADcontent");
    Install([&](String& path, File&, float&, uint32_t& dataOffset, uint32_t&) {
        path = home / "copy";
        dataOffset = 4;
        return true;
    });
    String closed;
    File::SetCloseCallback({[](const String& path, bool, void* out) { *static_cast<String*>(out) = path; }, &closed});

    EXPECT_EQ(Load("remote"), "content");
    EXPECT_EQ(closed.View(), home / "copy");
}

TEST_F(FileOpening, ASavedFileNeverLoadsWithItsOldContent)
{
    const std::string name = home / "save";
    for (const Bytes& next : {Bytes{'n', 'e', 'w'}, Bytes(), Bytes(300 * kKiB, 'x')}) {
        ASSERT_TRUE(Save(name, Bytes{'o', 'l', 'd'}));
        ASSERT_EQ(Cached(name), "old");
        ASSERT_TRUE(Save(name, next));
        EXPECT_EQ(ReadBytes(name), next);
        EXPECT_EQ(Load(name), std::string(next.begin(), next.end()));
    }
}

TEST_F(FileOpening, AnEmptyFileOpensFromDiskAsFromAPack)
{
    Mount(PackWriter().Add("packed", ""));
    WriteText(home / "empty", "");
    for (const std::string& name : {std::string("packed"), home / "empty", std::string("empty")}) {
        File file;
        EXPECT_TRUE(file.OpenForLoad(name, File::kWholeText)) << name;
        EXPECT_TRUE(file.GetBuffer().IsEmpty()) << name;
    }
    EXPECT_FALSE(manager.FindCachedFile(home / "empty"));
    EXPECT_EQ(Load(home / "missing"), "(missing)");
}

TEST_F(FileOpening, ASaveThatCannotBeWrittenIsReported)
{
    EXPECT_FALSE(Save(home / "missing/save", Bytes{1}));
    EXPECT_TRUE(log.Contains("Could not write file '" + home / "missing/save" + "'"));
}

TEST_F(FileOpening, TheCacheIsBoundedInBytesAndEntries)
{
    const Bytes large(200 * kKiB);
    EXPECT_FALSE(manager.AddToCache("huge", Bytes(300 * kKiB)));
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(manager.AddToCache(name, large));
    EXPECT_FALSE(manager.FindCachedFile("a"));
    EXPECT_EQ(manager.GetCacheFreeBytes(), 112 * kKiB);

    for (int index = 0; index < 63; ++index)
        manager.AddToCache(std::to_string(index), Bytes{'1'});
    EXPECT_FALSE(manager.FindCachedFile("b"));
    EXPECT_TRUE(manager.FindCachedFile("c"));

    const uint32_t free = manager.GetCacheFreeBytes();
    manager.AcquireCachedFile("7");
    EXPECT_EQ(Cached("7"), "(missing)");
    manager.AddToCache("7", Bytes{'2', '2'});
    EXPECT_EQ(Cached("7"), "22");
    EXPECT_EQ(manager.GetCacheFreeBytes(), free);
}

class FileManagerThreads : public FileOpening {
protected:
    bool Preload(std::string_view name) { return manager.PreloadFile(name) && AwaitPreload(name); }
    bool AwaitPreload(std::string_view name)
    {
        return UpdateUntil([&] { return !manager.IsFileQueuedForLoad(name); });
    }

    // Takes the file in uneven bites, as a decoder would.
    Bytes Drain(File& file)
    {
        Bytes all;
        EXPECT_TRUE(UpdateUntil([&] {
            const auto lock = file.Lock();
            Buffer& window = file.GetBuffer();
            const uint32_t bite = std::min(window.GetSize(), 70'001u);
            all.insert(all.end(), window.GetData(), window.GetData() + bite);
            window.RemoveLeft(bite);
            return !file.IsStreaming() && window.IsEmpty();
        }));
        return all;
    }

    const Bytes movie = Noise(600 * kKiB);
};

TEST_F(FileManagerThreads, PreloadsLandInTheCache)
{
    WriteText(home / "disk", "on disk");
    WriteBytes(home / "large", movie);
    Mount(PackWriter().Add("shadowed", "old"));
    Mount(PackWriter().Add("packed", "in pack").Add("shadowed", movie));

    for (const auto& [name, expected] : {std::pair{"disk", "on disk"},
                                         {"packed", "in pack"},
                                         {"large", "(missing)"},
                                         {"shadowed", "(missing)"},
                                         {"nowhere", "(missing)"}}) {
        ASSERT_TRUE(Preload(home / name));
        EXPECT_TRUE(manager.FindCachedFile(home / name)) << name;
        EXPECT_EQ(Cached(home / name), expected);
    }
}

TEST_F(FileManagerThreads, APreloadReadBeforeASaveIsDiscarded)
{
    struct SlowArchive : FileArchive {
        const String& GetMountName() const override { return mountName; }
        bool Contains(std::string_view) const override { return true; }
        bool OpenFile(std::string_view, Buffer&, uint32_t&, uint32_t, uint32_t) override { return false; }
        uint32_t GetFileCRC(std::string_view) const override { return 0; }
        bool OpenFileForFileManager(std::string_view, Buffer& output) override
        {
            reading.set_value();
            return output.AddData("old");
        }
        String mountName;
        std::promise<void> reading;
    };
    Owned<SlowArchive> archive = MakeOwned<SlowArchive>();
    const std::future<void> reading = archive->reading.get_future();
    manager.AddPakFile(std::move(archive));

    manager.PreloadFile(home / "save");
    reading.wait();
    Save(home / "save", Bytes{'n', 'e', 'w'});
    ASSERT_TRUE(AwaitPreload(home / "save"));
    EXPECT_EQ(Cached(home / "save"), "new");
}

TEST_F(FileManagerThreads, InTheEditorASaveOutdatesAPreloadedCopy)
{
    context.runMode = RunMode::Editor;
    const std::string name = home / "save";
    WriteText(name, "old");
    ASSERT_TRUE(Preload(name) && Save(name, Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(Load(name), "new");
}

TEST_F(FileManagerThreads, APreloadWaitsForAQueuedWrite)
{
    const std::string name = home / "file";
    WriteText(name, "old");
    ASSERT_TRUE(manager.QueueFileForWrite(name));
    ASSERT_TRUE(manager.PreloadFile(name));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    manager.Update();
    EXPECT_TRUE(manager.IsFileQueuedForLoad(name));

    const Ref<FileManager::FileEntry> request = manager.GetQueuedWriteRequest(name);
    request->data.AddData("new");
    request->complete = true;
    ASSERT_TRUE(AwaitPreload(name));
    EXPECT_EQ(Cached(name), "new");
}

TEST_F(FileManagerThreads, OwnedWritesReplaceAppendAndReportFailure)
{
    const auto entry = MakeRef<FileManager::FileEntry>({}, home / "folder/file");
    entry->data.AddData("ab");
    entry->complete = true;
    EXPECT_FALSE(manager.AddWriteRequest(*entry));
    entry->owned = true;
    const auto write = [&] {
        return manager.AddWriteRequest(*entry) && UpdateUntil([&] { return entry->busy.load(); }) && !entry->failed;
    };

    EXPECT_FALSE(write());
    EXPECT_TRUE(log.Contains("Could not write file"));
    WriteText(home / "folder/file", "replaced");
    EXPECT_TRUE(write());
    entry->append = 2;
    EXPECT_TRUE(write());
    EXPECT_EQ(ReadText(home / "folder/file"), "abab");
}

TEST_F(FileManagerThreads, QueuesAreBoundedAndWritesSurviveShutdown)
{
    {
        FileManager leaving;
        for (int index = 0; index < 64; ++index)
            ASSERT_TRUE(leaving.QueueFileForWrite(home / std::to_string(index)));
        EXPECT_FALSE(leaving.QueueFileForWrite(home / "one too many"));
        const auto last = leaving.GetQueuedWriteRequest(home / "63");
        last->data.AddData("kept");
        last->complete = true;
    }
    EXPECT_EQ(ReadText(home / "63"), "kept");
    EXPECT_FALSE(std::filesystem::exists(home / "0"));
}

TEST_F(FileManagerThreads, AFileStreamsUnchangedTwiceFromEverySource)
{
    const Bytes other = Noise(600 * kKiB, 2);
    const Bytes oneWindow = Noise(File::kStreamWindowSize);
    WriteBytes(home / "disk", movie);
    Mount(PackWriter().Add("main", movie, Storage::Stored).Add("compressed", Bytes(600 * kKiB, 5)));
    Mount(PackWriter(4).Add("whole", oneWindow, Storage::Stored));
    Mount(PackWriter().Add("main", other, Storage::Stored), "Extra");

    File file;
    for (const auto& [name, content] : {std::pair{"disk", movie},
                                        {"main", movie},
                                        {"Extra/main", other},
                                        {"compressed", Bytes(600 * kKiB, 5)},
                                        {"whole", oneWindow}}) {
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(file.OpenForLoad(home / name, {.streamed = true})) << name;
            EXPECT_TRUE(Drain(file) == content) << name;
            EXPECT_EQ(file.GetTotalSize(), content.size()) << name;
        }
    }
}

TEST_F(FileManagerThreads, AStreamingFileIgnoresAReopeningAndCanBeClosedHalfWay)
{
    WriteBytes(home / "movie", movie);
    WriteText(home / "small", "small");
    File file;
    ASSERT_TRUE(file.OpenForLoad("movie", {.streamed = true}));
    EXPECT_TRUE(file.OpenForLoad("small"));
    EXPECT_EQ(file.GetPath().View(), home / "movie");

    file.Close();
    ASSERT_TRUE(file.OpenForLoad("small", {.streamed = true}));
    EXPECT_FALSE(file.IsStreaming());
    EXPECT_EQ(file.GetBuffer().GetText(), "small");
}

TEST_F(FileManagerThreads, ADownloadInMemoryFillsTheWindowItself)
{
    // The opening brings the first piece, and the worker asks for the others.
    Install([&, given = 0u](String&, File& file, float& progress, uint32_t& dataOffset, uint32_t&) mutable {
        EXPECT_EQ(dataOffset == 0, given == 0);
        progress = 0.5f;
        return given == 5 || file.GetBuffer().AddData(std::to_string(given++));
    });

    File file;
    ASSERT_TRUE(file.OpenForLoad("remote", {.streamed = true}));
    EXPECT_TRUE(UpdateUntil([&] {
        const auto lock = file.Lock();
        return file.GetBuffer().GetText() == "01234";
    }));
}

// The cache may finish the download before the reader has taken its bytes, or while it takes them; a reader that came
// after another one gets only what that one left.
TEST_F(FileManagerThreads, ADownloadInMemoryEndsOnceItIsCompleteAndEveryByteIsTaken)
{
    const struct {
        bool completeFirst;
        uint32_t takenBefore;
    } cases[] = {{true, 0}, {false, 0}, {true, 5000}};
    for (const auto [completeFirst, takenBefore] : cases) {
        SCOPED_TRACE(testing::Message() << completeFirst << ", " << takenBefore);
        Install([&, given = size_t(0)](String&, File& file, float& progress, uint32_t&, uint32_t& totalSize) mutable {
            Buffer& window = file.GetBuffer();
            EXPECT_TRUE(window.Reserve(64 * kKiB));
            const size_t piece =
                std::min({movie.size() - given, size_t(window.GetCapacity() - window.GetSize()), size_t(64 * kKiB)});
            EXPECT_TRUE(window.AddData(std::span(movie).subspan(given, piece)));
            given += piece;
            totalSize = uint32_t(movie.size()) + takenBefore;
            progress = completeFirst ? 1.0f : float(given) / float(movie.size());
            return true;
        });
        File file;
        ASSERT_TRUE(file.OpenForLoad("remote", {.streamed = true}));
        EXPECT_TRUE(Drain(file) == movie);
    }
}

TEST_F(FileManagerThreads, AStreamFollowsADownloadUntilItIsComplete)
{
    const std::string copy = home / "copy";
    const Bytes stored = ByteBuilder().Text("HEAD").Raw(movie);
    WriteBytes(copy, std::span(stored).first(1000));
    std::atomic<int> calls = 0;
    Install([&](String& path, File&, float& progress, uint32_t& dataOffset, uint32_t&) {
        constexpr int kCallsToComplete = 5;
        if (++calls == kCallsToComplete)
            WriteBytes(copy, stored);
        progress = calls < kCallsToComplete ? 0.1f : 1.0f;
        if (dataOffset == 0) {
            path = copy;
            dataOffset = 4;
        }
        return true;
    });

    File file;
    ASSERT_TRUE(file.OpenForLoad("remote", {.streamed = true}));
    EXPECT_TRUE(Drain(file) == movie);
}

} // namespace
} // namespace Corvane::EngineCore
