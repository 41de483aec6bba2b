// One entry of a render list: a subset of an object's mesh, as one scene pass sees it. Valid for that pass only.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

class GFXMaterial;
class GFXMeshInstance;
class GFXMeshSubset;
class GFXVertexBuffer;
class Object;

struct RenderInfo {
    // Lists are drawn by ascending key. No two entries of a list have the same one.
    struct SortKey {
        uint64_t group = 0; // the priority, then the material where that counts
        uint64_t place = 0; // the distance, then the index in the list as gathered

        uint32_t GetIndex() const { return uint32_t(place); }
        void SetIndex(uint32_t index) { place = place >> 32 << 32 | index; }

        // The group, then the place: one number of 128 bits, which compares without a branch.
        bool operator<(const SortKey& other) const { return GetValue() < other.GetValue(); }
        unsigned __int128 GetValue() const { return static_cast<unsigned __int128>(group) << 64 | place; }
    };

    SortKey key{};
    Object* object = nullptr;
    GFXMeshInstance* instance = nullptr;
    GFXMeshSubset* subset = nullptr;
    GFXMaterial* material = nullptr;
    GFXVertexBuffer* vertices = nullptr;
    uint32_t subsetIndex = 0;
    float screenSize = 0; // the share of the view's height that the object fills
    float opacity = 1;    // the instance's, times the fade of distance clipping
    bool batchable = false;
};

} // namespace Corvane::EngineCore
