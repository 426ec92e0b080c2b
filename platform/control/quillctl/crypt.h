// Test control and helpers of the data-protection service. Not a Windows
// header. Protected blocks are framed (magic "QDPB", version, scope, key id,
// nonce, sealed data: at least 60 bytes), which lets a reader tell them from a
// value stored in the clear before protection was used.
#pragma once

#include <cstddef>

#include <windef.h>

#ifndef QUILL_CTL_API
#define QUILL_CTL_API extern "C" __attribute__((visibility("default")))
#endif

// TRUE when the bytes have the frame of a block CryptProtectData made (it says
// nothing of whether the current user can unprotect it).
QUILL_CTL_API BOOL QuillIsProtectedBlob(const void* data, size_t size);
