// The internal calls of GUIElement, GUITexture, GUIText, Font, TextGenerator, GUILayer.
//
// Font calls resolve their receiver (class Font; a missing one raises
// NullReferenceException). A TextGenerator is a pointer wrapper around a
// native generator output that its Init makes and its Dispose frees; every
// other call raises NullReferenceException "GetRef" without one. Main
// thread.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/Math/Rect.h"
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
    kSlotCharacterInfo = 39,
};

// CharacterInfo as the managed struct lays it out: the font's entry without
// its last-used frame, the flag in a 32-bit slot.
struct ManagedCharacterInfo
{
    int index;
    Rectf uv;
    Rectf vert;
    float width;
    int size;
    int style;
    bool flipped;
};
static_assert(sizeof(ManagedCharacterInfo) == 52, "a managed CharacterInfo is 52 bytes");

// ---- Font ---------------------------------------------------------------------

void Font_Internal_CreateFont(MonoObject* wrapper, MonoString* name)
{
    const std::string text = Scripting::ToStdString(name);
    Object* font = Object::Produce(ClassID::Font, 0, kMemBaseObject, kCreateObjectDefault);
    if (!font)
        return;
    ResetAndAwakeObject(*font);
    font->SetName(text.c_str());
    Scripting::ConnectScriptingWrapper(font, wrapper);
}

MonoObject* Font_get_material(MonoObject* self)
{
    Font* font = GetReceiver<Font>(self);
    return font ? Scripting::ScriptingWrapperFor(ResolveInstanceID(font->GetDefaultMaterial().GetInstanceID())) : nullptr;
}

void Font_set_material(MonoObject* self, MonoObject* material)
{
    const int instanceID = Scripting::GetReferenceArgument(material);
    if (Font* font = GetReceiver<Font>(self))
        font->SetDefaultMaterial(PPtr<Object>(instanceID));
}

bool Font_HasCharacter(MonoObject* self, uint16_t character)
{
    Font* font = GetReceiver<Font>(self);
    return font && font->HasCharacter(character, 0, 0);
}

MonoArray* Font_get_fontNames(MonoObject* self)
{
    Font* font = GetReceiver<Font>(self);
    return font ? Scripting::StringVectorToArray(font->GetFontNames()) : nullptr;
}

// The names convert before the receiver is looked up.
void Font_set_fontNames(MonoObject* self, MonoArray* names)
{
    std::vector<std::string> texts;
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
    const std::vector<CharacterInfo>& entries = font->GetCharacterRects();
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotCharacterInfo), int(entries.size()));
    if (!array)
        return nullptr;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const CharacterInfo& entry = entries[i];
        ManagedCharacterInfo info {entry.index, entry.uv, entry.vert, entry.width, entry.size, entry.style,
                                   entry.flipped};
        std::memcpy(Scripting::GetArrayElementAddress(array, sizeof(ManagedCharacterInfo), int(i)), &info,
                    sizeof(info));
    }
    return array;
}

void Font_set_characterInfo(MonoObject* self, MonoArray* infos)
{
    const int count = Scripting::GetArrayLengthOrZero(infos);
    std::vector<CharacterInfo> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ManagedCharacterInfo info;
        std::memcpy(&info, Scripting::GetArrayElementAddress(infos, sizeof(ManagedCharacterInfo), i), sizeof(info));
        CharacterInfo& entry = entries[size_t(i)];
        entry.index = info.index;
        entry.uv = info.uv;
        entry.vert = info.vert;
        entry.width = info.width;
        entry.size = info.size;
        entry.style = info.style;
        entry.flipped = info.flipped;
        entry.lastUsedFrame = 0;
    }
    Font* font = GetReceiver<Font>(self);
    if (!font)
        return;
    font->GetCharacterRects() = std::move(entries);
    font->CacheRects();
}

void Font_RequestCharactersInTexture(MonoObject* self, MonoString* characters, int size, int style)
{
    const UTF16String text(Scripting::ToStdString(characters));
    if (Font* font = GetReceiver<Font>(self))
        font->RequestCharacters(text.GetText(), text.GetLength(), size, style, std::vector<TextFormatChange>());
}

