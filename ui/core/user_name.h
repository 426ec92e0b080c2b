// The Windows user name as the job header carries it: cut to what the
// header's short field holds, at whole characters.
#pragma once

#include <windows.h>

// The job user name of pszName into pszOut (17 units, terminated): the name's
// first 21 units whole when their system-ANSI form is shorter than 17 bytes,
// else the whole characters within 13 bytes followed by "..."; empty when
// the kept text holds a double quote or a '~'.
void TruncateUserName(LPWSTR pszOut, LPCWSTR pszName);
