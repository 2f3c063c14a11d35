// The internal calls of ProceduralMaterial, ProceduralTexture.
//
// Calls that take an input name convert it to UTF-8 first, then resolve the
// receiver (class ProceduralMaterial or ProceduralTexture; a missing one
// raises NullReferenceException). Inputs are read and written under the
// procedural system's input lock inside the material's own operations (the
// worker thread reads them while it generates); the binding copies values
// out and never holds a pointer into an input across a call. Main thread.

#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineProceduralMaterialBindings
{
using Scripting::GetReceiver;

// Slot numbers passed to Scripting::CommonClass to get the managed classes this unit allocates
// arrays of: the first for GetPixels32, the second for GetProceduralPropertyDescriptions. They
// must agree with the slots that CommonClass uses.
enum : int
{
    kSlotColor32 = 14,
    kSlotProceduralPropertyDescription = 104,
};

// The loading behaviours that generate nothing at load time.
bool GeneratesAtLoad(int behaviour)
{
    // The test names the two exceptions, so each other value counts as generating, the two bake
    // behaviours included. A behaviour added to the enumeration later would read as true here
    // until it is listed.
    return behaviour != kProceduralDoNothing && behaviour != kProceduralDoNothingAndCache;
}

// ---- system-wide --------------------------------------------------------------

void StopRebuilds()
{
    // There is no receiver: the call acts on the whole procedural system and not on one material,
    // like the processor usage pair below.
    StopSubstanceRebuilds(false);
}

int get_substanceProcessorUsage()
{
    return GetSubstanceProcessorUsage();
}

// The number is passed on exactly as the script gave it; no range check happens at this level.
void set_substanceProcessorUsage(int usage)
{
    SetSubstanceProcessorUsage(usage);
}

// ---- inputs -------------------------------------------------------------------

// The input name as UTF-8, then the receiver (null after a raise).
ProceduralMaterial* Receiver(MonoObject* self, MonoString* name, std::string& text)
{
    // The text is filled before the receiver is looked up, so it is set even when null comes back.
    // It belongs to the caller's frame and therefore outlives the material call that reads it.
    text = Scripting::ToStdString(name);
    return GetReceiver<ProceduralMaterial>(self);
}

bool HasProceduralProperty(MonoObject* self, MonoString* name)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    // Control returns here after a failed receiver lookup, with the exception already raised, so
    // the null test must come first; the false it yields is only a placeholder. The other getters
    // follow the same pattern with their own neutral value.
    return material && material->HasProceduralProperty(text);
}

bool GetProceduralBoolean(MonoObject* self, MonoString* name)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    return material && material->GetProceduralBoolean(text);
}

float GetProceduralFloat(MonoObject* self, MonoString* name)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    return material ? material->GetProceduralFloat(text) : 0.0f;
}

Vector4f GetProceduralVector(MonoObject* self, MonoString* name)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    Vector4f value;
    if (material)
    {
        // The material's interface works on four plain floats, which vectors and colours share.
        // The local array receives them, and they are then copied in the order x, y, z, w.
        float scalars[4];
        material->GetProceduralVector(text, scalars);
        value = Vector4f(scalars[0], scalars[1], scalars[2], scalars[3]);
    }
    return value;
}

ColorRGBA GetProceduralColor(MonoObject* self, MonoString* name)
{
    // A colour input is stored as a vector, so this reuses the vector getter, including its
    // receiver check, and only renames the components: a stored (0.2, 0.4, 0.6, 1) becomes r 0.2,
    // g 0.4, b 0.6, a 1. No clamping or colour space conversion takes place here.
    const Vector4f value = GetProceduralVector(self, name);
    return ColorRGBA(value.x, value.y, value.z, value.w);
}

int GetProceduralEnum(MonoObject* self, MonoString* name)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    // The fallback is -1 and not 0, so that a missing receiver can't be mistaken for the option at
    // index 0.
    return material ? material->GetProceduralEnum(text) : -1;
}

MonoObject* GetProceduralTexture(MonoObject* self, MonoString* name)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    return material ? Scripting::ScriptingWrapperFor(material->GetProceduralTexture(text)) : nullptr;
}

void SetProceduralBoolean(MonoObject* self, MonoString* name, bool value)
{
    std::string text;
    if (ProceduralMaterial* material = Receiver(self, name, text))
        material->SetProceduralBoolean(text, value);
}

