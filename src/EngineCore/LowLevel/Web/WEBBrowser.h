// The web views that HUD components show, each drawn into a texture. This system has no browser engine behind it:
// the device makes no view, so a web component keeps no view and shows no texture. Owned by the kernel; main thread
// only.
#pragma once

#include <cstdint>
#include <string_view>

namespace Corvane::EngineCore {

class GFXTexture;

class WEBBrowser {
public:
    static constexpr uint16_t kNoView = 0xFFFF;

    // False, with kNoView, when no view could be made.
    bool CreateView(uint16_t /*width*/, uint16_t /*height*/, uint16_t& view)
    {
        view = kNoView;
        return false;
    }
    void DestroyView(uint16_t /*view*/) {}
    bool OpenURL(uint16_t /*view*/, std::string_view /*url*/) { return false; }
    // Null for a view that does not exist.
    GFXTexture* GetViewTexture(uint16_t /*view*/) const { return nullptr; }
};

} // namespace Corvane::EngineCore
