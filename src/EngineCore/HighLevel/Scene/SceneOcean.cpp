#include "EngineCore/HighLevel/Scene/SceneOcean.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectReflectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/HighLevel/Scene/OceanWaves.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionReflectorBias = 33;

constexpr float kHorizon = 50000.0f; // in cells, before the stretching
constexpr float kWaveReach = 0.75f;  // in sides of the grid, from the camera
constexpr float kReflectorScale = 100000.0f;
constexpr uint16_t kRenderMapSide = 512;
constexpr uint32_t kMax16BitVertexCount = 0x10000;

// With programs the vertices have normals; without, they have colours with the shading worked in.
bool UsesPrograms()
{
    const GFXDevice* device = Kernel::GetInstance().GetGFXDevice();
    return device && device->GetOptions().useVertexPrograms && device->GetOptions().useFragmentPrograms;
}

GFXVertexFormat ChooseVertexFormat()
{
    return UsesPrograms() ? GFXVertexFormat::PNT : GFXVertexFormat::PCT;
}

// Where a row or column lies, in cells from the middle. The outermost are at the horizon, and the outer half of the
// others are twice as far apart.
struct GridLine {
    float position;
    float texCoord;

    GridLine(uint32_t index, uint32_t size)
    {
        const auto cellCount = float(size - 1);
        const float even = float(index) - 0.5f * cellCount;
        const float pushed = index == 0 ? -kHorizon : index == size - 1 ? kHorizon : even;
        const float stretchStart = 0.25f * cellCount;
        position = std::fabs(even) > stretchStart ? 2.0f * pushed - std::copysign(stretchStart, even) : pushed;
        texCoord = Math::DivideOrZero(pushed, cellCount);
    }
};

Ref<GFXVertexBuffer> CreateVertices(uint32_t size, float unitSize)
{
    Ref<GFXVertexBuffer> vertices = GFXVertexBuffer::Create(ChooseVertexFormat(), BufferUsage::Dynamic, size * size);
    if (!vertices)
        return nullptr;
    const BufferLock lock(*vertices, LockMode::Write);
    for (uint32_t i = 0; lock && i < size * size; ++i) {
        const GridLine x(i / size, size);
        const GridLine z(i % size, size);
        vertices->SetPosition(i, x.position * unitSize, 0.0f, z.position * unitSize);
        vertices->SetTexCoord(i, 0, {z.texCoord, x.texCoord});
        if (vertices->Has(VertexComponent::Normal))
            vertices->SetNormal(i, Vector3::UnitY());
        else
            vertices->SetColorRGBA(i, GFXColor::White());
    }
    return vertices;
}

Ref<GFXIndexBuffer> CreateIndices(uint32_t size)
{
    const uint8_t indexSize = size * size <= kMax16BitVertexCount ? GFXIndexBuffer::k16Bit : GFXIndexBuffer::k32Bit;
    Ref<GFXIndexBuffer> indices = GFXIndexBuffer::Create(indexSize, BufferUsage::Static, 6 * (size - 1) * (size - 1));
    if (!indices)
        return nullptr;
    const BufferLock lock(*indices, LockMode::Write);
    uint32_t position = 0;
    for (uint32_t column = 0; lock && column + 1 < size; ++column) {
        for (uint32_t row = 0; row + 1 < size; ++row) {
            for (const uint32_t offset : {0u, 1u, size + 1, size + 1, size, 0u})
                indices->SetIndex(position++, row * size + column + offset);
        }
    }
    return indices;
}

Ref<GFXMesh> CreateMesh(uint32_t size, float unitSize)
{
    Ref<GFXMesh> mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    GFXMeshSubset* subset = mesh ? mesh->AddSubset() : nullptr;
    if (!subset)
        return nullptr;
    subset->SetVB(CreateVertices(size, unitSize));
    subset->SetIB(CreateIndices(size));
    if (!subset->GetVB() || !subset->GetIB())
        return nullptr;
    mesh->UpdateBoundingVolumes();
    return mesh;
}

Ref<GFXRenderMap> CreateRenderMap()
{
    Ref<GFXRenderMap> map = Resource::GetFactory().CreateTemporaryResource<GFXRenderMap>();
    if (map) {
        map->SetDesiredWidth(kRenderMapSide);
        map->SetDesiredHeight(kRenderMapSide);
    }
    return map;
}

