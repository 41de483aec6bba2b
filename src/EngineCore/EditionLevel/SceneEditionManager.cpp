#include "EngineCore/EditionLevel/SceneEditionManager.h"

#include "EngineCore/EditionLevel/ObjectEditionData.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionCommonSettings = 1;
constexpr uint8_t kVersionExtendedSettings = 2;
constexpr uint8_t kVersionsOfValues[] = {3, 4, 7, 7};
constexpr uint8_t kVersionLayers = 5;
constexpr uint8_t kVersionOption = 8;
constexpr uint8_t kVersion = 8;
constexpr uint32_t kSmallestStoredLayer = 16;
constexpr uint32_t kUnsavedToolState = 14;

constexpr uint32_t kShowDummies = 0x1;
constexpr uint32_t kDisplayFlagsWhenNew = 0x2627FF;
constexpr uint32_t kDisplayFlagsAfterReset = 0x2607FF;
constexpr uint32_t kDisplayFlagsSetByLoading = 0x200000;

constexpr float kHandleSizePerUnit = 0.125f;
constexpr float kHandleSizePerViewHeight = 1.5f;

GFXColor ChooseLayerColor(uint32_t index)
{
    constexpr uint32_t kColors[] = {0x575757FF, 0x57CC57FF, 0x5757CCFF, 0x575700FF};
    const uint32_t round = index / std::size(kColors);
    GFXColor color(kColors[index % std::size(kColors)]);
    color.SetG(uint8_t(color.GetG() + 35 * round));
    color.SetB(uint8_t(color.GetB() + 51 * round));
    return color;
}

// Opaque, and away from black and white, against which an outline would not show.
GFXColor MakeLegible(GFXColor color)
{
    const auto [darkest, brightest] = std::minmax({color.GetR(), color.GetG(), color.GetB()});
    const int lightness = ((darkest + brightest) * 240 + 256) >> 9;
    const int shift = lightness <= 14 ? 16 : lightness > 220 ? -16 : 0;
    return GFXColor::FromBytes(uint8_t(color.GetR() + shift), uint8_t(color.GetG() + shift),
                               uint8_t(color.GetB() + shift));
}

bool Matches(const Object& object, ObjectTypes mask, bool skipChildren)
{
    return object.MatchesTypes(mask) && !(skipChildren && object.HasParent());
}

void Deselect(Object& object)
{
    if (ObjectEditionData* data = object.GetEditionData())
        data->SetSelected(false, false);
}

} // namespace

SceneEditionManager::SceneEditionManager(Scene& scene) : m_scene(scene), m_displayFlags(kDisplayFlagsWhenNew)
{
    AddLayer();
}

SceneEditionManager::~SceneEditionManager() = default;

void SceneEditionManager::Reset()
{
    RemoveAllLayersButCurrent();
    SetAllowedManipulations(false);
    ClearSelection(true);
    m_tools = {};
    m_manipulator = {};
    m_toolState = 0;
    m_displayFlags = kDisplayFlagsAfterReset;
}

void SceneEditionManager::OnObjectAdded(Object& object)
{
    ObjectEditionData* data = object.GetEditionData();
    if (!data || object.IsRuntimeObject())
        return;
    // A copy brings the index of its source's layer without being listed there.
    data->SetLayer(ObjectEditionData::kNoLayer);
    SetObjectLayer(&object, m_currentLayer);
}

void SceneEditionManager::OnObjectRemoved(Object& object)
{
    for (Layer& layer : m_layers)
        layer.objects.Remove(&object);
    if (ObjectEditionData* data = object.GetEditionData())
        data->SetLayer(ObjectEditionData::kNoLayer);
    if (m_selection.Remove(&object))
        Deselect(object);
}

uint32_t SceneEditionManager::AddLayer()
{
    const uint32_t index = m_layers.GetCount();
    return index < ObjectEditionData::kNoLayer ? m_layers.Add({String(), ChooseLayerColor(index)}) : kNoIndex;
}

