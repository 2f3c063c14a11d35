// The rendering unit's TextMesh calls.
//
// Every call resolves its receiver (class TextMesh; a missing one raises
// NullReferenceException and the call returns at once). Getters read the
// field; setters go through the component's own setters, which store the
// value and rebuild the text mesh only when it changed. Colours cross as
// four floats and are kept as bytes. Main thread.

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"

namespace KavioEngineGraphicsBindings
{
using Scripting::GetReceiver;

// The expression is pasted into the body, so it can use the local named mesh, and it runs only
// once the receiver is known to exist. The type(...) cast turns what the component returns into
// the type handed to the script, and type() gives 0, 0.0f or false when there is no receiver.
#define TEXTMESH_GETTER(name, type, expression)                                                                        \
    type TextMesh_##name(MonoObject* self)                                                                             \
    {                                                                                                                  \
        TextMesh* mesh = GetReceiver<TextMesh>(self);                                                                  \
        return mesh ? type(expression) : type();                                                                       \
    }
// The statement relies on the names mesh and value, so renaming either in the macro breaks the
// uses below. It becomes the whole body of the if and must stay a single statement, passed without
// its semicolon.
#define TEXTMESH_SETTER(name, type, statement)                                                                         \
    void TextMesh_##name(MonoObject* self, type value)                                                                 \
    {                                                                                                                  \
        if (TextMesh* mesh = GetReceiver<TextMesh>(self))                                                              \
            statement;                                                                                                 \
    }

// For example, this line defines int TextMesh_get_fontSize(MonoObject* self), which returns
// int(mesh->GetFontSize()), or 0 without a receiver. Style, alignment and anchor cross as plain
// ints, and no range is checked here.
TEXTMESH_GETTER(get_fontSize, int, mesh->GetFontSize())
TEXTMESH_SETTER(set_fontSize, int, mesh->SetFontSize(value))
TEXTMESH_GETTER(get_fontStyle, int, mesh->GetFontStyle())
TEXTMESH_SETTER(set_fontStyle, int, mesh->SetFontStyle(value))
TEXTMESH_GETTER(get_offsetZ, float, mesh->GetOffsetZ())
TEXTMESH_SETTER(set_offsetZ, float, mesh->SetOffsetZ(value))
TEXTMESH_GETTER(get_alignment, int, mesh->GetAlignment())
TEXTMESH_SETTER(set_alignment, int, mesh->SetAlignment(value))
TEXTMESH_GETTER(get_anchor, int, mesh->GetAnchor())
TEXTMESH_SETTER(set_anchor, int, mesh->SetAnchor(value))
TEXTMESH_GETTER(get_characterSize, float, mesh->GetCharacterSize())
TEXTMESH_SETTER(set_characterSize, float, mesh->SetCharacterSize(value))
TEXTMESH_GETTER(get_lineSpacing, float, mesh->GetLineSpacing())
TEXTMESH_SETTER(set_lineSpacing, float, mesh->SetLineSpacing(value))
TEXTMESH_GETTER(get_tabSize, float, mesh->GetTabSize())
TEXTMESH_SETTER(set_tabSize, float, mesh->SetTabSize(value))
TEXTMESH_GETTER(get_richText, bool, mesh->GetRichText())
TEXTMESH_SETTER(set_richText, bool, mesh->SetRichText(value))

#undef TEXTMESH_GETTER
#undef TEXTMESH_SETTER

MonoString* TextMesh_get_text(MonoObject* self)
{
    TextMesh* mesh = GetReceiver<TextMesh>(self);
    // A missing receiver gives a null string, not an empty one.
    return mesh ? Scripting::StringToManaged(mesh->GetText()) : nullptr;
}

// The text converts before the receiver is looked up, as every string
// argument does.
void TextMesh_set_text(MonoObject* self, MonoString* text)
{
    // The local copy keeps the converted text alive until SetText returns.
    const std::string utf8 = Scripting::ToStdString(text);
    if (TextMesh* mesh = GetReceiver<TextMesh>(self))
        mesh->SetText(utf8);
}

MonoObject* TextMesh_get_font(MonoObject* self)
{
    TextMesh* mesh = GetReceiver<TextMesh>(self);
    // The script gets the font's managed wrapper, not a native pointer.
    return mesh ? Scripting::ScriptingWrapperFor(mesh->GetFont()) : nullptr;
}

void TextMesh_set_font(MonoObject* self, MonoObject* font)
{
    // The font argument is reduced to an instance ID and rebuilt as a PPtr, so no native font is
    // loaded or looked up in this function. The conversion runs before the receiver lookup, as in
    // set_text.
    const int instanceID = Scripting::GetReferenceArgument(font);
    if (TextMesh* mesh = GetReceiver<TextMesh>(self))
        mesh->SetFont(PPtr<Font>(instanceID));
}

void TextMesh_INTERNAL_get_color(MonoObject* self, ColorRGBA* value)
{
    // Without a receiver, *value is left untouched, so the caller's colour keeps what it held
    // before the call.
    if (TextMesh* mesh = GetReceiver<TextMesh>(self))
        *value = Scripting::BytesToColor(mesh->GetColor());
}

void TextMesh_INTERNAL_set_color(MonoObject* self, const ColorRGBA* value)
{
    // The pointer is read only after the receiver is found, and it must then point at a valid
    // colour.
    if (TextMesh* mesh = GetReceiver<TextMesh>(self))
        mesh->SetColor(Scripting::ColorToBytes(*value));
}
} // namespace KavioEngineGraphicsBindings
