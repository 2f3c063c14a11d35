#pragma once

// The problems found while a shader's text is parsed and its runtime form is
// built. Records are only collected here: nothing prints them; the caller
// decides from HasErrors whether the shader is usable.
//
// The set keeps its records ordered (warning flag, file, line, code, message)
// and drops exact duplicates, so a message repeated at the same line is held
// once. Main thread, like the parse that fills it.

#include <cstdint>
#include <set>
#include <string>

struct ShaderError
{
    std::string message;
    std::string messageDetails; // always empty here
    std::string file;           // always empty here
    int32_t code = -1;
    int32_t line = 0; // -1 or 0 when the problem has no line
    bool warning = false;
    bool keep = false; // survives RemoveNonKept

    bool operator<(const ShaderError& o) const;
};

class ShaderErrors
{
public:
    typedef std::set<ShaderError> ErrorSet;

    void Add(const char* message, int line, bool warning, bool keep = false);
    void Add(const std::string& message, int line, bool warning, bool keep = false)
    {
        Add(message.c_str(), line, warning, keep);
    }
    // True when a record without the warning flag exists.
    bool HasErrors() const;
    void RemoveNonKept();
    void Clear() { m_Errors.clear(); }

    const ErrorSet& GetErrors() const { return m_Errors; }
    bool IsEmpty() const { return m_Errors.empty(); }

private:
    ErrorSet m_Errors;
};