void SceneEditionManager::RemoveLayer(uint16_t index)
{
    if (index == m_currentLayer || index >= m_layers.GetCount())
        return;
    m_layers[m_currentLayer].objects.Append(m_layers[index].objects);
    m_layers.RemoveAt(index);
    if (index < m_currentLayer)
        --m_currentLayer;
    for (uint16_t layer = std::min(index, m_currentLayer); layer < m_layers.GetCount(); ++layer) {
        for (Object* object : m_layers[layer].objects)
            object->GetEditionData()->SetLayer(layer);
    }
}

void SceneEditionManager::RemoveAllLayersButCurrent()
{
    while (m_layers.GetCount() > 1)
        RemoveLayer(m_currentLayer == 0 ? 1 : 0);
}

GFXColor SceneEditionManager::GetLayerColor(uint16_t index) const
{
    return index < m_layers.GetCount() ? m_layers[index].color : GFXColor(0x808080FF);
}

bool SceneEditionManager::SetObjectLayer(Object* object, uint16_t index)
{
    ObjectEditionData* data = object ? object->GetEditionData() : nullptr;
    if (!data)
        return false;
    if (data->GetLayer() == index)
        return true;
    if (data->GetLayer() < m_layers.GetCount())
        m_layers[data->GetLayer()].objects.Remove(object);
    // Only the scene's own objects are sure to be unlisted before they die.
    if (index < m_layers.GetCount() && object->GetScene() == &m_scene)
        m_layers[index].objects.Add(object);
    data->SetLayer(index);
    return true;
}

uint16_t SceneEditionManager::GetObjectLayer(const Object* object) const
{
    const ObjectEditionData* data = object ? object->GetEditionData() : nullptr;
    return data ? data->GetLayer() : m_currentLayer;
}

void SceneEditionManager::ClearSelection(bool wholeScene)
{
    if (wholeScene) {
        for (Object& object : m_scene.GetObjects())
            Deselect(object);
    }
    for (Object* object : m_selection)
        Deselect(*object);
    m_selection.RemoveAll();
}

void SceneEditionManager::RebuildSelection()
{
    ClearSelection(false);
    for (Object& object : m_scene.GetObjects()) {
        if (const ObjectEditionData* data = object.GetEditionData(); data && data->IsSelected()) {
            m_selection.Add(&object);
            UpdateAllowedManipulations(object);
        }
    }
}

uint32_t SceneEditionManager::GetSelectedObjectCount(ObjectTypes mask, bool skipChildren) const
{
    return uint32_t(
        std::ranges::count_if(m_selection, [&](const Object* object) { return Matches(*object, mask, skipChildren); }));
}

Object* SceneEditionManager::FindSelected(uint32_t first, ObjectTypes mask, bool skipChildren) const
{
    for (m_cursor = first; m_cursor < m_selection.GetCount(); ++m_cursor) {
        if (Matches(*m_selection[m_cursor], mask, skipChildren))
            return m_selection[m_cursor];
    }
    return nullptr;
}

Object* SceneEditionManager::GetNextObject(const Object* after, ObjectTypes mask, bool skipChildren) const
{
    const bool atCursor = m_cursor < m_selection.GetCount() && m_selection[m_cursor] == after;
    const uint32_t position = atCursor ? m_cursor : m_selection.Search(after);
    return position == kNoIndex ? nullptr : FindSelected(position + 1, mask, skipChildren);
}

Object* SceneEditionManager::GetLastObject(ObjectTypes mask, bool skipChildren) const
{
    for (uint32_t i = m_selection.GetCount(); i-- > 0;) {
        if (Matches(*m_selection[i], mask, skipChildren))
            return m_selection[i];
    }
    return nullptr;
}

void SceneEditionManager::SetAllowedManipulations(bool allowed)
{
    m_allowedManipulations = allowed ? ObjectEditionData::kAllManipulations : 0;
}

void SceneEditionManager::UpdateAllowedManipulations(const Object& object)
{
    if (const ObjectEditionData* data = object.GetEditionData())
        m_allowedManipulations &= data->GetAllowedManipulations();
}

