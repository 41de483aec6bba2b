// Merging the static shapes of a group into one object, which then takes few draws.
#include "EngineCore/HighLevel/Game/Game.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kVertexLimit = 0xFFFF; // of 16-bit indices

// A texture transform can be baked into the vertices, but nothing else that an instance overrides.
bool ChangesMaterial(const GFXMeshInstance::OverriddenParams& params)
{
    const auto anyOf = [](const auto& items, auto test) { return std::ranges::any_of(items, test); };
    return anyOf(std::array{params.emissive, params.ambient, params.diffuse, params.specular},
                 [](GFXColor color) { return color.GetA() != 0; }) ||
           anyOf(params.maps, [](const MapSlot& map) { return map.GetKind() != MapKind::None; }) ||
           anyOf(std::array{params.opacityFactor, params.effectIntensityFactor, params.normalMapIntensityFactor,
                            params.alphaRefFactor},
                 [](float factor) { return factor > Math::kEpsilon; });
}

bool IsStaticShape(const Object* object)
{
    using enum ObjectType;
    const auto* shape = object->GetAttributes<ObjectShapeAttributes>();
    if (!object->IsRuntimeObject() || !shape || !object->GetControllerTypes().IsEmpty() ||
        object->GetTypes().HasAny({Camera, Group, Light, Sfx, Reflector, Projector}))
        return false;
    if (!shape->GetMesh() || shape->GetMesh()->IsSkinned() || shape->IsMarkedAsHavingCurves())
        return false;

    const GFXMeshInstance& instance = *shape->GetMeshInstance();
    for (uint32_t i = 0; i < instance.GetOverriddenParamsCount(); ++i) {
        if (ChangesMaterial(instance.GetOverriddenParams(i)))
            return false;
    }
    return !instance.HasLightMaps();
}

// One subset of a child, and where it goes.
struct Piece {
    const GFXMeshSubset* subset;
    const GFXVertexBuffer* colors;
    GFXMeshInstance::OverriddenParams::UVTransform uv;
    Matrix44 toGroup;
};

// The pieces that become one subset.
struct Batch {
    bool Takes(const Piece& piece, const GFXMaterial* pieceMaterial) const
    {
        const Piece& first = pieces[0];
        const GFXMeshSubset& a = *first.subset;
        const GFXMeshSubset& b = *piece.subset;
        // Strips and fans would run into each other.
        return a.GetPrimitiveType() == PrimitiveType::TriangleList && b.GetPrimitiveType() == a.GetPrimitiveType() &&
               material == pieceMaterial && a.GetVB()->GetFormat() == b.GetVB()->GetFormat() &&
               !a.GetIB() == !b.GetIB() && !first.colors == !piece.colors &&
               vertexCount + b.GetVertexCount() < kVertexLimit;
    }

    GFXMaterial* material = nullptr;
    Array<Piece> pieces;
    uint32_t vertexCount = 0;
    uint32_t cornerCount = 0;
};

void SortIntoBatches(const GFXMeshInstance& instance, const Matrix44& toGroup, Array<Batch>& batches)
{
    for (uint32_t i = 0; const GFXMeshSubset* subset = instance.GetMesh()->GetSubset(i); ++i) {
        if (subset->GetVertexCount() == 0)
            continue;
        const Piece piece{subset, instance.GetColorVB(i), instance.GetOverriddenParams(i).baseMapUV, toGroup};
        GFXMaterial* material = instance.GetMaterial(i);
        Batch* batch = std::ranges::find_if(batches, [&](const Batch& open) { return open.Takes(piece, material); });
        if (batch == batches.end()) {
            if (batches.Add({material, {}}) == kNoIndex)
                return;
            batch = &batches.GetLast();
        }
        batch->pieces.Add(piece);
        batch->vertexCount += subset->GetVertexCount();
        batch->cornerCount += subset->GetCornerCount();
    }
}

void ReverseWinding(auto& buffer, uint32_t first, uint32_t count)
{
    if (const BufferLock lock{buffer, LockMode::ReadWrite, first, count}) {
        for (uint32_t corner = 0; corner + 2 < count; corner += 3)
            buffer.Swap(corner, corner + 2);
    }
}

void CopyVertices(const Piece& piece, GFXVertexBuffer& vertices, uint32_t first)
{
    const uint32_t count = piece.subset->GetVertexCount();
    vertices.CopyFrom(piece.subset->GetVB(), 0, first, count, &piece.toGroup);

    const BufferLock lock(vertices, LockMode::ReadWrite, first, count);
    const bool scaled = !Math::IsNearZero(piece.toGroup.Determinant33() - 1.0f);
    for (uint32_t i = 0; lock && i < count; ++i) {
        if (vertices.Has(VertexComponent::TexCoord0))
            vertices.SetTexCoord(i, 0, piece.uv.offset + vertices.GetTexCoord(i, 0) * piece.uv.scale);
        if (scaled && vertices.Has(VertexComponent::Normal))
            vertices.SetNormal(i, vertices.GetNormal(i).Normalized());
    }
}

