// Owners of the physics library's objects, for headers that must not see the library. ODE.cpp destroys them, and
// starts and stops the library. Main thread only, like every call into the library.
#pragma once

#include <memory>

struct dxWorld;
struct dxSpace;
struct dxBody;
struct dxGeom;
struct dxJoint;
struct dxJointGroup;
struct dxTriMeshData;

namespace Corvane::EngineCore::ODE {

template <class T>
struct Deleter {
    void operator()(T* handle) const;
};

template <class T>
using Handle = std::unique_ptr<T, Deleter<T>>;

using World = Handle<dxWorld>;
using Space = Handle<dxSpace>;
using Body = Handle<dxBody>;
using Geom = Handle<dxGeom>;
using Joint = Handle<dxJoint>;
using JointGroup = Handle<dxJointGroup>;
using TriMeshData = Handle<dxTriMeshData>;

// Once for the process, before the first world; the library's memory then comes from the engine's heap.
void Initialize();
// After the last world is gone.
void Shutdown();

} // namespace Corvane::EngineCore::ODE
