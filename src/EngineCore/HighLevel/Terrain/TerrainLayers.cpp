#include "EngineCore/HighLevel/Terrain/TerrainLayers.h"

#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kWrittenVersion = 37;
constexpr uint32_t kStoredPointSize = 12;
constexpr uint32_t kStoredCurveSize = 3;

} // namespace

TerrainMaterialLayer::TerrainMaterialLayer() = default;
TerrainMaterialLayer::~TerrainMaterialLayer() = default;
TerrainMaterialLayer::TerrainMaterialLayer(TerrainMaterialLayer&&) noexcept = default;
TerrainMaterialLayer& TerrainMaterialLayer::operator=(TerrainMaterialLayer&&) noexcept = default;

template <class Self>
void TerrainMaterialLayer::Transfer(Self& self, File& file, uint8_t version)
{
    std::array<float, 9>& v = self.values;
    file.Transfer(self.bytes[0]);
    if (version >= 6)
        file.Transfer(self.bytes[2]);
    file.Transfer(self.bytes[1], self.firstTextureName, self.secondTextureName, self.vectorA, self.vectorB);
    if (version < 4)
        file.Transfer(Spare<uint32_t>{}, Spare<uint32_t>{}, Spare<uint32_t>{});
    if (version >= 7)
        file.Transfer(v[5], v[6], v[7]);
    if (version >= 8)
        file.Transfer(v[8]);
    if (version >= 24)
        file.Transfer(v[1], v[2], v[3], v[4], v[0]);
    if (version >= 25)
        file.Transfer(self.word);
}

bool TerrainMaterialLayer::Save(File& file)
{
    Transfer(*this, file, kWrittenVersion);
    const bool fits = coverage.Save(file);
    file << text << color;
    return fits;
}

bool TerrainMaterialLayer::Load(File& file, uint8_t version)
{
    Transfer(*this, file, version);
    coverage.Load(file, version >= 28);
    if (version >= 15)
        file >> text;
    if (version >= 16)
        file >> color;
    return true;
}

TerrainVegetationLayer::TerrainVegetationLayer() = default;
TerrainVegetationLayer::~TerrainVegetationLayer() = default;
TerrainVegetationLayer::TerrainVegetationLayer(TerrainVegetationLayer&&) noexcept = default;
TerrainVegetationLayer& TerrainVegetationLayer::operator=(TerrainVegetationLayer&&) noexcept = default;

// No stored value is known to hold these, so billboards are cut at 0.7 and stand still.
TerrainVegetationLayer::Style TerrainVegetationLayer::GetStyle() const
{
    return {.alphaReference = values[0], .windAmplitude = 0, .windSpeed = 0, .filteringMode = filteringMode};
}

template <class Self>
void TerrainVegetationLayer::Transfer(Self& self, File& file, uint8_t version)
{
    std::array<float, 16>& v = self.values;
    file.Transfer(self.kind, self.flags, self.color, self.size, self.viewDistance, v[1], v[2]);
    if (version >= 2)
        file.Transfer(v[3], v[4]);
    if (version >= 21)
        file.Transfer(v[5], v[6]);
    if (version >= 37)
        file.Transfer(v[7]);
    if (version >= 29)
        file.Transfer(v[12], v[13], v[14], v[15]);
    if (version >= 3)
        file.Transfer(v[8], v[9]);
    if (version >= 20)
        file.Transfer(v[10], v[11]);
    if (version >= 33)
        file.Transfer(v[0]);
}

bool TerrainVegetationLayer::Save(File& file)
{
    Transfer(*this, file, kWrittenVersion);
    if (kind == uint8_t(Kind::Billboards))
        file << (texture ? texture->GetNameForSave() : String());
    else if (kind == uint8_t(Kind::Models))
        file << (model ? String(Resource::WithoutImportMarker(model->GetName())) : String());
    const bool fits = coverage.Save(file);
    file << text;
    return fits;
}

bool TerrainVegetationLayer::Load(File& file, uint8_t version)
{
    Transfer(*this, file, version);
    if (kind == uint8_t(Kind::Billboards) || kind == uint8_t(Kind::Models)) {
        const auto name = file.Read<String>();
        if (!name.IsEmpty() && !file.HasOverrun()) {
            const String path = Kernel::GetInstance().GetBasePath() + name;
            if (kind == uint8_t(Kind::Billboards))
                texture = Resource::GetFactory().GetResource<GFXTexture>(path);
            else
                model = Kernel::GetInstance().GetObjectModelFactory()->GetObjectModel(path);
        }
    }
    coverage.Load(file, version >= 27);
    if (version >= 36)
        file >> text;
    return true;
}

TerrainRoadLayer::TerrainRoadLayer() = default;
TerrainRoadLayer::~TerrainRoadLayer() = default;
TerrainRoadLayer::TerrainRoadLayer(TerrainRoadLayer&&) noexcept = default;
TerrainRoadLayer& TerrainRoadLayer::operator=(TerrainRoadLayer&&) noexcept = default;

template <class Self>
void TerrainRoadLayer::Transfer(Self& self, File& file, uint8_t version)
{
    file.Transfer(self.text, self.bytes[0], self.bytes[1], self.firstTextureName, self.secondTextureName,
                  self.values[0], self.color);
    if (version >= 35)
        file.Transfer(self.values[1], self.values[2]);
}

bool TerrainRoadLayer::Save(File& file)
{
    Transfer(*this, file, kWrittenVersion);
    bool fits = WriteCount16(file, curves.GetCount());
    for (const Curve3& curve : curves) {
        file << curve.GetType();
        fits &= WriteCount16(file, curve.GetPointCount());
        for (uint32_t p = 0; p < curve.GetPointCount(); ++p)
            file << curve.GetPointAt(p);
    }
    fits &= WriteCount16(file, storedValues.GetCount());
    for (const uint32_t value : storedValues)
        file << uint16_t(value);
    return fits;
}

bool TerrainRoadLayer::Load(File& file, uint8_t version)
{
    Transfer(*this, file, version);
    const uint32_t curveCount = file.ReadCount<uint16_t>(kStoredCurveSize);
    curves.Reserve(curveCount);
    for (uint32_t c = 0; c < curveCount && !file.HasOverrun(); ++c) {
        Curve3 scratch;
        const uint32_t index = curves.Emplace();
        Curve3& curve = index == kNoIndex ? scratch : curves[index];
        file.Read<uint8_t>();
        curve.SetType(CurveType::CatmullRom);
        const uint32_t pointCount = file.ReadCount<uint16_t>(kStoredPointSize);
        for (uint32_t p = 0; p < pointCount && !file.HasOverrun(); ++p)
            curve.AddPoint(file.Read<Vector3>());
    }
    const uint32_t valueCount = file.ReadCount<uint16_t>(sizeof(uint16_t));
    storedValues.Reserve(valueCount);
    for (uint32_t i = 0; i < valueCount && !file.HasOverrun(); ++i)
        storedValues.Add(file.Read<uint16_t>());
    return true;
}

} // namespace Corvane::EngineCore
