/*
 * Learns where the runtime puts object, string and array data by making probe objects and
 * subtracting addresses, then keeps the offsets in one global record that the inline accessor
 * hands to readers. The measuring needs a started runtime with a current domain, and until it has
 * run each offset reads as zero.
 */
#include "Runtime/Mono/ScriptingLayout.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

ScriptingLayout g_ScriptingLayout;

namespace
{
// Runtime type codes of the string class's two instance fields.
constexpr int kTypeChar = 0x03;
constexpr int kTypeInt32 = 0x08;
constexpr uint32_t kFieldStatic = 0x10;
}

void MeasureScriptingLayout()
{
    ScriptingLayout& layout = g_ScriptingLayout;
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoDomain* domain = api.mono_domain_get();

    int32_t probe = 0x2468ACE;
    MonoObject* boxed = api.mono_value_box(domain, api.mono_get_int32_class(), &probe);
    // Unboxing answers the address of the value inside the box, so the distance from the box
    // itself is the header: 16 with two 8-byte words.
    layout.objectHeaderSize = int(static_cast<char*>(api.mono_object_unbox(boxed)) - reinterpret_cast<char*>(boxed));

    void* iterator = nullptr;
    while (MonoClassField* field = api.mono_class_get_fields(api.mono_get_string_class(), &iterator))
    {
        if (api.mono_field_get_flags(field) & kFieldStatic)
            continue;
        const int type = api.mono_type_get_type(api.mono_field_get_type(field));
        if (type == kTypeInt32)
            layout.stringLengthOffset = int(api.mono_field_get_offset(field));
        else if (type == kTypeChar)
            layout.stringCharsOffset = int(api.mono_field_get_offset(field));
    }

    // The element count is the one 32-bit word between the header and the
    // elements that holds the length asked for.
    constexpr int32_t kProbeLength = 0x5A;
    MonoArray* array = api.mono_array_new(domain, api.mono_get_byte_class(), kProbeLength);
    char* base = reinterpret_cast<char*>(array);
    layout.arrayDataOffset = int(api.mono_array_addr_with_size(array, 1, 0) - base);
    // With a 16-byte header and elements at 32, this tests the words at 16, 20, 24 and 28.
    for (int offset = layout.objectHeaderSize; offset + 4 <= layout.arrayDataOffset; offset += 4)
    {
        int32_t value;
        std::memcpy(&value, base + offset, sizeof(value));
        if (value == kProbeLength)
            layout.arrayLengthOffset = offset;
    }
}
