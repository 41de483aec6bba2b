#include "EngineCore/HighLevel/Rendering/ShapeRenderer.h"

#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <cstddef>
#include <cstring>

namespace Corvane::EngineCore {

namespace {

// With fewer vertices a subset cannot hide a part of itself.
constexpr uint32_t kMinVerticesForDepthPrePass = 8;
constexpr float kOutlineWidth = 4;

// Entries ahead of the one being drawn whose memory is asked for; drawing one takes longer than a fetch. The entries
// themselves are asked for twice as far ahead, since asking for what they point to reads them.
constexpr size_t kPrefetchDistance = 4;

// What drawing the entry reads first of its own: the instance, which it stamps, and the object's matrix. Either may
// straddle two cache lines. Inlined, since the compiler drops a call that only asks as one without effect.
[[gnu::always_inline]] inline void Prefetch(const RenderInfo& info)
{
    Memory::Prefetch(info.instance, sizeof(GFXMeshInstance));
    Memory::Prefetch(&info.object->GetTransform().GetGlobalMatrix(), sizeof(Matrix44));
}

bool NeedsTangents(const GFXMaterial& material, const GFXMeshInstance::OverriddenParams& overrides)
{
    return material.HasNormalMap() || material.GetEffectMode() == EffectMode::Parallax ||
           overrides.maps[size_t(MaterialMap::Normal)];
}

// Such coordinates would change when the vertices are moved into world space.
bool IsMappedInObjectSpace(const GFXMaterial& material)
{
    const auto isPlanar = [](const TextureMappingModifier* modifier) {
        return modifier && modifier->mode >= TextureMappingModifier::Mode::ObjectPlanarXY;
    };
    return isPlanar(material.GetBaseMapTextureMappingModifier()) ||
           isPlanar(material.GetEffectMapTextureMappingModifier());
}

bool CanShareDraw(const RenderInfo& a, const RenderInfo& b)
{
    return a.batchable && b.batchable && a.material == b.material && Math::IsNearZero(a.opacity - b.opacity) &&
           a.vertices->GetFormat() == b.vertices->GetFormat() &&
           !a.instance->GetColorVB(a.subsetIndex) == !b.instance->GetColorVB(b.subsetIndex);
}

void CopyOverrides(const GFXMeshInstance::OverriddenParams& from, MaterialOverrides& to)
{
    to.emissive = from.emissive;
    to.ambient = from.ambient;
    to.diffuse = from.diffuse;
    to.specular = from.specular;
    to.maps = from.maps;
    to.effectBlend = {from.effectIntensity, from.effectIntensityFactor};
    to.opacity = {from.opacity, from.opacityFactor};
    to.alphaReference = {from.alphaRef, from.alphaRefFactor};
    to.baseMapUV = {from.baseMapUV.offset, from.baseMapUV.scale, from.baseMapUV.rotation};
    to.effectMapUV = {from.effectMapUV.offset, from.effectMapUV.scale, from.effectMapUV.rotation};
}

// The override that leaves `factor` of the highlight that the given one would show.
GFXColor DimSpecular(GFXColor override, const GFXMaterial& material, float factor)
{
    if (override.GetA() == 0)
        return GFXColor(0, 0, 0, 1 - factor);

    GFXColor dimmed = material.GetSpecularColor();
    dimmed.FadeToColor(override, override.GetAF()).FadeToColor(GFXColor::Black(), 1 - factor).SetA(255);
    return dimmed;
}

} // namespace

class ShapeRenderer::ListDrawer {
public:
    ListDrawer(ShapeRenderer& owner, const ScenePass& pass, const SceneLighting& lighting, ListKind kind)
        : m_owner(owner), m_pass(pass), m_lighting(lighting), m_blended(kind == ListKind::Blended)
    {}

    void Draw(std::span<const RenderInfo> list);

private:
    // The costly parts of a material fade out as the object gets small on screen.
    struct Detail {
        float bumps = 1;
        float shine = 1;
        bool perPixelLighting = false;

        // The factors bit for bit, both at once: factors that are equal in other bits only cost a full draw.
        bool operator==(const Detail& other) const
        {
            return std::memcmp(this, &other, offsetof(Detail, perPixelLighting)) == 0 &&
                   perPixelLighting == other.perPixelLighting;
        }
    };

