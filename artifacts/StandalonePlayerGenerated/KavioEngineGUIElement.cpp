// The internal calls of GUIElement, GUITexture, GUIText, Font, TextGenerator, GUILayer.
//
// Font and GUI element calls resolve their receiver (classes Font,
// GUIElement, GUITexture, GUIText, GUILayer; a missing one raises
// NullReferenceException). A camera argument stands for its pixel
// rectangle, null for the whole screen. A TextGenerator is a pointer wrapper around a
// native generator output that its Init makes and its Dispose frees; every
// other call raises NullReferenceException "GetRef" without one. Main
// thread.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/UTF16String.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGUIElementBindings
{
using Scripting::GetReceiver;

enum : int
{
    // Position of the CharacterInfo class in the common scripting classes, used to create the
    // array in Font_get_characterInfo.
    kSlotCharacterInfo = 39,
};

// CharacterInfo as the managed struct lays it out: the font's entry without
// its last-used frame, the flag in a 32-bit slot.
struct ManagedCharacterInfo
{
    // The character's code: Font_GetCharacterInfo stores the requested character here, so 'A'
    // gives 65.
    int index;
    Rectf uv;
    Rectf vert;
    float width;
    int size;
    int style;
    // One byte at offset 48; the three bytes after it are padding that fills the 32-bit slot.
    bool flipped;
};
// Guards the array copies below, which step through managed memory by this size: 4 + 16 + 16 + 4 +
// 4 + 4 = 48 bytes, then the flag with its padding makes 52.
static_assert(sizeof(ManagedCharacterInfo) == 52, "a managed CharacterInfo is 52 bytes");

// ---- Font ---------------------------------------------------------------------

void Font_Internal_CreateFont(MonoObject* wrapper, MonoString* name)
{
    const std::string text = Scripting::ToStdString(name);
    // If no font can be produced, the function returns with the managed wrapper still unconnected.
    Object* font = Object::Produce(ClassID::Font, 0, kMemBaseObject, kCreateObjectDefault);
    if (!font)
        return;
    // The new object is brought into its default, awake state before the name is set, so the reset
    // cannot undo the name.
    ResetAndAwakeObject(*font);
    font->SetName(text.c_str());
    // Connecting comes last, so the wrapper refers to a font that is already set up.
    Scripting::ConnectScriptingWrapper(font, wrapper);
}

MonoObject* Font_get_material(MonoObject* self)
{
    Font* font = GetReceiver<Font>(self);
    // The font holds a reference by instance ID; it is resolved to an object at each call, then
    // wrapped for the managed side.
    return font ? Scripting::ScriptingWrapperFor(ResolveInstanceID(font->GetDefaultMaterial().GetInstanceID())) : nullptr;
}

void Font_set_material(MonoObject* self, MonoObject* material)
{
    // Takes just the instance ID, so the material object itself is not resolved here; that happens
    // when the reference is read.
    const int instanceID = Scripting::GetReferenceArgument(material);
    if (Font* font = GetReceiver<Font>(self))
        font->SetDefaultMaterial(PPtr<Object>(instanceID));
}

bool Font_HasCharacter(MonoObject* self, uint16_t character)
{
    Font* font = GetReceiver<Font>(self);
    // Asks with size 0 and style 0, as scripts give neither here. Whether the character is already
    // in the texture is a different question, which Font_GetCharacterInfo asks.
    return font && font->HasCharacter(character, 0, 0);
}

MonoArray* Font_get_fontNames(MonoObject* self)
{
    Font* font = GetReceiver<Font>(self);
    // Without a font the result is null; a font without names gives whatever array the conversion
    // makes of an empty list.
    return font ? Scripting::StringVectorToArray(font->GetFontNames()) : nullptr;
}

// The names convert before the receiver is looked up.
void Font_set_fontNames(MonoObject* self, MonoArray* names)
{
    std::vector<std::string> texts;
    // A null array counts as length 0, so passing null sets an empty list of names.
    const int count = Scripting::GetArrayLengthOrZero(names);
    texts.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        texts.push_back(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(names, i))));
    if (Font* font = GetReceiver<Font>(self))
        font->SetFontNames(texts);
}

