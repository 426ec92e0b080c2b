// Tracing of the GDI application side: with tracing on, every call the GDI
// service makes to a printer driver's DDI entry points is logged to stderr as
// one line ("gdi: DrvStartPage", "gdi: DrvBitBlt rop4=0xcccc ..."). The quill
// tool's --trace switch turns it on. Not a Windows header.
#pragma once

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

QUILL_CTL_API void QuillGdiTrace(bool on);
QUILL_CTL_API bool QuillGdiTracing();