    // An entry with what had to be worked out to know whether it can join a batch.
    struct Item {
        const RenderInfo* info = nullptr;
        const Matrix44* model = nullptr; // the object's, or a billboard's that lasts until the next entry
        const GFXMeshInstance::OverriddenParams* overrides = nullptr; // instances without any share one record
        ShapeGeometry geometry;
        Detail detail = {};
        bool fogged = false;
        bool heightFogged = false;
        bool projected = false;
        bool depthPrePass = false;
    };

    // These run for every entry, most of them once.
    [[gnu::always_inline]] inline Item Prepare(const RenderInfo& info);
    [[gnu::always_inline]] inline ShapeGeometry GatherGeometry(const RenderInfo& info) const;
    [[gnu::always_inline]] inline Detail ChooseDetail(const Item& item) const;
    [[gnu::always_inline]] inline bool LooksLikeLastDrawn(const Item& item) const;
    [[gnu::always_inline]] inline bool CanBeBatched(const Item& item) const;
    bool JoinsBatch(const Item& item) const;

    [[gnu::always_inline]] inline void DrawAlone(const Item& item);
    [[gnu::always_inline]] inline void SetupLights(const RenderInfo& info);
    void DrawBatch();
    void Submit(const Item& item);
    void BindMaterial(const Item& item);
    void DrawDepth(const DrawOptions& options);
    void DrawOutline(const DrawOptions& options);