MonoArray* Font_get_characterInfo(MonoObject* self)
{
    Font* font = GetReceiver<Font>(self);
    if (!font)
        return nullptr;
    // A reference to the font's own list, not a copy; the loop below copies it entry by entry into
    // the managed array.
    const std::vector<CharacterInfo>& entries = font->GetCharacterRects();
    // An array of structs, so the elements lie inline in it and can be filled by memcpy without a
    // managed object per entry.
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotCharacterInfo), int(entries.size()));
    if (!array)
        return nullptr;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const CharacterInfo& entry = entries[i];
        // The braces fill the struct by position, so this order must follow the fields of
        // ManagedCharacterInfo. The entry's last-used frame has no place there and is dropped.
        ManagedCharacterInfo info {entry.index, entry.uv, entry.vert, entry.width, entry.size, entry.style,
                                   entry.flipped};
        // The element size gives the stride: entry 2 starts 104 bytes after entry 0.
        std::memcpy(Scripting::GetArrayElementAddress(array, sizeof(ManagedCharacterInfo), int(i)), &info,
                    sizeof(info));
    }
    return array;
}

void Font_set_characterInfo(MonoObject* self, MonoArray* infos)
{
    const int count = Scripting::GetArrayLengthOrZero(infos);
    // All entries are converted before the font is looked up, so the font's list is replaced in
    // one step. A null or empty array ends up clearing the list.
    std::vector<CharacterInfo> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ManagedCharacterInfo info;
        // Copied into a local struct first, since the native entry has a different layout with one
        // more field; the fields are then assigned one at a time.
        std::memcpy(&info, Scripting::GetArrayElementAddress(infos, sizeof(ManagedCharacterInfo), i), sizeof(info));
        CharacterInfo& entry = entries[size_t(i)];
        entry.index = info.index;
        entry.uv = info.uv;
        entry.vert = info.vert;
        entry.width = info.width;
        entry.size = info.size;
        entry.style = info.style;
        entry.flipped = info.flipped;
        // Scripts cannot supply this field, so a list that is read and set back loses its old
        // last-used frames.
        entry.lastUsedFrame = 0;
    }
    Font* font = GetReceiver<Font>(self);
    if (!font)
        return;
    // Writes through the reference that the getter returns. The local list is not used after this
    // point.
    font->GetCharacterRects() = std::move(entries);
    // Has to run after the new list is in place, because the font's cached data is derived from
    // those entries.
    font->CacheRects();
}

void Font_RequestCharactersInTexture(MonoObject* self, MonoString* characters, int size, int style)
{
    // The font wants UTF-16 units and their count, so the string goes from managed to UTF-8 and
    // then to UTF-16.
    const UTF16String text(Scripting::ToStdString(characters));
    // The empty list of format changes means that the whole text is requested in the one given
    // size and style.
    if (Font* font = GetReceiver<Font>(self))
        font->RequestCharacters(text.GetText(), text.GetLength(), size, style, std::vector<TextFormatChange>());
}

// A character the texture lacks leaves the caller's record as it was.
bool Font_GetCharacterInfo(MonoObject* self, uint16_t character, ManagedCharacterInfo* info, int size, int style)
{
    Font* font = GetReceiver<Font>(self);
    // Looks for the character at exactly this size and style, as the texture may hold it at one
    // size and not at another. For a dynamic font, scripts call RequestCharactersInTexture first.
    if (!font || !font->HasCharacterInTexture(character, size, style))
        return false;
    // From here on the call cannot fail, so the record is either filled completely or not touched.
    info->index = character;
    info->size = size;
    info->style = style;
    // Takes vert before uv, the reverse of the struct's field order; both are rectangles, so
    // swapping them would compile. Width is not part of this call and is fetched separately.
    font->GetCharacterInfo(character, size, style, info->vert, info->uv, info->flipped);
    info->width = font->GetCharacterWidth(character, size, style);
    return true;
}

bool Font_get_dynamic(MonoObject* self)
{
    Font* font = GetReceiver<Font>(self);
    // False also stands for a failed receiver lookup.
    return font && font->IsDynamic();
}