Quaternion GetReflectorRotation(bool seenFromAbove)
{
    return Quaternion::FromEulerAngles(seenFromAbove ? -Math::kHalfPi : Math::kHalfPi, 0.0f, 0.0f);
}

float DistanceToStillWater(const Vector3& eye, const Vector3& vertex)
{
    return eye.DistTo({vertex.x, 0.0f, vertex.z});
}

} // namespace

struct SceneOcean::Surface {
    OceanWaves waves;
    GFXMeshInstance meshInstance;
    Ref<Object> reflector;
    Ref<GFXTexture> normalMap;
    Array<uint8_t> normalTexels;

    void CreateNormalMap(uint16_t size)
    {
        normalMap = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
        if (!normalMap || !normalMap->CreateColor(size, size, GFXTextureUsage::Dynamic) ||
            !normalTexels.Resize(size_t{size} * size * normalMap->GetBytesPerPixel()) || !waves.InitSlopes()) {
            normalMap = nullptr;
            normalTexels.RemoveAll(true);
        }
    }

    void UpdateNormalMap()
    {
        if (!normalMap)
            return;
        waves.WriteNormals(normalTexels, normalTexels.GetCount() / waves.GetHeights().size());
        normalMap->UpdateRegion(normalTexels);
    }
};

SceneOcean::SceneOcean() = default;

SceneOcean::~SceneOcean() = default;

bool SceneOcean::Create(uint16_t gridSize, float unitSize, float wavesTiling)
{
    Destroy(true);
    // The indices never take more bytes than the vertices.
    const uint64_t byteSize = uint64_t{gridSize} * gridSize * VertexLayout::Of(ChooseVertexFormat()).stride;
    if (!std::has_single_bit(gridSize) || byteSize > UINT32_MAX)
        return false;
    m_gridSize = gridSize;
    m_unitSize = unitSize;
    m_wavesTiling = wavesTiling;

    Owned<Surface> surface = MakeOwned<Surface>();
    if (!surface || !surface->waves.Init(gridSize, wavesTiling, m_settings.wavesDirection))
        return false;
    surface->meshInstance.SetMesh(CreateMesh(gridSize, unitSize));
    if (!surface->meshInstance.GetMesh())
        return false;

    m_surface = std::move(surface);
    CreateReflector();
    if (UsesPrograms())
        m_surface->CreateNormalMap(gridSize);
    return true;
}

void SceneOcean::CreateReflector()
{
    Ref<Object> object = Kernel::GetInstance().GetObjectFactory()->CreateObject(ObjectType::Reflector);
    auto* reflector = object ? object->GetAttributes<ObjectReflectorAttributes>() : nullptr;
    if (!reflector)
        return;
    Transform& transform = object->GetTransform();
    transform.SetRotation(GetReflectorRotation(true), Space::Global);
    transform.SetTranslation(GetOrigin(), Space::Global);
    transform.SetScale(Vector3::One() * kReflectorScale);
    object->Update(false);

    reflector->SetReflectionMap(CreateRenderMap());
    if (UsesPrograms())
        reflector->SetRefractionMap(CreateRenderMap());
    m_surface->reflector = std::move(object);
    UpdateReflectorColors();
}

void SceneOcean::Destroy(bool keepFoamMap)
{
    m_surface = nullptr;
    if (!keepFoamMap)
        m_foamMap = nullptr;
}

GFXMeshInstance* SceneOcean::GetMeshInstance() const
{
    return m_surface ? &m_surface->meshInstance : nullptr;
}

Object* SceneOcean::GetReflectorObject() const
{
    return m_surface ? m_surface->reflector.Get() : nullptr;
}

GFXTexture* SceneOcean::GetNormalMap() const
{
    return m_surface ? m_surface->normalMap.Get() : nullptr;
}

GFXVertexBuffer* SceneOcean::GetVertices() const
{
    return m_surface ? m_surface->meshInstance.GetMesh()->GetSubset(0)->GetVB() : nullptr;
}

void SceneOcean::SetFoamMap(GFXTexture* texture)
{
    m_foamMap = texture;
}

