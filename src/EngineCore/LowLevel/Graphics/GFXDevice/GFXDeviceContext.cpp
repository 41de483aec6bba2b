#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceContext.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {

GFXDeviceContext::GFXDeviceContext(GFXDevice& device, uint16_t width, uint16_t height)
    : m_device(&device), m_width(width), m_height(height)
{}

GFXDeviceContext::~GFXDeviceContext()
{
    if (s_current == this)
        s_current = nullptr;
}

GFXDeviceContext& GFXDeviceContext::Detached()
{
    static GFXDeviceContext context;
    return context;
}

bool GFXDeviceContext::MakeCurrent(GFXDeviceContext* context)
{
    if (context == s_current)
        return true;

    if (s_current) {
        s_current->Reset();
        s_current->ApplyStates();
        s_current->Flush();
    }
    s_current = context;
    if (context) {
        context->Reset();
        if (context->m_device)
            context->m_device->GetBackend().ForgetSentStates();
        context->ApplyStates();
    }
    return true;
}

void GFXDeviceContext::SetSize(uint16_t width, uint16_t height)
{
    m_width = width;
    m_height = height;
}

void GFXDeviceContext::Reset()
{
    RenderStates defaults;
    defaults.currentColor = states.currentColor;
    defaults.fogStart = states.fogStart;
    defaults.fogEnd = states.fogEnd;
    states = defaults;
    SetStandingStencilTest(m_standingStencilTest);

    for (TextureStage& stage : stages) {
        TextureStage fresh;
        fresh.generationMatrix = stage.generationMatrix;
        fresh.textureMatrix = stage.textureMatrix;
        fresh.constant = stage.constant;
        stage = fresh;
    }

    viewport = {};
    projection = view = model = Matrix44::Identity();
    streams = {};
    dirLights.RemoveAll();
    pntLights.RemoveAll();
    vertexProgram = nullptr;
    fragmentProgram = nullptr;
    linkedProgram = nullptr;
    vertexConstants.DropPending();
    fragmentConstants.DropPending();
}

void GFXDeviceContext::SetStandingStencilTest(const std::optional<StencilFunction>& test)
{
    m_standingStencilTest = test;
    states.stencilTest = test.has_value();
    states.stencilFunction = test.value_or(StencilFunction());
    states.stencilOperations = {};
}

void GFXDeviceContext::ClearStagesFrom(uint32_t firstStage)
{
    for (uint32_t stage = firstStage; stage < kStageCount; ++stage)
        stages[stage].texture = 0;
}

bool GFXDeviceContext::BeginFrame()
{
    if (!m_device)
        return false;
    // Between frames the hardware is the host's.
    m_device->GetBackend().ForgetSentStates();
    return m_device->GetBackend().BeginFrame();
}

bool GFXDeviceContext::EndFrame()
{
    return m_device && m_device->GetBackend().EndFrame();
}

void GFXDeviceContext::ApplyStates()
{
    if (m_device)
        m_device->GetBackend().ApplyStates(*this);
}

void GFXDeviceContext::Flush()
{
    if (m_device)
        m_device->GetBackend().Flush();
}

void GFXDeviceContext::Clear(ClearMask mask, GFXColor color)
{
    if (m_device)
        m_device->GetBackend().Clear(mask, color);
}

void GFXDeviceContext::DrawArrays(PrimitiveType type, VertexRange range)
{
    if (m_device)
        m_device->GetBackend().DrawArrays(*this, type, range);
}

void GFXDeviceContext::DrawIndexed(PrimitiveType type, const void* indices, uint32_t count)
{
    if (m_device)
        m_device->GetBackend().DrawIndexed(*this, type, 0, indices, count);
}

void GFXDeviceContext::DrawIndexedBuffer(PrimitiveType type, uint32_t indexBuffer, uint32_t count)
{
    if (m_device)
        m_device->GetBackend().DrawIndexed(*this, type, indexBuffer, nullptr, count);
}

} // namespace Corvane::EngineCore
