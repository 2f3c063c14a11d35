/*
 * Moves data between native code and managed objects for the bindings: it creates and joins engine
 * objects, reads and writes the pointer held in a wrapper, and builds managed arrays. The array
 * makers look up an element class through the MonoManager, allocate, then fill by block copy for
 * plain values or by SetArrayElementRef for references. An allocation that yields null is passed
 * back as null, with nothing filled. The stubs at the end touch none of this.
 */
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"

#include <cstring>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingLayout.h"

namespace Scripting
{
namespace
{
// Slots of CommonScriptingClasses the fillers use.
enum : int
{
    kSlotVector2 = 3,
    kSlotVector3 = 4,
    kSlotVector4 = 5,
    kSlotString = 33,
};

char* PointerField(MonoObject* wrapper)
{
    return reinterpret_cast<char*>(wrapper) + GetScriptingLayout().objectHeaderSize;
}

// With count 3 and stride 32, elements come from byte offsets 0, 32 and 64; with elementSize and
// stride both 12, a single 36-byte copy does it. elementSize must match the class in the slot,
// since it also sets the destination spacing.
MonoArray* StridedToArray(int slot, int elementSize, const void* data, int count, int stride)
{
    if (!data || count < 0)
        count = 0;
    MonoArray* array = NewArray(CommonClass(slot), count);
    if (!array)
        return nullptr;
    const char* source = static_cast<const char*>(data);
    // Tightly packed data (a stream holding only this channel) is one block.
    if (count > 0 && stride == elementSize)
    {
        std::memcpy(GetArrayElementAddress(array, elementSize, 0), source, size_t(count) * size_t(elementSize));
        return array;
    }
    // The index is widened before multiplying, so a large count times the stride does not overflow
    // int. memcpy also lets the source elements lie at unaligned addresses.
    for (int i = 0; i < count; ++i)
        std::memcpy(GetArrayElementAddress(array, elementSize, i), source + std::ptrdiff_t(i) * stride, size_t(elementSize));
    return array;
}
} // namespace

ColorRGBA32 ColorToBytes(const ColorRGBA& color)
{
    ColorRGBA32 bytes;
    ColorRGBAfToRGBA32(color, bytes);
    return bytes;
}

Object* CreateObjectForWrapper(MonoObject* wrapper, int classID, AwakeFromLoadMode awakeMode, MemoryLabel label)
{
    Object* object = Object::Produce(ClassID(classID), 0, label, kCreateObjectDefault);
    if (!object)
        return nullptr;
    // The order matters: fields get their defaults first, then the wrapper is joined, so
    // AwakeAfterLoad runs on an object that is reset and already has its wrapper.
    object->Reset();
    ConnectScriptingWrapper(object, wrapper);
    object->AwakeAfterLoad(awakeMode);
    return object;
}

void SetWrapperPointer(MonoObject* wrapper, void* pointer)
{
    if (wrapper)
        std::memcpy(PointerField(wrapper), &pointer, sizeof(pointer));
}

void* GetWrapperPointerOrRaise(MonoObject* wrapper, const char* text)
{
    void* pointer = GetWrapperPointer(wrapper);
    // Raising only marks the exception as pending, so control comes back here and the null is
    // returned; callers must test it before using the pointer. The "%s" keeps a percent sign in
    // the text from being read as a format.
    if (!pointer)
        RaiseNullExceptionFormatted("%s", text);
    return pointer;
}

MonoClass* ClassForClassID(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetScriptClassForClassID(classID) : nullptr;
}

// Answers null while no MonoManager exists.
MonoClass* CommonClass(int slot)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().GetClass(slot) : nullptr;
}

// The array must already hold start + count elements: start 2 with count 3 writes indices 2 to 4
// and answers 3, not the next free index.
int FillArrayWithWrappers(MonoArray* array, Object* const* objects, int count, int start)
{
    for (int i = 0; i < count; ++i)
        SetArrayElementRef(array, start + i, ScriptingWrapperFor(objects[i]));
    return count;
}

int FillArrayFromInstanceIDs(MonoArray* array, const std::vector<int>& ids, int start)
{
    // Id 0 skips the lookup, so an empty reference never triggers a load.
    for (size_t i = 0; i < ids.size(); ++i)
        SetArrayElementRef(array, start + int(i), ids[i] ? ScriptingWrapperFor(ResolveInstanceID(ids[i])) : nullptr);
    return int(ids.size());
}

int FillArrayFromInstanceIDArray(MonoArray* array, const dynamic_array<int>& ids, int start)
{
    for (size_t i = 0; i < ids.size(); ++i)
        SetArrayElementRef(array, start + int(i), ids[i] ? ScriptingWrapperFor(ResolveInstanceID(ids[i])) : nullptr);
    return int(ids.size());
}

MonoArray* WrapperArrayFromObjects(const std::vector<Object*>& objects, int elementClassID)
{
    MonoArray* array = NewArray(ClassForClassID(elementClassID), int(objects.size()));
    if (array)
        FillArrayWithWrappers(array, objects.data(), int(objects.size()));
    return array;
}

MonoArray* StringVectorToArray(const std::vector<std::string>& texts)
{
    MonoArray* array = NewArray(CommonClass(kSlotString), int(texts.size()));
    for (size_t i = 0; array && i < texts.size(); ++i)
        SetArrayElementRef(array, int(i), reinterpret_cast<MonoObject*>(StringToManaged(texts[i])));
    return array;
}

MonoArray* StridedToVector3Array(const void* data, int count, int stride)
{
    return StridedToArray(kSlotVector3, 12, data, count, stride);
}

MonoArray* StridedToVector4Array(const void* data, int count, int stride)
{
    return StridedToArray(kSlotVector4, 16, data, count, stride);
}

MonoArray* StridedToVector2Array(const void* data, int count, int stride)
{
    return StridedToArray(kSlotVector2, 8, data, count, stride);
}

// elementClass must have 12-byte elements, because the size is fixed here and not taken from the
// class.
MonoArray* NewArrayFromData12(MonoClass* elementClass, const void* data, int count)
{
    if (!data || count < 0)
        count = 0;
    MonoArray* array = NewArray(elementClass, count);
    if (array && count > 0)
        std::memcpy(GetArrayElementAddress(array, 12, 0), data, size_t(count) * 12);
    return array;
}

void EmptyFunction() {}
intptr_t ReturnNull()
{
    return 0;
}
bool ReturnFalse()
{
    return false;
}
double ReturnZeroFloat()
{
    return 0.0;
}
int64_t ReturnZeroInt64()
{
    return 0;
}
bool ReturnTrue()
{
    return true;
}
} // namespace Scripting
