// On a machine without a sound card the sound libraries say so on the standard error, line after line, before the
// engine gives its own warning and plays silently. These calls keep them quiet, unless their own settings ask for
// messages.
#pragma once

namespace Corvane::Linux {

void QuietAudioLibraries();

} // namespace Corvane::Linux