bool SceneEditionManager::IsManipulationAllowed(Axis axis) const
{
    const uint32_t modeIndex = ToUnderlying(m_manipulator.mode) - 1u;
    const uint32_t axisIndex = ToUnderlying(axis) - 1u;
    if (m_manipulator.locked || modeIndex >= 3 || axisIndex >= 3)
        return false;
    if ((m_allowedManipulations >> (3 * modeIndex + axisIndex) & 1) == 0)
        return false;
    return !m_manipulator.constrained || m_manipulator.constrainedAxis == axis ||
           (m_manipulator.mode == ManipulationMode::Scale && m_manipulator.constrainedAxis == Axis::All);
}

void SceneEditionManager::UpdateHandleSize()
{
    m_handleSize = 1.0f;
    if (m_manipulator.mode != ManipulationMode::None) {
        if (const Object* object = GetLastObject(kAllObjectTypes, false))
            m_handleSize = std::sqrt(object->SqrDistTo(m_manipulator.referencePoint)) * kHandleSizePerUnit;
        else if (const std::optional<Vector3> point = GetLastSelectedPointPosition())
            m_handleSize = point->DistTo(m_manipulator.referencePoint) * kHandleSizePerUnit;
    }
    const Object* camera = m_scene.GetCurrentCamera();
    if (const auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr)
        m_handleSize *= view->GetViewHeightFactor() * kHandleSizePerViewHeight;
}

std::optional<Vector3> SceneEditionManager::GetLastSelectedPointPosition() const
{
    const Terrain* terrain = m_scene.GetTerrain();
    if (!terrain || m_tools.selectedPoints.IsEmpty())
        return std::nullopt;
    const auto [road, curve, point] = UnpackPoint(m_tools.selectedPoints.GetLast());
    return terrain->GetRoadPointPosition(road, curve, point);
}

bool SceneEditionManager::IsObjectShown(const Object& object) const
{
    const ObjectTypes types = object.GetTypes();
    return object.IsVisible() && IsFlagSet(types.IsEmpty() ? kShowDummies : types.GetBits() << 1);
}

void SceneEditionManager::TransferSettings(File& file, uint8_t version)
{
    if (version >= kVersionCommonSettings)
        file.Transfer(m_settings.common.count, m_settings.common.scale);
    if (auto& extended = m_settings.extended; version >= kVersionExtendedSettings)
        file.Transfer(extended.scale, extended.color, extended.mode, extended.count, extended.range, extended.choices);
    for (size_t i = 0; i < m_settings.values.size() && version >= kVersionsOfValues[i]; ++i)
        file.Transfer(m_settings.values[i]);
}

bool SceneEditionManager::Load(File& file)
{
    const auto version = file.Read<uint8_t>();
    file >> m_toolState >> m_displayFlags;
    m_displayFlags |= kDisplayFlagsSetByLoading;
    TransferSettings(file, version);
    if (version >= kVersionLayers)
        LoadLayers(file);
    if (version >= kVersionOption)
        file >> m_settings.option;
    return !file.HasOverrun();
}

void SceneEditionManager::LoadLayers(File& file)
{
    const auto current = file.Read<uint16_t>();
    const uint32_t count = file.ReadCount<uint16_t>(kSmallestStoredLayer);
    for (uint16_t index = 0; index < count && !file.HasOverrun(); ++index) {
        if (index == m_layers.GetCount() && AddLayer() == kNoIndex) {
            file.SetOverrun();
            break;
        }
        Layer& layer = m_layers[index];
        file >> layer.name >> layer.color >> layer.flags;
        layer.color = MakeLegible(layer.color);
        for (const uint32_t id : file.Read<Array<uint32_t>>())
            SetObjectLayer(m_scene.FindObject(id), index);
    }
    m_currentLayer = current < m_layers.GetCount() ? current : 0;
}

bool SceneEditionManager::Save(File& file)
{
    file << kVersion << (m_toolState == kUnsavedToolState ? 0 : m_toolState) << m_displayFlags;
    TransferSettings(file, kVersion);
    file << m_currentLayer << uint16_t(m_layers.GetCount());
    for (const Layer& layer : m_layers) {
        file << layer.name << layer.color << layer.flags << layer.objects.GetCount();
        for (const Object* object : layer.objects)
            file << object->GetID();
    }
    file << m_settings.option;
    return true;
}

} // namespace Corvane::EngineCore
