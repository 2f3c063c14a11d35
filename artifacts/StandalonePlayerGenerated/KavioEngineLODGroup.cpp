// The internal calls of LODGroup.
//
// Instance calls resolve their receiver (class LODGroup; a missing one
// raises NullReferenceException and the call returns at once). SetLODS reads
// the managed LOD records with the layout the runtime gives them (a height
// and a reference to a renderer array). Main thread.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/GameObjects/LODGroupForcing.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineLODGroupBindings
{
using Scripting::GetReceiver;

enum : int
{
    kMaxLODs = 8
};

// Where the fields of the managed LOD record lie in an array element.
struct ManagedLODLayout
{
    int elementSize = 0;
    int heightOffset = 0;
    int renderersOffset = 0;
};

bool LayoutOfLODArray(MonoArray* array, ManagedLODLayout& layout)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoClass* arrayClass = api.mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    MonoClass* element = arrayClass ? api.mono_class_get_element_class(arrayClass) : nullptr;
    MonoClassField* height = element ? api.mono_class_get_field_from_name(element, "screenRelativeTransitionHeight") : nullptr;
    MonoClassField* renderers = element ? api.mono_class_get_field_from_name(element, "renderers") : nullptr;
    if (!height || !renderers)
        return false;
    // Field offsets of a value type count its (absent) object header.
    const int header = int(GetScriptingLayout().objectHeaderSize);
    layout.elementSize = api.mono_array_element_size(arrayClass);
    layout.heightOffset = int(api.mono_field_get_offset(height)) - header;
    layout.renderersOffset = int(api.mono_field_get_offset(renderers)) - header;
    return true;
}

void INTERNAL_get_localReferencePoint(MonoObject* self, Vector3f* value)
{
    if (LODGroup* group = GetReceiver<LODGroup>(self))
        *value = group->GetLocalReferencePoint();
}

void INTERNAL_set_localReferencePoint(MonoObject* self, const Vector3f* value)
{
    if (LODGroup* group = GetReceiver<LODGroup>(self))
        group->SetLocalReferencePoint(*value);
}

float get_size(MonoObject* self)
{
    LODGroup* group = GetReceiver<LODGroup>(self);
    return group ? group->GetSize() : 0.0f;
}

void set_size(MonoObject* self, float size)
{
    if (LODGroup* group = GetReceiver<LODGroup>(self))
        group->SetSize(size);
}

int get_lodCount(MonoObject* self)
{
    LODGroup* group = GetReceiver<LODGroup>(self);
    return group ? int(group->GetLODs().size()) : 0;
}

bool get_enabled(MonoObject* self)
{
    LODGroup* group = GetReceiver<LODGroup>(self);
    return group && group->GetEnabled();
}

void set_enabled(MonoObject* self, bool enabled)
{
    if (LODGroup* group = GetReceiver<LODGroup>(self))
        group->SetEnabled(enabled);
}

void RecalculateBoundsOf(MonoObject* self)
{
    if (LODGroup* group = GetReceiver<LODGroup>(self))
        RecalculateBounds(*group);
}

void ForceLODOf(MonoObject* self, int index)
{
    if (LODGroup* group = GetReceiver<LODGroup>(self))
        ForceLOD(*group, index);
}

void SetLODS(MonoObject* self, MonoArray* lods)
{
    int count = Scripting::GetArrayLengthOrZero(lods);
    if (count > kMaxLODs)
    {
        WarningString(Format("SetLODs: Attempting to set more then the maximum number of LODS (%i) clamping", kMaxLODs));
        count = kMaxLODs;
    }
    ManagedLODLayout layout;
    if (count > 0 && !LayoutOfLODArray(lods, layout))
        return;
    std::vector<LOD> native(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const char* element = static_cast<const char*>(Scripting::GetArrayElementAddress(lods, layout.elementSize, i));
        float height;
        MonoArray* renderers;
        std::memcpy(&height, element + layout.heightOffset, sizeof(height));
        std::memcpy(&renderers, element + layout.renderersOffset, sizeof(renderers));
        height = std::clamp(height, 0.0f, 1.0f);
        if (i > 0 && native[size_t(i) - 1].screenRelativeHeight <= height)
        {
            ErrorString("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a "
                        "higher detail LOD level.");
            return;
        }
        native[size_t(i)].screenRelativeHeight = height;
        const int rendererCount = Scripting::GetArrayLengthOrZero(renderers);
        native[size_t(i)].renderers.resize(size_t(rendererCount));
        for (int r = 0; r < rendererCount; ++r)
        {
            Renderer* renderer = Scripting::GetObjectArgument<Renderer>(Scripting::GetArrayElementRef(renderers, r));
            native[size_t(i)].renderers[size_t(r)].renderer = PPtr<Renderer>(renderer ? renderer->GetInstanceID() : 0);
        }
    }
    LODGroup* group = GetReceiver<LODGroup>(self);
    if (!group)
        return;
    group->SetLODs(native);
    RecalculateBounds(*group);
}

const char* const kNames[] = {
    "KavioEngine.LODGroup::INTERNAL_get_localReferencePoint",
    "KavioEngine.LODGroup::INTERNAL_set_localReferencePoint",
    "KavioEngine.LODGroup::get_size",
    "KavioEngine.LODGroup::set_size",
    "KavioEngine.LODGroup::get_lodCount",
    "KavioEngine.LODGroup::get_enabled",
    "KavioEngine.LODGroup::set_enabled",
    "KavioEngine.LODGroup::RecalculateBounds",
    "KavioEngine.LODGroup::ForceLOD",
    "KavioEngine.LODGroup::SetLODS",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&INTERNAL_get_localReferencePoint),
    reinterpret_cast<const void*>(&INTERNAL_set_localReferencePoint),
    reinterpret_cast<const void*>(&get_size),
    reinterpret_cast<const void*>(&set_size),
    reinterpret_cast<const void*>(&get_lodCount),
    reinterpret_cast<const void*>(&get_enabled),
    reinterpret_cast<const void*>(&set_enabled),
    reinterpret_cast<const void*>(&RecalculateBoundsOf),
    reinterpret_cast<const void*>(&ForceLODOf),
    reinterpret_cast<const void*>(&SetLODS),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineLODGroupBindings

void RegisterBindingUnit_KavioEngineLODGroup()
{
    RegisterBindingUnit(KavioEngineLODGroupBindings::kNames, KavioEngineLODGroupBindings::kFunctions);
}