void SetProceduralFloat(MonoObject* self, MonoString* name, float value)
{
    std::string text;
    if (ProceduralMaterial* material = Receiver(self, name, text))
        material->SetProceduralFloat(text, value);
}

// The managed side passes the struct by address. The pointer is read only during this call, and
// only once the receiver is known to exist.
void INTERNAL_CALL_SetProceduralVector(MonoObject* self, MonoString* name, const Vector4f* value)
{
    std::string text;
    if (ProceduralMaterial* material = Receiver(self, name, text))
    {
        const float scalars[4] = {value->x, value->y, value->z, value->w};
        material->SetProceduralVector(text, scalars);
    }
}

void INTERNAL_CALL_SetProceduralColor(MonoObject* self, MonoString* name, const ColorRGBA* value)
{
    std::string text;
    if (ProceduralMaterial* material = Receiver(self, name, text))
    {
        // The channels go in as r, g, b, a, the order GetProceduralColor reads them back in. Both
        // sides have to change together, or a colour would come back with its channels exchanged.
        // Since the vector setter stores them, GetProceduralVector on the same name sees them as
        // x, y, z, w.
        const float scalars[4] = {value->r, value->g, value->b, value->a};
        material->SetProceduralVector(text, scalars);
    }
}

void SetProceduralEnum(MonoObject* self, MonoString* name, int index)
{
    std::string text;
    if (ProceduralMaterial* material = Receiver(self, name, text))
        material->SetProceduralEnum(text, index);
}

void SetProceduralTexture(MonoObject* self, MonoString* name, MonoObject* texture)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    if (!material)
        return;
    // The managed reference becomes an instance ID first, and the ID is then looked up as a native
    // texture. The result isn't tested here, so a null goes on to the material, which decides what
    // it means for the input. The lookup comes after the receiver test and is skipped when there
    // is no material.
    Texture2D* value = static_cast<Texture2D*>(GetTexture2DFromInstanceID(Scripting::GetReferenceArgument(texture)));
    material->SetProceduralTexture(text, value);
}

bool IsProceduralPropertyCached(MonoObject* self, MonoString* name)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    return material && material->IsProceduralPropertyCached(text);
}

void CacheProceduralProperty(MonoObject* self, MonoString* name, bool cached)
{
    std::string text;
    if (ProceduralMaterial* material = Receiver(self, name, text))
        material->CacheProceduralProperty(text, cached);
}

// ---- the material -------------------------------------------------------------

#define MATERIAL_GETTER(name, type, expression)                                                                        \
    type name(MonoObject* self)                                                                                        \
    {                                                                                                                  \
        ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self);                                          \
        return material ? type(expression) : type();                                                                   \
    }
// The statement is pasted in as text and relies on the names `material` and `value` of this body,
// just as the getter's expression relies on `material`. It must be a single statement, because the
// if has no braces and `material` goes out of scope after it. For a missing receiver a getter
// returns type(), which is 0 or false, and a setter does nothing. In the uses below,
// set_animationUpdateRate only stores the field, while set_cacheSize goes through the material's
// method. set_isReadable changes one flag and keeps the others.
#define MATERIAL_SETTER(name, type, statement)                                                                         \
    void name(MonoObject* self, type value)                                                                            \
    {                                                                                                                  \
        if (ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self))                                      \
            statement;                                                                                                 \
    }

// The size a script set reads back as it was set; the derived cache mode
// stays the system's.
MATERIAL_GETTER(get_cacheSize, int, material->m_CacheSize)
MATERIAL_SETTER(set_cacheSize, int, material->SetCacheSize(value))
MATERIAL_GETTER(get_animationUpdateRate, int, material->m_AnimationUpdateRate)
MATERIAL_SETTER(set_animationUpdateRate, int, material->m_AnimationUpdateRate = value)
MATERIAL_GETTER(get_isProcessing, bool, material->IsProcessing())
MATERIAL_GETTER(get_isCachedDataAvailable, bool, material->IsCachedDataAvailable())
MATERIAL_GETTER(get_isLoadTimeGenerated, bool, GeneratesAtLoad(material->m_LoadingBehavior))
MATERIAL_SETTER(set_isLoadTimeGenerated, bool, material->SetLoadTimeGenerated(value))
MATERIAL_GETTER(get_loadingBehavior, int, material->m_LoadingBehavior)
MATERIAL_GETTER(get_isReadable, bool, material->IsReadable())
MATERIAL_SETTER(set_isReadable, bool,
                material->m_Flags = value ? material->m_Flags | kProceduralReadable
                                          : material->m_Flags & ~uint32_t(kProceduralReadable))

