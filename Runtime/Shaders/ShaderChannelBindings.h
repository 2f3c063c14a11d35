#pragma once

// The vertex channel bindings written in shader text: for each of the 29
// program inputs (VertexComponent) the mesh channel (ShaderChannel) bound to
// it, with the masks of bound inputs and used channels. A "BindChannels"
// block of a pass and the "Bind" lines of a compiled sub-program fill one.

#include <cstdint>

#include "Runtime/GfxDevice/VBO.h"

class ShaderErrors;

struct ShaderChannelBindings
{
    int8_t sources[kVertexCompCount]; // source channel of each input, -1 none
    uint32_t targetMask;              // bit = VertexComponent
    uint32_t sourceMask;              // bit = ShaderChannel

    ShaderChannelBindings() { Reset(); }
    void Reset();
    // Binds a source channel to a program input. A source outside the
    // channels (an unknown channel name gives -1) or a target outside the
    // inputs binds nothing, so a mask never takes a bit it cannot hold.
    void Bind(int source, int target);
    // Every bound input of `o` overwrites this one's; the masks are OR-ed.
    void Merge(const ShaderChannelBindings& o);
    bool operator==(const ShaderChannelBindings& o) const;
};

// Whether a mesh channel may feed a program input: input 0 and the numbered
// attributes (13-28) take any channel; otherwise the vertex position goes
// only to the vertex input, the normal to the normal, the colour to the
// colour, and the two texture coordinates and the tangent to the
// texture-coordinate inputs (4-12). Any other pair adds the error
// "Invalid channel binding (%d to %d)" (source, target) and answers false.
bool IsValidChannelBinding(int source, int target, ShaderErrors& errors, int line);
