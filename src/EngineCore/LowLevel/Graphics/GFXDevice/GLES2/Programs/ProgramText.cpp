#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramText.h"

#include <cstdarg>
#include <cstdio>

namespace Corvane::EngineCore {

void ProgramText::Line(const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    m_text.append(line).push_back('\n');
}

} // namespace Corvane::EngineCore