void SceneOcean::SetSurfaceColor(GFXColor color)
{
    m_surfaceColor = color;
    UpdateReflectorColors();
}

void SceneOcean::SetUnderwaterFogColor(GFXColor color)
{
    m_underwaterFogColor = color;
    UpdateReflectorColors();
}

void SceneOcean::SetUnderwaterFogDensity(float density)
{
    m_underwaterFogDensity = density;
    UpdateReflectorColors();
}

void SceneOcean::UpdateReflectorColors()
{
    if (const Object* object = GetReflectorObject()) {
        auto& reflector = *object->GetAttributes<ObjectReflectorAttributes>();
        reflector.GetReflection().clearColor = m_surfaceColor;
        reflector.GetRefraction().clearColor = m_underwaterFogColor;
        reflector.GetRefraction().fogColor = m_underwaterFogColor;
        reflector.GetRefraction().fogDensity = m_underwaterFogDensity;
    }
}

void SceneOcean::Update(float dt, const Object* camera)
{
    if (!m_surface)
        return;
    m_clock += dt * m_settings.wavesFrequency;
    const bool pipelineChanged = GetVertices()->Has(VertexComponent::Normal) != UsesPrograms();
    if ((pipelineChanged && !Create(m_gridSize, m_unitSize, m_wavesTiling)) || !camera)
        return;

    const Vector3 eye = camera->GetTransform().GetTranslation(Space::Global);
    FollowCamera(eye);
    m_surface->waves.Advance(m_clock);
    m_surface->UpdateNormalMap();

    GFXVertexBuffer& vertices = *GetVertices();
    if (const BufferLock lock{vertices, LockMode::ReadWrite}) {
        UpdateHeights(vertices, eye - GetOrigin());
        UpdateShading(vertices, eye - GetOrigin(), camera->GetTransform().GetZAxis(Space::Global));
    }
}

// By whole cells, so that the vertices do not slide through the waves.
void SceneOcean::FollowCamera(const Vector3& eye)
{
    m_originX = eye.x - std::fmod(eye.x, m_unitSize);
    m_originZ = eye.z - std::fmod(eye.z, m_unitSize);
    if (Object* reflector = GetReflectorObject()) {
        Transform& transform = reflector->GetTransform();
        transform.SetTranslation(GetOrigin() + Vector3(0.0f, m_settings.reflectorBias, 0.0f), Space::Global);
        transform.SetRotation(GetReflectorRotation(eye.y >= m_settings.wavesMeanHeight), Space::Global);
        reflector->Update(false);
    }
}

void SceneOcean::UpdateHeights(GFXVertexBuffer& vertices, const Vector3& localEye) const
{
    const uint32_t size = m_gridSize;
    const uint32_t wrap = size - 1;
    const auto rowShift = uint32_t(Saturate<int32_t>(m_originX / m_unitSize));
    const auto columnShift = uint32_t(Saturate<int32_t>(m_originZ / m_unitSize));
    const float fadePerUnit = Math::InvIfNotNull(kWaveReach * float(size) * m_unitSize);
    const std::span<const float> heights = m_surface->waves.GetHeights();

    for (uint32_t row = 0, i = 0; row < size; ++row) {
        for (uint32_t column = 0; column < size; ++column, ++i) {
            Vector3 position = vertices.GetPosition(i);
            const float fade = std::max(0.0f, 1.0f - DistanceToStillWater(localEye, position) * fadePerUnit);
            const float height = heights[size * ((row + rowShift) & wrap) + ((column + columnShift) & wrap)];
            position.y = fade * m_settings.wavesAmplitude * (height - 0.5f);
            vertices.SetPosition(i, position);
        }
    }
}

