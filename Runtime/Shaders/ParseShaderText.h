#pragma once

// The parse entry of the shader runtime: shader text to parse tree.
//
// Strips a leading UTF-8 signature (EF BB BF), sets up the parse (initial
// state, root, the temporary-string allocator "ALLOC_TEMP_STRINGS"), scans and
// parses, frees the scanner buffer and the allocator and pops whatever states
// an aborted parse left. Returns the tree, or null when the parser failed.
// A tree is returned even when the error list gained errors (an "#error" line,
// an invalid binding, a bad program type): the caller decides from the list.
//
// Problems go to `errors` with the scanner's line. The renderer kind
// (GfxDeviceRenderer) chooses which named sub-programs are kept.
//
// One parse at a time, main thread (the tag, keyword and property-name
// registries it fills are main-thread registries).

#include <cstddef>
#include <memory>
#include <string>

#include "Runtime/Shaders/Language/ShaderParseTree.h"

class ShaderErrors;

std::unique_ptr<ShaderParseResult> ParseShaderText(const char* text, size_t length, int rendererKind,
                                                   ShaderErrors& errors);
inline std::unique_ptr<ShaderParseResult> ParseShaderText(const std::string& text, int rendererKind,
                                                          ShaderErrors& errors)
{
    return ParseShaderText(text.data(), text.size(), rendererKind, errors);
}

// The name of the shader parsed last, set as soon as a parse has read it (the
// runtime's messages about fallbacks and unsupported passes name it).
const std::string& GetLastParsedShaderName();
void SetLastParsedShaderName(const char* name);
