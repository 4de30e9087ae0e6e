// The x87 unit's precision for the run.
#pragma once

// The x87 unit rounds to the precision its control word says, and a runtime
// or a loaded library (on Windows) may have left it at 53 bits. This sets 64
// bits and rounding to nearest for the run, and returns the state to restore.
// The double steps (reading a field's number, the whole-degree count) round
// in the SSE unit, whose rounding mode is to nearest from the program's start
// (C11 7.6) and which nothing here changes; the compiler relies on that too.
// Where the rule runs in software these do nothing.
unsigned use_extended_precision();
void restore_precision(unsigned saved);