void SceneOcean::UpdateShading(GFXVertexBuffer& vertices, const Vector3& localEye, const Vector3& cameraAxis) const
{
    const uint32_t size = m_gridSize;
    const bool hasNormals = vertices.Has(VertexComponent::Normal);
    const float opacityPerUnit = Math::InvIfNotNull(m_settings.surfaceColorMaxDistance);

    for (uint32_t row = 1; row + 1 < size; ++row) {
        for (uint32_t i = row * size + 1; i + 1 < (row + 1) * size; ++i) {
            const Vector3 alongZ = (vertices.GetPosition(i + 1) - vertices.GetPosition(i - 1)).Normalized();
            const Vector3 alongX = (vertices.GetPosition(i + size) - vertices.GetPosition(i - size)).Normalized();
            const Vector3 normal = alongZ.CrossProduct(alongX);
            if (hasNormals) {
                vertices.SetNormal(i, normal);
                continue;
            }
            const float fresnel =
                std::pow(1.0f - cameraAxis.DotProduct(normal), m_settings.fresnelPower) + m_settings.fresnelBias;
            const float distance = DistanceToStillWater(localEye, vertices.GetPosition(i));
            GFXColor color = m_underwaterFogColor;
            color.SetAF(Math::Clamp01(fresnel) + Math::Clamp01(distance * opacityPerUnit));
            vertices.SetColorRGBA(i, color);
        }
    }
}

template <class Value, class Read>
Value SceneOcean::Sample(float x, float z, Value outside, Read read) const
{
    const float halfSide = float(m_gridSize / 2) * m_unitSize;
    if (!(std::fabs(x - m_originX) < halfSide && std::fabs(z - m_originZ) < halfSide))
        return outside;

    const float row = (x - m_originX + halfSide) / m_unitSize;
    const float column = (z - m_originZ + halfSide) / m_unitSize;
    const auto toIndex = [this](float line) { return std::min(Saturate<uint32_t>(line), m_gridSize - 1u); };
    const auto sampleRow = [&](float line) {
        const uint32_t first = toIndex(line) * m_gridSize;
        return Math::Lerp(read(first + toIndex(column)), read(first + toIndex(std::ceil(column))),
                          column - std::floor(column));
    };
    return Math::Lerp(sampleRow(row), sampleRow(std::ceil(row)), row - std::floor(row));
}

float SceneOcean::GetHeight(float x, float z) const
{
    const GFXVertexBuffer* vertices = GetVertices();
    const float wave = vertices ? Sample(x, z, 0.0f, [=](uint32_t i) { return vertices->GetPosition(i).y; }) : 0.0f;
    return m_settings.wavesMeanHeight + wave;
}

Vector3 SceneOcean::GetNormal(float x, float z) const
{
    const GFXVertexBuffer* vertices = GetVertices();
    if (!vertices || !vertices->Has(VertexComponent::Normal))
        return Vector3::UnitY();
    return Sample(x, z, Vector3::UnitY(), [=](uint32_t i) { return vertices->GetNormal(i); });
}

void SceneOcean::TransferParameters(File& file)
{
    file.Transfer(m_originX, m_settings.wavesMeanHeight, m_originZ, m_gridSize, m_unitSize, m_settings.wavesAmplitude,
                  m_wavesTiling, m_settings.wavesFrequency, m_settings.wavesDirection);
    file.Transfer(m_surfaceColor, m_underwaterFogColor, m_underwaterFogDensity, m_settings.reflectionNoiseScale,
                  m_settings.refractionNoiseScale, m_settings.surfaceColorMaxDistance, m_settings.normalMapTiling,
                  m_settings.foamMapTiling, m_settings.fresnelPower, m_settings.fresnelBias);
}

bool SceneOcean::Load(File& file, uint8_t version)
{
    return TransferSection(file, [&] {
        Destroy(true); // it would not fit the stored grid size
        const bool exists = file.Read<bool>();
        TransferParameters(file);
        if (const auto name = file.Read<String>(); !name.IsEmpty()) {
            if (const auto texture = Resource::GetFactory().GetReferencedResource<GFXTexture>(name))
                SetFoamMap(texture);
            else
                Log::Warning(LogCategory::LoadSave, "Could not load ocean foam texture");
        }
        if (version >= kVersionReflectorBias)
            file >> m_settings.reflectorBias;
        if (exists && !file.HasOverrun())
            Create(m_gridSize, m_unitSize, m_wavesTiling);
    });
}

bool SceneOcean::Save(File& file)
{
    return TransferSection(file, [&] {
        file << Exists();
        TransferParameters(file);
        file << (m_foamMap ? m_foamMap->GetNameForSave() : String()) << m_settings.reflectorBias;
    });
}

} // namespace Corvane::EngineCore