// ---- GUIElement, GUILayer ---------------------------------------------------------

Rectf CameraRectOrScreen(MonoObject* camera)
{
    // Shared by the element calls that take a camera, so hit tests and screen rectangles are
    // worked out against the same area.
    if (Camera* value = Scripting::GetObjectArgument<Camera>(camera))
        return value->GetScreenViewportRect();
    const ScreenManagerInterface& screen = GetScreenManagerInterface();
    // The screen's rectangle starts at the origin: a 1280 by 720 screen gives (0, 0, 1280, 720).
    return Rectf(0.0f, 0.0f, float(screen.GetWidth()), float(screen.GetHeight()));
}

bool GUIElement_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position, MonoObject* camera)
{
    // The camera is resolved before the receiver, so a camera lookup happens even for a missing
    // element.
    const Rectf rect = CameraRectOrScreen(camera);
    GUIElement* element = GetReceiver<GUIElement>(self);
    // The test is two-dimensional: x and y are used and z is ignored.
    return element && element->HitTest(Vector2f(position->x, position->y), rect);
}

Rectf GUIElement_GetScreenRect(MonoObject* self, MonoObject* camera)
{
    const Rectf rect = CameraRectOrScreen(camera);
    GUIElement* element = GetReceiver<GUIElement>(self);
    // Without an element the result is a default rectangle, since the return value has to be
    // something even when an exception is pending.
    return element ? element->GetScreenRect(rect) : Rectf();
}

MonoObject* GUILayer_INTERNAL_CALL_HitTest(MonoObject* self, const Vector3f* position)
{
    GUILayer* layer = GetReceiver<GUILayer>(self);
    // Returns the element that the layer reports at the point. No camera is passed; the layer
    // works out its area itself. As in the element's hit test, z is ignored.
    return layer ? Scripting::ScriptingWrapperFor(layer->HitTest(Vector2f(position->x, position->y))) : nullptr;
}

// ---- GUITexture -----------------------------------------------------------------

void GUITexture_INTERNAL_get_color(MonoObject* self, ColorRGBA* value)
{
    // The result goes out through the pointer and is written for a valid receiver; otherwise the
    // caller's color keeps its old contents.
    if (GUITexture* texture = GetReceiver<GUITexture>(self))
        *value = texture->GetColor();
}

void GUITexture_INTERNAL_set_color(MonoObject* self, const ColorRGBA* value)
{
    if (GUITexture* texture = GetReceiver<GUITexture>(self))
        texture->SetColor(*value);
}

MonoObject* GUITexture_get_texture(MonoObject* self)
{
    GUITexture* texture = GetReceiver<GUITexture>(self);
    // Wraps the texture the element refers to; null comes back when the receiver is missing.
    return texture ? Scripting::ScriptingWrapperFor(texture->GetTexture()) : nullptr;
}

void GUITexture_set_texture(MonoObject* self, MonoObject* value)
{
    // The new image is resolved to an object before the receiver is looked up, as in the other
    // setters that take an object.
    Texture* image = Scripting::GetObjectArgument<Texture>(value);
    if (GUITexture* texture = GetReceiver<GUITexture>(self))
        texture->SetTexture(image);
}

void GUITexture_INTERNAL_get_pixelInset(MonoObject* self, Rectf* value)
{
    // As with the color, the caller's rectangle is written for a valid receiver only.
    if (GUITexture* texture = GetReceiver<GUITexture>(self))
        *value = texture->GetPixelInset();
}

void GUITexture_INTERNAL_set_pixelInset(MonoObject* self, const Rectf* value)
{
    if (GUITexture* texture = GetReceiver<GUITexture>(self))
        texture->SetPixelInset(*value);
}

enum : int
{
    // Position of the RectOffset class in the common scripting classes, used by
    // GUITexture_get_border.
    kSlotRectOffset = 7,
};

