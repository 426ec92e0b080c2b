// Declarations of the spooler service.
#pragma once

#include "windef.h"
