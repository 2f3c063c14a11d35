// The internal calls of ComputeShader and ComputeBuffer.
//
// A managed ComputeBuffer owns its native buffer through its pointer field;
// destroying it releases the device buffer, frees the native buffer and
// clears the field, so that a later call raises "GetRef" instead of reaching
// freed memory. ComputeShader calls turn names into property ids before the
// receiver is looked up. Main thread.

#include <cstring>

#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Textures/Texture.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineComputeBindings
{
using RenderBindings::ScriptingStringToShaderPropertyName;
using Scripting::GetReceiver;

// The bytes of an array's elements: element 0 and element size x length.
struct ArrayBytes
{
    // Null together with size 0 is the form for no elements, and the callers pass that pair on
    // unchanged.
    void* data = nullptr;
    size_t size = 0;
};

// Gives a direct view into the managed array, not a copy. Three elements of 16 bytes give the
// address of element 0 and a size of 48.
ArrayBytes BytesOf(MonoArray* array, int elementSize)
{
    const int length = Scripting::GetArrayLengthOrZero(array);
    // Returns before an address is asked for, because an empty array has no element 0. A zero or
    // negative element size is treated the same way, which also keeps the size_t casts below from
    // turning a negative into a huge size.
    if (length <= 0 || elementSize <= 0)
        return ArrayBytes();
    // Both factors are widened before multiplying. 200,000,000 elements of 16 bytes make
    // 3,200,000,000, which is more than an int can hold.
    return ArrayBytes{Scripting::GetArrayElementAddress(array, elementSize, 0), size_t(elementSize) * size_t(length)};
}

// ---- ComputeBuffer -------------------------------------------------------------

void ComputeBuffer_InitBuffer(MonoObject* self, int count, int stride, int type)
{
    // From here on the managed wrapper owns the native buffer. The matching delete is in
    // ComputeBuffer_DestroyBuffer.
    Scripting::SetWrapperPointer(self, new ComputeBuffer(count, stride, type));
}

void ComputeBuffer_DestroyBuffer(MonoObject* self)
{
    // A null receiver is accepted quietly here, while the other instance calls leave a missing
    // receiver to their lookup.
    if (!self)
        return;
    if (ComputeBuffer* buffer = RenderBindings::GetComputeBuffer(self))
    {
        // The field is cleared before the delete, so the wrapper at no time holds a pointer to a
        // freed buffer. With the field null, there is nothing left for a second destroy to delete.
        Scripting::SetWrapperPointer(self, nullptr);
        delete buffer;
    }
}

int ComputeBuffer_get_count(MonoObject* self)
{
    ComputeBuffer* buffer = Scripting::GetPointerReceiver<ComputeBuffer>(self);
    // The 0 is only a return value for the path where the lookup gave no buffer; it does not
    // describe an empty buffer.
    return buffer ? buffer->GetCount() : 0;
}

int ComputeBuffer_get_stride(MonoObject* self)
{
    ComputeBuffer* buffer = Scripting::GetPointerReceiver<ComputeBuffer>(self);
    return buffer ? buffer->GetStride() : 0;
}

void ComputeBuffer_InternalSetData(MonoObject* self, MonoArray* data, int elementSize)
{
    ComputeBuffer* buffer = Scripting::GetPointerReceiver<ComputeBuffer>(self);
    if (!buffer)
        return;
    // Computed only once a buffer is known, so a failed receiver lookup leaves the array
    // untouched. The element size comes from the caller and has to match the array's real element
    // type, as nothing here compares them.
    const ArrayBytes bytes = BytesOf(data, elementSize);
    buffer->SetData(bytes.data, bytes.size);
}

void ComputeBuffer_InternalGetData(MonoObject* self, MonoArray* data, int elementSize)
{
    ComputeBuffer* buffer = Scripting::GetPointerReceiver<ComputeBuffer>(self);
    if (!buffer)
        return;
    const ArrayBytes bytes = BytesOf(data, elementSize);
    // The buffer's contents are written straight into the managed array's own storage, so no copy
    // back follows. The size passed is that of the whole array.
    buffer->GetData(bytes.data, bytes.size);
}

void ComputeBuffer_CopyCount(MonoObject* source, MonoObject* destination, int destinationOffset)
{
    // Both objects are arguments here, so they are looked up with GetComputeBuffer, as in the
    // destroy call, and the pointers are passed on without a null test.
    ComputeBuffer::CopyCount(RenderBindings::GetComputeBuffer(source), RenderBindings::GetComputeBuffer(destination),
                             uint32_t(destinationOffset));
}

// ---- ComputeShader --------------------------------------------------------------

int ComputeShader_FindKernel(MonoObject* self, MonoString* name)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    ComputeShader* shader = GetReceiver<ComputeShader>(self);
    // -1 is the answer when there is no shader, since 0 could be taken for a kernel index.
    return shader ? shader->FindKernel(id) : -1;
}

// Floats and ints alike write four bytes of the value; the two have bodies
// of their own only because this machine passes them in different registers.
void ComputeShader_SetInt(MonoObject* self, MonoString* name, int32_t value)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    if (ComputeShader* shader = GetReceiver<ComputeShader>(self))
        shader->SetValueParam(id, 4, &value);
}

void ComputeShader_SetFloat(MonoObject* self, MonoString* name, float value)
{
    // Copies the bit pattern instead of converting the number: 1.0f travels as 0x3F800000, whereas
    // a cast would store the integer 1. The name lookup and the receiver check then happen in
    // ComputeShader_SetInt.
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    ComputeShader_SetInt(self, name, bits);
}

