// The global allocator: never returns null, zero-fills, and serves 0 bytes as 2. It allocates
// in can-fail mode with the in-allocator flag set, so the grow zone keeps the reserve for the
// handles of the toolbox; exhaustion raises memFullErr.
#include "framework/Application.h"
#include "framework/Exceptions.h"

#include <cstdlib>
#include <cstring>
#include <new>

// Defined here so that every program with an application object links this allocator in.
bool gInAllocator = false;

namespace {

void* Allocate(std::size_t size)
{
    if (size == 0)
        size = 2;
    bool previous = SetCanFailAllocations(true);
    gInAllocator = true;
    void* p = std::malloc(size);
    gInAllocator = false;
    SetCanFailAllocations(previous);
    if (!p)
        RaiseException(memFullErr, 0);
    std::memset(p, 0, size);
    return p;
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The forms that must not throw answer null instead.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
