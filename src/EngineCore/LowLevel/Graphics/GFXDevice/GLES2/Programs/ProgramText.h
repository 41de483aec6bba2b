// A program's source, written line by line.
#pragma once

#include <string>

namespace Corvane::EngineCore {

class ProgramText {
public:
    [[gnu::format(printf, 2, 3)]] void Line(const char* format, ...);

    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
};

} // namespace Corvane::EngineCore