    ShapeRenderer& m_owner;
    const ScenePass& m_pass;
    const SceneLighting& m_lighting;
    const bool m_blended;
    GFXDevice& m_device = m_owner.m_device;
    DrawInputs& m_inputs = m_device.GetInputs();
    ShapeBatch& m_batch = m_owner.m_batch;
    // These hold for the whole list.
    const bool m_heightFog = m_pass.HasHeightFog();
    const bool m_lightsAlike = m_lighting.LightsEveryShapeAlike();
    const bool m_hasProjectors = m_lighting.HasProjectors();
    const float m_perPixelLightingMinScreenSize =
        m_device.GetCapabilities().perPixelLighting
            ? m_pass.scene.GetEnvironment().quality.perPixelLightingMinScreenSize
            : std::numeric_limits<float>::infinity();
    bool m_alikeLightsSet = false; // the device holds the lights that every lit entry gets
    const float m_time = GFXContext::Get().GetElapsedTime();
    Matrix44 m_billboard;
    Item m_batched;   // the last that joined, whose state the whole batch is drawn with
    Item m_lastDrawn; // without an entry when the device has drawn something else since
};

void ShapeRenderer::ListDrawer::Draw(std::span<const RenderInfo> list)
{
    // Most passes have no projectors: then none that an earlier draw left may reach an entry.
    if (!m_hasProjectors && !list.empty())
        m_device.RemoveAllProjectors();
    for (size_t i = 0; i < list.size(); ++i) {
        // The list runs by distance, not by place in memory: without this, each entry would wait for its instance
        // and its object's matrix to come from memory. Even the list's own lines, read once between two draws that
        // each go through much of the driver's memory, are not fetched ahead by the processor.
        if (i + 2 * kPrefetchDistance < list.size())
            Memory::Prefetch(&list[i + 2 * kPrefetchDistance], sizeof(RenderInfo));
        if (i + kPrefetchDistance < list.size())
            Prefetch(list[i + kPrefetchDistance]);
        const Item item = Prepare(list[i]);
        const bool batchable = CanBeBatched(item);
        if (!m_batch.IsEmpty() && !(batchable && JoinsBatch(item)))
            DrawBatch();

        // A batch of one would only cost a copy.
        const bool hasCompany =
            batchable && (!m_batch.IsEmpty() || (i + 1 < list.size() && CanShareDraw(list[i], list[i + 1])));
        if (!hasCompany) {
            DrawAlone(item);
            continue;
        }

        m_batch.Append(item.geometry, *item.model);
        m_batched = item;
        if (m_batch.IsNearlyFull())
            DrawBatch();
    }
    if (!m_batch.IsEmpty())
        DrawBatch();
}

// Leaves the entry's projectors in the device, but switched off.
ShapeRenderer::ListDrawer::Item ShapeRenderer::ListDrawer::Prepare(const RenderInfo& info)
{
    info.instance->MarkAsRendered(m_time);
    const GFXMaterial& material = *info.material;
    const GFXMeshInstance::OverriddenParams& overrides = info.instance->GetOverriddenParams(info.subsetIndex);
    if (!info.subset->GetTangentVB() && NeedsTangents(material, overrides))
        info.subset->ComputeTangents();

    const Matrix44* model = &info.object->GetTransform().GetGlobalMatrix();
    if (info.instance->IsBillboard()) {
        m_billboard = ComputeModelMatrix(m_pass.camera, *info.object, *info.instance);
        model = &m_billboard;
    }
    Item item{&info, model, &overrides, GatherGeometry(info)};

    item.detail = ChooseDetail(item);
    // Height fog takes only what reaches below its top; the shapes above keep the ordinary fog.
    item.fogged = material.Has(MaterialFlag::Fog);
    item.heightFogged = item.fogged && m_heightFog &&
                        model->TransformBox(info.subset->GetBoundingBox()).min.y < m_inputs.fog.heightBase;

    item.depthPrePass = m_blended && material.Has(MaterialFlag::DepthWrite) &&
                        material.Has(MaterialFlag::DepthPrePass) && !m_device.GetCapabilities().noDepthPrePass &&
                        info.vertices->GetVertexCount() >= kMinVerticesForDepthPrePass;

    if (m_hasProjectors) {
        if (!m_inputs.projectors.IsEmpty())
            m_device.RemoveAllProjectors();
        item.projected = m_lighting.SetupObjectProjectors(m_device, *info.object);
    }
    return item;
}

ShapeGeometry ShapeRenderer::ListDrawer::GatherGeometry(const RenderInfo& info) const
{
    const GFXMeshInstance& instance = *info.instance;
    ShapeGeometry geometry{.vertices = info.vertices,
                           .indices = instance.ChooseIB(info.subsetIndex, info.subset, info.screenSize),
                           .colors = instance.GetColorVB(info.subsetIndex),
                           .tangents = info.subset->GetTangentVB(),
                           .lightMapCoordinates = instance.GetLightMapVB(info.subsetIndex),
                           .lightMap = instance.GetLightMapTexture()};

    // A runtime buffer has the instance's streams merged in.
    if (info.vertices != info.subset->GetVB()) {
        for (GFXVertexBuffer** stream : {&geometry.colors, &geometry.lightMapCoordinates})
            *stream = *stream ? info.vertices : nullptr;
    }
    return geometry;
}

ShapeRenderer::ListDrawer::Detail ShapeRenderer::ListDrawer::ChooseDetail(const Item& item) const
{
    const Scene& scene = m_pass.scene;
    const RenderInfo& info = *item.info;
    const float size = info.screenSize;
    const bool shines = !IsBlack(info.material->GetSpecularColor()) || item.overrides->specular.GetA() != 0;
    return {.bumps = item.geometry.tangents ? scene.GetNormalMappingFactorFromScreenSize(size) : 1,
            .shine = shines ? scene.GetSpecularLightingFactorFromScreenSize(size) : 1,
            .perPixelLighting = size > m_perPixelLightingMinScreenSize};
}

// Whether Submit would hand the device just what it has.
bool ShapeRenderer::ListDrawer::LooksLikeLastDrawn(const Item& item) const
{
    if (!m_lastDrawn.info || item.projected)
        return false;
    const RenderInfo& info = *item.info;
    const RenderInfo& last = *m_lastDrawn.info;
    return info.subset == last.subset && info.material == last.material && info.opacity == last.opacity &&
           item.geometry == m_lastDrawn.geometry && item.detail == m_lastDrawn.detail &&
           item.fogged == m_lastDrawn.fogged && item.heightFogged == m_lastDrawn.heightFogged &&
           item.overrides == m_lastDrawn.overrides;
}

// A depth pre-pass over a whole batch would make its members hide each other.
bool ShapeRenderer::ListDrawer::CanBeBatched(const Item& item) const
{
    const RenderInfo& info = *item.info;
    return info.batchable && !item.projected && !item.depthPrePass &&
           info.subset->GetPrimitiveType() == PrimitiveType::TriangleList && item.model->Determinant33() > 0 &&
           !IsMappedInObjectSpace(*info.material) && m_batch.Accepts(item.geometry);
}

bool ShapeRenderer::ListDrawer::JoinsBatch(const Item& item) const
{
    return CanShareDraw(*m_batched.info, *item.info) && item.fogged == m_batched.fogged &&
           item.heightFogged == m_batched.heightFogged && m_batch.HasRoomFor(item.geometry);
}

void ShapeRenderer::ListDrawer::DrawAlone(const Item& item)
{
    const RenderInfo& info = *item.info;
    // Only fixed-function lighting needs the inverse, which a moving shape pays for in every frame.
    if (!m_device.GetCapabilities().fixedFunctionPipeline) {
        m_device.SetModelMatrix(*item.model, nullptr);
    } else if (info.instance->IsBillboard()) {
        Matrix44 inverse;
        inverse.SetInverse(*item.model);
        m_device.SetModelMatrix(*item.model, &inverse);
    } else {
        SetModelMatrix(m_device, *info.object);
    }
    if (info.instance->GetSkinningData() || !m_inputs.jointMatrices.IsEmpty())
        SetupSkinning(m_device, *info.instance, *info.subset);

    SetupLights(info);
    if (LooksLikeLastDrawn(item) && m_device.RepeatPrimitives())
        return;

    Submit(item);
    const bool tookOneDraw = !item.depthPrePass && !info.material->Has(MaterialFlag::Outline);
    m_lastDrawn = tookOneDraw ? item : Item{};
}

// Lights that reach every shape alike stay on the device from one lit entry to the next.
void ShapeRenderer::ListDrawer::SetupLights(const RenderInfo& info)
{
    const bool lit = info.material->Has(MaterialFlag::DynamicLighting);
    if (lit && m_alikeLightsSet)
        return;
    m_device.RemoveAllLights();
    if (lit)
        m_lighting.SetupObjectLights(m_device, *info.object, *info.subset);
    m_alikeLightsSet = lit && m_lightsAlike;
}

void ShapeRenderer::ListDrawer::DrawBatch()
{
    m_batched.geometry = m_batch.Finish();
    m_device.SetModelMatrix(Matrix44::Identity(), nullptr);
    m_inputs.jointMatrices.RemoveAll();
    m_device.RemoveAllLights();
    m_alikeLightsSet = false;
    Submit(m_batched);
    m_lastDrawn = {};
}

void ShapeRenderer::ListDrawer::Submit(const Item& item)
{
    const RenderInfo& info = *item.info;
    const GFXMaterial& material = *info.material;
    const ShapeGeometry& geometry = item.geometry;

    m_device.SetPrimitiveType(info.subset->GetPrimitiveType());
    m_device.SetVertexBuffer(geometry.vertices);
    m_device.SetIndexBuffer(geometry.indices);
    m_device.SetColorVertexBuffer(geometry.colors);
    m_device.SetTangentVertexBuffer(geometry.tangents);
    m_device.SetLightMapVertexBuffer(geometry.lightMapCoordinates);
    m_device.SetLightMapTexture(geometry.lightMap);
    BindMaterial(item);
    m_inputs.fog.enabled = item.fogged;
    m_inputs.fog.byHeight = item.heightFogged;

    const DrawOptions options{.opacity = info.opacity, .depthBias = float(material.GetDepthBias())};
    if (item.depthPrePass)
        DrawDepth(options);

    m_device.SetDepthTestAndWriteEnable(true,
                                        !m_blended || (material.Has(MaterialFlag::DepthWrite) && !item.depthPrePass));
    m_inputs.projectorsEnabled = item.projected;
    m_device.DrawPrimitives(options);
    m_inputs.projectorsEnabled = false;

    if (material.Has(MaterialFlag::Outline))
        DrawOutline(options);
}

void ShapeRenderer::ListDrawer::BindMaterial(const Item& item)
{
    const RenderInfo& info = *item.info;
    m_device.SetMaterial(info.material);

    MaterialOverrides& overrides = m_inputs.overrides;
    CopyOverrides(*item.overrides, overrides);

    overrides.normalStrength = {.value = 0, .weight = 1 - item.detail.bumps};
    if (item.detail.shine < 1)
        overrides.specular = DimSpecular(overrides.specular, *info.material, item.detail.shine);
    m_inputs.options.perPixelLightingEnabled = item.detail.perPixelLighting;
}

// So that only the nearest surface of a blended subset shows.
void ShapeRenderer::ListDrawer::DrawDepth(const DrawOptions& options)
{
    m_device.SetColorWriteEnable(false);
    m_device.SetDepthTestAndWriteEnable(true, true);
    m_device.DrawPrimitives(options);
    m_device.SetColorWriteEnable(true);
}

void ShapeRenderer::ListDrawer::DrawOutline(const DrawOptions& options)
{
    MaterialOverrides& overrides = m_inputs.overrides;
    overrides.emissive = overrides.ambient = overrides.diffuse = overrides.specular = {};
    overrides.maps = {};
    if (m_blended)
        overrides.opacity = overrides.alphaReference = {};

    m_device.SetMaterial(m_owner.m_outlineMaterial);
    m_device.DrawPrimitives({.depthBiasAlways = true,
                             .invertCulling = true,
                             .opacity = options.opacity,
                             .depthBias = options.depthBias - 1,
                             .lineWidth = kOutlineWidth});
}

ShapeRenderer::ShapeRenderer(GFXDevice& device)
    : m_device(device),
      m_outlineMaterial(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>()),
      m_flatMaterial(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>()),
      m_batch(device.GetCapabilities())
{
    if (m_outlineMaterial)
        m_outlineMaterial->SetDiffuseColor(GFXColor::Black());
}

void ShapeRenderer::DrawList(const ScenePass& pass, const SceneLighting& lighting, std::span<const RenderInfo> list,
                             ListKind kind)
{
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, kind == ListKind::Opaque);
    ListDrawer(*this, pass, lighting, kind).Draw(list);
}

