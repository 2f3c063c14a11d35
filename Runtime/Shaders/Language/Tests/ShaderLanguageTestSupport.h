#pragma once

// Shared pieces of the shader-language tests: a fixture that puts every
// process-wide registry back around each test, a scan of a text into a token
// list, and a readable dump of a parse tree (ShaderParseTreeDump.cpp).

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Shaders/Language/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderErrors.h"

class ShaderLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        InitializeMemory();
    }
    void TearDown() override { ResetEngineStateForTests(); }
};

// One token as the scanner gave it: the code, its value (int for keyword
// values and characters, float for numbers, text for identifiers, strings
// and bracket names) and the line current after it was read.
struct ScannedToken
{
    int code;
    std::string value;
    int line;
};

// Scans the whole text (up to the first 0), each token's value formatted:
// "SUBSHADER", "CMPFUNC 4", "NUMBER -0.5", "ID e5", "'-'".
std::vector<ScannedToken> ScanText(const std::string& text, ShaderErrors& errors);
std::vector<std::string> ScanToStrings(const std::string& text, ShaderErrors& errors);
inline std::vector<std::string> ScanToStrings(const std::string& text)
{
    ShaderErrors errors;
    return ScanToStrings(text, errors);
}

// The tree as indented lines; a pass lists only the state fields that differ
// from the initial state. Property ids print as "[name]", tags by name.
std::string DumpParseTree(const ShaderParseResult& tree);
std::string DumpShaderState(const ShaderState& state, const std::string& indent);
// "message @line" per record, warnings marked "warning:".
std::string DumpErrors(const ShaderErrors& errors);
