// A terrain whose node textures come through the download cache from the HTTP stand-in on 127.0.0.1.
#include "ClientCore/ClientFixture.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "authoring/TerrainWriter.h"
#include "support/ServerProcess.h"
#include "support/TestImages.h"

namespace Corvane::Testing {
namespace {

class TerrainStreamingTest : public ClientFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"T1", "T10"})
            WriteBytes(served / ("Resources/Textures/" + std::string(name) + ".dds"),
                       MagickEncode(Bitmap::Gradient(8, 8, 3), "dds", "-define dds:compression=none"));
        ASSERT_TRUE(server.StartHTTP(served.Path().string()));
    }

    TemporaryFolder served;
    ServerProcess server;
};

TEST_F(TerrainStreamingTest, TexturesComeOneAFrameAndAMissingOneIsGivenUp)
{
    Play();
    const Ref<Scene> scene = MakeRef<Scene>();
    Terrain& terrain = *scene->CreateTerrain();
    Authoring::TerrainWriter writer{.columns = 2, .rows = 2};
    writer.chunkTextures = {{"T1", "", ""}, {"T10", "", ""}, {"Missing", "", ""}, {"", "", ""}};
    File file;
    ASSERT_TRUE(file.OpenBytes(writer.Build()) && terrain.Load(file));
    terrain.SetTextureFolder(server.GetURL("/files"));
    terrain.SetLODSwitchThreshold(0);

    const Ref<Object> camera = kernel.GetObjectFactory()->CreateObject(ObjectType::Camera);
    camera->GetTransform().SetTranslation({32, 50, 32}, Space::Global);
    camera->GetTransform().LookAt({32, 0, 32.1f}, Vector3::UnitY(), 1, Space::Global);
    camera->Update(true);
    camera->GetAttributes<ObjectCameraAttributes>()->ComputeProjectionMatrix(1, 0);

    const TerrainChunkTree& tree = terrain.GetChunkTree();
    const auto countLoaded = [&] {
        int loaded = 0;
        for (uint32_t n = 0; n < tree.GetNodeCount(); ++n)
            loaded += tree.GetNodeAt(n).textures[0] ? 1 : 0;
        return loaded;
    };
    int loaded = 0;
    bool complete = false;
    for (int frame = 0; frame < 2000 && !complete; ++frame) {
        terrain.Render(camera);
        const int now = countLoaded();
        ASSERT_LE(now - loaded, 1) << frame;
        loaded = now;
        complete = terrain.GetStatus() == 1;
        ClientEngine_RunOneFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(complete);
    EXPECT_EQ(loaded, 2);
    const auto nameOf = [&](uint32_t chunk) -> std::string {
        for (uint32_t n = 0; n < tree.GetNodeCount(); ++n) {
            const GFXTexture* texture = tree.GetNodeAt(n).textures[0].Get();
            if (tree.GetNodeAt(n).chunk == chunk && texture)
                return texture->GetName().CStr();
        }
        return "";
    };
    EXPECT_EQ(nameOf(0), "T1");
    EXPECT_EQ(nameOf(1), "T10");
    EXPECT_EQ(nameOf(2), "");
    for (uint32_t n = 0; n < tree.GetNodeCount(); ++n) {
        if (tree.GetNodeAt(n).chunk == 2) {
            EXPECT_TRUE(tree.GetNodeAt(n).flags & TerrainChunkTree::kTextureFailed[0]);
        }
    }
    EXPECT_EQ(tree.GetPendingCacheFile(), "");
}

} // namespace
} // namespace Corvane::Testing
