// The internal calls of Gradient.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGradientBindings
{
// The managed key records as they cross: a colour (four floats) and its time;
// an alpha and its time. The native key types have the same layout.
static_assert(sizeof(Gradient::ColorKey) == 20, "GradientColorKey is 20 bytes");
static_assert(sizeof(Gradient::AlphaKey) == 8, "GradientAlphaKey is 8 bytes");

// Slots of CommonScriptingClasses.
enum : int
{
    kSlotColorKey = 102,
    kSlotAlphaKey = 103,
};

// The keys of a managed key array, at most Gradient::kMaxKeys; a null or too
// long array logs its error and gives false.
template <class Key>
bool ReadKeys(MonoArray* array, const char* kind, const char* plural, Key (&keys)[Gradient::kMaxKeys], int& count)
{
    if (!array)
    {
        ErrorString(Format("SetKeys: Invalid input %s array", kind));
        return false;
    }
    count = Scripting::GetArrayLength(array);
    if (count > Gradient::kMaxKeys)
    {
        ErrorString(Format("Max number of %s keys is %d (given %d)", plural, Gradient::kMaxKeys, count));
        return false;
    }
    for (int i = 0; i < count; ++i)
        keys[i] = *static_cast<const Key*>(Scripting::GetArrayElementAddress(array, int(sizeof(Key)), i));
    return true;
}

bool ReadColorKeys(MonoArray* array, Gradient::ColorKey (&keys)[Gradient::kMaxKeys], int& count)
{
    return ReadKeys(array, "ColorKey", "color", keys, count);
}

bool ReadAlphaKeys(MonoArray* array, Gradient::AlphaKey (&keys)[Gradient::kMaxKeys], int& count)
{
    return ReadKeys(array, "AlphaKey", "alpha", keys, count);
}

void Gradient_CUSTOM_Init(MonoObject* self)
{
    Scripting::SetWrapperPointer(self, new Gradient());
}

// From the managed finalizer. The pointer field is cleared with the value it
// held, so a second clean-up or a late call finds no freed pointer.
void Gradient_CUSTOM_Cleanup(MonoObject* self)
{
    Gradient* gradient = static_cast<Gradient*>(Scripting::GetWrapperPointer(self));
    if (!gradient)
        return;
    Scripting::SetWrapperPointer(self, nullptr);
    delete gradient;
}

ColorRGBA Gradient_CUSTOM_Evaluate(MonoObject* self, float time)
{
    Gradient* gradient = Scripting::GetPointerReceiver<Gradient>(self);
    if (!gradient)
        return ColorRGBA();
    const float clamped = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
    const PackedColorRGBA packed = gradient->Evaluate(clamped);
    return ColorRGBA(packed.r / 255.0f, packed.g / 255.0f, packed.b / 255.0f, packed.a / 255.0f);
}

MonoArray* Gradient_Get_Custom_PropColorKeys(MonoObject* self)
{
    Gradient* gradient = Scripting::GetPointerReceiver<Gradient>(self);
    if (!gradient)
        return nullptr;
    const int count = gradient->GetNumColorKeys() > Gradient::kMaxKeys ? Gradient::kMaxKeys : gradient->GetNumColorKeys();
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotColorKey), count);
    for (int i = 0; i < count; ++i)
    {
        const PackedColorRGBA& key = gradient->key[i];
        // Colour keys have no alpha of their own: opaque.
        Gradient::ColorKey out {ColorRGBA(key.r / 255.0f, key.g / 255.0f, key.b / 255.0f, 1.0f),
                                gradient->ctime[i] / 65535.0f};
        *static_cast<Gradient::ColorKey*>(Scripting::GetArrayElementAddress(array, int(sizeof(out)), i)) = out;
    }
    return array;
}

MonoArray* Gradient_Get_Custom_PropAlphaKeys(MonoObject* self)
{
    Gradient* gradient = Scripting::GetPointerReceiver<Gradient>(self);
    if (!gradient)
        return nullptr;
    const int count = gradient->GetNumAlphaKeys() > Gradient::kMaxKeys ? Gradient::kMaxKeys : gradient->GetNumAlphaKeys();
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotAlphaKey), count);
    for (int i = 0; i < count; ++i)
    {
        Gradient::AlphaKey out {gradient->key[i].a / 255.0f, gradient->atime[i] / 65535.0f};
        *static_cast<Gradient::AlphaKey*>(Scripting::GetArrayElementAddress(array, int(sizeof(out)), i)) = out;
    }
    return array;
}

void Gradient_Set_Custom_PropColorKeys(MonoObject* self, MonoArray* value)
{
    Gradient::ColorKey keys[Gradient::kMaxKeys];
    int count = 0;
    if (!ReadColorKeys(value, keys, count))
        return;
    if (Gradient* gradient = Scripting::GetPointerReceiver<Gradient>(self))
        gradient->SetColorKeys(keys, count);
}

void Gradient_Set_Custom_PropAlphaKeys(MonoObject* self, MonoArray* value)
{
    Gradient::AlphaKey keys[Gradient::kMaxKeys];
    int count = 0;
    if (!ReadAlphaKeys(value, keys, count))
        return;
    if (Gradient* gradient = Scripting::GetPointerReceiver<Gradient>(self))
        gradient->SetAlphaKeys(keys, count);
}

void Gradient_CUSTOM_SetKeys(MonoObject* self, MonoArray* colorKeys, MonoArray* alphaKeys)
{
    Gradient::ColorKey colors[Gradient::kMaxKeys];
    Gradient::AlphaKey alphas[Gradient::kMaxKeys];
    int colorCount = 0;
    int alphaCount = 0;
    if (!ReadColorKeys(colorKeys, colors, colorCount) || !ReadAlphaKeys(alphaKeys, alphas, alphaCount))
        return;
    if (Gradient* gradient = Scripting::GetPointerReceiver<Gradient>(self))
        gradient->SetKeys(colors, colorCount, alphas, alphaCount);
}

const char* const kNames[] = {
    "KavioEngine.Gradient::Init",
    "KavioEngine.Gradient::Cleanup",
    "KavioEngine.Gradient::Evaluate",
    "KavioEngine.Gradient::get_colorKeys",
    "KavioEngine.Gradient::set_colorKeys",
    "KavioEngine.Gradient::get_alphaKeys",
    "KavioEngine.Gradient::set_alphaKeys",
    "KavioEngine.Gradient::SetKeys",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Gradient_CUSTOM_Init),
    reinterpret_cast<const void*>(&Gradient_CUSTOM_Cleanup),
    reinterpret_cast<const void*>(&Gradient_CUSTOM_Evaluate),
    reinterpret_cast<const void*>(&Gradient_Get_Custom_PropColorKeys),
    reinterpret_cast<const void*>(&Gradient_Set_Custom_PropColorKeys),
    reinterpret_cast<const void*>(&Gradient_Get_Custom_PropAlphaKeys),
    reinterpret_cast<const void*>(&Gradient_Set_Custom_PropAlphaKeys),
    reinterpret_cast<const void*>(&Gradient_CUSTOM_SetKeys),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGradientBindings

void RegisterBindingUnit_KavioEngineGradient()
{
    RegisterBindingUnit(KavioEngineGradientBindings::kNames, KavioEngineGradientBindings::kFunctions);
}
