#pragma once

// What the rendering units share (Graphics, Texture, Camera, Compute,
// Shader and Material, Light): shader property names from managed strings,
// the pass the last Material.SetPass applied (immediate drawing stands on
// it), and the native blocks and buffers behind their pointer wrappers.
//
// Main thread, inside a binding.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"

class MaterialPropertyBlock;
class ComputeBuffer;
class ScreenManager;

struct RenderSurfaceBase;

namespace RenderBindings
{
// RenderBuffer as the managed struct lays it out: the render texture's
// instance id (0: the screen) and its surface.
struct ManagedRenderBuffer
{
    int renderTextureInstanceID;
    RenderSurfaceBase* surface;
};

// A managed string naming a shader property as its id: null gives -1; fewer
// than 256 units all below 128 are narrowed in a stack buffer, any other
// string goes through the runtime's UTF-8 conversion.
ShaderPropertyName ScriptingStringToShaderPropertyName(MonoString* name);

// The pass of the last successful Material.SetPass: its material's shader
// (as an instance id, 0 before any) and the vertex channels it takes.
struct ImmediatePass
{
    int shaderInstanceID = 0;
    VertexChannelBindings channels;
};
ImmediatePass& GetImmediatePass();
// The recorded shader when it still resolves, else null.
Object* GetImmediatePassShader();

// The player's screen manager, null before it is made (a player started
// without one, as tests do): the Screen calls then answer neutral values.
ScreenManager* GetScreenManagerIfAny();

// The process-wide permission to read the screen back (Texture2D.ReadPixels):
// true at start; a downloaded texture whose security policy refuses access
// clears it for good.
bool IsScreenReadAllowed();
void RevokeScreenRead();

// The native block of a managed MaterialPropertyBlock, null for a null
// wrapper or a disposed block (no exception).
MaterialPropertyBlock* GetPropertyBlock(MonoObject* wrapper);

// The native buffer of a managed ComputeBuffer, null for a null wrapper or
// a released buffer (no exception).
ComputeBuffer* GetComputeBuffer(MonoObject* wrapper);
// The buffer's device id, 0 for none.
uint32_t GetComputeBufferDeviceID(MonoObject* wrapper);
} // namespace RenderBindings
