// Collects the log's lines, from any thread, while it lives. One at a time.
#pragma once

#include <string>
#include <vector>

namespace Corvane::Testing {

class LogCapture {
public:
    using Lines = std::vector<std::string>;

    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture();

    // Read as at the end of a frame: a line that came again and again is followed by its count.
    Lines Messages() const;
    // Warnings and errors, in the order in which they came.
    Lines Problems() const;
    // Whether a line of any level holds the text.
    bool Contains(std::string_view text) const;
    // What comes next is new, even the line that came last.
    void Clear();
};

} // namespace Corvane::Testing
