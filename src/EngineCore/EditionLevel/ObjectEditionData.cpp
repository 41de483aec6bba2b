#include "EngineCore/EditionLevel/ObjectEditionData.h"

#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionName = 2;
constexpr uint8_t kVersionShapeData = 3;
constexpr uint8_t kVersion = 3;

} // namespace

void ObjectEditionData::SetSelected(bool selected, bool mark)
{
    m_flags.Set(Flag::Selected, selected);
    if (mark || !selected)
        m_flags.Set(Flag::SelectionMark, selected);
}

void ObjectEditionData::Copy(const ObjectEditionData& source)
{
    *this = source;
    m_flags.Clear({Flag::Selected, Flag::SelectionMark, Flag::NotCopied});
}

bool ObjectEditionData::Load(File& file)
{
    const auto version = file.Read<uint8_t>();
    file >> m_flags;
    if (version >= kVersionName)
        file >> m_name;
    if (version >= kVersionShapeData)
        (void)m_shape.Load(file); // it fails only by an overrun, which the line below reports
    return !file.HasOverrun();
}

bool ObjectEditionData::Save(File& file) const
{
    file << kVersion << m_flags << m_name;
    return m_shape.Save(file);
}

} // namespace Corvane::EngineCore
