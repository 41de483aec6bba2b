#include "authoring/WorkFolder.h"

#include "EngineCore/LowLevel/Resource/PakFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane::Authoring {

namespace {

namespace fs = std::filesystem;

// The mark of a folder that a workshop made. Only such a folder, or an empty one, is taken, so that nothing else in
// it is lost when it is emptied. The lock on it is the workshop's hold on the folder.
const fs::path kMark = WorkFolder::kMarkName;
constexpr std::string_view kMarkText =
    "This folder was made by a workshop, which empties it each time that it is given "
    "it again. Keep nothing of your own here.\n";

constexpr std::string_view kGiveAnother = "Give a new or empty folder, or one that a workshop made before";
constexpr std::string_view kGiveApart = "Give a work folder apart from the folders that the game's files are read from";

[[noreturn]] void Refuse(const fs::path& folder, std::string_view why, std::string_view advice = kGiveAnother)
{
    throw std::runtime_error("will not use the work folder " + folder.string() + ": " + std::string(why) + ". " +
                             std::string(advice));
}

[[noreturn]] void RefusePack(const fs::path& pack, std::string_view why)
{
    throw std::runtime_error("will not write the pack " + pack.string() + ": " + std::string(why) +
                             ". Name a new file or an old pack, outside the work folder and the folders that the "
                             "game's files are read from");
}

using Place = WorkFolder::Place;

fs::path WithoutEndSlash(fs::path path)
{
    while (!path.has_filename() && path != path.root_path()) // "WORK/."
        path = path.parent_path();
    return path;
}

std::optional<Place> Locate(const fs::path& given, std::error_code& error)
{
    if (given.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    const fs::path absolute = fs::absolute(given, error);
    if (error)
        return std::nullopt;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error)
        return std::nullopt;
    return Place{WithoutEndSlash(absolute.lexically_normal()), WithoutEndSlash(resolved.lexically_normal())};
}

bool Below(const fs::path& inner, const fs::path& outer)
{
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// Whether `inner` is `outer` or lies in it. Emptying a folder removes the links in it too, so what is spelled through
// one lies in the folder as well as what is there.
bool Within(const Place& inner, const Place& outer)
{
    for (const fs::path* path : {&inner.spelled, &inner.resolved})
        for (const fs::path* folder : {&outer.spelled, &outer.resolved})
            if (Below(*path, *folder))
                return true;
    // The same folder under another name, such as a mount of it elsewhere.
    std::error_code error;
    for (fs::path folder = inner.resolved;; folder = folder.parent_path()) {
        if (fs::equivalent(folder, outer.resolved, error))
            return true;
        if (folder == folder.parent_path())
            return false;
    }
}

Place LocateWork(const fs::path& given)
{
    std::error_code error;
    const std::optional<Place> place = Locate(given, error);
    if (!place)
        Refuse(given, given.empty() ? "it names no folder" : error.message());
    return *place;
}

std::vector<Place> LocateSources(std::span<const fs::path> sources, const Place& work)
{
    std::vector<Place> places;
    for (const fs::path& source : sources) {
        std::error_code error;
        const std::optional<Place> place = Locate(source, error);
        if (!place)
            throw std::runtime_error("cannot find " + source.string() + ": " + error.message());
        if (Within(*place, work))
            Refuse(work.spelled,
                   "it holds " + source.string() + ", which the game's files are read from and which it would lose",
                   kGiveApart);
        if (Within(work, *place))
            Refuse(work.spelled, "it lies in " + source.string() + ", which the game's files are read from",
                   kGiveApart);
        places.push_back(*place);
    }
    return places;
}

bool IsMarked(const fs::path& folder)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(folder / kMark, error));
}

// The nearest folder that holds the pack and that a workshop made, which any workshop given it empties.
std::optional<fs::path> MarkedFolderAbove(const fs::path& pack)
{
    for (fs::path folder = pack.parent_path();; folder = folder.parent_path()) {
        if (IsMarked(folder))
            return folder;
        if (folder == folder.parent_path())
            return std::nullopt;
    }
}

