#include "Runtime/Shaders/Language/ShaderParserState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

ShaderParserState* ShaderParserState::s_Current = nullptr;
int ShaderParserState::s_LastLeftoverStrings = 0;

namespace
{
const size_t kTempStringBlockSize = 32 * 1024;

// Held for the whole parse so that the allocator keeps its block: a pool is
// given back with its last allocation, and a parse gives its strings back
// one by one, often down to none between two tokens.
const size_t kResidentBytes = 1;
} // namespace

ShaderState MakeInitialShaderState()
{
    ShaderState state;
    state.fogStart.ref = ShaderPropertyName("kavio_FogStart").GetID();
    state.fogEnd.ref = ShaderPropertyName("kavio_FogEnd").GetID();
    state.fogDensity.ref = ShaderPropertyName("kavio_FogDensity").GetID();
    state.fogColor.ref = ShaderPropertyName("kavio_FogColor").GetID();
    return state;
}

ShaderParserState::ShaderParserState(ShaderErrors& errors, int rendererKind)
    : m_Errors(errors), m_RendererKind(rendererKind),
      m_TempStrings(new DynamicHeapAllocator(kTempStringBlockSize, 0, false, "ALLOC_TEMP_STRINGS")),
      m_Root(new ShaderParseResult())
{
    KAVIO_ASSERT(s_Current == nullptr);
    m_Resident = m_TempStrings->Allocate(kResidentBytes, 16);
    m_States.reserve(16);
    m_States.push_back(MakeInitialShaderState());
    s_Current = this;
}

ShaderParserState::~ShaderParserState()
{
    ClearPrograms();
    s_LastLeftoverStrings = GetLiveStringCount();
    KAVIO_ASSERT(s_LastLeftoverStrings == 0);
    if (m_Resident)
        m_TempStrings->Deallocate(m_Resident);
    s_Current = nullptr;
}

char* ShaderParserState::NewString(const char* text, size_t length)
{
    char* copy = static_cast<char*>(m_TempStrings->Allocate(length + 1, 1));
    if (!copy)
    {
        // As flex's own fatal error for its buffer.
        std::fputs("out of dynamic memory for shader strings\n", stderr);
        std::exit(2);
    }
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void ShaderParserState::FreeString(char* text)
{
    if (text)
        m_TempStrings->Deallocate(text);
}

int ShaderParserState::GetLiveStringCount() const
{
    return m_TempStrings->GetNumberOfAllocations() - (m_Resident ? 1 : 0);
}

void ShaderParserState::AddError(const char* message, bool warning)
{
    m_Errors.Add(message, GetShaderScanLine(), warning);
}

void ShaderParserState::PopState()
{
    // The initial state stays: a pop there means the grammar lost its count.
    KAVIO_ASSERT_RETURN(m_States.size() > 1);
    m_States.pop_back();
}

void ShaderParserState::PopToInitialState()
{
    m_States.resize(1);
}

void ShaderParserState::ClearPrograms()
{
    for (std::unique_ptr<ShaderParseSubProgramList>& slot : programs)
        slot.reset();
}
