/*
 * Collects shader problems in an ordered set that the caller can query or thin out.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include <tuple>

// False sorts before true, so errors precede warnings. The keep flag is not compared: of two
// otherwise equal records the first stays, with its own flag.
bool ShaderError::operator<(const ShaderError& o) const
{
    return std::tie(warning, file, line, code, message) < std::tie(o.warning, o.file, o.line, o.code, o.message);
}

void ShaderErrors::Add(const char* message, int line, bool warning, bool keep)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    error.keep = keep;
    m_Errors.insert(error);
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
    {
        if (!error.warning)
            return true;
    }
    return false;
}

void ShaderErrors::RemoveNonKept()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        if (it->keep)
            ++it;
        else
            it = m_Errors.erase(it);
    }
}
