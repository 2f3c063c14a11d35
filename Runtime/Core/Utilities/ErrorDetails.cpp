/*
 * Logs each formatted start-up error and appends it to one process-wide text.
 */
#include "Runtime/Core/Utilities/ErrorDetails.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
std::string s_ErrorDetails;
}

void PrintfAndCollectErrorDetails(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    PrintToLog("%s\n", buffer);
    // The separator goes before later entries only, so "a" then "b" gives "a\r\nb" with none
    // trailing.
    if (!s_ErrorDetails.empty())
        s_ErrorDetails += "\r\n";
    s_ErrorDetails += buffer;
}

const std::string& GetCollectedErrorDetails() { return s_ErrorDetails; }

void ClearCollectedErrorDetails() { s_ErrorDetails.clear(); }
