// What the editor keeps for an object beyond what the game needs. The object owns it, and has one only in the editor
// run mode. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/ObjectShapeEditionData.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

class ObjectEditionData {
public:
    // Files hold these values.
    enum class Flag : uint32_t {
        Selected = 0x1,
        SelectionMark = 0x2, // only ever set along with Selected
        NotCopied = 0x4,
    };

    static constexpr uint16_t kAllManipulations = 0x1FF;
    static constexpr uint16_t kNoLayer = 0xFFFF;

    const String& GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name = String(name); }

    bool HasFlag(Flag flag) const { return m_flags.Has(flag); }
    bool IsSelected() const { return HasFlag(Flag::Selected); }
    void SetSelected(bool selected, bool mark);

    // Three bits, for x, y and z, for each of translating, rotating and scaling.
    uint16_t GetAllowedManipulations() const { return m_allowedManipulations; }
    void SetAllowedManipulations(uint16_t bits) { m_allowedManipulations = bits; }

    // SceneEditionManager::SetObjectLayer keeps this in step with its lists.
    uint16_t GetLayer() const { return m_layer; }
    void SetLayer(uint16_t layer) { m_layer = layer; }

    ObjectShapeEditionData& GetShapeData() { return m_shape; }
    const ObjectShapeEditionData& GetShapeData() const { return m_shape; }

    // The copy is not selected.
    void Copy(const ObjectEditionData& source);
    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file) const;

private:
    uint16_t m_allowedManipulations = 0;
    uint16_t m_layer = kNoLayer;
    Flags<Flag> m_flags;
    String m_name{"Unknown"};
    ObjectShapeEditionData m_shape;
};

} // namespace Corvane::EngineCore
