#include "winapi/memory.h"
#include "winapi/SimMemory.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Never destroyed: the stand-in is called from destructors at exit.
std::set<const void *> &heldBlocks()
{
    static auto *held = new std::set<const void *>();
    return *held;
}

} // namespace

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    if ((uFlags & ~LPTR) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Windows hands out a block for zero bytes too.
    void *block = std::malloc(uBytes ? uBytes : 1);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (uFlags & LMEM_ZEROINIT)
        std::memset(block, 0, uBytes);
    heldBlocks().insert(block);
    return block;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    if (hMem && heldBlocks().erase(hMem) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    std::free(hMem);
    return nullptr;
}

namespace sim {

int heldLocalBlocks()
{
    return int(heldBlocks().size());
}

} // namespace sim
