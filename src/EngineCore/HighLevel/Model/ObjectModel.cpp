#include "EngineCore/HighLevel/Model/ObjectModel.h"

#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Object/RecordPath.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kFirstVersionNotRewritten = 3;
constexpr uint8_t kVersionWithoutName = 4;
constexpr uint8_t kVersionWithoutSphere = 5;

// A model has four zero bytes where other files have their version byte. These are the other three.
constexpr Spare<std::array<uint8_t, 3>> kPadding;

} // namespace

ObjectModel::ObjectModel() : m_format(Kernel::GetInstance().GetResourceFormat()) {}

ObjectModel::~ObjectModel()
{
    if (m_factory)
        m_factory->m_models.Remove(this);
    if (m_defaultObject)
        m_defaultObject->SetModel(nullptr);
}

bool ObjectModel::CreateDefaultObject(ObjectTypes types)
{
    if (!m_defaultObject) {
        m_defaultObject = Kernel::GetInstance().GetObjectFactory()->CreateObject(types);
        if (m_defaultObject)
            m_defaultObject->SetModel(this);
    }
    return m_defaultObject != nullptr;
}

bool ObjectModel::Load(File& file)
{
    const ScopedBasePath basePath(GetFolderOfName(m_name));
    uint8_t version;
    if (!LoadHeader(file, version))
        return false;

    file >> m_reserved[0] >> m_reserved[1];
    if (version < kVersionWithoutName)
        file >> Spare<String>();
    if (version < kVersionWithoutSphere)
        file >> Spare<Vector3>() >> Spare<float>();
    if (!LoadDefaultObject(file))
        return false;

    FixLoopingReferences();
    // Outside the editor a rewrite would drop the edition data.
    // The model loaded; a rewrite that fails is tried again at the next load.
    if (version < kFirstVersionNotRewritten && !Kernel::GetInstance().IsPlayerMode())
        (void)Save();
    return true;
}

bool ObjectModel::LoadHeader(File& file, uint8_t& version)
{
    ResourceFileHeader header;
    if (!header.Read(file)) {
        Log::Warning(LogCategory::LoadSave, "Trying to load a model file with a bad magic number");
        return false;
    }
    m_format = header.format;

    file >> kPadding >> version >> kPadding;
    if (version == 0)
        Log::Warning(LogCategory::LoadSave, "Trying to load a model with an unknown file version number");
    return version != 0;
}

bool ObjectModel::LoadDefaultObject(File& file)
{
    return CreateDefaultObject({}) && TransferSection(file, [&] {
               m_loading = true;
               (void)m_defaultObject->Load(file); // the section's own bounds decide the outcome
               m_loading = false;
               m_defaultObject->SetID(0);
               m_defaultObject->SetModel(this);
           });
}

bool ObjectModel::Save()
{
    File file;
    if (!file.OpenForSave(
            BuildRecordSavePath(m_name, ObjectModelFactory::GetFolder(), ObjectModelFactory::GetExtension())))
        return false;

    ResourceFileHeader{.format = m_format, .version = 0}.Write(file);
    file << kPadding << kFileVersion << kPadding << m_reserved[0] << m_reserved[1];
    FixLoopingReferences();

    if (!m_defaultObject) {
        Log::WarningF(LogCategory::LoadSave, "Trying to save model '%s' without default object", m_name.CStr());
        SkipSection(file);
        return false;
    }
    if (!SaveDefaultObject(file)) {
        file.Discard();
        return false;
    }
    return file.Close();
}

bool ObjectModel::SaveDefaultObject(File& file)
{
    const FileSection section{file};
    m_defaultObject->SetID(0);
    // Its record must not name the model that it is the record of.
    m_defaultObject->SetModel(nullptr);
    const bool saved = m_defaultObject->Save(file);
    m_defaultObject->SetModel(this);
    return saved;
}

void ObjectModel::FixLoopingReferences()
{
    // The links that are cut may be the only references left.
    const Ref<ObjectModel> keepAlive = this;
    if (m_defaultObject)
        FixLoopingReferences(*m_defaultObject);
}

void ObjectModel::FixLoopingReferences(const Object& parent)
{
    for (Object* child : parent.GetChildren()) {
        if (child->GetModel() == this) {
            child->SetModel(nullptr);
            WarnOfLoopingReference();
        }
        FixLoopingReferences(*child);
    }
}

void ObjectModel::WarnOfLoopingReference() const
{
    Log::WarningF(LogCategory::LoadSave, "Model '%s' had an integrity problem (looping references): fixed.",
                  m_name.CStr());
}

} // namespace Corvane::EngineCore
