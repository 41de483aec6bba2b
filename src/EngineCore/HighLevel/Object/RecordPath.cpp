#include "EngineCore/HighLevel/Object/RecordPath.h"

#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore {

std::string_view GetFolderOfName(std::string_view name)
{
    const size_t lastSlash = name.rfind('/');
    return lastSlash == std::string_view::npos ? std::string_view() : name.substr(0, lastSlash + 1);
}

String BuildRecordLoadPath(std::string_view name, std::string_view typeFolder, std::string_view extension)
{
    const std::string_view folder = GetFolderOfName(name);
    const std::string_view file = folder.size() < name.size() ? name.substr(folder.size()) : name;
    return Kernel::GetInstance().GetHomeDirectory() + folder + typeFolder + file + '.' + extension;
}

String BuildRecordSavePath(std::string_view name, std::string_view typeFolder, std::string_view extension)
{
    return Kernel::GetInstance().GetHomeDirectory() + typeFolder + name + '.' + extension;
}

} // namespace Corvane::EngineCore
