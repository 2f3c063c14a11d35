/*
 * Keeps a table from program input to mesh channel with two bit masks, and checks pairs against
 * the binding rules. Reset, Bind and Merge update table and masks together, so an input's entry
 * differs from -1 only when its targetMask bit is set. Bind does not call the validity check; a
 * caller that wants the error asks for it separately.
 */
#include "Runtime/Shaders/ShaderChannelBindings.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Shaders/ShaderErrors.h"

void ShaderChannelBindings::Reset()
{
    std::memset(sources, -1, sizeof(sources));
    targetMask = 0;
    sourceMask = 0;
}

void ShaderChannelBindings::Bind(int source, int target)
{
    if (source < 0 || source >= kShaderChannelCount || target < 0 || target >= kVertexCompCount)
        return;
    sources[target] = int8_t(source);
    targetMask |= 1u << target;
    sourceMask |= 1u << source;
}

void ShaderChannelBindings::Merge(const ShaderChannelBindings& o)
{
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        // Unbound inputs are skipped, else their -1 would erase a binding already made here.
        if (o.targetMask & (1u << target))
            sources[target] = o.sources[target];
    }
    targetMask |= o.targetMask;
    sourceMask |= o.sourceMask;
}

bool ShaderChannelBindings::operator==(const ShaderChannelBindings& o) const
{
    return std::memcmp(sources, o.sources, sizeof(sources)) == 0 && targetMask == o.targetMask &&
           sourceMask == o.sourceMask;
}

bool IsValidChannelBinding(int source, int target, ShaderErrors& errors, int line)
{
    bool valid;
    // The source is not looked at here: -1 to input 13 passes, while -1 to input 4 reaches the
    // last branch and is an error.
    if (target == kVertexCompNone || (target >= kVertexCompAttrib0 && target <= kVertexCompAttrib15))
        valid = true;
    else if (source == kShaderChannelVertex)
        valid = target == kVertexCompVertex;
    else if (source == kShaderChannelNormal)
        valid = target == kVertexCompNormal;
    else if (source == kShaderChannelColor)
        valid = target == kVertexCompColor;
    else if (source == kShaderChannelTexCoord0 || source == kShaderChannelTexCoord1 || source == kShaderChannelTangent)
        valid = target >= kVertexCompTexCoord && target <= kVertexCompTexCoord7;
    else
        valid = false;
    if (!valid)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        errors.Add(message, line, false);
    }
    return valid;
}