#undef MATERIAL_GETTER
#undef MATERIAL_SETTER

void ClearCache(MonoObject* self)
{
    if (ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self))
        material->ClearCache();
}

void RebuildTextures(MonoObject* self)
{
    if (ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self))
        material->RebuildTextures();
}

void RebuildTexturesImmediately(MonoObject* self)
{
    if (ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self))
        material->RebuildTexturesImmediately();
}

MonoString* get_preset(MonoObject* self)
{
    // A null return stands for a missing receiver only; an existing material has whatever text it
    // produces converted to a managed string.
    ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self);
    return material ? Scripting::StringToManaged(material->GetPresetText()) : nullptr;
}

void set_preset(MonoObject* self, MonoString* preset)
{
    // The preset is copied into native text before the receiver is resolved, in the same order as
    // the calls that take an input name. The material thus parses a std::string and never touches
    // the managed one.
    const std::string text = Scripting::ToStdString(preset);
    if (ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self))
        material->ApplyPresetText(text);
}

MonoArray* GetGeneratedTextures(MonoObject* self)
{
    ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self);
    if (!material)
        return nullptr;
    // The wrapper helper takes a vector of base Object pointers, so the material's list is copied
    // element by element into that type. A material without textures takes the same path with an
    // empty vector; the null above is kept for a missing receiver. The class ID passed along is
    // the general Texture, not ProceduralTexture.
    std::vector<Object*> textures(material->m_Textures.begin(), material->m_Textures.end());
    return Scripting::WrapperArrayFromObjects(textures, int(ClassID::Texture));
}

MonoObject* GetGeneratedTexture(MonoObject* self, MonoString* name)
{
    std::string text;
    ProceduralMaterial* material = Receiver(self, name, text);
    return material ? Scripting::ScriptingWrapperFor(material->GetGeneratedTexture(text)) : nullptr;
}

// ProceduralPropertyDescription's fields, found once by name.
struct DescriptionFields
{
    // The order of these members matters: FieldsOf fills the struct by position, so a member moved
    // or inserted here needs the same change there. An entry is null when the managed class has no
    // field of that name, and SetField then skips it.
    MonoClassField* name;
    MonoClassField* label;
    MonoClassField* group;
    MonoClassField* type;
    MonoClassField* hasRange;
    MonoClassField* minimum;
    MonoClassField* maximum;
    MonoClassField* step;
    // This field and componentLabels hold managed string arrays, so they are set with an array
    // object and not with the address of a value.
    MonoClassField* enumOptions;
    MonoClassField* componentLabels;
};

// A cache with one entry, keyed by the class. Filling an array of 12 descriptions looks the ten
// fields up once instead of 120 times. A call with another class overwrites the entry, and the
// returned reference points at that same static, so don't keep it across a call with a different
// class. The statics have no lock and depend on the main thread rule.
const DescriptionFields& FieldsOf(MonoClass* klass)
{
    static MonoClass* s_Class = nullptr;
    static DescriptionFields s_Fields {};
    if (klass != s_Class)
    {
        ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
        s_Fields = DescriptionFields {
            api.mono_class_get_field_from_name(klass, "name"),
            api.mono_class_get_field_from_name(klass, "label"),
            api.mono_class_get_field_from_name(klass, "group"),
            api.mono_class_get_field_from_name(klass, "type"),
            api.mono_class_get_field_from_name(klass, "hasRange"),
            api.mono_class_get_field_from_name(klass, "minimum"),
            api.mono_class_get_field_from_name(klass, "maximum"),
            api.mono_class_get_field_from_name(klass, "step"),
            api.mono_class_get_field_from_name(klass, "enumOptions"),
            api.mono_class_get_field_from_name(klass, "componentLabels"),
        };
        // The key is set after the fields, so s_Class names a class only when s_Fields already
        // belongs to it.
        s_Class = klass;
    }
    return s_Fields;
}

// mono_field_set_value expects two different things in `value`: for a value type field the address
// of the value, for a reference type field the object pointer itself. The callers below must
// choose the right form, because void* hides a mix-up from the compiler. A null field is skipped,
// so a class that lacks one field still gets the others.
void SetField(MonoObject* instance, MonoClassField* field, void* value)
{
    if (field)
        KAVIO_RUNTIME.mono_field_set_value(instance, field, value);
}

