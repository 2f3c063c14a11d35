/*
 * Joins, splits and compares paths purely as text; the file system is never consulted. Both join
 * functions go through one helper that takes the separator, and both extension functions use one
 * search for the dot, so they split a path at the same place.
 */
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>

#include "Runtime/Core/Utilities/Word.h"

static std::string AppendWithSeparator(const std::string& a, const std::string& b, char separator)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool aEnds = a.back() == separator;
    bool bStarts = b.front() == separator;
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    result = a;
    // Only one separator is dropped: "a/" and "/b" give "a/b", but "a//" and "/b" give "a//b".
    if (aEnds && bStarts)
        result.append(b, 1, std::string::npos);
    else
    {
        if (!aEnds && !bStarts)
            result.push_back(separator);
        result.append(b);
    }
    return result;
}

std::string AppendPathName(const std::string& a, const std::string& b)
{
    return AppendWithSeparator(a, b, '/');
}

std::string AppendPathNameWindows(const std::string& a, const std::string& b)
{
    return AppendWithSeparator(a, b, '\\');
}

std::string AppendPathExtension(const std::string& name, const std::string& extension)
{
    if (extension.empty())
        return name;
    std::string result;
    result.reserve(name.size() + 1 + extension.size());
    result.append(name);
    // The dot is added unconditionally, so the extension is passed without one; ".txt" would give
    // two dots.
    result.push_back('.');
    result.append(extension);
    return result;
}

std::string GetLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* GetLastPathNameComponent(const char* text, size_t length)
{
    // i stays one past the character examined, so the unsigned index can reach 0 without wrapping.
    // For "a/b" the slash is found at i = 2 and the result points at "b".
    for (size_t i = length; i > 0; --i)
    {
        if (text[i - 1] == '/')
            return text + i;
    }
    return text;
}

std::string StripLastPathComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    // The slash itself is not kept, so "/a" gives an empty string and not "/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Position of the extension's '.', or npos when the last component has none.
static size_t ExtensionDot(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return std::string::npos;
    size_t slash = path.rfind('/');
    // In "a.b/c" the dot belongs to a folder name, so there is no extension. A leading dot does
    // count: ".hidden" has the extension "hidden" and an empty stem.
    if (slash != std::string::npos && slash > dot)
        return std::string::npos;
    return dot;
}

std::string GetPathNameExtension(const std::string& path)
{
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string StripPathExtension(const std::string& path)
{
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

void ConvertSeparatorsToWindows(std::string& path)
{
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
}

bool StartsWithPath(const std::string& path, const std::string& prefix)
{
    if (prefix.size() > path.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (ToLower(path[i]) != ToLower(prefix[i]))
            return false;
    }
    if (prefix.empty() || prefix.size() == path.size())
        return true;
    // The path is longer than the prefix here, so this index is in range.
    if (path[prefix.size()] == '/')
        return true;
    return prefix.back() == '/';
}
