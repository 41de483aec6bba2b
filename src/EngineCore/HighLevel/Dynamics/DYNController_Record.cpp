// A dynamics controller's record, its copy and its return to the start.
#include "EngineCore/HighLevel/Dynamics/DYNController.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

// Older records hold another layout, which is passed over.
constexpr uint8_t kVersionFirstRecord = 31;
// A part: its section's size, the kind, the value and six floats.
constexpr uint32_t kStoredPartSize = kEmptySectionSize + 1 + 2 + 6 * 4;

} // namespace

bool DYNController::Save(File& file)
{
    if (m_parts.GetCount() > 0xFFFF) {
        Log::ErrorF(LogCategory::LoadSave, "Cannot save the %u parts of the body of object '%s'", m_parts.GetCount(),
                    GetObject().GetEditionName());
        return false;
    }
    return TransferSection(file, [&] {
        file << m_shape << m_sizes;
        if (m_shape == Shape::Composite) {
            file << uint16_t(m_parts.GetCount());
            for (Geom& part : m_parts)
                TransferSection(file, [&] { file << part.kind << part.value << part.sizes << part.offset; });
        }
        file.Transfer(m_offset, Spare<Vector3>(), m_options, m_mass, m_friction, m_softness, m_bounce,
                      m_bounceThreshold, m_linearDamping, m_angularDamping, m_linearSpeedLimit,
                      m_autoIdleLinearThreshold, m_autoIdleAngularThreshold, m_autoIdleTime, m_guardBox.min,
                      m_guardBox.max);
    });
}

bool DYNController::Load(File& file, uint8_t version)
{
    DestroyBodyAndJoints();
    return TransferSection(file, [&] {
        if (version < kVersionFirstRecord)
            return;
        file >> m_shape >> m_sizes;
        if (m_shape == Shape::Composite) {
            const uint32_t count = file.ReadCount<uint16_t>(kStoredPartSize);
            m_parts.Reserve(count);
            for (uint32_t index = 0; index < count && !file.HasOverrun(); ++index) {
                Geom part;
                TransferSection(file, [&] { file >> part.kind >> part.value >> part.sizes >> part.offset; });
                m_parts.Add(part);
            }
        }
        file.Transfer(m_offset, Spare<Vector3>(), m_options, m_mass, m_friction, m_softness, m_bounce,
                      m_bounceThreshold, m_linearDamping, m_angularDamping, m_linearSpeedLimit,
                      m_autoIdleLinearThreshold, m_autoIdleAngularThreshold, m_autoIdleTime, m_guardBox.min,
                      m_guardBox.max);
        m_changes = 0xFFFFFFFFu;
    });
}

bool DYNController::Copy(const ObjectController& source)
{
    const auto& other = static_cast<const DYNController&>(source);
    // What the copy describes is built anew.
    DestroyBody(false, false);
    m_shape = other.m_shape;
    m_sizes = other.m_sizes;
    m_options = other.m_options;
    m_offset = other.m_offset;
    m_mass = other.m_mass;
    m_friction = other.m_friction;
    m_softness = other.m_softness;
    m_bounce = other.m_bounce;
    m_bounceThreshold = other.m_bounceThreshold;
    m_linearDamping = other.m_linearDamping;
    m_angularDamping = other.m_angularDamping;
    m_linearSpeedLimit = other.m_linearSpeedLimit;
    m_angularSpeedLimit = other.m_angularSpeedLimit;
    m_autoIdleLinearThreshold = other.m_autoIdleLinearThreshold;
    m_autoIdleAngularThreshold = other.m_autoIdleAngularThreshold;
    m_autoIdleTime = other.m_autoIdleTime;
    m_guardBox = other.m_guardBox;
    m_parts = other.m_parts;
    m_compositeCentre = other.m_compositeCentre;
    m_changes = 0xFFFFFFFFu;
    return true;
}

void DYNController::Reinit()
{
    m_linearVelocity = m_angularVelocity = {};
    m_linearImpulse = m_angularImpulse = m_force = m_torque = {};
    m_previousPosition = m_currentPosition = m_interpolatedPosition = {};
    m_previousRotation = m_currentRotation = m_interpolatedRotation = {};
    m_changes = 0xFFFFFFFFu;
    DestroyBody(false, false);
}

} // namespace Corvane::EngineCore
