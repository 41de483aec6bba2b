// The record of one object, as scenes, models and groups store it.
#include "EngineCore/HighLevel/Object/Object.h"

#include "EngineCore/EditionLevel/ObjectEditionData.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionTypeBits = 8;
constexpr uint8_t kVersionTransformFlags = 10;
constexpr uint8_t kVersionWithoutName = 17;
constexpr uint8_t kVersionTranslationOptions = 20;
constexpr uint8_t kVersionActivationDistance = 21;
constexpr uint8_t kVersionClipping = 22;
constexpr uint8_t kVersionClippingFade = 26;
constexpr uint8_t kVersionShear = 35;

// The stored flags word also holds the controller bits and this one, which is written but not believed.
constexpr uint32_t kHasParentBit = 0x20;
constexpr uint32_t kControllerBits = 0x7C0;

// Stands in for a far distance that is absent or nearer than the near one.
constexpr float kDefaultClippingBand = 5.0f;

constexpr const char* kControllerNames[kObjectControllerCount] = {
    "AIController", "AnimController", "NAVController", "DYNController", "SoundController",
};

// Before there were type bits an object was of one kind only.
ObjectTypes TypesOfOldKind(uint32_t kind)
{
    using enum ObjectType;
    constexpr ObjectTypes kKinds[] = {{}, Camera, Shape, Group, {}, Light, Sfx, Sensor};
    return kind < std::size(kKinds) ? kKinds[kind] : ObjectTypes::FromBits(kind);
}

// Records nest through groups and, from file to file, through models. Either could exhaust the stack.
class NestingLevel {
public:
    NestingLevel() { ++s_depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    ~NestingLevel() { --s_depth; }

    bool IsTooDeep() const { return s_depth > kMaxLevelsBelowRoot + 1; }

private:
    static constexpr uint32_t kMaxLevelsBelowRoot = 256;
    static inline uint32_t s_depth = 0;
};

} // namespace

uint32_t Object::GetFlagsWord() const
{
    return m_flags.GetBits() | m_controllerTypes.GetBits() | (m_parent ? kHasParentBit : 0);
}

bool Object::Save(File& file)
{
    file << m_types << kRecordVersion << Spare<uint8_t>() << Spare<uint16_t>() << m_id << GetFlagsWord();
    file << m_activationDistance << m_clipping.nearDistance << m_clipping.farDistance << m_clipping.fadeTime;
    file << m_transform.GetFlags() << m_transform.GetTranslation(Space::Parent)
         << m_transform.GetRotation(Space::Parent) << m_transform.GetScale() << m_transform.GetShear();
    file << (m_model ? m_model->GetName().View() : std::string_view());
    TransferSection(file, [&] {
        if (m_editionData)
            (void)m_editionData->Save(file); // the file records a failed write, and FinishSave reports it
    });

    bool saved = true;
    for (const OwnedSelfSized<ObjectController>& controller : m_controllers) {
        if (controller)
            saved &= controller->Save(file);
    }
    ForEachAttributes([&](ObjectAttributes& attributes) { saved &= attributes.Save(file); });
    return saved;
}

bool Object::Load(File& file)
{
    const NestingLevel level;
    if (level.IsTooDeep())
        file.SetOverrun();

    uint32_t typeWord, id, flagsWord;
    uint8_t version;
    file >> typeWord >> version >> Spare<uint8_t>() >> Spare<uint16_t>() >> id >> flagsWord;
    if (file.HasOverrun())
        return false;

    const ObjectTypes types = version >= kVersionTypeBits ? ObjectTypes::FromBits(typeWord) : TypesOfOldKind(typeWord);
    DestroyAttributes(kAllObjectTypes);
    CreateAttributes(types);
    for (const ControllerType type : kObjectControllerTypes)
        DestroyController(type);

    m_id = id;
    m_flags = ObjectFlags::FromBits(flagsWord & ~(kControllerBits | kHasParentBit));
    if (version < kVersionWithoutName)
        file >> Spare<String>();
    LoadDistances(file, version);
    LoadTransform(file, version);
    LoadModel(file);
    TransferSection(file, [&] {
        if (m_editionData)
            (void)m_editionData->Load(file); // optional: the section's bounds keep the rest readable
    });
    LoadControllers(file, version, ObjectControllerTypes::FromBits(flagsWord & kControllerBits));
    LoadAttributes(file, version, types);
    return !file.HasOverrun();
}

void Object::LoadDistances(File& file, uint8_t version)
{
    if (version >= kVersionActivationDistance)
        file >> m_activationDistance;
    if (version < kVersionClipping)
        return;
    file >> m_clipping.nearDistance;
    if (version >= kVersionClippingFade)
        file >> m_clipping.farDistance >> m_clipping.fadeTime;
    if (version < kVersionClippingFade || m_clipping.farDistance < m_clipping.nearDistance)
        m_clipping.farDistance = m_clipping.nearDistance + kDefaultClippingBand;
}

void Object::LoadTransform(File& file, uint8_t version)
{
    if (version >= kVersionTransformFlags)
        m_transform.SetFollowFlags(file.Read<uint32_t>());
    if (version < kVersionTranslationOptions) {
        m_transform.SetFollowFlag(Transform::kTranslationAffectedByParentRotation,
                                  m_transform.HasFlag(Transform::kInheritsRotation));
        m_transform.SetFollowFlag(Transform::kTranslationAffectedByParentScale,
                                  m_transform.HasFlag(Transform::kInheritsScale));
    }
    m_transform.SetTranslation(file.Read<Vector3>(), Space::Parent);
    m_transform.SetRotation(file.Read<Quaternion>(), Space::Parent);
    m_transform.SetScale(file.Read<Vector3>());
    if (version >= kVersionShear)
        m_transform.SetShear(file.Read<Vector3>());
}

void Object::LoadModel(File& file)
{
    const String storedName = file.Read<String>();
    if (storedName.IsEmpty() || file.HasOverrun())
        return;

    const Kernel& kernel = Kernel::GetInstance();
    ObjectModelFactory& factory = *kernel.GetObjectModelFactory();
    const String name = kernel.GetBasePath() + storedName;
    Ref<ObjectModel> model = factory.GetObjectModel(name);

    if (model && model->IsLoading() && !IsDefaultObjectOf(model)) {
        model->WarnOfLoopingReference();
        model = nullptr;
    } else if (!model && kernel.IsPlayerMode()) {
        // Games often ship without the models of placed objects, whose names scripts may still ask for.
        model = factory.CreateModel();
        if (model)
            model->SetName(name);
    }
    SetModel(model);
}

void Object::LoadControllers(File& file, uint8_t version, ObjectControllerTypes stored)
{
    for (const ControllerType type : kObjectControllerTypes) {
        if (!stored.Has(type) || file.HasOverrun())
            continue;
        if (!CreateController(type)) {
            Log::WarningF(LogCategory::LoadSave, "Unable to create %s when loading object '%s'",
                          kControllerNames[IndexOf(type)], GetEditionName());
            SkipSection(file);
            continue;
        }
        ObjectController& controller = *m_controllers[IndexOf(type)];
        if (controller.Load(file, version) && controller.IsEmpty())
            DestroyController(type);
    }
}

void Object::LoadAttributes(File& file, uint8_t version, ObjectTypes stored)
{
    for (const Type type : kObjectTypes) {
        if (!stored.Has(type) || file.HasOverrun())
            continue;
        if (HasType(type))
            (void)m_attributes[IndexOf(type)]->Load(file, version);
        else
            SkipSection(file);
    }
}

} // namespace Corvane::EngineCore
