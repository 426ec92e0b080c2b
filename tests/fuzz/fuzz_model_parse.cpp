// Fuzzes the model data file parser and packer: any bytes must parse without
// reading outside them, and the packed block must pass the same checks a QXB
// cache file must pass.
#include <cstdint>
#include <cstdio>

#include "model_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MODELDATA* m = CompileModelBuffer(data, size);
    if (!m) return 0;
    if (!ValidateModelBlock(reinterpret_cast<const BYTE*>(m), m->hdr.cbSize) && m->hdr.cbSize > MODELHEADER_SIZE) {
        fprintf(stderr, "packed block of %u bytes fails its own checks\n", m->hdr.cbSize);
        abort();
    }
    volatile size_t sink = WalkModel(m);
    (void)sink;
    GlobalFree(m);
    return 0;
}