// Handed to Scripting::ClassArrayFromVector as the callback that copies one native description
// into one managed instance. The instance must exist already, since its class is what selects the
// fields.
void FillDescription(const ProceduralPropertyDescription& description, MonoObject* instance)
{
    const DescriptionFields& fields = FieldsOf(KAVIO_RUNTIME.mono_object_get_class(instance));
    // Strings are reference types, so the new managed string is passed directly, without taking
    // its address.
    SetField(instance, fields.name, Scripting::StringToManaged(description.name));
    SetField(instance, fields.label, Scripting::StringToManaged(description.label));
    SetField(instance, fields.group, Scripting::StringToManaged(description.group));
    // The value goes through a local int because the description is const, while the setter wants
    // a plain void*. The local also fixes the width: Mono copies as many bytes as the field has,
    // so the variable must match the managed field's size.
    int type = description.type;
    SetField(instance, fields.type, &type);
    // A managed bool field takes one byte, so the flag is written out as a uint8_t holding exactly
    // 1 or 0.
    uint8_t hasRange = description.hasRange ? 1 : 0;
    SetField(instance, fields.hasRange, &hasRange);
    // The three limits are written whether or not hasRange is set, so script code has to look at
    // hasRange before it gives minimum and maximum a meaning.
    float minimum = description.minimum, maximum = description.maximum, step = description.step;
    SetField(instance, fields.minimum, &minimum);
    SetField(instance, fields.maximum, &maximum);
    SetField(instance, fields.step, &step);
    SetField(instance, fields.enumOptions, Scripting::StringVectorToArray(description.enumOptions));
    SetField(instance, fields.componentLabels, Scripting::StringVectorToArray(description.componentLabels));
}

MonoArray* GetProceduralPropertyDescriptions(MonoObject* self)
{
    ProceduralMaterial* material = GetReceiver<ProceduralMaterial>(self);
    if (!material)
        return nullptr;
    // The descriptions are copied out: each element gets its own strings, numbers and arrays, so a
    // script that edits one does not change the material. The slot's class is the element type,
    // and FillDescription looks its fields up by name.
    return Scripting::ClassArrayFromVector(material->GetProceduralPropertyDescriptions(),
                                           Scripting::CommonClass(kSlotProceduralPropertyDescription), &FillDescription);
}

// ---- ProceduralTexture ----------------------------------------------------------

int GetProceduralOutputType(MonoObject* self)
{
    ProceduralTexture* texture = GetReceiver<ProceduralTexture>(self);
    // As elsewhere, the 0 for a missing receiver is a placeholder beside the raised exception and
    // carries no information about the output type.
    return texture ? texture->GetType() : 0;
}

MonoObject* GetProceduralMaterial(MonoObject* self)
{
    ProceduralTexture* texture = GetReceiver<ProceduralTexture>(self);
    // The texture refers to its material by instance ID. The ID is resolved to an object here, and
    // that object is then turned into its managed wrapper.
    return texture ? Scripting::ScriptingWrapperFor(
                         ResolveInstanceID(texture->GetSubstanceMaterialPPtr().GetInstanceID()))
                   : nullptr;
}

// The texture's own output format decides (compressed or raw, with alpha),
// not the value of its alpha source.
bool get_hasAlpha(MonoObject* self)
{
    ProceduralTexture* texture = GetReceiver<ProceduralTexture>(self);
    return texture && texture->HasAlpha();
}

bool HasBeenGenerated(MonoObject* self)
{
    ProceduralTexture* texture = GetReceiver<ProceduralTexture>(self);
    return texture && texture->HasBeenGenerated();
}

int get_format(MonoObject* self)
{
    ProceduralTexture* texture = GetReceiver<ProceduralTexture>(self);
    if (!texture)
        return 0;
    ProceduralMaterialCore* material = texture->GetSubstanceMaterial();
    // A texture without a material is treated as one that generates normally, which leads to the
    // device format below and avoids reading through a null pointer.
    const int behaviour = material ? material->m_LoadingBehavior : kProceduralGenerate;
    // For the two bake behaviours the answer is the format last uploaded; for the others it is the
    // device format. The reported format can therefore differ between two textures with the same
    // output settings if their materials load differently.
    if (behaviour == kProceduralBakeAndKeep || behaviour == kProceduralBakeAndDiscard)
        return int(texture->GetLastUploadFormat());
    return int(texture->GetDeviceFormat());
}

