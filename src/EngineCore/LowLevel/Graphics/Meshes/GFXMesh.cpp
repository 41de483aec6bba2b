#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Meshes/MeshFileVersions.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

constexpr float kLeastRadius = 0.01f;
// Flags, primitive type, and the shortest vertex record.
constexpr uint32_t kLeastSubsetRecordSize = 14;

void WarnOfNoSubsets(LogCategory category, const String& name)
{
    Log::WarningF(category, "Mesh '%s' has no subsets", name.CStr());
}

} // namespace

Ref<Resource> GFXMesh::Create()
{
    Ref<GFXMesh> mesh = MakeRef<GFXMesh>(MemoryTag::Meshes);
    if (!mesh)
        Log::Error(LogCategory::None, "Not enougth memory to allocate mesh.");
    return mesh;
}

GFXMesh::GFXMesh() : Resource(kType)
{
    SetSavable(true);
}

GFXMeshSubset* GFXMesh::AddSubset()
{
    Owned<GFXMeshSubset> subset = MakeOwned<GFXMeshSubset>(MemoryTag::Meshes);
    return subset ? GetSubset(m_subsets.Add(std::move(subset))) : nullptr;
}

void GFXMesh::RemoveSubset(uint32_t index)
{
    m_subsets.RemoveAt(index);
}

void GFXMesh::RemoveAllSubsets()
{
    m_subsets.RemoveAll(true);
}

void GFXMesh::SetSkeleton(GFXSkeleton* skeleton)
{
    if (skeleton == m_skeleton)
        return;
    m_skeleton = skeleton;
    m_fileFlags = skeleton ? m_fileFlags | kSkinned : m_fileFlags & ~kSkinned;
    if (!skeleton)
        return;
    for (const Owned<GFXMeshSubset>& subset : m_subsets)
        subset->BindSkeleton(*skeleton);
}

void GFXMesh::UpdateBoundingVolumes()
{
    SetModified(true);
    SetBox({});
    m_sphere = {};
    if (m_subsets.IsEmpty())
        return WarnOfNoSubsets(LogCategory::None, GetName());

    Box box = GFXMeshSubset::kInvertedBox;
    m_sphere.radius = kLeastRadius;
    for (const Owned<GFXMeshSubset>& subset : m_subsets) {
        subset->UpdateBoundingBox();
        box.Extend(subset->GetBoundingBox());
        if (!subset->HasPositions())
            continue;
        for (uint32_t i = 0; i < subset->GetVertexCount(); ++i)
            m_sphere.Extend(subset->GetVB()->GetPosition(i));
    }
    SetBox(box);
}

void GFXMesh::SetBox(const Box& box)
{
    m_box = box;
    m_boxCentre = box.GetCenter();
    m_boxHalfSize = box.GetSize().Abs() * 0.5f;
}

uint32_t GFXMesh::GetBufferMemorySize() const
{
    uint32_t size = Resource::GetBufferMemorySize();
    for (const Owned<GFXMeshSubset>& subset : m_subsets)
        size += subset->GetBufferMemorySize();
    return size;
}

bool GFXMesh::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, MeshFile::kVersion))
        return false;

    // A skeleton that is kept would not be bound to the new subsets.
    m_skeleton = nullptr;
    file >> m_fileFlags;
    if (version >= MeshFile::kVersionSphere)
        file >> m_sphere.center >> m_sphere.radius;
    if (Box box = m_box; version >= MeshFile::kVersionBoxes) {
        file >> box.min >> box.max;
        SetBox(box);
    }
    if (!ReadSubsets(file, version))
        file.SetOverrun();
    else if (IsSkinned())
        LoadSkeleton(file.Read<String>());
    if (file.HasOverrun())
        return FinishLoad(file);

    if (m_subsets.IsEmpty()) {
        WarnOfNoSubsets(LogCategory::LoadSave, GetName());
        SetBox({});
        m_sphere = {};
    } else if (version < MeshFile::kVersionBoxes) {
        UpdateBoundingVolumes();
    }
    return FinishLoad(file);
}

bool GFXMesh::ReadSubsets(File& file, uint8_t version)
{
    RemoveAllSubsets();
    const uint32_t count = file.ReadCount(kLeastSubsetRecordSize);
    if (!m_subsets.Reserve(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        GFXMeshSubset* subset = AddSubset();
        if (!subset || !subset->Load(file, version)) {
            RemoveSubset(i);
            return false;
        }
    }
    return true;
}

void GFXMesh::LoadSkeleton(const String& name)
{
    if (name.IsEmpty())
        return;
    if (const Ref<GFXSkeleton> skeleton = GetFactory().GetReferencedResource<GFXSkeleton>(name))
        return SetSkeleton(skeleton);
    m_fileFlags &= ~kSkinned;
    Log::Warning(LogCategory::LoadSave, "Could not load skeleton");
}

bool GFXMesh::Reload()
{
    RemoveAllSubsets();
    SetSkeleton(nullptr);
    return Load();
}

bool GFXMesh::Save()
{
    File file;
    if (!OpenForSave(file, MeshFile::kVersion))
        return false;

    UpdateBoundingVolumes();
    file << m_fileFlags << m_sphere.center << m_sphere.radius << m_box.min << m_box.max << GetSubsetCount();
    for (const Owned<GFXMeshSubset>& subset : m_subsets) {
        if (!subset->Save(file)) {
            file.Discard();
            return false;
        }
    }
    if (IsSkinned())
        file << (m_skeleton ? m_skeleton->GetNameForSave() : String());
    return FinishSave(file);
}

} // namespace Corvane::EngineCore
