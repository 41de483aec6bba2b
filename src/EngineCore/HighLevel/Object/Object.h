// A node of the scene graph. It holds what all things in a scene share: identity, placement, bounds and links. What it
// *is* lies in its attributes, and what it *does* in its controllers.
//
// Counted: its scene and its parent each hold a reference. ObjectFactory makes it and takes it back. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectController.h"
#include "EngineCore/LowLevel/Core/Math/Frustum.h"
#include "EngineCore/LowLevel/Core/Math/Transform.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Memory/Token.h"

namespace Corvane::EngineCore {

class AIController;
class DYNController;
class ObjectEditionData;
class ObjectFactory;
class ObjectTable;
class Scene;
struct Frustum;

class Object {
public:
    using Type = ObjectType;
    using ControllerType = ObjectControllerType;
    using Flag = ObjectFlag;

    // Between the two distances from the camera, a fade goes on in the direction it had.
    struct DistanceClipping {
        float nearDistance = 100.0f; // up to here the object fades in
        float farDistance = 125.0f;  // from here on it fades out
        float fadeTime = 0.5f;       // seconds
    };

    static constexpr uint8_t kRecordVersion = 43;

    explicit Object(ObjectFactory& factory);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    void AddRef() { ++m_refCount; }
    void Release()
    {
        if (--m_refCount == 0)
            ReturnToFactory();
    }
    int32_t GetRefCount() const { return m_refCount; }

    // A scene lists the object under the identifier that it had when it was added.
    uint32_t GetID() const { return m_id; }
    void SetID(uint32_t id) { m_id = id; }
    bool IsRuntimeObject() const { return (m_id & kRuntimeObjectIDBit) != 0; }
    bool IsSaved() const { return !HasFlag(Flag::NotSaved) && !IsRuntimeObject(); }
    // Stands for the object in messages.
    uint32_t IssueToken() const { return m_token.Issue(TokenKind::Object, const_cast<Object*>(this)); }
    void RevokeToken() { m_token.Revoke(); }
    // Null, and empty, outside the editor.
    ObjectEditionData* GetEditionData() const { return m_editionData.get(); }
    const char* GetEditionName() const;

    // Options
    ObjectFlags GetFlags() const { return m_flags; }
    bool HasFlag(Flag flag) const { return m_flags.Has(flag); }
    void SetFlag(Flag flag, bool on = true) { m_flags.Set(flag, on); }
    // These three hold only if they hold for every ancestor too.
    bool IsVisible() const { return HasFlag(Flag::Visible) && (!m_parent || m_parent->IsVisible()); }
    bool IsReflectable() const { return HasFlagUpToRoot(Flag::NotReflectable, false); }
    bool IsRefractable() const { return HasFlagUpToRoot(Flag::NotRefractable, false); }

    // Attributes
    ObjectTypes GetTypes() const { return m_types; }
    bool HasType(Type type) const { return m_types.Has(type); }
    // kAllObjectTypes takes every object, an empty mask only dummies, and any other the objects that share a bit.
    bool MatchesTypes(ObjectTypes mask) const
    {
        return mask == kAllObjectTypes || (mask.IsEmpty() ? m_types.IsEmpty() : m_types.HasAny(mask));
    }
    // Null when absent: `object.GetAttributes<ObjectLightAttributes>()`.
    template <class Attributes>
    Attributes* GetAttributes() const
    {
        return static_cast<Attributes*>(m_attributes[IndexOf(Attributes::kType)].get());
    }
    // Leaves those that exist alone. False when one of the others could not be made.
    bool CreateAttributes(ObjectTypes types);
    void DestroyAttributes(ObjectTypes types);

    // Controllers
    ObjectControllerTypes GetControllerTypes() const { return m_controllerTypes; }
    bool HasController(ControllerType type) const { return m_controllerTypes.Has(type); }
    template <class Controller>
    Controller* GetController() const
    {
        return static_cast<Controller*>(m_controllers[IndexOf(Controller::kType)].get());
    }
    AIController* GetAIController() const;
    // Keeps one that exists.
    bool CreateController(ControllerType type);
    void DestroyController(ControllerType type);