bool AddSubset(const Batch& batch, GFXMeshInstance& instance)
{
    const Piece& model = batch.pieces[0];
    const auto create = [&](GFXVertexFormat format) {
        return GFXVertexBuffer::Create(format, BufferUsage::Static, batch.vertexCount);
    };
    const uint8_t indexSize = batch.vertexCount <= kVertexLimit ? GFXIndexBuffer::k16Bit : GFXIndexBuffer::k32Bit;
    const Ref<GFXVertexBuffer> vertices = create(model.subset->GetVB()->GetFormat());
    const Ref<GFXVertexBuffer> colors = model.colors ? create(GFXVertexFormat::Color) : nullptr;
    const Ref<GFXIndexBuffer> indices =
        model.subset->GetIB() ? GFXIndexBuffer::Create(indexSize, BufferUsage::Static, batch.cornerCount) : nullptr;
    GFXMeshSubset* subset = instance.GetMesh()->AddSubset();
    if (!subset || !vertices || !colors != !model.colors || !indices != !model.subset->GetIB())
        return false;

    for (uint32_t firstVertex = 0, firstCorner = 0; const Piece& piece : batch.pieces) {
        const uint32_t vertexCount = piece.subset->GetVertexCount();
        const uint32_t cornerCount = piece.subset->GetCornerCount();
        CopyVertices(piece, *vertices, firstVertex);
        if (colors)
            colors->CopyFrom(piece.colors, 0, firstVertex, std::min(vertexCount, piece.colors->GetVertexCount()));
        if (indices)
            indices->CopyFrom(piece.subset->GetIB(), 0, firstCorner, cornerCount, firstVertex);

        if (piece.toGroup.Determinant33() < 0.0f && piece.subset->GetPrimitiveType() == PrimitiveType::TriangleList) {
            indices ? ReverseWinding(*indices, firstCorner, cornerCount)
                    : ReverseWinding(*vertices, firstCorner, cornerCount);
            if (colors && !indices)
                ReverseWinding(*colors, firstCorner, cornerCount);
        }
        firstVertex += vertexCount;
        firstCorner += cornerCount;
    }

    subset->SetPrimitiveType(model.subset->GetPrimitiveType());
    subset->SetVB(vertices);
    subset->SetIB(indices);
    const uint32_t index = instance.GetMesh()->GetSubsetCount() - 1;
    instance.SetMaterial(index, batch.material);
    if (colors)
        instance.SetColorVB(index, colors);
    return true;
}

bool MergeChildren(const Object& group, Object& combined)
{
    const Ref<GFXMesh> mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    if (!mesh || !combined.CreateAttributes(ObjectType::Shape))
        return false;
    auto& shape = *combined.GetAttributes<ObjectShapeAttributes>();
    if (!shape.SetMesh(mesh))
        return false;

    Array<Batch> batches;
    for (const Object* child : group.GetChildren()) {
        const Matrix44 toGroup =
            child->GetTransform().GetGlobalMatrix() * group.GetTransform().GetInverseGlobalMatrix();
        SortIntoBatches(*child->GetAttributes<ObjectShapeAttributes>()->GetMeshInstance(), toGroup, batches);

        const auto* sensors = child->GetAttributes<ObjectSensorAttributes>();
        if (sensors && !combined.CreateAttributes(ObjectType::Sensor))
            return false;
        for (uint32_t i = 0; sensors && i < sensors->GetSensorCount(); ++i)
            combined.GetAttributes<ObjectSensorAttributes>()->AddSensorCopy(*child, i, &toGroup);
    }

    if (!std::ranges::all_of(batches, [&](const Batch& batch) { return AddSubset(batch, *shape.GetMeshInstance()); }))
        return false;
    mesh->UpdateBoundingVolumes();
    return true;
}

} // namespace

Object* Game::CombineRuntimeObjectsGroup(Object* group)
{
    if (!group || group->GetTypes() != ObjectType::Group)
        return nullptr;
    const auto children = group->GetChildren();
    const size_t colliders =
        std::ranges::count_if(children, [](const Object* child) { return child->HasType(ObjectType::Collider); });
    if (children.empty() || !std::ranges::all_of(children, IsStaticShape) ||
        (colliders != 0 && colliders != children.size()))
        return nullptr;

    group->Update(true);
    Object* combined = CreateRuntimeObject(nullptr);
    if (!combined)
        return nullptr;
    if (!MergeChildren(*group, *combined)) {
        DestroyNow(*combined, false);
        return nullptr;
    }
    if (colliders != 0)
        combined->CreateAttributes(ObjectType::Collider);

    const Transform& from = group->GetTransform();
    Transform& to = combined->GetTransform();
    to.SetTranslation(from.GetTranslation(Space::Parent), Space::Parent);
    to.SetRotation(from.GetRotation(Space::Parent), Space::Parent);
    to.SetScale(from.GetScale());
    combined->Update(true);
    return combined;
}

} // namespace Corvane::EngineCore
