#pragma once

// GLSL text surgery for the fog variants of programs: the version
// directive, the place after the leading preprocessor block, the statement
// that writes the clip-space position and the one that writes the fragment
// colour, and the fixed snippets that declare the fog uniforms
// ("_kavio_FogParams", "_kavio_FogColor"), the varyings, and the fog
// arithmetic of a mode.
//
// Two flavours: the desktop one works on one text holding both stages after
// "#ifdef VERTEX" and "#ifdef FRAGMENT" lines and mixes fog per pixel after
// the first statement that writes the colour; the OpenGL ES one works on two
// texts, computes the factor per vertex and redirects the fragment output
// through a temporary so fog is applied once at the end of main.
//
// Pure string operations on byte positions; any thread. A patch that fails
// reports it by its result only, and may leave the text half patched:
// callers patch a copy.

#include <cstddef>
#include <string>

// The number after a leading "#version" from start (whitespace skipped), else 0.
int FindGLSLVersion(const std::string& text, size_t start);
// The start of the first line from start that is neither blank nor a
// preprocessor line (the text's length when there is none).
size_t FindDeclarationInsertPoint(const std::string& text, size_t start);
// Moves pos past the next ';' and the line ends after it; false when there
// is no ';' or nothing but line ends follows it.
bool SkipPastStatement(const std::string& text, size_t& pos);
// The position of the line after the first line holding the needle;
// std::string::npos when the needle is absent or the text ends first.
size_t FindLineAfter(const std::string& text, const char* needle);
void ReplaceAll(std::string& text, const std::string& needle, const std::string& replacement, size_t start);
// Whether the OpenGL ES maximum of varying vectors leaves room for the two
// fog varyings (maxVaryings: the capability's value).
bool HasRoomForFogVaryings(const std::string& vertexText, int maxVaryings);

// Fog modes: 0 none, 1 linear, 2 exponential, 3 exponential squared.
bool PatchFogGLSL(std::string& text, int fogMode);
bool PatchFogGLSLVertex(std::string& text);
bool PatchFogGLSLFragment(std::string& text, int fogMode);
bool PatchFogGLSLES(std::string& vertexText, std::string& fragmentText, int fogMode, bool perVertexColor);
bool PatchFogGLSLESVertex(std::string& vertexText, int fogMode, bool perVertexColor);
bool PatchFragmentOutputGLSLES(std::string& fragmentText, bool perVertexColor);

// Compile and link reports: kind 0 vertex compile, 1 fragment compile,
// 2 link. The message is the kind's prefix and the driver's log; for kinds 0
// and 1 the line is the number between the message's first '(' and first ')'
// (0 when there is none), for kind 2 it is 0. False for any other kind.
bool MakeGLSLErrorReport(const char* log, int kind, std::string* outMessage, int* outLine);

// A uniform is an array when its size is above 1 or its name ends in "[0]"
// (with at least one byte before it).
bool IsGLSLArrayUniform(const char* name, size_t nameLength, int arraySize, bool* outEndsWithIndexZero);
