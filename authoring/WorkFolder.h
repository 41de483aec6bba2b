// The folder that a workshop writes a game's files in, held by one workshop at a time: made or emptied when it is
// taken, marked as a workshop's own, and locked until the object goes. A second workshop given the folder meanwhile
// is refused, so that it empties nothing under the first.
//
// It also keeps apart what must not meet: the folders that the game's files are read from, which emptying the work
// folder would lose, and the packs, whose old ones must stay whole until new ones replace them. Paths are compared by
// what they are, through links, and by how they are spelled, since emptying a folder also removes the links in it.
//
// Whatever is refused throws std::runtime_error, with the reason, before anything is changed.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

namespace Corvane::Authoring {

class WorkFolder {
public:
    WorkFolder(const std::filesystem::path& given, std::span<const std::filesystem::path> sources,
               std::span<const std::filesystem::path> packs);
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    static constexpr const char* kMarkName = ".workshop";

    // A path as it is spelled, made absolute, and as it is, through the links of the part that exists.
    struct Place {
        std::filesystem::path spelled;
        std::filesystem::path resolved;
    };

    const std::filesystem::path& Path() const { return m_work.resolved; }

    // Where a pack of that name is to be written: a new file or an old pack, with its links followed, outside the
    // work folder and the sources. Any other is refused.
    std::filesystem::path PackPath(const std::filesystem::path& given) const;

private:
    Place m_work;
    std::vector<std::filesystem::path> m_sourceNames; // as given
    std::vector<Place> m_sources;
    int m_mark = -1; // open, and locked
};

} // namespace Corvane::Authoring