// A new RectOffset (its constructor not run) around a new native offset.
MonoObject* GUITexture_get_border(MonoObject* self)
{
    GUITexture* texture = GetReceiver<GUITexture>(self);
    if (!texture)
        return nullptr;
    // The managed wrapper is made before the native offset, so a failed allocation returns without
    // leaving a native offset that nobody owns.
    MonoObject* wrapper =
        KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), Scripting::CommonClass(kSlotRectOffset));
    if (!wrapper)
        return nullptr;
    // Registered as a live script value, which is what GUITexture_set_border later checks for when
    // the same wrapper is passed back.
    RectOffset* offset = NewLiveScriptValue<RectOffset>();
    // The four borders are copied, so the result is a snapshot: changing it affects the texture
    // once it is assigned back through set_border.
    offset->m_Left = texture->GetLeftBorder();
    offset->m_Right = texture->GetRightBorder();
    offset->m_Top = texture->GetTopBorder();
    offset->m_Bottom = texture->GetBottomBorder();
    // Attached after the fields are filled. From here the wrapper is what refers to the native
    // offset.
    SetScriptValuePointer(wrapper, offset);
    return wrapper;
}

void GUITexture_set_border(MonoObject* self, MonoObject* border)
{
    // The receiver is checked before the argument, the reverse of most setters here, so with both
    // missing the receiver's exception is the one raised.
    GUITexture* texture = GetReceiver<GUITexture>(self);
    if (!texture)
        return;
    void* value = Scripting::GetWrapperPointer(border);
    // The address is checked against the live values of this type before it is dereferenced, so a
    // stale or foreign pointer raises instead of being read.
    if (!IsLiveScriptValueOf<RectOffset>(value))
    {
        Scripting::RaiseNullExceptionFormatted("GetRef");
        return;
    }
    const RectOffset& offset = *static_cast<const RectOffset*>(value);
    // All four are ints passed by position as left, right, top, bottom.
    texture->SetBorders(offset.m_Left, offset.m_Right, offset.m_Top, offset.m_Bottom);
}

// ---- GUIText --------------------------------------------------------------------

MonoString* GUIText_get_text(MonoObject* self)
{
    GUIText* text = GetReceiver<GUIText>(self);
    // A missing receiver gives null, not an empty string.
    return text ? Scripting::StringToManaged(text->GetText()) : nullptr;
}

void GUIText_set_text(MonoObject* self, MonoString* value)
{
    // Converted ahead of the receiver lookup, as in the other string setters of this unit.
    const std::string utf8 = Scripting::ToStdString(value);
    if (GUIText* text = GetReceiver<GUIText>(self))
        text->SetText(utf8);
}

// The text's own material, else the built-in "Font.mat"; the first read
// gives the text its own copy, which it keeps.
MonoObject* GUIText_get_material(MonoObject* self)
{
    GUIText* text = GetReceiver<GUIText>(self);
    if (!text)
        return nullptr;
    // This is the text's own reference and may be null, which means that the text uses the
    // default.
    Material* material = text->GetMaterialReference();
    // With neither an own material nor the built-in one, the getter returns null below and leaves
    // the text unchanged.
    if (!material)
        material = static_cast<Material*>(GetBuiltinResourcesInterface().Find(int(ClassID::Material), "Font.mat"));
    if (!material)
        return nullptr;
    // The text is passed as the owner. The function can return its argument when that is already
    // the text's copy, so repeated reads do not pile up copies.
    Material* copy = Material::CreateInstanceCopy(material, text);
    // Storing the copy makes later reads find it, and keeps script changes away from the shared
    // material. Reading this property can therefore change the text.
    if (copy != material)
        text->SetMaterial(PPtr<Material>(copy));
    return Scripting::ScriptingWrapperFor(copy);
}

void GUIText_set_material(MonoObject* self, MonoObject* value)
{
    // Resolved to an object and stored as given; the private copy is made by a later read through
    // GUIText_get_material, not here.
    Material* material = Scripting::GetObjectArgument<Material>(value);
    if (GUIText* text = GetReceiver<GUIText>(self))
        text->SetMaterial(PPtr<Material>(material));
}

void GUIText_Internal_GetPixelOffset(MonoObject* self, Vector2f* value)
{
    // Writes the caller's vector for a valid receiver only.
    if (GUIText* text = GetReceiver<GUIText>(self))
        *value = text->GetPixelOffset();
}

