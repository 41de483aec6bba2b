#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

// Versions of the object record that holds the instance's.
constexpr uint8_t kVersionRenderFlags = 2;
constexpr uint8_t kVersionMaterials = 4; // and a section around the colours
constexpr uint8_t kVersionMeshName = 5;
constexpr uint8_t kVersionFloatOpacity = 9;
constexpr uint8_t kVersionByteOpacity = 11;
constexpr uint8_t kVersionOneSpareByte = 14;
constexpr uint8_t kVersionNoSpareBytes = 15;
constexpr uint8_t kVersionLightMaps = 23;
constexpr uint8_t kVersionColorsByMaterial = 24; // the material says whether vertex colours are used
constexpr uint8_t kVersionAllRenderFlags = 33;

// Each entry of a per-subset list starts with one of these.
constexpr uint8_t kAbsent = 0;
constexpr uint8_t kPresent = 255;

// Every section of the record is mandatory, so the lack of one means that the file was cut.
template <class Reader>
void ReadSection(File& file, Reader read)
{
    if (const FileSection section{file})
        read();
    else
        file.SetOverrun();
}

Ref<GFXMaterial> ReadMaterial(File& file)
{
    if (file.Read<uint8_t>() != kPresent)
        return nullptr;
    const auto name = file.Read<String>();
    if (name.IsEmpty()) {
        Log::Warning(LogCategory::LoadSave, "Null material name, discarding it.");
        return nullptr;
    }
    Ref<GFXMaterial> material = Resource::GetFactory().GetReferencedResource<GFXMaterial>(name);
    if (!material)
        Log::WarningF(LogCategory::LoadSave, "Invalid material '%s', discarding it.", name.CStr());
    return material;
}

} // namespace

// What tells the list of colour buffers from that of light-map coordinates.
struct GFXMeshInstance::StreamKind {
    VertexBuffers Lists::*list;
    VertexComponent component;
    const char* description;
    bool namesMeshOnFailure;
    bool discardsSurplus; // entries beyond the mesh's subsets
};

const GFXMeshInstance::StreamKind GFXMeshInstance::kColorStreams{&Lists::colorVBs, VertexComponent::Color,
                                                                 "vertex colors", true, true};
const GFXMeshInstance::StreamKind GFXMeshInstance::kLightMapStreams{&Lists::lightMapVBs, VertexComponent::TexCoord0,
                                                                    "lightmap UVs", false, false};

bool GFXMeshInstance::Load(File& file, uint8_t version)
{
    ReadAppearance(file, version);
    if (version >= kVersionMeshName)
        ReadSection(file, [&] { ReadMesh(file); });

    RemoveAllMaterials();
    if (version >= kVersionMaterials) {
        ReadSection(file, [&] { ReadMaterials(file); });
        ReadSection(file, [&] { ReadStreams(file, kColorStreams); });
    } else {
        ReadStreams(file, kColorStreams);
    }
    if (version >= kVersionLightMaps)
        ReadSection(file, [&] { ReadStreams(file, kLightMapStreams); });
    if (file.HasOverrun())
        return false;

    if (version < kVersionColorsByMaterial) {
        MigrateVertexColors();
        PurgeVertexData();
    }
    PrepareRuntimeVBs();
    return true;
}

void GFXMeshInstance::ReadAppearance(File& file, uint8_t version)
{
    if (version >= kVersionRenderFlags) {
        file >> m_renderFlags;
        if (version < kVersionAllRenderFlags)
            m_renderFlags = m_renderFlags & Flags{MeshRenderFlag::SphericalBillboard, MeshRenderFlag::AxialBillboard};
    }

    if (version >= kVersionByteOpacity) {
        file >> m_opacity;
        file.Skip((version < kVersionOneSpareByte) + (version < kVersionNoSpareBytes));
    } else if (version >= kVersionFloatOpacity) {
        m_opacity = Saturate<uint8_t>(file.Read<float>() * 255.0f);
        file.Skip(sizeof(float));
    }
}

void GFXMeshInstance::ReadMesh(File& file)
{
    const auto name = file.Read<String>();
    if (name.IsEmpty())
        Log::Warning(LogCategory::LoadSave, "Trying to load a mesh instance with empty mesh name");
    else if (const Ref<GFXMesh> mesh = Resource::GetFactory().GetReferencedResource<GFXMesh>(name))
        SetMesh(mesh);
    else
        Log::Warning(LogCategory::LoadSave, "Trying to load a mesh instance with unknown mesh name");
}

void GFXMeshInstance::ReadMaterials(File& file)
{
    const uint32_t count = file.ReadCount(sizeof kAbsent);
    m_materials.Reserve(count);
    for (uint32_t subset = 0; subset < count && !file.HasOverrun(); ++subset)
        SetMaterial(subset, ReadMaterial(file));
}