// A character the texture lacks leaves the caller's record as it was.
bool Font_GetCharacterInfo(MonoObject* self, uint16_t character, ManagedCharacterInfo* info, int size, int style)
{
    Font* font = GetReceiver<Font>(self);
    if (!font || !font->HasCharacterInTexture(character, size, style))
        return false;
    info->index = character;
    info->size = size;
    info->style = style;
    font->GetCharacterInfo(character, size, style, info->vert, info->uv, info->flipped);
    info->width = font->GetCharacterWidth(character, size, style);
    return true;
}

bool Font_get_dynamic(MonoObject* self)
{
    Font* font = GetReceiver<Font>(self);
    return font && font->IsDynamic();
}

// ---- TextGenerator ------------------------------------------------------------

TextGeneratorOutput* Generator(MonoObject* self)
{
    return Scripting::GetPointerReceiver<TextGeneratorOutput>(self);
}

void TextGenerator_Init(MonoObject* self)
{
    Scripting::SetWrapperPointer(self, new TextGeneratorOutput());
}

void TextGenerator_Dispose(MonoObject* self)
{
    delete static_cast<TextGeneratorOutput*>(Scripting::GetWrapperPointer(self));
    Scripting::SetWrapperPointer(self, nullptr);
}

bool TextGenerator_INTERNAL_CALL_Populate_Internal(MonoObject* self, MonoString* text, MonoObject* font,
                                                   const ColorRGBA* color, int fontSize, int fontStyle, bool richText,
                                                   int fitMode, int anchor, const Vector2f* extents,
                                                   const Vector2f* pivot)
{
    const std::string utf8 = Scripting::ToStdString(text);
    TextGeneratorSettings settings;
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
    TextGenerator::Populate(*output, utf8, settings);
    return output->valid;
}

Rectf TextGenerator_get_rectExtents(MonoObject* self)
{
    TextGeneratorOutput* output = Generator(self);
    return output ? Rectf(0.0f, 0.0f, output->extentsWidth, output->extentsHeight) : Rectf();
}

int TextGenerator_get_vertexCount(MonoObject* self)
{
    TextGeneratorOutput* output = Generator(self);
    return output ? output->GetVertexCount() : 0;
}

int TextGenerator_get_characterCount(MonoObject* self)
{
    TextGeneratorOutput* output = Generator(self);
    return output && output->valid ? int(output->characters.size()) : 0;
}

int TextGenerator_get_lineCount(MonoObject* self)
{
    TextGeneratorOutput* output = Generator(self);
    return output && output->valid ? int(output->lines.size()) : 0;
}

// Copies min(count, array length) elements of the last population into the
// front of the array.
template <class Element>
void CopyInto(MonoArray* array, const Element* data, int count)
{
    const int length = Scripting::GetArrayLengthOrZero(array);
    const int copied = count < length ? count : length;
    if (copied > 0)
        std::memcpy(Scripting::GetArrayElementAddress(array, sizeof(Element), 0), data, size_t(copied) * sizeof(Element));
}

void TextGenerator_GetVerts(MonoObject* self, MonoArray* vertices)
{
    if (TextGeneratorOutput* output = Generator(self))
        CopyInto(vertices, output->vertices.data(), output->GetVertexCount());
}

void TextGenerator_GetCharacters(MonoObject* self, MonoArray* characters)
{
    if (TextGeneratorOutput* output = Generator(self))
        CopyInto(characters, output->characters.data(), output->valid ? int(output->characters.size()) : 0);
}

void TextGenerator_GetLines(MonoObject* self, MonoArray* lines)
{
    if (TextGeneratorOutput* output = Generator(self))
        CopyInto(lines, output->lines.data(), output->valid ? int(output->lines.size()) : 0);
}

const char* const kNames[] = {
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
    nullptr,
};

const void* const kFunctions[] = {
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
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGUIElementBindings

void RegisterBindingUnit_KavioEngineGUIElement()
{
    RegisterBindingUnit(KavioEngineGUIElementBindings::kNames, KavioEngineGUIElementBindings::kFunctions);
}
