/*
 * Turns managed strings and wrapper objects into the native names, pointers and ids that rendering
 * bindings work with, and keeps two pieces of process-wide state: the record of the immediate pass
 * and the screen-read flag, which this code can clear but not set again. The lookups build on each
 * other: the device id goes through the buffer lookup, and the pass's shader through the recorded
 * instance id.
 */
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace RenderBindings
{
ShaderPropertyName ScriptingStringToShaderPropertyName(MonoString* name)
{
    ShaderPropertyName id;
    if (!name)
        return id;
    const int length = Scripting::GetStringLength(name);
    const char16_t* units = Scripting::GetStringChars(name);
    char narrow[256];
    // A length of 255 is the longest that fits, since the terminator takes the last of the 256
    // bytes.
    if (length < 256 && Scripting::NarrowAsciiUtf16(narrow, units, length))
    {
        narrow[length] = '\0';
        id.Init(narrow);
        return id;
    }
    id.Init(Scripting::ToStdString(name).c_str());
    return id;
}

ImmediatePass& GetImmediatePass()
{
    static ImmediatePass s_Pass;
    return s_Pass;
}

Object* GetImmediatePassShader()
{
    const int id = GetImmediatePass().shaderInstanceID;
    return id ? ResolveInstanceID(id) : nullptr;
}

ScreenManager* GetScreenManagerIfAny()
{
    return IsScreenManagerCreated() ? &GetScreenManager() : nullptr;
}

namespace
{
bool s_ScreenReadAllowed = true;
}

bool IsScreenReadAllowed()
{
    return s_ScreenReadAllowed;
}

void RevokeScreenRead()
{
    s_ScreenReadAllowed = false;
}

MaterialPropertyBlock* GetPropertyBlock(MonoObject* wrapper)
{
    return static_cast<MaterialPropertyBlock*>(Scripting::GetWrapperPointer(wrapper));
}

ComputeBuffer* GetComputeBuffer(MonoObject* wrapper)
{
    return static_cast<ComputeBuffer*>(Scripting::GetWrapperPointer(wrapper));
}

uint32_t GetComputeBufferDeviceID(MonoObject* wrapper)
{
    ComputeBuffer* buffer = GetComputeBuffer(wrapper);
    return buffer ? buffer->GetBufferID() : 0u;
}
} // namespace RenderBindings
