// Test side doors of the companion stand-ins (companions/qvstmpx and
// companions/hwqlmr32): each stand-in exports the functions named here besides
// its real ones, and a test finds them with GetProcAddress on a handle it keeps
// loaded (the stand-in's records live as long as the module does). Not a
// Windows header and nothing the driver calls.
#pragma once

#include <windef.h>

// ---------------------------------------------------------------- qvstmpx
// One record per call of DrvStampString, DrvStampStringZ, DrvStampBitmap or
// DrvStampBitmapZ, with the arguments as given. For the bitmap functions
// `text` holds the path, `size` the scale and `weight` the reserved argument.
typedef struct QUILL_STAMP_CALL {
    char function[24];  // "DrvStampString" ...
    HDC hdc;
    char text[260];  // ANSI bytes as given (cut to 259)
    DWORD position;
    INT size;
    INT angle;  // tenths of a degree
    INT weight;
    DWORD italic;
    char face[68];  // ANSI bytes as given (cut to 67)
    DWORD drawMode;
    COLORREF color;
    INT frame;  // 0 none, 1 circle, 2 rectangle
    LONG pageWidth;
    LONG pageHeight;
    DWORD resolution;
    INT result;  // what the function returned: 1 drawn, 0 not
    RECT drawn;  // the box the stamp was drawn into, device units (empty when not drawn)
} QUILL_STAMP_CALL;

typedef DWORD (*PFN_QUILLSTAMPCALLCOUNT)(void);
typedef BOOL (*PFN_QUILLSTAMPGETCALL)(DWORD index, QUILL_STAMP_CALL* out);
typedef void (*PFN_QUILLSTAMPCLEARCALLS)(void);
#define QUILL_STAMP_CALL_COUNT "QuillStampCallCount"
#define QUILL_STAMP_GET_CALL "QuillStampGetCall"
#define QUILL_STAMP_CLEAR_CALLS "QuillStampClearCalls"

// ---------------------------------------------------------------- hwqlmr32
// What the job-owner stand-in answers. Without settings it answers the host
// address "127.0.0.1" and owner strings made of a 6-byte header ("KOVA", the
// tray code, the pages per sheet) followed by the owner text or by
// "user@computer", failing with the size needed when the buffer is short.
typedef struct QUILL_OWNER_SETTINGS {
    INT hostResult;          // the host-address function's result
    char host[64];           // the text it writes (cut to the caller's buffer)
    DWORD hostReportedSize;  // the size it reports; 0: the text's length with its terminator
    INT ownerResult;         // both owner functions' result
    BYTE owner[256];         // the answer's bytes (only what fits the caller's buffer is written)
    DWORD ownerLength;
    DWORD ownerReportedSize;  // the size it reports; 0: the bytes written
} QUILL_OWNER_SETTINGS;

// One record per call of the three functions, arguments as given.
typedef struct QUILL_OWNER_CALL {
    char function[56];
    WORD version;         // the first argument of the owner functions
    char ownerText[128];  // the from-input function's owner text
    WORD pagesPerSheet;
    WORD tray;
    DWORD bufferSize;  // *pcbSize on entry
} QUILL_OWNER_CALL;

typedef void (*PFN_QUILLOWNERSET)(const QUILL_OWNER_SETTINGS* settings);  // NULL: back to the defaults
typedef DWORD (*PFN_QUILLOWNERCALLCOUNT)(void);
typedef BOOL (*PFN_QUILLOWNERGETCALL)(DWORD index, QUILL_OWNER_CALL* out);
typedef void (*PFN_QUILLOWNERCLEARCALLS)(void);
#define QUILL_OWNER_SET "QuillOwnerSet"
#define QUILL_OWNER_CALL_COUNT "QuillOwnerCallCount"
#define QUILL_OWNER_GET_CALL "QuillOwnerGetCall"
#define QUILL_OWNER_CLEAR_CALLS "QuillOwnerClearCalls"

// ---------------------------------------------------------------- qv7TK4JI
// The job-client-id stand-in answers KVMOLIB_GetJobClientIdPerUser from the
// current user's registry: the REG_SZ value QUILL_JOBCLIENT_ID under
// HKEY_CURRENT_USER\QUILL_JOBCLIENT_KEY is the id (0 returned; an id that does
// not fit the caller's buffer gives ERROR_INSUFFICIENT_BUFFER); without it the
// answer is ERROR_FILE_NOT_FOUND. A REG_DWORD QUILL_JOBCLIENT_RESULT, when
// present, is returned instead of the result so found.
#define QUILL_JOBCLIENT_KEY u"Software\\Quill\\JobClientId"
#define QUILL_JOBCLIENT_ID u"ClientId"
#define QUILL_JOBCLIENT_RESULT u"Result"
