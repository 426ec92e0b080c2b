// Declarations of the kernel service.
#pragma once

#include "windef.h"
