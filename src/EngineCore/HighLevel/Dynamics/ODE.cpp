#include "EngineCore/HighLevel/Dynamics/ODE.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Memory/Memory.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Corvane::EngineCore::ODE {

namespace {

// Each block keeps its own size in front of it: the library does not always hand back the size that it asked for (its
// quad-tree space frees its cells with four times the size of their allocation).
constexpr size_t kHeaderSize = alignof(std::max_align_t);

void* Allocate(dsizeint size)
{
    auto* block = static_cast<std::byte*>(Memory::RawMalloc(kHeaderSize + size, MemoryTag::Dynamics));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + kHeaderSize;
}

size_t SizeOf(const void* items)
{
    size_t size;
    std::memcpy(&size, static_cast<const std::byte*>(items) - kHeaderSize, sizeof size);
    return size;
}

void Release(void* items, dsizeint)
{
    if (items)
        Memory::RawFree(static_cast<std::byte*>(items) - kHeaderSize, kHeaderSize + SizeOf(items));
}

void* Reallocate(void* items, dsizeint, dsizeint newSize)
{
    void* grown = Allocate(newSize);
    if (grown && items) {
        std::memcpy(grown, items, std::min<size_t>(SizeOf(items), newSize));
        Release(items, 0);
    }
    return grown;
}

void LogLibraryLine(const char* level, int number, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    Log::ErrorF(LogCategory::Debug, "Physics library %s %d: %s", level, number, text);
}

// The library ends the process after the first two; the guards in front of it are what keeps it standing.
void OnError(int number, const char* format, va_list arguments)
{
    LogLibraryLine("error", number, format, arguments);
}

void OnDebug(int number, const char* format, va_list arguments)
{
    LogLibraryLine("check failed", number, format, arguments);
}

void OnMessage(int number, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    Log::WarningF(LogCategory::Debug, "Physics library message %d: %s", number, text);
}

} // namespace

template <>
void Deleter<dxWorld>::operator()(dxWorld* handle) const
{
    dWorldDestroy(handle);
}

template <>
void Deleter<dxSpace>::operator()(dxSpace* handle) const
{
    dSpaceDestroy(handle);
}

template <>
void Deleter<dxBody>::operator()(dxBody* handle) const
{
    dBodyDestroy(handle);
}

template <>
void Deleter<dxGeom>::operator()(dxGeom* handle) const
{
    dGeomDestroy(handle);
}

template <>
void Deleter<dxJoint>::operator()(dxJoint* handle) const
{
    dJointDestroy(handle);
}

template <>
void Deleter<dxJointGroup>::operator()(dxJointGroup* handle) const
{
    dJointGroupDestroy(handle);
}

template <>
void Deleter<dxTriMeshData>::operator()(dxTriMeshData* handle) const
{
    dGeomTriMeshDataDestroy(handle);
}

void Initialize()
{
    dSetAllocHandler(&Allocate);
    dSetReallocHandler(&Reallocate);
    dSetFreeHandler(&Release);
    dSetErrorHandler(&OnError);
    dSetDebugHandler(&OnDebug);
    dSetMessageHandler(&OnMessage);
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    // The solver shuffles its constraints with this generator, so that a run can be played again exactly.
    dRandSetSeed(0);
}

void Shutdown()
{
    dCloseODE();
}

void ToODE(const Quaternion& rotation, dQuaternion out)
{
    const double x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    if (!std::isfinite(length) || length < 1e-6) {
        out[0] = 1.0, out[1] = out[2] = out[3] = 0.0;
        return;
    }
    out[0] = -w / length, out[1] = x / length, out[2] = y / length, out[3] = z / length;
}

Quaternion FromODE(const dReal* rotation)
{
    return {float(rotation[1]), float(rotation[2]), float(rotation[3]), float(-rotation[0])};
}

double ToGeomSize(float size)
{
    return std::isfinite(size) ? std::fmin(std::fabs(double(size)), kLargestCoordinate) : 0.0;
}

double ToMassSize(float size)
{
    const double geomSize = ToGeomSize(size);
    return geomSize > 0.0 ? geomSize : kSmallestSizeForMass;
}

double ToMass(float mass)
{
    if (!(mass >= kSmallestMass))
        return kSmallestMass;
    return mass >= std::numeric_limits<float>::max() ? 1.0 : double(mass);
}

} // namespace Corvane::EngineCore::ODE
