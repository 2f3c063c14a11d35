#pragma once

// Helpers of the rendering binding tests: the result of a C# check group,
// counts of logged messages and the colours a static method returns.

#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

namespace RenderTestSupport
{
// Entries of exactly this message (the log adds line ends after it).
inline int CountLogged(const ScopedLogRecorder& log, const std::string& message)
{
    int count = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        count += entry.text.compare(0, message.size(), message) == 0 &&
                 entry.text.find_first_not_of("\n ", message.size()) == std::string::npos;
    return count;
}

// The failures a check group reported ("" when all passed), or the exception
// it let through.
inline std::string Checked(const char* className, const char* method,
                           std::initializer_list<BindingTestHost::Argument> arguments = {})
{
    const BindingTestHost::CallResult result = BindingTestHost::CallStatic(className, method, arguments);
    if (result.Threw())
        return result.exceptionType + ": " + result.exceptionMessage;
    return result.text;
}

// The Color32[] a static method returns (empty when it throws or returns
// null).
inline std::vector<ColorRGBA32> ReturnedColors(const char* className, const char* method)
{
    const BindingTestHost::CallResult result = BindingTestHost::CallStatic(className, method);
    std::vector<ColorRGBA32> pixels;
    if (result.Threw() || !result.object)
        return pixels;
    MonoArray* array = reinterpret_cast<MonoArray*>(result.object);
    const int count = Scripting::GetArrayLength(array);
    const ColorRGBA32* data = static_cast<const ColorRGBA32*>(Scripting::GetArrayElementAddress(array, 4, 0));
    pixels.assign(data, data + count);
    return pixels;
}
} // namespace RenderTestSupport
