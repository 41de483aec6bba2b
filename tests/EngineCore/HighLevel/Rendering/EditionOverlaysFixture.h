// A scene drawn by the real kernel in the editor's run mode, with every overlay hidden at first, and helpers to find
// what the overlays drew.
#pragma once

#include "EngineCore/EditionLevel/ObjectEditionData.h"
#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "RenderingFixture.h"

#include <functional>

namespace Corvane::Testing {

using Manager = RendererEditionManager;

class EditionOverlaysTest : public testing::WithParamInterface<DriverType>, public RenderingFixture {
protected:
    static bool IsES2() { return GetParam() == DriverType::GLES2; }

    EditionOverlaysTest() : RenderingFixture(GetParam(), false, RunMode::Editor)
    {
        edition.SetDisplayFlags(0);
        // Every glyph a white block.
        const Ref<GFXTexture> texture = Make<GFXTexture>();
        EXPECT_TRUE(texture->CreateColor(16, 16, GFXTextureUsage::Static, std::vector<uint8_t>(16 * 16 * 4, 0xFF)));
        const Ref<GFXFont> font = MakeRef<GFXFont>();
        font->SetTexture(texture);
        device.GetOverlay().SetDefaultFont(font);
    }
    ~EditionOverlaysTest() override { device.GetOverlay().SetDefaultFont(nullptr); }

    // Runs within the next passes, until it is taken away.
    void OnEachPass(std::function<void(Manager&)> queue)
    {
        m_queue = std::move(queue);
        overlays.GetPrepareDrawCallbacks().Add(
            {.callback = [](Manager& manager,
                            void* self) { static_cast<EditionOverlaysTest*>(self)->m_queue(manager); },
             .userData = this});
    }

    // Where the overlay's units fall.
    Pixel OnScreen(const Picture& picture, float x, float y) const
    {
        return picture.At(int((x + 1) / 2 * width), int((y + 1) / 2 * height));
    }

    // Lines fall on either side of the exact pixel.
    static bool IsNear(const Picture& picture, float x, float y, const std::function<bool(Pixel)>& test)
    {
        const int column = int(picture.width / 2 + 10 * x);
        const int row = int(picture.height / 2 + 10 * y);
        return Count(picture, column - 1, row - 1, column + 1, row + 1, test) > 0;
    }

    // Within a few pixels of a point of the plane z = 0.
    static int CountAround(const Picture& picture, float x, float y, int reach, const std::function<bool(Pixel)>& test)
    {
        const int column = int(picture.width / 2 + 10 * x);
        const int row = int(picture.height / 2 + 10 * y);
        return Count(picture, std::max(column - reach, 0), std::max(row - reach, 0),
                     std::min(column + reach, picture.width - 1), std::min(row + reach, picture.height - 1), test);
    }

    static void Select(Object& object) { object.GetEditionData()->SetSelected(true, false); }

    static bool IsBlack(const Pixel& pixel) { return pixel[0] + pixel[1] + pixel[2] == 0; }

    // How many pixels of the rectangle, in pixels, pass the test.
    static int Count(const Picture& picture, int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& test)
    {
        int count = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x)
                count += test(picture.At(x, y));
        }
        return count;
    }

    SceneEditionManager& edition = *scene->GetEditionManager();
    SceneEditionManager::Tools& tools = edition.GetTools();
    Manager& overlays = *renderer.GetEditionManager();

private:
    std::function<void(Manager&)> m_queue;
};

} // namespace Corvane::Testing
