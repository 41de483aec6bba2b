// Everything that the next draw asks of the hardware. Writers assign to the fields freely: the back end compares
// them with what it last sent, so only real changes reach the driver.
// Owned by its render target; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/Math/Vector4.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramInputs.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/PrimitiveType.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/RenderStates.h"

#include <bit>
#include <optional>
#include <utility>

namespace Corvane::EngineCore {

class GFXDevice;
struct FragmentProgram;
struct LinkedProgram;
struct VertexProgram;

// Numbered slots, each feeding one uniform. A slot reaches the next draw only if it was set since the last one.
template <typename Uniform, uint32_t SlotCount>
class ProgramConstants {
public:
    struct Slot {
        Uniform uniform = Uniform::Unknown;
        Vector4 value;
    };

    void Set(uint32_t slot, Uniform uniform, const Vector4& value)
    {
        m_slots[slot] = {uniform, value};
        m_pending[slot / kWordBits] |= uint64_t(1) << (slot % kWordBits);
    }

    const Slot& operator[](uint32_t slot) const { return m_slots[slot]; }

    // Hands over the pending slots in ascending order and forgets them.
    template <typename Visitor>
    void Drain(Visitor visit)
    {
        for (uint32_t word = 0; word < m_pending.size(); ++word)
            for (uint64_t bits = std::exchange(m_pending[word], 0); bits != 0; bits &= bits - 1)
                visit(m_slots[word * kWordBits + std::countr_zero(bits)]);
    }

    void DropPending() { m_pending = {}; }

private:
    static constexpr uint32_t kWordBits = 64;

    std::array<uint64_t, SlotCount / kWordBits> m_pending{};
    std::array<Slot, SlotCount> m_slots{};
};

class GFXDeviceContext {
public:
    static constexpr uint32_t kStageCount = 8;

    struct DirLight {
        GFXColor color;
        Vector3 direction;
    };

    struct PntLight {
        GFXColor color;
        Vector3 position;
        float inverseRange = 0;
    };

    // A context without a device keeps states and applies none.
    GFXDeviceContext() = default;
    GFXDeviceContext(GFXDevice& device, uint16_t width, uint16_t height);
    ~GFXDeviceContext();
    GFXDeviceContext(const GFXDeviceContext&) = delete;
    GFXDeviceContext& operator=(const GFXDeviceContext&) = delete;

    // One context is current in the process, or none. A switch leaves the hardware in its default state.
    static GFXDeviceContext* Current() { return s_current; }
    static bool MakeCurrent(GFXDeviceContext* context);
    // With none current, one without a device takes what is written.
    static GFXDeviceContext& CurrentOrDetached() { return s_current ? *s_current : Detached(); }

    GFXDevice* GetDevice() const { return m_device; }
    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    void SetSize(uint16_t width, uint16_t height);

    // Restores the defaults, and drops the programs, streams, lights and pending constants.
    void Reset();

    // A stencil test that every reset sets again, so that it confines all passes until it is taken away.
    void SetStandingStencilTest(const std::optional<StencilFunction>& test);

    void SetVertexProgramConstant(uint32_t slot, VertexUniform uniform, const Vector4& value)
    {
        vertexConstants.Set(slot, uniform, value);
    }

    void SetFragmentProgramConstant(uint32_t slot, FragmentUniform uniform, const Vector4& value)
    {
        fragmentConstants.Set(slot, uniform, value);
    }

    void AddDirLight(GFXColor color, const Vector3& direction) { dirLights.Add({color, direction}); }
    void AddPntLight(GFXColor color, const Vector3& position, float inverseRange)
    {
        pntLights.Add({color, position, inverseRange});
    }

    // Takes the textures off this stage and all later ones.
    void ClearStagesFrom(uint32_t firstStage);

    VertexStream& GetStream(Stream stream) { return streams[size_t(stream)]; }
    const VertexStream& GetStream(Stream stream) const { return streams[size_t(stream)]; }

    bool BeginFrame();
    bool EndFrame();
    void ApplyStates();
    void Flush();
    void Clear(ClearMask mask, GFXColor color);

    // These draw with the states last applied. Indices are 16 bits wide.
    void DrawArrays(PrimitiveType type, VertexRange range);
    void DrawIndexed(PrimitiveType type, const void* indices, uint32_t count);
    void DrawIndexedBuffer(PrimitiveType type, uint32_t indexBuffer, uint32_t count);

    RenderStates states;
    PixelRectangle viewport;
    Matrix44 projection;
    Matrix44 view;
    Matrix44 model;
    std::array<VertexStream, size_t(Stream::Count)> streams;
    std::array<TextureStage, kStageCount> stages;
    Array<DirLight> dirLights;
    Array<PntLight> pntLights;

    // Records of the device's program cache.
    const VertexProgram* vertexProgram = nullptr;
    const FragmentProgram* fragmentProgram = nullptr;
    const LinkedProgram* linkedProgram = nullptr;
    ProgramConstants<FragmentUniform, 64> fragmentConstants;
    ProgramConstants<VertexUniform, 256> vertexConstants;

private:
    static GFXDeviceContext& Detached();

    static inline GFXDeviceContext* s_current = nullptr;

    GFXDevice* m_device = nullptr;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    std::optional<StencilFunction> m_standingStencilTest;
};

} // namespace Corvane::EngineCore