void ComputeShader_INTERNAL_CALL_SetVector(MonoObject* self, MonoString* name, const Vector4f* value)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    // The 16 bytes are the four floats of the vector, read directly from the caller's value.
    if (ComputeShader* shader = GetReceiver<ComputeShader>(self))
        shader->SetValueParam(id, 16, value);
}

void ComputeShader_Internal_SetFloats(MonoObject* self, MonoString* name, MonoArray* values)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    // The fixed element size of 4 suits floats and 32-bit ints, and the bytes are never
    // interpreted, so kFunctions binds this one body to Internal_SetInts as well. An array of four
    // values sends 16 bytes; an empty one sends size 0 with null data.
    const ArrayBytes bytes = BytesOf(values, 4);
    if (ComputeShader* shader = GetReceiver<ComputeShader>(self))
        shader->SetValueParam(id, int(bytes.size), bytes.data);
}

void ComputeShader_SetTexture(MonoObject* self, int kernelIndex, MonoString* name, MonoObject* texture)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    // The managed reference is first reduced to an instance id and then resolved to the native
    // object, so a reference that no longer resolves ends up in the same null branch as a missing
    // one.
    Texture* value = static_cast<Texture*>(GetTextureFromInstanceID(Scripting::GetReferenceArgument(texture)));
    if (!value)
    {
        Scripting::RaiseNullReferenceException();
        // The return is needed after raising, because the code below dereferences the texture. As
        // the test precedes the receiver lookup, a bad texture is reported before a bad shader.
        return;
    }
    if (ComputeShader* shader = GetReceiver<ComputeShader>(self))
        shader->SetTexture(kernelIndex, id, value->GetTextureID());
}

void ComputeShader_SetBuffer(MonoObject* self, int kernelIndex, MonoString* name, MonoObject* buffer)
{
    const ShaderPropertyName id = ScriptingStringToShaderPropertyName(name);
    // The buffer is an argument but is fetched with the receiver lookup, so a destroyed one raises
    // just as a call on it would. The shader is then given the buffer's id, not its pointer.
    ComputeBuffer* value = Scripting::GetPointerReceiver<ComputeBuffer>(buffer);
    if (!value)
        return;
    if (ComputeShader* shader = GetReceiver<ComputeShader>(self))
        shader->SetBuffer(kernelIndex, id, value->GetBufferID());
}

void ComputeShader_Dispatch(MonoObject* self, int kernelIndex, int x, int y, int z)
{
    // No name is involved, so the receiver is looked up at once. The kernel index is passed on
    // unchecked and is meant to come from ComputeShader_FindKernel.
    if (ComputeShader* shader = GetReceiver<ComputeShader>(self))
        shader->Dispatch(kernelIndex, unsigned(x), unsigned(y), unsigned(z));
}

// Paired with kFunctions by position. The order is not that of the definitions above: SetFloat
// comes before SetInt here, and the function table has to follow this list.
const char* const kNames[] = {
    "KavioEngine.ComputeShader::FindKernel",
    "KavioEngine.ComputeShader::SetFloat",
    "KavioEngine.ComputeShader::SetInt",
    "KavioEngine.ComputeShader::INTERNAL_CALL_SetVector",
    "KavioEngine.ComputeShader::Internal_SetFloats",
    "KavioEngine.ComputeShader::Internal_SetInts",
    "KavioEngine.ComputeShader::SetTexture",
    "KavioEngine.ComputeShader::SetBuffer",
    "KavioEngine.ComputeShader::Dispatch",
    "KavioEngine.ComputeBuffer::InitBuffer",
    "KavioEngine.ComputeBuffer::DestroyBuffer",
    "KavioEngine.ComputeBuffer::get_count",
    "KavioEngine.ComputeBuffer::get_stride",
    "KavioEngine.ComputeBuffer::InternalSetData",
    "KavioEngine.ComputeBuffer::InternalGetData",
    "KavioEngine.ComputeBuffer::CopyCount",
    nullptr,
};

// The casts drop the parameter types, so swapping SetFloat and SetInt would compile, yet each
// would then read its value from the wrong register.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&ComputeShader_FindKernel),
    reinterpret_cast<const void*>(&ComputeShader_SetFloat),
    reinterpret_cast<const void*>(&ComputeShader_SetInt),
    reinterpret_cast<const void*>(&ComputeShader_INTERNAL_CALL_SetVector),
    reinterpret_cast<const void*>(&ComputeShader_Internal_SetFloats),
    reinterpret_cast<const void*>(&ComputeShader_Internal_SetFloats),
    reinterpret_cast<const void*>(&ComputeShader_SetTexture),
    reinterpret_cast<const void*>(&ComputeShader_SetBuffer),
    reinterpret_cast<const void*>(&ComputeShader_Dispatch),
    reinterpret_cast<const void*>(&ComputeBuffer_InitBuffer),
    reinterpret_cast<const void*>(&ComputeBuffer_DestroyBuffer),
    reinterpret_cast<const void*>(&ComputeBuffer_get_count),
    reinterpret_cast<const void*>(&ComputeBuffer_get_stride),
    reinterpret_cast<const void*>(&ComputeBuffer_InternalSetData),
    reinterpret_cast<const void*>(&ComputeBuffer_InternalGetData),
    reinterpret_cast<const void*>(&ComputeBuffer_CopyCount),
    nullptr,
};

// Guards the table lengths only, including the closing nullptr of each. Matching order remains the
// editor's job.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineComputeBindings

void RegisterBindingUnit_KavioEngineCompute()
{
    RegisterBindingUnit(KavioEngineComputeBindings::kNames, KavioEngineComputeBindings::kFunctions);
}
