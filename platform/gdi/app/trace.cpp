// The DDI trace: a process-wide switch and a line writer to stderr.
#include "gdi/app/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "quillctl/gdi_trace.h"

namespace gdi {

namespace {
std::atomic<bool> g_trace{false};
}

bool Tracing() { return g_trace.load(std::memory_order_relaxed); }

void Trace(const char* fmt, ...) {
    if (!Tracing()) return;
    char buf[600];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "gdi: %s\n", buf);
}

}  // namespace gdi

QUILL_CTL_API void QuillGdiTrace(bool on) { gdi::g_trace.store(on); }
QUILL_CTL_API bool QuillGdiTracing() { return gdi::Tracing(); }