void GUIText_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const Vector2f* value)
{
    // The vector is read while the call runs; its address is not kept by this function.
    if (GUIText* text = GetReceiver<GUIText>(self))
        text->SetPixelOffset(*value);
}

MonoObject* GUIText_get_font(MonoObject* self)
{
    GUIText* text = GetReceiver<GUIText>(self);
    // Null when the receiver is missing.
    return text ? Scripting::ScriptingWrapperFor(text->GetFont()) : nullptr;
}

void GUIText_set_font(MonoObject* self, MonoObject* value)
{
    // The font goes in by instance ID, as the material does in Font_set_material, without
    // resolving the object here.
    const int instanceID = Scripting::GetReferenceArgument(value);
    if (GUIText* text = GetReceiver<GUIText>(self))
        text->SetFont(PPtr<Font>(instanceID));
}

// Defines a getter and a setter for one plain property. The getter converts to `type` and gives
// its zero value without a receiver; the setter passes the value on as it is. Both names get the
// GUIText_ prefix, so they must match the entries in kFunctions.
#define GUITEXT_FIELD(getter, setter, type, get, set)                                                                      type GUIText_##getter(MonoObject* self)                                                                                {                                                                                                                          GUIText* text = GetReceiver<GUIText>(self);                                                                            return text ? type(text->get()) : type();                                                                          }                                                                                                                      void GUIText_##setter(MonoObject* self, type value)                                                                    {                                                                                                                          if (GUIText* text = GetReceiver<GUIText>(self))                                                                            text->set(value);                                                                                              }

// Enumerations such as alignment, anchor and font style cross as ints. The type given here is the
// one of the managed signature, and the macro converts the native value to it.
GUITEXT_FIELD(get_alignment, set_alignment, int, GetAlignment, SetAlignment)
GUITEXT_FIELD(get_anchor, set_anchor, int, GetAnchor, SetAnchor)
GUITEXT_FIELD(get_lineSpacing, set_lineSpacing, float, GetLineSpacing, SetLineSpacing)
GUITEXT_FIELD(get_tabSize, set_tabSize, float, GetTabSize, SetTabSize)
GUITEXT_FIELD(get_fontSize, set_fontSize, int, GetFontSize, SetFontSize)
GUITEXT_FIELD(get_fontStyle, set_fontStyle, int, GetFontStyle, SetFontStyle)
GUITEXT_FIELD(get_richText, set_richText, bool, GetRichText, SetRichText)

#undef GUITEXT_FIELD

void GUIText_INTERNAL_get_color(MonoObject* self, ColorRGBA* value)
{
    // The text stores its color in bytes while scripts use floats, so a value read back is a
    // multiple of 1/255: 0.5 does not return exactly.
    if (GUIText* text = GetReceiver<GUIText>(self))
        *value = Scripting::BytesToColor(text->GetColor());
}

void GUIText_INTERNAL_set_color(MonoObject* self, const ColorRGBA* value)
{
    // The conversion to bytes happens here, so finer differences between two colors are lost when
    // they are stored.
    if (GUIText* text = GetReceiver<GUIText>(self))
        text->SetColor(Scripting::ColorToBytes(*value));
}

// ---- TextGenerator ------------------------------------------------------------

TextGeneratorOutput* Generator(MonoObject* self)
{
    // Raises and gives null when the wrapper has no native output, so each caller below tests the
    // result before using it.
    return Scripting::GetPointerReceiver<TextGeneratorOutput>(self);
}

void TextGenerator_Init(MonoObject* self)
{
    // The wrapper is the sole holder of this object, and TextGenerator_Dispose is what frees it.
    Scripting::SetWrapperPointer(self, new TextGeneratorOutput());
}

void TextGenerator_Dispose(MonoObject* self)
{
    // Reads the pointer without Generator, so disposing twice raises nothing: the second time it
    // is null, and deleting null does nothing.
    delete static_cast<TextGeneratorOutput*>(Scripting::GetWrapperPointer(self));
    // Without this, later calls would go on with the freed output.
    Scripting::SetWrapperPointer(self, nullptr);
}

