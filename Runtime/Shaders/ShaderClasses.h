#pragma once

// Registers Shader, ScriptMapper, CGProgram, Material and ComputeShader with
// the class callbacks (the Shader class's clean-up shuts the shader runtime
// down) and installs the shaders' and materials' owner interface.
void RegisterShaderClasses();
