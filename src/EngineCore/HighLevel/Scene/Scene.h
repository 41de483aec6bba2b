// One place of a game: its objects, its environment and the managers that go with them.
//
// Counted; SceneFactory finds it by name. It holds a reference on each of its objects, the children of groups included.
// Main thread only.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectTypes.h"
#include "EngineCore/HighLevel/Scene/ObjectTable.h"
#include "EngineCore/HighLevel/Scene/SceneEnvironment.h"
#include "EngineCore/HighLevel/Scene/SceneLightmapManager.h"
#include "EngineCore/HighLevel/Scene/SceneNavigationManager.h"
#include "EngineCore/HighLevel/Scene/SceneOcean.h"
#include "EngineCore/HighLevel/Scene/SceneParticleObstacles.h"
#include "EngineCore/HighLevel/Scene/ScenePreloader.h"
#include "EngineCore/HighLevel/Scene/SceneSectorManager.h"
#include "EngineCore/HighLevel/Scene/SceneSoundManager.h"
#include "EngineCore/HighLevel/Scene/SensorContacts.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"

#include <optional>

namespace Corvane::EngineCore {

class Object;
class SceneDynamicsManager;
class SceneEditionManager;
class SceneFactory;
class Terrain;
struct Ray3;

class Scene final : public RefCounter {
public:
    static constexpr uint8_t kFileVersion = 35;

    struct SensorHit {
        Object* object;
        float sqrDistance;
        uint8_t sensorID;
    };

    Scene();
    ~Scene() override;

    // It may begin with a folder, in which the scene's file and everything that it names are looked for.
    const String& GetName() const { return m_name; }
    // The CRC-32 of the name.
    uint32_t GetID() const { return m_id; }

    bool IsLoaded() const { return m_loaded; }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }

    // Back to empty and not loaded.
    void Clear();
    // Puts every object back into its starting state.
    void Reinit();

    // Objects. A group comes with its children: all of them, or nothing. An object leaves the scene that it was in.
    // AddObject numbers them anew, unless the object is a run-time one.
    bool AddObject(Object& object);
    bool AddObjectKeepID(Object& object);
    // Without `recursive`, the children of a group lose their parent and stay in the scene.
    bool RemoveObject(Object& object, bool recursive);
    void RemoveAllObjects();
    void DeactivateAllObjects();

    // All in ascending order of identifier: `for (Object& light : scene.GetObjects(ObjectType::Light))`.
    const ObjectTable& GetObjects() const { return m_objects; }
    const ObjectTable& GetObjects(ObjectType type) const { return m_fastAccess[IndexOf(type)]; }
    const ObjectTable& GetObjects(ObjectControllerType type) const
    {
        return m_fastAccess[kObjectTypeCount + IndexOf(type)];
    }
    uint32_t GetObjectCount() const { return m_objects.GetCount(); }
    Object* GetObjectAt(uint32_t index) const { return m_objects.GetAt(index); }
    Object* FindObject(uint32_t id) const { return m_objects.Find(id); }
    bool ContainsObjectOfType(ObjectTypes mask) const;
    // The first counts only objects without a parent.
    uint32_t GetSavedObjectCount(ObjectTypes mask) const;
    uint32_t GetUnsavedObjectCount(ObjectTypes mask) const;

    // For an object of this scene whose attributes or controllers have changed.
    void UpdateObjectFastAccessCache(Object& object);
    // Finds objects that were renumbered while in the scene. With `correct` they get their old identifiers back.
    bool CheckIntegrity(bool correct);
    void ComputeNextObjectID();
    void UpdateObjectSector(Object& object) { m_sectors.UpdateObjectSector(object); }
    void UpdateObjectSectors();

    // Tags. An object has at most one, and a tag names at most one object. Indices go by length, then by bytes.
    bool SetObjectTag(std::string_view tag, uint32_t objectID);
    void RemoveTag(std::string_view tag);
    void RemoveAllTags();
    Object* GetTaggedObject(std::string_view tag) const;
    const String* GetObjectTag(const Object& object) const;
    uint32_t GetTaggedObjectCount() const { return CloseTagHoles(), m_taggedObjects.GetCount(); }
    Object* GetTaggedObjectAt(uint32_t index) const { return CloseTagHoles(), m_taggedObjects.GetAt(index); }
    const String& GetTaggedObjectTagAt(uint32_t index) const
    {
        return CloseTagHoles(), m_taggedObjects.GetKeyAt(index);
    }