bool TextGenerator_INTERNAL_CALL_Populate_Internal(MonoObject* self, MonoString* text, MonoObject* font,
                                                   const ColorRGBA* color, int fontSize, int fontStyle, bool richText,
                                                   int fitMode, int anchor, const Vector2f* extents,
                                                   const Vector2f* pivot)
{
    // The text and all settings are prepared before the generator is looked up; a missing
    // generator then returns false with no text laid out.
    const std::string utf8 = Scripting::ToStdString(text);
    TextGeneratorSettings settings;
    // The script's float color becomes four bytes, the form that the settings hold.
    ColorRGBAfToRGBA32(*color, settings.color);
    settings.font = Scripting::GetObjectArgument<Font>(font);
    settings.fontSize = fontSize;
    settings.fontStyle = fontStyle;
    settings.richText = richText;
    settings.fitMode = fitMode;
    settings.anchor = anchor;
    settings.extents = *extents;
    settings.pivot = *pivot;
    settings.deviceColorOrder = false;
    TextGeneratorOutput* output = Generator(self);
    if (!output)
        return false;
    // Fills the wrapper's existing output in place. The counts and copies below read from it, so
    // they describe the latest population.
    TextGenerator::Populate(*output, utf8, settings);
    // The flag stays in the output, where the character and line calls consult it again.
    return output->valid;
}

Rectf TextGenerator_get_rectExtents(MonoObject* self)
{
    TextGeneratorOutput* output = Generator(self);
    // The rectangle starts at the origin and takes its width and height from the output, not from
    // the extents the script passed in.
    return output ? Rectf(0.0f, 0.0f, output->extentsWidth, output->extentsHeight) : Rectf();
}

int TextGenerator_get_vertexCount(MonoObject* self)
{
    TextGeneratorOutput* output = Generator(self);
    // The output decides this number itself; TextGenerator_GetVerts uses the same call, so an
    // array of this length receives all vertices.
    return output ? output->GetVertexCount() : 0;
}

int TextGenerator_get_characterCount(MonoObject* self)
{
    TextGeneratorOutput* output = Generator(self);
    // An output that is not valid counts as having no characters, whatever its list holds.
    // TextGenerator_GetCharacters applies the same rule, so count and copy agree.
    return output && output->valid ? int(output->characters.size()) : 0;
}

int TextGenerator_get_lineCount(MonoObject* self)
{
    TextGeneratorOutput* output = Generator(self);
    // Zero for an output that is not valid, in step with TextGenerator_GetLines.
    return output && output->valid ? int(output->lines.size()) : 0;
}

// Copies min(count, array length) elements of the last population into the
// front of the array.
template <class Element>
void CopyInto(MonoArray* array, const Element* data, int count)
{
    const int length = Scripting::GetArrayLengthOrZero(array);
    // With 6 elements and an array of 4, the first 4 are copied; with an array of 10, all 6 are
    // copied and the last 4 places keep what they held.
    const int copied = count < length ? count : length;
    // The elements are copied as raw bytes, so Element must have the same size and layout as the
    // managed struct. Nothing to copy, as with a null array, skips the address lookup of element
    // 0.
    if (copied > 0)
        std::memcpy(Scripting::GetArrayElementAddress(array, sizeof(Element), 0), data, size_t(copied) * sizeof(Element));
}

void TextGenerator_GetVerts(MonoObject* self, MonoArray* vertices)
{
    // Scripts size the array beforehand, typically by get_vertexCount; a shorter one just receives
    // fewer vertices.
    if (TextGeneratorOutput* output = Generator(self))
        CopyInto(vertices, output->vertices.data(), output->GetVertexCount());
}

void TextGenerator_GetCharacters(MonoObject* self, MonoArray* characters)
{
    // A count of 0 for an output that is not valid leaves the caller's array untouched.
    if (TextGeneratorOutput* output = Generator(self))
        CopyInto(characters, output->characters.data(), output->valid ? int(output->characters.size()) : 0);
}

void TextGenerator_GetLines(MonoObject* self, MonoArray* lines)
{
    // Same rule as for the characters: lines are copied from a valid output only.
    if (TextGeneratorOutput* output = Generator(self))
        CopyInto(lines, output->lines.data(), output->valid ? int(output->lines.size()) : 0);
}

