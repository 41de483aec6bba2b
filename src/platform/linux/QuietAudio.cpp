#include "platform/linux/QuietAudio.h"

#include <cstdlib>
#include <dlfcn.h>

namespace Corvane::Linux {

namespace {

// What ALSA calls with each of its errors.
using ErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void IgnoreError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void QuietAudioLibraries()
{
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL loads ALSA when it looks for a device; the library stays loaded, so the handler stays with it.
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        if (const auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&IgnoreError);
    }
}

} // namespace Corvane::Linux
