#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes_Bounds.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

#include <limits>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionShapeFlags = 29;

// The maximum is the smallest *positive* float, so the box of curves alone always reaches up to the origin.
constexpr Box kBoxBeforeCurves = {Vector3::One() * std::numeric_limits<float>::max(),
                                  Vector3::One() * std::numeric_limits<float>::min()};

// From the current values, for when the cached matrix is behind them.
Matrix44 GetLocalToGlobal(const Transform& transform)
{
    const auto axis = [&](const Vector3& unit) { return transform.LocalToGlobal(unit, TransformParts::Offset()); };
    return Matrix44::FromRows(axis(Vector3::UnitX()), axis(Vector3::UnitY()), axis(Vector3::UnitZ()),
                              transform.GetTranslation(Space::Global));
}

} // namespace

ObjectShapeAttributes::ObjectShapeAttributes(Object& owner) : ObjectAttributes(owner) {}

ObjectShapeAttributes::~ObjectShapeAttributes() = default;

GFXMesh* ObjectShapeAttributes::GetMesh() const
{
    return m_meshInstance ? m_meshInstance->GetMesh() : nullptr;
}

bool ObjectShapeAttributes::SetMesh(GFXMesh* mesh)
{
    // The old instance goes last: it may be the mesh's only holder.
    Owned<GFXMeshInstance> instance = MakeOwned<GFXMeshInstance>();
    if (instance)
        instance->SetMesh(mesh);
    m_meshInstance = std::move(instance);
    m_flags.Set(Flag::HasMeshInstance, m_meshInstance != nullptr);
    GetOwner().InvalidateBoundingVolumes();
    return m_meshInstance != nullptr;
}

GFXCurve* ObjectShapeAttributes::AddCurve()
{
    if (m_curves.Emplace() == kNoIndex)
        return nullptr;
    m_flags.Set(Flag::HasCurves);
    return &m_curves.GetLast();
}

bool ObjectShapeAttributes::Load(File& file, uint8_t version)
{
    bool loaded = true;
    const bool whole = TransferSection(file, [&] {
        if (version >= kVersionShapeFlags) {
            file >> m_flags;
        } else {
            m_flags.Set(Flag::HasMeshInstance);
            m_flags.Clear(Flag::HasCurves);
        }
        if (m_flags.Has(Flag::HasMeshInstance))
            loaded = LoadMeshInstance(file, version);
    });
    return whole && loaded;
}

bool ObjectShapeAttributes::LoadMeshInstance(File& file, uint8_t version)
{
    if (SetMesh(nullptr) && m_meshInstance->Load(file, version))
        return true;
    m_meshInstance.reset();
    m_flags.Clear(Flag::HasMeshInstance);
    Log::Warning(LogCategory::LoadSave, "Could not load mesh instance data");
    return false;
}

bool ObjectShapeAttributes::Save(File& file)
{
    if (!m_meshInstance)
        m_flags.Clear(Flag::HasMeshInstance);
    if (m_curves.IsEmpty())
        m_flags.Clear(Flag::HasCurves);

    const FileSection section{file};
    file << m_flags;
    if (!m_flags.Has(Flag::HasMeshInstance) || m_meshInstance->Save(file))
        return true;
    Log::Warning(LogCategory::LoadSave, "Could not save mesh instance data");
    return false;
}

bool ObjectShapeAttributes::Copy(const Object& source)
{
    const auto* shape = source.GetAttributes<ObjectShapeAttributes>();
    if (!shape || !shape->m_meshInstance)
        return true;
    return (m_meshInstance || SetMesh(nullptr)) && m_meshInstance->CopyFrom(shape->m_meshInstance.get());
}

bool ObjectShapeAttributes::SearchReferencedResources(ResourceSearch& search) const
{
    const GFXMesh* mesh = GetMesh();
    if (!mesh)
        return false;
    bool added = search.Add(mesh);
    if (mesh->IsSkinned())
        added |= search.Add(mesh->GetSkeleton());
    for (uint32_t subset = 0; subset < mesh->GetSubsetCount(); ++subset)
        added |= search.Visit(m_meshInstance->GetMaterial(subset));
    return added;
}

std::optional<Box> ObjectShapeAttributes::ComputeLocalBox() const
{
    const GFXMesh* mesh = GetMesh();
    if (!mesh && m_curves.IsEmpty())
        return std::nullopt;

    Box box = mesh ? mesh->GetBoundingBox() : kBoxBeforeCurves;
    const GFXSkinningData* skin = mesh ? m_meshInstance->GetSkinningData() : nullptr;
    if (skin && !skin->GetBoundingBox().IsNull())
        box.Extend(skin->GetBoundingBox());
    for (const GFXCurve& curve : m_curves)
        box.Extend(curve.GetBoundingBox());
    return box;
}

// Kept apart, so that the common case, inline, needs few registers.
[[gnu::noinline]] bool ObjectShapeAttributes::ComputeGatheredBoundingBox(Box& box) const
{
    const std::optional<Box> localBox = ComputeLocalBox();
    if (!localBox) {
        box = {};
        return false;
    }
    const Transform& transform = GetOwner().GetTransform();
    box = transform.IsUpToDate() ? transform.GetGlobalMatrix().TransformBox(*localBox)
                                 : GetLocalToGlobal(transform).TransformBox(*localBox);

    // A billboard turns to face the camera, so its box must hold it in any orientation.
    if (GetMesh() && m_meshInstance->IsBillboard())
        box = Box::Around({box.GetCenter(), box.GetSize().Length() * 0.5f});
    return true;
}

bool ObjectShapeAttributes::ComputeBoundingBox(Box& box) const
{
    return ComputeBoundingBoxInline(box);
}

void ObjectShapeAttributes::OnObjectReinit()
{
    if (GFXSkinningData* skin = m_meshInstance ? m_meshInstance->GetSkinningData() : nullptr)
        skin->ResetToBindPose();
}

} // namespace Corvane::EngineCore