    bool CreateAIController() { return CreateController(ControllerType::AI); }
    bool CreateAnimController() { return CreateController(ControllerType::Animation); }
    bool CreateNAVController() { return CreateController(ControllerType::Navigation); }
    bool CreateDYNController() { return CreateController(ControllerType::Dynamics); }
    bool CreateSoundController() { return CreateController(ControllerType::Sound); }
    void DestroyAIController() { DestroyController(ControllerType::AI); }
    void DestroyAnimController() { DestroyController(ControllerType::Animation); }
    void DestroyNAVController() { DestroyController(ControllerType::Navigation); }
    void DestroyDYNController() { DestroyController(ControllerType::Dynamics); }
    void DestroySoundController() { DestroyController(ControllerType::Sound); }

    // Links. Scene::AddObject and ObjectGroupAttributes::AddChild make the first two.
    Scene* GetScene() const { return m_scene; }
    Object* GetParent() const { return m_parent; }
    bool HasParent() const { return m_parent != nullptr; }
    // Empty unless it is a group. Lasts until the group next changes.
    std::span<Object* const> GetChildren() const;
    ObjectModel* GetModel() const { return m_model; }
    void SetModel(ObjectModel* model);
    // The dynamics controllers whose joints lead to this object. They drop those joints when it goes.
    Array<DYNController*>& GetJointOwners() { return m_jointOwners; }

    // Placement and bounds. The bounds are in global space, as of the last update.
    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }
    float SqrDistTo(const Vector3& point) const { return m_transform.GetTranslation(Space::Global).SqrDistTo(point); }
    // Of its own three scales, without its ancestors'.
    float GetMeanScale() const
    {
        const Vector3& scale = m_transform.GetScale();
        return (scale.x + scale.y + scale.z) * (1.0f / 3.0f);
    }
    const Box& GetBoundingBox() const { return m_boundingBox; }
    const Sphere& GetBoundingSphere() const { return m_boundingSphere; }
    bool IsInFrustum(const Frustum& frustum) const;
    Frustum::Containment ClassifyInFrustum(const Frustum& frustum) const;
    int32_t GetSector() const { return m_sector; }
    void SetSector(int32_t sector) { m_sector = sector; }

    // Asks for what the scene's walks read: the fields above the transform and the pointer to the shape, and with
    // `transform` the transform's values and global matrix, which an update writes.
    [[gnu::always_inline]] void Prefetch(bool transform) const
    {
        const auto* start = reinterpret_cast<const std::byte*>(this);
        if (transform) {
            Memory::Prefetch(this, reinterpret_cast<const std::byte*>(&m_transform.GetGlobalMatrix() + 1) - start);
        } else {
            // The fields above the transform lie on three lines at most, the middle one holding the bounds.
            Memory::Prefetch(m_types);
            Memory::Prefetch(m_boundingBox.max.x);
            Memory::Prefetch(m_activationDistance);
        }
        Memory::Prefetch(m_attributes[IndexOf(Type::Shape)]);
    }

    // Brings the matrices and bounds of the object and its descendants up to date. True when any of them moved.
    bool Update(bool force);
    void UpdateTopLevelParent(bool force);
    bool IsUpToDate(bool recursive) const;
    // Has the next update compute the bounds even if nothing moved.
    void InvalidateBoundingVolumes() { m_state.Set(State::BoundsOutOfDate); }
    void ComputeBoundingVolumes();

    // Activity. The scene sets the state and then sends the notification.
    bool IsActive() const { return m_state.Has(State::Active); }
    void SetActive(bool active) { m_state.Set(State::Active, active); }
    void Activate();
    void Deactivate();
    float GetActivationDistance() const { return m_activationDistance; }
    void SetActivationDistance(float distance) { m_activationDistance = distance; }
    // The game destroys it at the end of the frame; until then the scene passes it over.
    bool IsPendingDestruction() const { return m_state.Has(State::PendingDestruction); }
    void SetPendingDestruction(bool pending) { m_state.Set(State::PendingDestruction, pending); }