    // The users who stand in the scene, in ascending order. The game keeps this up to date.
    std::span<const uint32_t> GetPresentUsers() const { return m_presentUsers.GetKeys(); }
    bool IsUserPresent(uint32_t userID) const { return m_presentUsers.Contains(userID); }
    void AddPresentUser(uint32_t userID) { m_presentUsers.Add(userID, userID); }
    void RemovePresentUser(uint32_t userID) { m_presentUsers.Remove(userID); }
    void RemoveAllPresentUsers() { m_presentUsers.RemoveAll(true); }

    // What the scene is drawn through, and what activation and clipping distances are measured from.
    Object* GetCurrentCamera() const { return m_currentCamera; }
    void SetCurrentCamera(Object* camera);
    // Ends every clipping fade at once.
    void RefreshDistanceClipping();

    // The ocean. Its other values are reached through GetOcean.
    SceneOcean& GetOcean() { return m_ocean; }
    const SceneOcean& GetOcean() const { return m_ocean; }
    bool CreateOcean(uint16_t gridSize, float unitSize, float tiling)
    {
        return m_ocean.Create(gridSize, unitSize, tiling);
    }
    void DestroyOcean(bool keepFoamMap) { m_ocean.Destroy(keepFoamMap); }
    void UpdateOcean(float dt) { m_ocean.Update(dt, m_currentCamera); }
    float GetOceanHeight(float x, float z) const { return m_ocean.GetHeight(x, z); }
    Vector3 GetOceanNormal(float x, float z) const { return m_ocean.GetNormal(x, z); }
    void SetOceanFoamMap(GFXTexture* texture) { m_ocean.SetFoamMap(texture); }
    void SetOceanSurfaceColor(GFXColor color) { m_ocean.SetSurfaceColor(color); }
    void SetOceanUnderwaterFogColor(GFXColor color) { m_ocean.SetUnderwaterFogColor(color); }
    void SetOceanUnderwaterFogDensity(float density) { m_ocean.SetUnderwaterFogDensity(density); }
    void SetOceanFoamMapTiling(float tiling) { m_ocean.GetSettings().foamMapTiling = tiling; }
    void SetOceanNormalMapTiling(float tiling) { m_ocean.GetSettings().normalMapTiling = tiling; }
    void SetOceanReflectorBias(float bias) { m_ocean.GetSettings().reflectorBias = bias; }

    // The managers.
    SceneNavigationManager& GetNavigationManager() { return m_navigation; }
    const SceneNavigationManager& GetNavigationManager() const { return m_navigation; }
    SceneSectorManager& GetSectorManager() { return m_sectors; }
    const SceneSectorManager& GetSectorManager() const { return m_sectors; }
    SceneSoundManager& GetSoundManager() { return m_music; }
    SceneLightmapManager& GetLightmapManager() { return m_lightmaps; }
    // Null outside the editor.
    SceneEditionManager* GetEditionManager() const { return m_edition.get(); }
    SceneDynamicsManager& GetDynamicsManager() { return *m_dynamics; }
    const SceneDynamicsManager& GetDynamicsManager() const { return *m_dynamics; }
    const ParticleObstacles& GetParticleObstacles() const { return m_particleObstacles; }
    // Null when the scene has none. Creating replaces the one there is, and fails only when memory runs out.
    Terrain* GetTerrain() const { return m_terrain.get(); }
    Terrain* CreateTerrain();
    void DestroyTerrain();

    // The frame. Script handlers run inside it and may add, remove and move any object.
    void RunOneFrame(float dt);
    // Queues the sensor events of the objects that the last step found active.
    void UpdateSensorCollisions();
    // Brings all matrices and bounds up to date.
    void PreRender();

