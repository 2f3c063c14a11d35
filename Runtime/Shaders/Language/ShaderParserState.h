#pragma once

// The state of the one parse that runs at a time (private to the parser, the
// scanner, the parse entry and their tests).
//
// A session is made by the parse entry (or a scanner test) and reached by the
// grammar's actions and the scanner through ShaderParserState::Current(). It
// owns: the temporary-string allocator ("ALLOC_TEMP_STRINGS", blocks of 32 KB)
// from which the scanner copies identifiers, strings and bracket names and to
// which the actions give them back; the state stack, which starts with the
// initial state; the root being built; the pass's six program slots and the
// skip flag of sub-programs. Errors go to the caller's list at the scanner's
// current line. Main thread; sessions do not nest.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Shaders/Language/ShaderParseTree.h"

class DynamicHeapAllocator;
class ShaderErrors;

class ShaderParserState
{
public:
    ShaderParserState(ShaderErrors& errors, int rendererKind);
    ~ShaderParserState();
    ShaderParserState(const ShaderParserState&) = delete;
    ShaderParserState& operator=(const ShaderParserState&) = delete;

    static ShaderParserState& Current() { return *s_Current; }
    static bool IsActive() { return s_Current != nullptr; }

    // Temporary strings: a NUL-terminated copy, and its release (null is
    // ignored). Out of memory is fatal, as for the scanner's buffer.
    char* NewString(const char* text, size_t length);
    void FreeString(char* text);
    // Strings not yet given back; and how many the last session ended with
    // (the tests' and fuzzer's check that every action and every clean-up of
    // an aborted parse gave its texts back).
    int GetLiveStringCount() const;
    static int GetLastLeftoverStringCount() { return s_LastLeftoverStrings; }

    // An error (or warning) at the scanner's current line.
    void AddError(const char* message, bool warning = false);
    ShaderErrors& GetErrors() { return m_Errors; }
    int GetRendererKind() const { return m_RendererKind; }

    // State stack: commands write into the top; a block pushes a copy of the
    // top when it opens and pops it when it closes.
    ShaderState& Top() { return m_States.back(); }
    ShaderState& BelowTop() { return m_States[m_States.size() - 2]; }
    void PushState() { m_States.push_back(m_States.back()); }
    void PopState();
    size_t GetStateDepth() const { return m_States.size(); }
    // Back to the initial state alone (after an aborted parse).
    void PopToInitialState();

    ShaderParseResult& Root() { return *m_Root; }
    std::unique_ptr<ShaderParseResult> TakeRoot() { return std::move(m_Root); }

    // The program slots of the pass being parsed, by program type.
    std::unique_ptr<ShaderParseSubProgramList> programs[kShaderTypeCount];
    void ClearPrograms();
    // Set while the body of a sub-program for another API is parsed.
    bool skipSubProgram = false;

private:
    static ShaderParserState* s_Current;
    static int s_LastLeftoverStrings;

    ShaderErrors& m_Errors;
    int m_RendererKind;
    std::unique_ptr<DynamicHeapAllocator> m_TempStrings;
    void* m_Resident = nullptr;
    std::vector<ShaderState> m_States;
    std::unique_ptr<ShaderParseResult> m_Root;
};