    // Runs script handlers, so the caller holds a reference.
    void RunOneFrame(float dt, Object* camera);
    void Reinit();

    DistanceClipping& GetDistanceClipping() { return m_clipping; }
    const DistanceClipping& GetDistanceClipping() const { return m_clipping; }
    float GetClippingOpacity() const { return m_clippingOpacity; }
    void UpdateDistanceClipping(float distance, float dt);

    // Everything but the identifier, the scene and the parent. The children of a group are copied too.
    bool Copy(const Object& source, bool withModel);

    // Both answer whether they added something.
    bool SearchReferencedResources(ResourceSearch& search) const;
    bool SearchReferencedObjectModels(ObjectTypes types, Array<ObjectModel*>& models) const;

    // The object's record. Loading fails on broken data only, not for a missing resource.
    [[nodiscard]] bool Save(File& file);
    [[nodiscard]] bool Load(File& file);

private:
    friend class ObjectGroupAttributes;
    friend class Scene;

    enum class State : uint8_t { Active = 0x1, PendingDestruction = 0x2, BoundsOutOfDate = 0x4 };

    // Where the scene lists the object.
    struct Listing {
        uint32_t id = 0;
        uint32_t fastAccessTables = 0;
    };

    class MovedAncestorGuard;

    // Either link holds a reference, so clearing it may destroy the object.
    void SetScene(Scene* scene);
    void SetParent(Object* parent, bool keepGlobal);

    void ReturnToFactory();
    void OnKindsChanged();
    bool HasFlagUpToRoot(Flag flag, bool on) const;
    bool IsDefaultObjectOf(const ObjectModel* model) const;
    bool UpdateTree(bool force);
    // UpdateTree for each root of the table, in one function, so that the root's own update needs no call.
    static void UpdateRoots(const ObjectTable& objects);
    void SetBoundingBox(const Box& box)
    {
        m_boundingBox = box;
        m_boundingSphere = {box.GetCenter(), box.GetSize().Length() * 0.5f};
    }
    void CopyControllers(const Object& source);

    uint32_t GetFlagsWord() const;
    void LoadDistances(File& file, uint8_t version);
    void LoadTransform(File& file, uint8_t version);
    void LoadModel(File& file);
    void LoadControllers(File& file, uint8_t version, ObjectControllerTypes stored);
    void LoadAttributes(File& file, uint8_t version, ObjectTypes stored);

    // In the order of the type bits.
    template <class Function>
    void ForEachAttributes(Function function) const
    {
        for (uint32_t bits = m_types.GetBits(); bits != 0; bits &= bits - 1) {
            if (ObjectAttributes* attributes = m_attributes[std::countr_zero(bits)].get())
                function(*attributes);
        }
    }

    // What the scene's loops read of every object comes first.
    ObjectTypes m_types;
    ObjectControllerTypes m_controllerTypes;
    ObjectFlags m_flags;
    Flags<State> m_state = State::Active;
    int32_t m_refCount = 1;
    uint32_t m_id = 0;
    Scene* m_scene = nullptr;
    Object* m_parent = nullptr;
    ObjectModel* m_model = nullptr;
    // The bounds share their cache lines with the ends of the fields above and the start of the transform, whose
    // inverse matrix, read the least, comes last.
    Box m_boundingBox;
    Sphere m_boundingSphere;
    int32_t m_sector = kNoSector;
    float m_activationDistance = 100.0f;
    Transform m_transform;

    DistanceClipping m_clipping;
    float m_clippingFadePosition = 0.0f; // seconds into a fade in, or minus the seconds into a fade out
    float m_clippingOpacity = 0.0f;

    OwnedSelfSized<ObjectAttributes> m_attributes[kObjectTypeCount];
    OwnedSelfSized<ObjectController> m_controllers[kObjectControllerCount];
    Owned<ObjectEditionData> m_editionData;

    Array<DYNController*> m_jointOwners;
    Ref<ObjectModel> m_modelReference; // null in a model's default object, which would otherwise keep its owner alive
    Listing m_listing;
    mutable Token m_token;
    ObjectFactory& m_factory;
};

} // namespace Corvane::EngineCore
