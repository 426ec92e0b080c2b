// Test control of the system root: the folder under which the platform keeps all
// its state (drive_c/, registry.sqlite, spool/, keys/). Not a Windows header.
#pragma once

#include <functional>
#include <string>

// The root in force: QuillSetSystemRoot's, else $QUILL_ROOT, else "var" in the
// working folder. The folder is created on first use.
extern "C" __attribute__((visibility("default"))) const char* QuillGetSystemRoot();

// Switches to another root (nullptr: back to the default). Services that keep
// state tied to the root (open databases, caches) are told through their
// registered reset hooks before the switch returns.
extern "C" __attribute__((visibility("default"))) void QuillSetSystemRoot(const char* path);

// Lets a service drop what it cached for the old root.
__attribute__((visibility("default"))) void QuillOnRootChange(std::function<void()> hook);