fs::path CheckPack(const fs::path& given, const Place& work, std::span<const Place> sources,
                   std::span<const fs::path> sourceNames)
{
    // "Game/" or "Game/." names a folder, which the pack would not be written in but beside, under its name.
    if (!given.empty() && (!given.has_filename() || given.filename() == "." || given.filename() == ".."))
        RefusePack(given, "it is spelled as a folder");
    std::error_code error;
    const std::optional<Place> pack = Locate(given, error);
    if (!pack)
        RefusePack(given, given.empty() ? "it names no file" : error.message());
    if (Within(*pack, work))
        RefusePack(given, "it lies in the work folder " + work.spelled.string() + ", which is emptied on every run");
    for (size_t i = 0; i < sources.size(); ++i)
        if (Within(*pack, sources[i]))
            RefusePack(given, "it lies in " + sourceNames[i].string() + ", which the game's files are read from");
    if (const std::optional<fs::path> marked = MarkedFolderAbove(pack->resolved))
        RefusePack(given,
                   "it lies in " + marked->string() + ", a work folder that a workshop empties when it is given it");

    const fs::file_status status = fs::symlink_status(pack->resolved, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
        RefusePack(given, error.message());
    if (fs::exists(status)) {
        if (fs::is_directory(status))
            RefusePack(given, "it is a folder");
        if (!fs::is_regular_file(status))
            RefusePack(given, "it is not a plain file");
        // As the runtime reads a pack: a file that it would not open is not one, and is the user's.
        if (!EngineCore::PakFile::CheckFile(EngineCore::String(pack->resolved.string())))
            RefusePack(given, "it is a file that is not a pack, which the pack would replace");
    }
    return pack->resolved;
}

// Which mount a file lies on. A bind mount of a folder of the same disk differs only in its mount.
struct Mount {
    uint32_t deviceMajor = 0;
    uint32_t deviceMinor = 0;
    std::optional<uint64_t> id; // where the system tells it

    bool operator==(const Mount&) const = default;
};

std::optional<Mount> MountOf(const fs::path& path)
{
    struct statx status {};
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &status) != 0)
        return std::nullopt;
    return Mount{.deviceMajor = status.stx_dev_major,
                 .deviceMinor = status.stx_dev_minor,
                 .id = status.stx_mask & STATX_MNT_ID ? std::optional(uint64_t(status.stx_mnt_id)) : std::nullopt};
}

// Emptying the folder would empty what is mounted in it too, another disk or a folder mounted from elsewhere, and
// then fail on the mount point: nothing in it may lie on another mount.
void RefuseOtherMounts(const fs::path& folder)
{
    const std::optional<Mount> own = MountOf(folder);
    if (!own)
        Refuse(folder, std::strerror(errno));
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::optional<Mount> mount = MountOf(entry->path());
        if (!mount)
            Refuse(folder, entry->path().string() + ": " + std::strerror(errno));
        if (*mount != *own)
            Refuse(folder,
                   "it holds " + entry->path().string() +
                       ", which is mounted from elsewhere and whose files emptying it would lose",
                   "Unmount it, or give another folder");
    }
    if (error)
        Refuse(folder, error.message());
}

// Closes the descriptor unless it is let go of.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }

    int Get() const { return m_descriptor; }
    int Release() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor;
};

bool WriteMark(int mark)
{
    if (ftruncate(mark, 0) != 0)
        return false;
    for (size_t done = 0; done < kMarkText.size();) {
        const ssize_t written = pwrite(mark, kMarkText.data() + done, kMarkText.size() - done, off_t(done));
        if (written < 0 && errno != EINTR)
            return false;
        done += size_t(std::max<ssize_t>(written, 0));
    }
    return true;
}

} // namespace

WorkFolder::WorkFolder(const fs::path& given, std::span<const fs::path> sources, std::span<const fs::path> packs)
    : m_work(LocateWork(given)),
      m_sourceNames(sources.begin(), sources.end()),
      m_sources(LocateSources(sources, m_work))
{
    // Everything is checked before anything is changed.
    for (const fs::path& pack : packs)
        CheckPack(pack, m_work, m_sources, m_sourceNames);
    const fs::path& folder = m_work.resolved;

    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status))
            Refuse(folder, "it is not a folder");
        const bool empty = fs::is_empty(folder, error);
        if (error)
            Refuse(folder, error.message());
        if (!empty && !IsMarked(folder))
            Refuse(folder, "it holds files, and no workshop made it");
        RefuseOtherMounts(folder);
    }
    fs::create_directories(folder, error);
    if (error)
        Refuse(folder, error.message());

    // Never through a link, which would lock and overwrite another file.
    Descriptor mark(open((folder / kMark).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (mark.Get() < 0)
        throw std::runtime_error("could not write in the work folder " + folder.string() + ": " + std::strerror(errno));
    if (flock(mark.Get(), LOCK_EX | LOCK_NB) != 0)
        Refuse(folder, errno == EWOULDBLOCK ? "another workshop is making a game in it now" : std::strerror(errno),
               "Wait for it to finish, or give another folder");

    // The mark stays, so that a workshop started meanwhile finds it, and its lock.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != kMark)
            fs::remove_all(entry.path());
    if (!WriteMark(mark.Get()))
        throw std::runtime_error("could not write in the work folder " + folder.string());
    m_mark = mark.Release();
}

WorkFolder::~WorkFolder()
{
    close(m_mark);
}

fs::path WorkFolder::PackPath(const fs::path& given) const
{
    return CheckPack(given, m_work, m_sources, m_sourceNames);
}

} // namespace Corvane::Authoring
