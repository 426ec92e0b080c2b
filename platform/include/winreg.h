// Declarations of the registry service.
#pragma once

#include "windef.h"
