// Fuzz target of the QRIX decoder: any bytes must decode without a fault into
// commands that cover the input in order, and cut into sheets and render on a small
// canvas without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QrixDecodeOptions opt;
    opt.codeWidth = size && (data[0] & 1) ? 2 : 0;
    QrixStream s = QrixDecode(data, size, opt);
    size_t at = 0;
    for (const QrixCommand& c : s.commands) {
        if (c.offset != at || c.length == 0) abort();
        at += c.length;
    }
    if (at != size) abort();
    for (const QrixError& e : s.errors)
        if (e.offset + e.length > size) abort();
    QrixRenderOptions ro;
    ro.canvasWidth = 96;
    ro.canvasHeight = 96;
    QrixRender(s, ro, [](const QrixSheet&, const QrixCanvas&) { return true; });
    return 0;
}