void ShapeRenderer::CleanUp()
{
    m_device.ReleaseAllBindings();
    m_device.ResetMaterialOverrides();
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.GetInputs().ambientColor = GFXColor::Black();
    m_device.GetOptions().perPixelLightingEnabled = m_device.GetCapabilities().perPixelLighting;
}

bool ShapeRenderer::DrawObjectFlat(const Object& camera, const Object& object, const FlatStyle& style)
{
    const auto* view = camera.GetAttributes<ObjectCameraAttributes>();
    GFXMeshInstance* instance = FindMeshInstance(object);
    if (!view || !instance)
        return false;

    GFXMaterial& material = *m_flatMaterial;
    material.SetEmissiveColor(style.colorAsDiffuse ? GFXColor::Black() : style.color);
    material.SetDiffuseColor(style.colorAsDiffuse ? style.color : GFXColor::Black());
    material.SetAmbientColor(GFXColor(0x808080FF));
    material.SetSpecularColor(GFXColor::Black());
    material.Set(MaterialFlag::DepthWrite, style.depthWrite);
    material.SetOpacity(style.color.GetA());
    material.SetVertexColorEnabled(style.vertexColors);
    material.SetVertexColorMode(VertexColorMode::Color);

    m_device.SetMaterial(&material);
    m_device.GetInputs().fog.enabled = false;
    SetModelMatrix(m_device, object);

    const float screenSize = view->ComputeScreenSize(object.GetBoundingBox()) * (style.halfScreenSize ? 0.5f : 1.0f);
    const GFXMesh& mesh = *instance->GetMesh();
    for (uint32_t i = 0; i < mesh.GetSubsetCount(); ++i) {
        SetupSkinning(m_device, *instance, *mesh.GetSubset(i));
        BindPlainGeometry(m_device, *mesh.GetSubset(i), screenSize);
        m_device.SetIndexBuffer(instance->ChooseIB(i, screenSize));
        if (style.vertexColors)
            m_device.SetColorVertexBuffer(style.colors ? style.colors : instance->GetColorVB(i));
        m_device.DrawPrimitives({.depthBiasAlways = style.outlinePass,
                                 .opacity = instance->GetOpacity() / 255.0f,
                                 .depthBias = style.depthBias});
    }

    instance->MarkAsRendered();
    material.SetVertexColorEnabled(false);
    return true;
}

} // namespace Corvane::EngineCore
