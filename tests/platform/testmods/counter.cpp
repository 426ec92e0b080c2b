// The counter behind counter.h.
#include "counter.h"

namespace {
int g_count = 0;
}

int QtCounterBump() { return ++g_count; }
