// Fuzzes the QXB cache reader's checks: a block they accept must be readable
// through every accessor without leaving it.
#include <cstdint>
#include <cstring>

#include "model_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ValidateModelBlock(data, size)) return 0;
    // A private copy of exactly the block's size, as the reader makes it, so
    // that any read past its end is caught.
    MODELDATA* m = static_cast<MODELDATA*>(GlobalAlloc(GPTR, size));
    if (!m) return 0;
    memcpy(m, data, size);
    volatile size_t sink = WalkModel(m);
    (void)sink;
    GlobalFree(m);
    return 0;
}
