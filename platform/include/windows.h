// The umbrella header driver code includes. Each service's declarations live in
// the header Windows gives them; the platform layer implements them.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winnls.h"
#include "winreg.h"
#include "libloaderapi.h"
#include "winuser.h"
#include "wingdi.h"
#include "winver.h"
#include "winspool.h"
