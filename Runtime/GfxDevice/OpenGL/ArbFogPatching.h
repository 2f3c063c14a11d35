#pragma once

// Fog for ARB assembly programs, by text: a fragment program gets the fog
// option of the mode after its header line; a vertex program gets a copy of
// the instruction that writes the clip-space position (or its z), writing
// the fog coordinate instead. False when the text already asks for fog or
// has nothing to patch; the text may be changed only on success.
//
// Pure string operations; any thread.

#include <string>

// Fog modes 1 linear, 2 exponential, 3 exponential squared; any other is false.
bool PatchArbFragmentFog(std::string& text, int fogMode);
bool PatchArbVertexFog(std::string& text);