// Names are grouped by managed class, and the classes share one list. Position links each name to
// kFunctions, and the null ends the list.
const char* const kNames[] = {
    "KavioEngine.GUIElement::INTERNAL_CALL_HitTest",
    "KavioEngine.GUIElement::GetScreenRect",
    "KavioEngine.GUITexture::INTERNAL_get_color",
    "KavioEngine.GUITexture::INTERNAL_set_color",
    "KavioEngine.GUITexture::get_texture",
    "KavioEngine.GUITexture::set_texture",
    "KavioEngine.GUITexture::INTERNAL_get_pixelInset",
    "KavioEngine.GUITexture::INTERNAL_set_pixelInset",
    "KavioEngine.GUITexture::get_border",
    "KavioEngine.GUITexture::set_border",
    "KavioEngine.GUIText::get_text",
    "KavioEngine.GUIText::set_text",
    "KavioEngine.GUIText::get_material",
    "KavioEngine.GUIText::set_material",
    "KavioEngine.GUIText::Internal_GetPixelOffset",
    "KavioEngine.GUIText::INTERNAL_CALL_Internal_SetPixelOffset",
    "KavioEngine.GUIText::get_font",
    "KavioEngine.GUIText::set_font",
    "KavioEngine.GUIText::get_alignment",
    "KavioEngine.GUIText::set_alignment",
    "KavioEngine.GUIText::get_anchor",
    "KavioEngine.GUIText::set_anchor",
    "KavioEngine.GUIText::get_lineSpacing",
    "KavioEngine.GUIText::set_lineSpacing",
    "KavioEngine.GUIText::get_tabSize",
    "KavioEngine.GUIText::set_tabSize",
    "KavioEngine.GUIText::get_fontSize",
    "KavioEngine.GUIText::set_fontSize",
    "KavioEngine.GUIText::get_fontStyle",
    "KavioEngine.GUIText::set_fontStyle",
    "KavioEngine.GUIText::get_richText",
    "KavioEngine.GUIText::set_richText",
    "KavioEngine.GUIText::INTERNAL_get_color",
    "KavioEngine.GUIText::INTERNAL_set_color",
    "KavioEngine.Font::Internal_CreateFont",
    "KavioEngine.Font::get_material",
    "KavioEngine.Font::set_material",
    "KavioEngine.Font::HasCharacter",
    "KavioEngine.Font::get_fontNames",
    "KavioEngine.Font::set_fontNames",
    "KavioEngine.Font::get_characterInfo",
    "KavioEngine.Font::set_characterInfo",
    "KavioEngine.Font::RequestCharactersInTexture",
    "KavioEngine.Font::GetCharacterInfo",
    "KavioEngine.Font::get_dynamic",
    "KavioEngine.TextGenerator::Init",
    "KavioEngine.TextGenerator::Dispose",
    "KavioEngine.TextGenerator::INTERNAL_CALL_Populate_Internal",
    "KavioEngine.TextGenerator::get_rectExtents",
    "KavioEngine.TextGenerator::get_vertexCount",
    "KavioEngine.TextGenerator::GetVerts",
    "KavioEngine.TextGenerator::get_characterCount",
    "KavioEngine.TextGenerator::GetCharacters",
    "KavioEngine.TextGenerator::get_lineCount",
    "KavioEngine.TextGenerator::GetLines",
    "KavioEngine.GUILayer::INTERNAL_CALL_HitTest",
    nullptr,
};