    // The nearest detecting sensor of an active object on the segment. The range includes both of its ends.
    std::optional<SensorHit> GetFirstHitSensor(const Ray3& ray) const;
    std::optional<SensorHit> GetFirstHitSensorWithID(const Ray3& ray, uint8_t id) const;
    std::optional<SensorHit> GetFirstHitSensorWithIDInRange(const Ray3& ray, uint8_t minID, uint8_t maxID) const;

    // The file. A failed load leaves the scene cleared.
    [[nodiscard]] bool Load();
    [[nodiscard]] bool Save();
    bool SearchReferencedResources(ObjectTypes objectMask, ResourceSearch& search, bool skipTerrain) const;

    // Loading the resources over several frames, ahead of Load. Progress runs from 0 to 1.
    bool PrepareResourcePreloading();
    float PreloadNextResource();
    float GetPreloadingProgress() const { return m_loaded ? 1.0f : m_preloader.GetProgress(); }
    void ClearReferencedResources() { m_preloader.Clear(); }

    // The environment. Values that have no setter below have no limits either, and are written directly.
    SceneEnvironment& GetEnvironment() { return m_environment; }
    const SceneEnvironment& GetEnvironment() const { return m_environment; }

    void SetBloomIntensity(float value) { m_environment.bloom.intensity = Math::Clamp(value, 0.0f, 3.0f); }
    void SetBloomThreshold(float value) { m_environment.bloom.threshold = Math::Clamp01(value); }
    void SetBloomColoring(float value) { m_environment.bloom.coloring = Math::Clamp01(value); }
    void SetBloomMotionBlurFactor(float value) { m_environment.bloom.motionBlurFactor = Math::Clamp01(value); }
    void SetColorLevelsFactor(float value) { m_environment.colorLevels.factor = Math::Clamp01(value); }
    void SetColorLevelsRed(float value) { m_environment.colorLevels.red = Math::Clamp(value, 0.0f, 2.0f); }
    void SetColorLevelsGreen(float value) { m_environment.colorLevels.green = Math::Clamp(value, 0.0f, 2.0f); }
    void SetColorLevelsBlue(float value) { m_environment.colorLevels.blue = Math::Clamp(value, 0.0f, 2.0f); }
    void SetColorSaturationFactor(float value) { m_environment.colorSaturation.factor = Math::Clamp01(value); }
    void SetColorSaturationRed(float value) { m_environment.colorSaturation.red = Math::Clamp01(value); }
    void SetColorSaturationGreen(float value) { m_environment.colorSaturation.green = Math::Clamp01(value); }
    void SetColorSaturationBlue(float value) { m_environment.colorSaturation.blue = Math::Clamp01(value); }
    void SetColorContrast(float value) { m_environment.colorContrast = Math::Clamp(value, -1.0f, 100.0f); }
    void SetMonochromeFilterFactor(float value) { m_environment.monochrome.factor = Math::Clamp01(value); }
    void SetMonochromeFilterRed(float value) { m_environment.monochrome.red = Math::Clamp01(value); }
    void SetMonochromeFilterGreen(float value) { m_environment.monochrome.green = Math::Clamp01(value); }
    void SetMonochromeFilterBlue(float value) { m_environment.monochrome.blue = Math::Clamp01(value); }

    void SetBackgroundTexture(GFXTexture* texture);
    void SetBackgroundTextureUVOffset(const Vector2& offset) { m_environment.background.uvOffset = offset; }
    void SetBackgroundTextureUVScale(const Vector2& scale) { m_environment.background.uvScale = scale; }
    void SetBackgroundTextureAddressingModeU(uint8_t mode) { m_environment.background.addressingModeU = mode; }
    void SetBackgroundTextureAddressingModeV(uint8_t mode) { m_environment.background.addressingModeV = mode; }
    void SetBackgroundTextureFilteringMode(uint8_t mode) { m_environment.background.filteringMode = mode; }