MonoArray* GetPixels32(MonoObject* self, int x, int y, int width, int height)
{
    // Sizes below 1 are raised to 1, so a request of 0 by -5 becomes 1 by 1 and yields an array of
    // one element. x and y are passed on unchanged.
    const int columns = width > 1 ? width : 1;
    const int rows = height > 1 ? height : 1;
    // The product is formed in 64 bits, since two valid ints can exceed the int range: 50000 by
    // 50000 is 2500000000, above the limit of 2147483647. Such a request gets an array of length
    // 0, and no pixels are read.
    const long long count = (long long)columns * rows;
    // The array is created before the receiver is resolved, so the early return below still hands
    // back an array of the requested length with its elements zeroed. The null test on the array
    // covers a failed allocation.
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotColor32), count > 0x7fffffff ? 0 : int(count));
    ProceduralTexture* texture = GetReceiver<ProceduralTexture>(self);
    if (!texture || !array)
        return array;
    // The length is read back from the array itself and not taken from count, so the size given to
    // the texture is the one the destination has. An empty array has no element 0 whose address
    // could be taken, hence the test before the read. The 4 is the element size in bytes, one for
    // each channel of a ColorRGBA32.
    const int length = Scripting::GetArrayLength(array);
    if (length > 0)
        texture->GetPixels32(x, y, columns, rows,
                             static_cast<ColorRGBA32*>(Scripting::GetArrayElementAddress(array, 4, 0)), size_t(length));
    return array;
}

// Each entry is the full managed name, class and method, and pairs by index with kFunctions. The
// names of both classes share one table, with a single nullptr at the very end; a nullptr placed
// between the two groups would end the list early.
const char* const kNames[] = {
    "KavioEngine.ProceduralMaterial::HasProceduralProperty",
    "KavioEngine.ProceduralMaterial::GetProceduralBoolean",
    "KavioEngine.ProceduralMaterial::SetProceduralBoolean",
    "KavioEngine.ProceduralMaterial::GetProceduralFloat",
    "KavioEngine.ProceduralMaterial::SetProceduralFloat",
    "KavioEngine.ProceduralMaterial::GetProceduralVector",
    "KavioEngine.ProceduralMaterial::INTERNAL_CALL_SetProceduralVector",
    "KavioEngine.ProceduralMaterial::GetProceduralColor",
    "KavioEngine.ProceduralMaterial::INTERNAL_CALL_SetProceduralColor",
    "KavioEngine.ProceduralMaterial::GetProceduralEnum",
    "KavioEngine.ProceduralMaterial::SetProceduralEnum",
    "KavioEngine.ProceduralMaterial::GetProceduralTexture",
    "KavioEngine.ProceduralMaterial::SetProceduralTexture",
    "KavioEngine.ProceduralMaterial::IsProceduralPropertyCached",
    "KavioEngine.ProceduralMaterial::CacheProceduralProperty",
    "KavioEngine.ProceduralMaterial::ClearCache",
    "KavioEngine.ProceduralMaterial::get_cacheSize",
    "KavioEngine.ProceduralMaterial::set_cacheSize",
    "KavioEngine.ProceduralMaterial::get_animationUpdateRate",
    "KavioEngine.ProceduralMaterial::set_animationUpdateRate",
    "KavioEngine.ProceduralMaterial::RebuildTextures",
    "KavioEngine.ProceduralMaterial::RebuildTexturesImmediately",
    "KavioEngine.ProceduralMaterial::StopRebuilds",
    "KavioEngine.ProceduralMaterial::get_isProcessing",
    "KavioEngine.ProceduralMaterial::get_isCachedDataAvailable",
    "KavioEngine.ProceduralMaterial::get_isLoadTimeGenerated",
    "KavioEngine.ProceduralMaterial::set_isLoadTimeGenerated",
    "KavioEngine.ProceduralMaterial::get_loadingBehavior",
    "KavioEngine.ProceduralMaterial::get_isSupported",
    "KavioEngine.ProceduralMaterial::get_substanceProcessorUsage",
    "KavioEngine.ProceduralMaterial::set_substanceProcessorUsage",
    "KavioEngine.ProceduralMaterial::get_preset",
    "KavioEngine.ProceduralMaterial::set_preset",
    "KavioEngine.ProceduralMaterial::GetGeneratedTextures",
    "KavioEngine.ProceduralMaterial::GetGeneratedTexture",
    "KavioEngine.ProceduralMaterial::get_isReadable",
    "KavioEngine.ProceduralMaterial::set_isReadable",
    "KavioEngine.ProceduralMaterial::GetProceduralPropertyDescriptions",
    "KavioEngine.ProceduralTexture::GetProceduralOutputType",
    "KavioEngine.ProceduralTexture::GetProceduralMaterial",
    "KavioEngine.ProceduralTexture::get_hasAlpha",
    "KavioEngine.ProceduralTexture::HasBeenGenerated",
    "KavioEngine.ProceduralTexture::get_format",
    "KavioEngine.ProceduralTexture::GetPixels32",
    nullptr,
};

