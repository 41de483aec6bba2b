// Node textures, fetched one at a time: the roots' at once, the others' from the packs through the file manager's
// background loads, or, when the terrain has a texture folder, through the download cache.
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr std::string_view kTextureExtension = ".dds";

} // namespace

bool TerrainChunkTree::IsSlotWanted(const Node& node, uint32_t slot) const
{
    return !node.textures[slot] && node.textureNames[slot].GetLength() >= 2 && !(node.flags & kTextureFailed[slot]);
}

void TerrainChunkTree::UpdatePendingCacheFile()
{
    if (m_pendingCacheFile.GetLength() < 2)
        return;
    const float status = Kernel::GetInstance().GetCacheFileStatus(m_pendingCacheFile);
    if (status >= 1) {
        m_pendingCacheFile = {};
    } else if (status < 0) {
        // A download that failed while its node was not drawn would otherwise hold up every other.
        if (m_pendingNode < m_nodes.GetCount() && m_pendingSlot < kTextureCount)
            m_nodes[m_pendingNode].flags |= kTextureFailed[m_pendingSlot];
        m_pendingCacheFile = {};
    }
}

bool TerrainChunkTree::LoadNodeTextures(uint32_t node)
{
    Node& n = m_nodes[node];
    bool obtained;
    if (n.parent == kNone)
        obtained = LoadRootTextures(n);
    else if (m_terrain.GetTextureFolder().GetLength() < 2)
        obtained = LoadPackedTextures(n);
    else
        obtained = LoadCachedTextures(node);
    if (obtained)
        MarkHolding(node);
    return obtained;
}

bool TerrainChunkTree::LoadRootTextures(Node& node)
{
    bool obtained = false;
    for (uint32_t k = 0; k < kTextureCount; ++k) {
        if (!IsSlotWanted(node, k))
            continue;
        node.textures[k] =
            Resource::GetFactory().GetResource<GFXTexture>(Kernel::GetInstance().GetBasePath() + node.textureNames[k]);
        if (node.textures[k])
            obtained = true;
        else
            node.flags |= kTextureFailed[k];
    }
    return obtained;
}

bool TerrainChunkTree::LoadPackedTextures(Node& node)
{
    Kernel& kernel = Kernel::GetInstance();
    FileManager* files = kernel.GetFileManager();
    ResourceFactory& resources = Resource::GetFactory();
    for (uint32_t k = 0; k < kTextureCount; ++k) {
        if (!IsSlotWanted(node, k))
            continue;
        const ScopedBasePath basePath(m_basePath);
        const String path = FileContext::Get().GetHomeDirectory() + kernel.GetBasePath() + "Resources/" +
                            resources.GetDirectory(Resource::Type::Texture) + node.textureNames[k] + kTextureExtension;
        const uint32_t key = File::GetPakFileCRC(path);

        bool obtained = false;
        if (TextureInfo* shared = key ? m_sharedTextures.Get(key) : nullptr) {
            node.textures[k] = shared->texture;
            node.textureKeys[k] = key;
            ++shared->useCount;
            obtained = true;
        } else if (files && files->IsFileQueuedForLoad(path)) {
            obtained = false;
        } else if (const FileManager::FileEntry* cached = files ? files->FindCachedFile(path) : nullptr;
                   files && (!cached || cached->busy)) {
            files->PreloadFile(path);
        } else if ((node.textures[k] =
                        resources.GetResource<GFXTexture>(kernel.GetBasePath() + node.textureNames[k]))) {
            node.textureKeys[k] = key;
            if (key)
                m_sharedTextures.Add(key, {node.textures[k].Get(), 1});
            obtained = true;
        } else {
            node.flags |= kTextureFailed[k];
        }
        if (obtained)
            return true;
    }
    return false;
}

bool TerrainChunkTree::LoadCachedTextures(uint32_t nodeNumber)
{
    Kernel& kernel = Kernel::GetInstance();
    Node& node = m_nodes[nodeNumber];
    for (uint32_t k = 0; k < kTextureCount; ++k) {
        if (!IsSlotWanted(node, k))
            continue;
        const String wanted = node.textureNames[k] + kTextureExtension;
        if (m_pendingCacheFile.GetLength() >= 2) {
            // Only the slot whose file is in transit may take it.
            if (m_pendingCacheFile != wanted)
                continue;
        } else {
            m_pendingCacheFile = wanted;
            m_pendingNode = nodeNumber;
            m_pendingSlot = k;
            if (kernel.GetCacheFileStatus(m_pendingCacheFile) < 0) {
                kernel.AddCacheFile(m_pendingCacheFile,
                                    m_terrain.GetTextureFolder() + "Resources/Textures/" + m_pendingCacheFile, {},
                                    false);
                continue;
            }
        }
        const float status = kernel.GetCacheFileStatus(m_pendingCacheFile);
        if (status < 0) {
            m_pendingCacheFile = {};
            node.flags |= kTextureFailed[k];
            continue;
        }
        if (status < 1)
            continue;
        node.textures[k] = Resource::GetFactory().GetResource<GFXTexture>(node.textureNames[k]);
        m_pendingCacheFile = {};
        if (node.textures[k])
            return true;
        // What the cache holds is no texture: the slot is not tried again.
        node.flags |= kTextureFailed[k];
    }
    return false;
}

} // namespace Corvane::EngineCore
