// The client's own texts in French, English and an unnamed third language, in ISO 8859-1.
#pragma once

#include "ClientCore/ClientCore.h"

namespace Corvane::EngineCore {
class Localization;
}

namespace Corvane::ClientCore {

void InstallMessageTable(Localization& localization);

} // namespace Corvane::ClientCore