void GFXMeshInstance::ReadStreams(File& file, const StreamKind& kind)
{
    const uint32_t count = file.ReadCount(sizeof kAbsent);
    if (m_lists)
        (m_lists.get()->*kind.list).RemoveAll();
    VertexBuffers* list = count != 0 && MakeLists() ? &(m_lists.get()->*kind.list) : nullptr;
    if (list)
        list->Reserve(count);
    for (uint32_t subset = 0; subset < count && !file.HasOverrun(); ++subset) {
        Ref<GFXVertexBuffer> buffer = file.Read<uint8_t>() == kPresent ? ReadStream(file, subset, kind) : nullptr;
        if (list)
            list->Add(std::move(buffer));
    }
}

Ref<GFXVertexBuffer> GFXMeshInstance::ReadStream(File& file, uint32_t subset, const StreamKind& kind) const
{
    const char* meshName = m_mesh ? m_mesh->GetName().CStr() : "";
    const auto warnOfInvalid = [&](const char* outcome) {
        Log::WarningF(LogCategory::LoadSave, "Invalid mesh instance %s : %s (%s.msh)", kind.description, outcome,
                      meshName);
    };

    Ref<GFXVertexBuffer> buffer = GFXVertexBuffer::CreateFromFile(file);
    if (!buffer || !buffer->Has(kind.component)) {
        if (kind.namesMeshOnFailure)
            Log::WarningF(LogCategory::LoadSave, "Could not load mesh instance %s (%s.msh)", kind.description,
                          meshName);
        else
            Log::WarningF(LogCategory::LoadSave, "Could not load mesh instance %s.", kind.description);
        return nullptr;
    }

    const GFXMeshSubset* part = FindSubset(subset);
    if (m_mesh && !part && kind.discardsSurplus) {
        warnOfInvalid("discarded");
        return nullptr;
    }
    if (part && part->GetVB() && part->GetVertexCount() != buffer->GetVertexCount()) {
        warnOfInvalid("fixed");
        if (!buffer->Resize(part->GetVertexCount()))
            return nullptr;
    }
    return buffer;
}

// In old records an instance's colours were used whenever it had some. The shared material now has to ask for them.
void GFXMeshInstance::MigrateVertexColors()
{
    for (uint32_t subset = 0; subset < GetMaterialCount(); ++subset) {
        GFXMaterial* material = GetMaterial(subset);
        const GFXVertexBuffer* colors = GetColorVB(subset);
        if (!colors || !material || material->Has(MaterialFlag::DynamicLighting))
            continue;

        bool hasColor = false;
        bool hasTransparency = false;
        colors->AnalyzeColors(hasColor, hasTransparency);
        if (hasColor) {
            material->SetVertexColorEnabled(true);
            material->SetVertexColorMode(VertexColorMode::Color);
            material->SetModified(true);
        }
    }
}

bool GFXMeshInstance::Save(File& file)
{
    PurgeVertexData();
    file << m_renderFlags << m_opacity;
    WriteMesh(file);
    WriteMaterials(file);
    return WriteStreams(file, kColorStreams) && WriteStreams(file, kLightMapStreams);
}

void GFXMeshInstance::WriteMesh(File& file) const
{
    const FileSection section(file);
    file << (m_mesh && m_mesh->IsNamed() ? m_mesh->GetNameForSave() : String());
}

void GFXMeshInstance::WriteMaterials(File& file)
{
    if (m_mesh)
        TruncateMaterials(m_mesh->GetSubsetCount());

    const FileSection section(file);
    file << GetMaterialCount();
    for (const MaterialEntry& entry : m_materials) {
        const String name = entry.material ? entry.material->GetNameForSave() : String();
        if (name.IsEmpty())
            file << kAbsent;
        else
            file << kPresent << name;
    }
}

bool GFXMeshInstance::WriteStreams(File& file, const StreamKind& kind)
{
    if (m_lists && m_mesh) {
        VertexBuffers& own = m_lists.get()->*kind.list;
        own.Resize(std::min(own.GetCount(), m_mesh->GetSubsetCount()));
    }
    const VertexBuffers& list = GetLists().*kind.list;

    const FileSection section(file);
    file << list.GetCount();
    for (const GFXVertexBuffer* buffer : list) {
        file << (buffer ? kPresent : kAbsent);
        if (buffer && !buffer->Save(file)) {
            Log::WarningF(LogCategory::LoadSave, "Could not save mesh instance %s.", kind.description);
            return false;
        }
    }
    return bool(section);
}

} // namespace Corvane::EngineCore
