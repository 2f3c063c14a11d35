#pragma once

// The GLSL programs of a shader text compiled when the data folder is
// written, so that a mistake in one stops the write with the compiler's
// message instead of showing in the player as an unsupported shader drawn
// in magenta. Each program the OpenGL device would make ("!!GLSL" text) is
// compiled as the device compiles it, once per stage: "#define VERTEX" or
// "#define FRAGMENT" on a line of its own before the program's text, no
// version line (GLSL 1.10, desktop). The compiler is glslangValidator
// (Debian's glslang-tools, which Tools/install-deps.sh installs), run once
// a stage; its first error is reported at the line of the shader text it
// is on.

#include <string>

struct ShaderParseResult;

// Empty when every GLSL program of the parse tree compiles, else "GLSL
// vertex stage, line L of the shader text: MESSAGE" (fragment likewise; the
// line left out for an error the compiler gives none), or why the compiler
// could not be run. `text` is the text the tree was parsed from.
std::string CheckGLSLPrograms(const ShaderParseResult& tree, const std::string& text);

// Where a shader text that the parser refuses ends, for its message: the
// last line holding any character (a final line break starts no line of
// its own), and the line of a string that is never closed (0: none), which
// the scanner takes for a lone quote, so that the parser stops there and
// not where the text was cut off. Comments ("//" to the line's end, "/*"
// to its matching "*/") hold no strings.
int LastShaderTextLine(const std::string& text);
int UnclosedShaderStringLine(const std::string& text);
