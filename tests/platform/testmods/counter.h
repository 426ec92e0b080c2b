// A static library with one static counter, linked into two test modules:
// each module must keep its own copy, as two Windows DLLs would.
#pragma once

int QtCounterBump();
