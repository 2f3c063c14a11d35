#pragma once

// What the shader runtime model needs of the shader objects (the Shader
// class, the error shader, lookup of shaders by name), which sit beside it
// in this folder and install their implementation at the shader runtime's
// start-up: a shader another one names (its fallback, a "UsePass", a
// dependency), the error shader's programs for a pass whose variant is
// missing, and scheduling a shader's return to the default form.
//
// The null implementation (installed at process start and by the reset of
// tests): no shader is found by name, there is no error shader, nothing is
// scheduled. The installed object is owned by its installer and must outlive
// its installation. Main thread only.

class ParsedShader;
class Shader;
class ShaderPass;
struct ShaderDependencies; // the referencing shader's serialized dependency list

class ShaderObjectsHooks
{
public:
    virtual ~ShaderObjectsHooks() = default;
    // The current parsed form of the shader the name refers to, found by the
    // referencing rules (parsing it first when needed); null when none.
    virtual ParsedShader* FindShaderForReference(const char* /*name*/, ShaderDependencies* /*dependencies*/,
                                                 bool /*baked*/)
    {
        return nullptr;
    }
    // Empties the dependency list before its names are looked up anew.
    virtual void ClearDependencies(ShaderDependencies* /*dependencies*/) {}
    // The first pass of the error shader's active sub-shader; null without
    // an error shader.
    virtual ShaderPass* GetErrorShaderPass() { return nullptr; }
    // The shader's parsed form goes back to the default form at the next
    // release of pending parsed forms.
    virtual void ScheduleParsedShaderRelease(Shader* /*shader*/) {}
};

ShaderObjectsHooks& GetShaderObjectsHooks();
// Null restores the null implementation.
void SetShaderObjectsHooks(ShaderObjectsHooks* hooks);
