// The kernel's registry of resources: it loads each type and name once, and knows where the files of every type lie.
// Its tables hold no references, so a resource is listed for as long as somebody else uses it. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

#include <array>

namespace Corvane::EngineCore {

class ResourceFactory {
public:
    using Type = Resource::Type;
    using Creator = Ref<Resource> (*)();

    ResourceFactory();
    ResourceFactory(const ResourceFactory&) = delete;
    ResourceFactory& operator=(const ResourceFactory&) = delete;
    ~ResourceFactory();

    // The kernel names the class of each type, which has a `kType` and a public default constructor.
    template <class T>
    void Register()
    {
        SetCreator(T::kType, []() -> Ref<Resource> { return MakeRef<T>(); });
    }
    void SetCreator(Type type, Creator creator);

    // Loads the resource unless it is there already. Null, with a warning, when it cannot be had.
    Ref<Resource> GetResource(Type type, std::string_view name);
    template <class T>
    Ref<T> GetResource(std::string_view name)
    {
        return StaticRefCast<T>(GetResource(T::kType, name));
    }

    // For a name read from a file: it lies under the current base path, and the empty one is null without a warning.
    Ref<Resource> GetReferencedResource(Type type, std::string_view name);
    template <class T>
    Ref<T> GetReferencedResource(std::string_view name)
    {
        return StaticRefCast<T>(GetReferencedResource(T::kType, name));
    }

    // Loads nothing. Failing a loaded resource of the type, the untyped form takes a temporary one of any type.
    Resource* FindResource(Type type, std::string_view name) const;
    template <class T>
    T* FindResource(std::string_view name) const
    {
        return static_cast<T*>(FindOfType(T::kType, name));
    }

    // A resource without a file.
    Ref<Resource> CreateTemporaryResource(Type type);
    template <class T>
    Ref<T> CreateTemporaryResource()
    {
        return StaticRefCast<T>(CreateTemporaryResource(T::kType));
    }

    Ref<Resource> CopyResource(Type type, std::string_view sourceName, std::string_view destinationName);

    // The named resources of a type, shortest name first.
    std::span<Resource* const> GetNamedResources(Type type) const;

    // Keeps a resource alive for its background work, until CanBeReleased says that it is over.
    void AddPending(Resource& resource);
    // The number of resources that are still pending.
    uint32_t CollectGarbage();

    // Files. Without an extension, the paths end in the type's first.

    // Where a resource is loaded from: "Cars/Wheel" gives "<home>Cars/Resources/Meshes/Wheel.msh".
    String BuildPath(Type type, std::string_view name, std::string_view extension = {}) const;
    // Where it is saved to, the name left whole: "<home>Resources/Meshes/Cars/Wheel.msh".
    String BuildSavePath(Type type, std::string_view name, std::string_view extension = {}) const;

    void SetDirectory(Type type, std::string_view folder);
    std::string_view GetDirectory(Type type) const;
    static std::span<const std::string_view> GetExtensions(Type type);
    // Type::None when no type has it.
    static Type GetTypeFromExtension(std::string_view extension);
    // Whether the file manager can be asked to read the type's files ahead.
    static bool IsPreloadable(Type type);

    // Lists in the log every resource that is alive.
    void Dump() const;

private:
    friend class Resource;

    static constexpr size_t kTypeCount = ToUnderlying(Type::PixelMap) + 1;

    struct TypeState {
        String folder;
        Creator creator = nullptr;
        StringHashTable<Resource*> named;
        Array<Resource*> temporary;
    };

    static bool IsKnown(Type type) { return type > Type::None && type <= Type::PixelMap; }
    TypeState& StateOf(Type type) { return m_types[IsKnown(type) ? ToUnderlying(type) : 0]; }
    const TypeState& StateOf(Type type) const { return m_types[IsKnown(type) ? ToUnderlying(type) : 0]; }

    Resource* FindOfType(Type type, std::string_view name) const;
    Ref<Resource> Create(Type type) const;
    Ref<Resource> LoadResource(Type type, const String& name);
    void Unlist(Resource& resource);
    String JoinPath(Type type, std::string_view prefix, std::string_view name, std::string_view extension) const;

    std::array<TypeState, kTypeCount> m_types; // the first stays empty, and stands for every unknown type
    Array<Ref<Resource>> m_pending;
    Array<ResourceRef> m_loading; // outermost first
};

} // namespace Corvane::EngineCore
