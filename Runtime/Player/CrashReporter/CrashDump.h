#pragma once

// The crash dump ("crash.dmp"): a small ELF core file of the crashing thread
// alone, which a debugger opens next to the executable. It holds one
// NT_PRSTATUS note (the signal and the thread's registers) and one loadable
// segment: the thread's own stack from its stack pointer, at most the bytes
// the error log shows. No other memory of the process goes into it.
//
// Written inside the signal handler: fixed-size buffers, plain writes.

#include <cstddef>
#include <cstdint>

#include "PlatformLayers/Linux/CrashSignals.h"

// The dump's bytes before the stack: the ELF header, two program headers and
// the note.
constexpr size_t kCrashDumpHeaderSize = 64 + 2 * 56 + 20 + 336;

// Fills the header bytes for a record and a stack of stackSize bytes read
// from the record's stack pointer.
void BuildCrashDumpHeader(const CrashRecord& record, size_t stackSize, uint8_t (&out)[kCrashDumpHeaderSize]);

// Writes the dump into an open file; false when a write fails.
bool WriteCrashDump(int file, const CrashRecord& record, const uint8_t* stack, size_t stackSize);