    void SetSkyBoxColor(GFXColor color) { m_environment.skyBoxColor = color; }
    GFXTexture* GetSkyBoxFaceMap(SkyBoxFace face) const { return m_environment.skyBoxFaces[ToUnderlying(face)]; }
    void SetSkyBoxFaceMap(SkyBoxFace face, GFXTexture* texture);
    void SetSkyBoxFrontFaceMap(GFXTexture* texture) { SetSkyBoxFaceMap(SkyBoxFace::Front, texture); }
    void SetSkyBoxRightFaceMap(GFXTexture* texture) { SetSkyBoxFaceMap(SkyBoxFace::Right, texture); }
    void SetSkyBoxBackFaceMap(GFXTexture* texture) { SetSkyBoxFaceMap(SkyBoxFace::Back, texture); }
    void SetSkyBoxLeftFaceMap(GFXTexture* texture) { SetSkyBoxFaceMap(SkyBoxFace::Left, texture); }
    void SetSkyBoxTopFaceMap(GFXTexture* texture) { SetSkyBoxFaceMap(SkyBoxFace::Top, texture); }
    void SetSkyBoxBottomFaceMap(GFXTexture* texture) { SetSkyBoxFaceMap(SkyBoxFace::Bottom, texture); }

    float GetSpecularLightingFactorFromScreenSize(float screenSize) const
    {
        return m_environment.quality.specularLighting.GetFactor(screenSize);
    }
    float GetNormalMappingFactorFromScreenSize(float screenSize) const
    {
        return m_environment.quality.normalMapping.GetFactor(screenSize);
    }

private:
    friend class SceneFactory;

    static constexpr uint32_t kFirstObjectID = 1;

    enum class Numbering : uint8_t { Keep, Anew };

    bool AddObject(Object& object, Numbering numbering);
    bool AddTree(Object& object, Numbering numbering);
    bool AddChildren(Object& group, Numbering numbering);
    void Unlist(Object& object);
    void SetFastAccessTables(Object& object, uint32_t tables);
    void CompleteClippingFade(Object& object) const;

    template <class Step>
    void StepEachObject(Step step);
    void StepObjectsAround(Object& camera, float dt);
    void StepAllObjects(float dt);

    [[nodiscard]] bool LoadHeader(File& file, uint8_t& version);
    [[nodiscard]] bool LoadContents(File& file, uint8_t version);
    void TransferEnvironment(File& file, uint8_t version);
    void LoadObjects(File& file);
    void LoadOldObjectLists(File& file);
    void LoadCurrentCamera(File& file);
    void LoadTags(File& file);
    void CloseTagHoles() const;
    void LoadManagers(File& file, uint8_t version);
    void FinishLoading();
    [[nodiscard]] bool SaveContents(File& file);
    [[nodiscard]] bool SaveObjects(File& file);
    void SaveTags(File& file) const;
    [[nodiscard]] bool SaveManagers(File& file);

    String m_name;
    uint32_t m_id = 0;
    SceneFactory* m_factory = nullptr; // the one that lists it
    ResourceFormat m_format;
    bool m_loaded = false;
    bool m_paused = false;

    ObjectTable m_objects;
    ObjectTable m_fastAccess[kObjectTypeCount + kObjectControllerCount]; // by attributes, then by controller
    uint32_t m_nextObjectID = kFirstObjectID;
    Ref<Object> m_currentCamera;
    // A removed tag leaves a hole in both tables, an entry without object and one whose tag names another object or
    // none, until the holes make up half of the tags or somebody asks for a tag by its index: then one pass closes them
    // all, so that the objects of a scene go at the cost of their number.
    mutable StringHashTable<Ref<Object>> m_taggedObjects;
    mutable PointerHashTable<String> m_objectTags;
    mutable uint32_t m_tagHoleCount = 0;
    IntegerHashTable<uint32_t> m_presentUsers;

    Array<uint32_t> m_stepOrder; // scratch of the frame step
    SensorContacts m_sensorContacts;
    SceneEnvironment m_environment;
    ScenePreloader m_preloader;

    SceneOcean m_ocean;
    SceneSoundManager m_music;
    SceneNavigationManager m_navigation;
    SceneLightmapManager m_lightmaps;
    SceneSectorManager m_sectors;
    Owned<Terrain> m_terrain;
    Owned<SceneEditionManager> m_edition;
    Owned<SceneDynamicsManager> m_dynamics; // its objects leave before it goes
    SceneParticleObstacles m_particleObstacles{*this};
};

} // namespace Corvane::EngineCore
