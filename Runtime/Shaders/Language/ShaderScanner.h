#pragma once

// The scanner of the shader language: shader text to tokens for the grammar.
//
// Nine states, each a small sub-language: most keywords are valid everywhere,
// a few open a block or expect a word of their own (fog block, stencil block,
// texture stage, texgen modes, channel names, compare functions, colour mask
// letters, colour-material modes) in which other words are keywords.
// Keywords ignore letter case and match by longest match, a keyword beating
// an identifier of the same length. Identifiers, strings and bracket names are
// handed over as texts of the parse's temporary-string allocator, numbers as
// floats, keyword values as ints.
//
// The scanner counts lines, skips comments, honours "#LINE" and turns
// "#warning" and "#error" lines into entries of the parse's error list. An
// unclosed block comment or unterminated message directive reports
// "Parse error: ..." and ends the input. Running out of memory for the
// scanner's buffer is fatal (a message on standard error, exit code 2).
//
// Needs the current ShaderParserState (allocator and error list). One scan at
// a time, main thread.

#include <cstddef>

#include "Runtime/Shaders/Language/ShaderGrammar.h" // generated: token codes and the value union

typedef SHADERLANGSTYPE ShaderTokenValue;

// Copies the text into a new scanner buffer followed by two NUL bytes, makes
// it current, sets the line to 1 and the state to general.
void BeginShaderScan(const char* text, size_t length);
// The next token: 0 at the end of input, a character code for a
// single-character token, else one of the token codes; sets the token value.
int NextShaderToken();
const ShaderTokenValue& GetShaderTokenValue();
// Frees the current buffer.
void EndShaderScan();
int GetShaderScanLine();

// The grammar's name of a token code ("SUBSHADER", "'{'"), for messages and
// dumps.
const char* GetShaderTokenName(int token);

// Adds "Parse error: <message>" at the current line, as an error.
void ReportParseError(const char* message);
