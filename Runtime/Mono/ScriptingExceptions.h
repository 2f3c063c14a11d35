#pragma once

// Raising managed exceptions from native code (the bindings: a null engine
// object, a bad index, a bad argument).
//
// The exception is set pending on the calling thread and the function
// returns; the caller returns at once (with any value), and the runtime
// throws the exception into the managed caller when the internal call
// returns. Nothing unwinds through native frames, so the C++ destructors of
// the binding run. A later raise before the return replaces the pending one.
//
// Any thread attached to the runtime, inside an internal call.

namespace Scripting
{
// Message formatted into 5,120 bytes (at most 5,119 characters survive), the
// exception made from the core library by namespace and class name.
void RaiseExceptionFormatted(const char* nameSpace, const char* className, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void RaiseIndexOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseNullExceptionFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// NullReferenceException with an empty message.
void RaiseNullReferenceException();

// NullReferenceException "(null)" when the pointer is null; true when raised.
bool RaiseIfNull(const void* pointer);

// The engine's own KavioEngine.KavioException, from the engine assembly.
void RaiseKavioException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The size of the message buffer, terminator included.
constexpr int kExceptionMessageBufferSize = 5120;
}
