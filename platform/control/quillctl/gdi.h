// Test control of the GDI service (engine part): how many engine objects
// live (leak checks after a job), and a device's abort flag, which
// EngCheckAbort reports to the driver. Not a Windows header.
#pragma once

#include <cstddef>

#include <windef.h>

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

// Surfaces, palettes, clip objects, paths, brushes, translations, transforms,
// fonts, strings and semaphores the engine holds.
QUILL_CTL_API size_t QuillGdiEngineLiveObjects();
// From now on EngCheckAbort answers TRUE (or FALSE again) for the surfaces of
// the device hdev (an HDEV, as the driver received it).
QUILL_CTL_API void QuillGdiEngineSetAbort(void* hdev, BOOL aborted);
