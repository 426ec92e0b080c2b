// The DDI trace of the application side (see quillctl/gdi_trace.h).
#pragma once

namespace gdi {

bool Tracing();
// Writes one "gdi: ..." line to stderr when tracing is on.
void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gdi
