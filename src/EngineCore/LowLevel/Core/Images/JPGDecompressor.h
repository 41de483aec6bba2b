// Decodes one JPEG file on a thread of its own and stretches it to powers of two. A texture owns it while it loads;
// the running flag is the only signal between the two threads.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "EngineCore/LowLevel/Core/Thread.h"

namespace Corvane::EngineCore::ImageUtils {

class JPGDecompressor final : public Thread {
public:
    explicit JPGDecompressor(Buffer file);
    ~JPGDecompressor() override { Join(); }

    // The owner calls this itself when no thread can be started.
    void Run() override;

    // Only once the thread has stopped. Nothing when the file could not be decoded.
    const std::optional<Image>& GetImage() const { return m_image; }

private:
    Buffer m_file;
    std::optional<Image> m_image;
};

} // namespace Corvane::EngineCore::ImageUtils
