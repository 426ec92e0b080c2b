// Declarations of the modules service.
#pragma once

#include "windef.h"
