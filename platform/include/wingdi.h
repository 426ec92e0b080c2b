// Declarations of the gdi service.
#pragma once

#include "windef.h"
