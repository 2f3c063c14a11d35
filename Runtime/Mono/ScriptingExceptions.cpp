#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
void RaisePending(MonoImage* image, const char* nameSpace, const char* className, const char* message)
{
    MonoException* exception = KAVIO_RUNTIME.mono_exception_from_name_msg(image, nameSpace, className, message);
    KAVIO_RUNTIME.mono_runtime_set_pending_exception(exception, 1);
}

void RaiseFormattedV(MonoImage* image, const char* nameSpace, const char* className, const char* format, va_list args)
{
    char message[Scripting::kExceptionMessageBufferSize];
    std::vsnprintf(message, sizeof(message), format, args);
    RaisePending(image, nameSpace, className, message);
}

#define KAVIO_RAISE_FROM_CORLIB(nameSpace, className)                                       \
    va_list args;                                                                          \
    va_start(args, format);                                                                \
    RaiseFormattedV(KAVIO_RUNTIME.mono_get_corlib(), nameSpace, className, format, args); \
    va_end(args)
}

namespace Scripting
{
void RaiseExceptionFormatted(const char* nameSpace, const char* className, const char* format, ...)
{
    KAVIO_RAISE_FROM_CORLIB(nameSpace, className);
}

void RaiseIndexOutOfRangeException(const char* format, ...) { KAVIO_RAISE_FROM_CORLIB("System", "IndexOutOfRangeException"); }
void RaiseNullExceptionFormatted(const char* format, ...) { KAVIO_RAISE_FROM_CORLIB("System", "NullReferenceException"); }
void RaiseArgumentException(const char* format, ...) { KAVIO_RAISE_FROM_CORLIB("System", "ArgumentException"); }
void RaiseSecurityException(const char* format, ...) { KAVIO_RAISE_FROM_CORLIB("System.Security", "SecurityException"); }

void RaiseNullReferenceException()
{
    RaisePending(KAVIO_RUNTIME.mono_get_corlib(), "System", "NullReferenceException", "");
}

bool RaiseIfNull(const void* pointer)
{
    if (pointer)
        return false;
    RaisePending(KAVIO_RUNTIME.mono_get_corlib(), "System", "NullReferenceException", "(null)");
    return true;
}

void RaiseKavioException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormattedV(GetEngineAssemblyImage(), "KavioEngine", "KavioException", format, args);
    va_end(args);
}
}