// The prefixes on the functions keep members of the same name apart, such as get_material of Font
// and of GUIText; the table is where each is tied to its class.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&GUIElement_INTERNAL_CALL_HitTest),
    reinterpret_cast<const void*>(&GUIElement_GetScreenRect),
    reinterpret_cast<const void*>(&GUITexture_INTERNAL_get_color),
    reinterpret_cast<const void*>(&GUITexture_INTERNAL_set_color),
    reinterpret_cast<const void*>(&GUITexture_get_texture),
    reinterpret_cast<const void*>(&GUITexture_set_texture),
    reinterpret_cast<const void*>(&GUITexture_INTERNAL_get_pixelInset),
    reinterpret_cast<const void*>(&GUITexture_INTERNAL_set_pixelInset),
    reinterpret_cast<const void*>(&GUITexture_get_border),
    reinterpret_cast<const void*>(&GUITexture_set_border),
    reinterpret_cast<const void*>(&GUIText_get_text),
    reinterpret_cast<const void*>(&GUIText_set_text),
    reinterpret_cast<const void*>(&GUIText_get_material),
    reinterpret_cast<const void*>(&GUIText_set_material),
    reinterpret_cast<const void*>(&GUIText_Internal_GetPixelOffset),
    reinterpret_cast<const void*>(&GUIText_INTERNAL_CALL_Internal_SetPixelOffset),
    reinterpret_cast<const void*>(&GUIText_get_font),
    reinterpret_cast<const void*>(&GUIText_set_font),
    reinterpret_cast<const void*>(&GUIText_get_alignment),
    reinterpret_cast<const void*>(&GUIText_set_alignment),
    reinterpret_cast<const void*>(&GUIText_get_anchor),
    reinterpret_cast<const void*>(&GUIText_set_anchor),
    reinterpret_cast<const void*>(&GUIText_get_lineSpacing),
    reinterpret_cast<const void*>(&GUIText_set_lineSpacing),
    reinterpret_cast<const void*>(&GUIText_get_tabSize),
    reinterpret_cast<const void*>(&GUIText_set_tabSize),
    reinterpret_cast<const void*>(&GUIText_get_fontSize),
    reinterpret_cast<const void*>(&GUIText_set_fontSize),
    reinterpret_cast<const void*>(&GUIText_get_fontStyle),
    reinterpret_cast<const void*>(&GUIText_set_fontStyle),
    reinterpret_cast<const void*>(&GUIText_get_richText),
    reinterpret_cast<const void*>(&GUIText_set_richText),
    reinterpret_cast<const void*>(&GUIText_INTERNAL_get_color),
    reinterpret_cast<const void*>(&GUIText_INTERNAL_set_color),
    reinterpret_cast<const void*>(&Font_Internal_CreateFont),
    reinterpret_cast<const void*>(&Font_get_material),
    reinterpret_cast<const void*>(&Font_set_material),
    reinterpret_cast<const void*>(&Font_HasCharacter),
    reinterpret_cast<const void*>(&Font_get_fontNames),
    reinterpret_cast<const void*>(&Font_set_fontNames),
    reinterpret_cast<const void*>(&Font_get_characterInfo),
    reinterpret_cast<const void*>(&Font_set_characterInfo),
    reinterpret_cast<const void*>(&Font_RequestCharactersInTexture),
    reinterpret_cast<const void*>(&Font_GetCharacterInfo),
    reinterpret_cast<const void*>(&Font_get_dynamic),
    reinterpret_cast<const void*>(&TextGenerator_Init),
    reinterpret_cast<const void*>(&TextGenerator_Dispose),
    reinterpret_cast<const void*>(&TextGenerator_INTERNAL_CALL_Populate_Internal),
    reinterpret_cast<const void*>(&TextGenerator_get_rectExtents),
    reinterpret_cast<const void*>(&TextGenerator_get_vertexCount),
    reinterpret_cast<const void*>(&TextGenerator_GetVerts),
    reinterpret_cast<const void*>(&TextGenerator_get_characterCount),
    reinterpret_cast<const void*>(&TextGenerator_GetCharacters),
    reinterpret_cast<const void*>(&TextGenerator_get_lineCount),
    reinterpret_cast<const void*>(&TextGenerator_GetLines),
    reinterpret_cast<const void*>(&GUILayer_INTERNAL_CALL_HitTest),
    nullptr,
};

// Checks that both arrays have the same number of entries, 57 with the terminator. A wrong order
// passes, and a call would then reach a function with another signature.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGUIElementBindings

// Hands over the calls of all six classes at once, so no class of this unit has a registration of
// its own.
void RegisterBindingUnit_KavioEngineGUIElement()
{
    RegisterBindingUnit(KavioEngineGUIElementBindings::kNames, KavioEngineGUIElementBindings::kFunctions);
}
