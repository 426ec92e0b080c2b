// The language-resource module: its loading, the user-interface language that
// chooses it, and the key strings 200-229 under which the model data file
// names its input slots and devices.
#pragma once

#include <windows.h>

// The language-resource module of the printer's driver, or none. Every user
// frees it right after use with FreeLanguageDll.
HMODULE LoadLanguageDll(HANDLE hPrinter);
void FreeLanguageDll(HMODULE hModule);

// 1041 when the user's "Locale" reads 0x411 or cannot be read; else 1033.
LANGID GetUiLanguage();

// Key strings of the language-resource module.
#define IDS_KEY_AUTO 200     // the automatic source
#define IDS_KEY_FEEDER1 201  // Feeder1 .. Feeder5: 201 .. 205
#define IDS_KEY_FEEDER2 202
#define IDS_KEY_FEEDER3 203
#define IDS_KEY_FEEDER4 204
#define IDS_KEY_FEEDER5 205
#define IDS_KEY_MSF 206
#define IDS_KEY_MANUAL 207
#define IDS_KEY_ENV 208
#define IDS_KEY_DUPLEX 209
#define IDS_KEY_SORTER 210
#define IDS_KEY_PLOTTER 211
#define IDS_KEY_NIC 212
#define IDS_KEY_RCC 213
#define IDS_KEY_FIN1 214
#define IDS_KEY_FIN2 215
#define IDS_KEY_LCS 216
#define IDS_KEY_FUT 217
#define IDS_KEY_HDD 218
#define IDS_KEY_MP 219
#define IDS_KEY_GROUPA 226
#define IDS_KEY_GROUPB 227
#define IDS_KEY_INN 228
#define IDS_KEY_HCS 229
#define IDS_KEY_FIRST 200
#define IDS_KEY_LAST 229
#define KEY_STRING_MAX 23  // characters a key string is read with
