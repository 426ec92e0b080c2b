// Declarations of the cryptography service the driver uses: the byte-block
// record DATA_BLOB and, through dpapi.h, data protection. Written from the
// public Windows API reference.
#pragma once

#include "windef.h"

typedef struct _CRYPTOAPI_BLOB {
    DWORD cbData;
    BYTE* pbData;
} CRYPT_INTEGER_BLOB, *PCRYPT_INTEGER_BLOB, CRYPT_DATA_BLOB, *PCRYPT_DATA_BLOB, DATA_BLOB, *PDATA_BLOB;
static_assert(sizeof(DATA_BLOB) == 16 && offsetof(DATA_BLOB, pbData) == 8, "DATA_BLOB layout");

#ifndef NTE_BAD_DATA
#define NTE_BAD_DATA ((HRESULT)0x80090005L)
#endif
#ifndef NTE_BAD_KEY_STATE
#define NTE_BAD_KEY_STATE ((HRESULT)0x8009000BL)
#endif

#include "dpapi.h"
