/*
 * Wraps one scanner and parser run around the caller's bytes and hands back the tree, while a
 * file-level string remembers the last shader name until the subsystem state reset empties it.
 */
#include "Runtime/Shaders/ParseShaderText.h"

#include <climits>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Shaders/Language/ShaderGrammarActions.h"
#include "Runtime/Shaders/Language/ShaderParserState.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"

namespace
{
std::string s_LastParsedShaderName;

void ResetLastParsedShaderName()
{
    s_LastParsedShaderName.clear();
}
const bool s_LastParsedNameResetRegistered = RegisterStateReset(ResetLastParsedShaderName, kStateResetSubsystems);
} // namespace

std::unique_ptr<ShaderParseResult> ParseShaderText(const char* text, size_t length, int rendererKind,
                                                   ShaderErrors& errors)
{
    // The casts matter because plain char may be signed: byte 0xEF would then compare as -17 and
    // no signature would ever match.
    if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    ShaderParserState state(errors, rendererKind);
    BeginShaderScan(text, length);
    int result = ParseShader();
    EndShaderScan();
    // Unwinding comes before the result test, so that a failed parse is cleaned up too.
    state.PopToInitialState();
    if (result != 0)
        return nullptr;
    return state.TakeRoot();
}

const std::string& GetLastParsedShaderName()
{
    return s_LastParsedShaderName;
}

void SetLastParsedShaderName(const char* name)
{
    s_LastParsedShaderName = name;
}
