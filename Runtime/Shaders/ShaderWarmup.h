#pragma once

// Shader warm-up: makes the device create every program variant the loaded
// shaders can use before a frame needs them, by applying each normal pass
// once per keyword set its programs were compiled for and drawing one
// degenerate triangle (three zero vertices of the device's dynamic buffer,
// made once and drawn again for every combination). Passes and keyword
// lists shared between shaders are warmed once. The global keywords and the
// device matrices are as they were afterwards. Logs
// "Shader warmup: %i shaders %i combinations %.3fs\n". Main thread, on the
// main-thread device.

#include <unordered_set>

class DynamicVBO;
class ParsedShader;
class ProgramVariantSet;
class PropertySheet;
class Shader;
class ShaderPass;

struct ShaderWarmupState
{
    std::unordered_set<const ShaderPass*> seenPasses;
    std::unordered_set<const ProgramVariantSet*> seenKeywordLists;
};

void WarmupAllShaders();
// The combinations drawn for one shader's passes.
int WarmupShader(ParsedShader& parsed, Shader& shader, DynamicVBO& vbo, ShaderWarmupState& state);
int WarmupPass(ShaderPass& pass, const PropertySheet* sheet, Shader& shader, DynamicVBO& vbo,
               ShaderWarmupState& state);