// The order is that of kNames, entry by entry. get_isSupported, at index 28 in both tables, has no
// function in this unit: it is bound to the shared Scripting::ReturnTrue, so it answers true
// without consulting the procedural system. The casts drop the signatures, so a changed parameter
// list has to be matched by hand with the managed declaration.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&HasProceduralProperty),
    reinterpret_cast<const void*>(&GetProceduralBoolean),
    reinterpret_cast<const void*>(&SetProceduralBoolean),
    reinterpret_cast<const void*>(&GetProceduralFloat),
    reinterpret_cast<const void*>(&SetProceduralFloat),
    reinterpret_cast<const void*>(&GetProceduralVector),
    reinterpret_cast<const void*>(&INTERNAL_CALL_SetProceduralVector),
    reinterpret_cast<const void*>(&GetProceduralColor),
    reinterpret_cast<const void*>(&INTERNAL_CALL_SetProceduralColor),
    reinterpret_cast<const void*>(&GetProceduralEnum),
    reinterpret_cast<const void*>(&SetProceduralEnum),
    reinterpret_cast<const void*>(&GetProceduralTexture),
    reinterpret_cast<const void*>(&SetProceduralTexture),
    reinterpret_cast<const void*>(&IsProceduralPropertyCached),
    reinterpret_cast<const void*>(&CacheProceduralProperty),
    reinterpret_cast<const void*>(&ClearCache),
    reinterpret_cast<const void*>(&get_cacheSize),
    reinterpret_cast<const void*>(&set_cacheSize),
    reinterpret_cast<const void*>(&get_animationUpdateRate),
    reinterpret_cast<const void*>(&set_animationUpdateRate),
    reinterpret_cast<const void*>(&RebuildTextures),
    reinterpret_cast<const void*>(&RebuildTexturesImmediately),
    reinterpret_cast<const void*>(&StopRebuilds),
    reinterpret_cast<const void*>(&get_isProcessing),
    reinterpret_cast<const void*>(&get_isCachedDataAvailable),
    reinterpret_cast<const void*>(&get_isLoadTimeGenerated),
    reinterpret_cast<const void*>(&set_isLoadTimeGenerated),
    reinterpret_cast<const void*>(&get_loadingBehavior),
    reinterpret_cast<const void*>(&Scripting::ReturnTrue),
    reinterpret_cast<const void*>(&get_substanceProcessorUsage),
    reinterpret_cast<const void*>(&set_substanceProcessorUsage),
    reinterpret_cast<const void*>(&get_preset),
    reinterpret_cast<const void*>(&set_preset),
    reinterpret_cast<const void*>(&GetGeneratedTextures),
    reinterpret_cast<const void*>(&GetGeneratedTexture),
    reinterpret_cast<const void*>(&get_isReadable),
    reinterpret_cast<const void*>(&set_isReadable),
    reinterpret_cast<const void*>(&GetProceduralPropertyDescriptions),
    reinterpret_cast<const void*>(&GetProceduralOutputType),
    reinterpret_cast<const void*>(&GetProceduralMaterial),
    reinterpret_cast<const void*>(&get_hasAlpha),
    reinterpret_cast<const void*>(&HasBeenGenerated),
    reinterpret_cast<const void*>(&get_format),
    reinterpret_cast<const void*>(&GetPixels32),
    nullptr,
};

// Both tables have 45 entries, 44 calls and the nullptr. An entry missing from one of them stops
// the build, but two exchanged entries pass.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineProceduralMaterialBindings

void RegisterBindingUnit_KavioEngineProceduralMaterial()
{
    // Only pointers to the two static tables are passed, so nothing here has to be kept alive or
    // released afterwards.
    RegisterBindingUnit(KavioEngineProceduralMaterialBindings::kNames,
                        KavioEngineProceduralMaterialBindings::kFunctions);
}
