// Where the files of scenes and models lie. A name may begin with a folder, which holds resources of its own.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

// With its final "/"; empty for a plain name.
std::string_view GetFolderOfName(std::string_view name);

// "Props/Crate" is read from "<home>Props/Models/Crate.mdo",
String BuildRecordLoadPath(std::string_view name, std::string_view typeFolder, std::string_view extension);
// but written to "<home>Models/Props/Crate.mdo".
String BuildRecordSavePath(std::string_view name, std::string_view typeFolder, std::string_view extension);

} // namespace Corvane::EngineCore
