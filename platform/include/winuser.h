// Declarations of the modules (resources; the user service extends it later) service.
#pragma once

#include "windef.h"
