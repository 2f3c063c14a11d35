// The internal calls of GUIStyleState, RectOffset, GUIStyle.
//
// The three managed classes are pointer wrappers. A wrapper's value is one
// the runtime made (its Init or InitCopy, or a script field's value) or an
// address inside a live style that GetStyleStatePtr or GetRectOffsetPtr lent
// out; any other address, and a missing one, raises NullReferenceException
// "GetRef". State and offset indices outside 0-7 and 0-3 raise
// ArgumentException. Field values are stored unchecked, booleans as 0 or 1.
// The constructors and finalizers of RectOffset and GUIStyle are the
// scripting host's value wrappers' (script fields make these values too);
// GUIStyleState's are here, over the same tracked values. Main thread
// (Cleanup also on the collector's finalizer thread).

#include <string>

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"
#include "Runtime/Text/Font.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGUIStyleBindings
{
using GUIBindings::GetValueArgument;
using GUIBindings::GetValueReceiver;

// Both counts serve twice: as the size of the table that turns an index into a member, and as the
// limit given to CheckIndex. A count raised without a new table entry would let CheckIndex pass an
// index whose slot holds a null pointer.
constexpr int kStateCount = 8;
constexpr int kOffsetCount = 4;

// Turns the managed wrapper into the native style it points at. A null result means the "GetRef"
// exception was raised; control still comes back here as an ordinary return, so callers test the
// pointer and leave with a neutral value instead of going on.
GUIStyle* Style(MonoObject* self)
{
    return GetValueReceiver<GUIStyle>(self);
}

// Maps a managed state index to the member inside the given style. There is no range check here,
// so callers must have passed the index through CheckIndex first; an index outside the table would
// read past the local array.
GUIStyleState* StateAt(GUIStyle& style, int index)
{
    // The order is the meaning of the index: the four plain states come first, then the same four
    // in their "on" form, so an "on" state sits four places after its plain one. Index 1 gives
    // m_Hover and index 5 gives m_OnHover. The entries are addresses within the style itself, so a
    // write through the result changes that style.
    GUIStyleState* states[kStateCount] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                          &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    return states[index];
}

// The counterpart of StateAt for the four offsets, with the same precondition that CheckIndex has
// accepted the index.
RectOffset* OffsetAt(GUIStyle& style, int index)
{
    // Index 0 is the border, 1 the margin, 2 the padding and 3 the overflow. Reordering the
    // entries would silently redirect GetRectOffsetPtr and AssignRectOffset to other members.
    RectOffset* offsets[kOffsetCount] = {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow};
    return offsets[index];
}

// Guards StateAt and OffsetAt. It returns true for an index from 0 to count - 1; otherwise it
// raises the exception and returns false, and the caller must then stop without touching the
// table.
bool CheckIndex(int index, int count, const char* what)
{
    // Both ends are tested because the index is a signed int that comes straight from managed
    // code, so it can be negative.
    if (index >= 0 && index < count)
        return true;
    // The message shows the last valid index, not the count: index 8 with a count of 8 reads
    // "GUIStyle state index 8 is outside 0-7".
    Scripting::RaiseArgumentException("%s index %d is outside 0-%d", what, index, count - 1);
    return false;
}

// ---- GUIStyle -------------------------------------------------------------------

void InitCopy(MonoObject* self, MonoObject* other)
{
    // The source is resolved before anything is allocated, so a bad source creates no copy and
    // leaves the pointer in self as it was. On success self gets a new tracked value of its own,
    // made from the source style.
    if (GUIStyle* source = Style(other))
        SetScriptValuePointer(self, NewLiveScriptValueCopy<GUIStyle>(*source));
}

#define STYLE_FIELD(getter, setter, type, field)                                                                       \
    type getter(MonoObject* self)                                                                                      \
    {                                                                                                                  \
        GUIStyle* style = Style(self);                                                                                 \
        return style ? type(style->field) : type();                                                                    \
    }                                                                                                                  \
    void setter(MonoObject* self, type value)                                                                          \
    {                                                                                                                  \
        if (GUIStyle* style = Style(self))                                                                             \
            style->field = value;                                                                                      \
    }

// The third argument is the type that crosses the managed boundary, so it has to agree with the
// managed declaration. The tables below erase the function types, and a wrong type here would
// still compile.
STYLE_FIELD(get_imagePosition, set_imagePosition, int, m_ImagePosition)
STYLE_FIELD(get_alignment, set_alignment, int, m_Alignment)
STYLE_FIELD(get_wordWrap, set_wordWrap, bool, m_WordWrap)
STYLE_FIELD(get_clipping, set_clipping, int, m_TextClipping)
STYLE_FIELD(get_fixedWidth, set_fixedWidth, float, m_FixedWidth)
STYLE_FIELD(get_fixedHeight, set_fixedHeight, float, m_FixedHeight)
STYLE_FIELD(get_stretchWidth, set_stretchWidth, bool, m_StretchWidth)
STYLE_FIELD(get_stretchHeight, set_stretchHeight, bool, m_StretchHeight)
STYLE_FIELD(get_fontSize, set_fontSize, int, m_FontSize)
STYLE_FIELD(get_fontStyle, set_fontStyle, int, m_FontStyle)
STYLE_FIELD(get_richText, set_richText, bool, m_RichText)

#undef STYLE_FIELD

MonoString* get_name(MonoObject* self)
{
    // A style that can't be resolved gives a null string, which is distinct from the managed
    // string made for a style whose name is empty.
    GUIStyle* style = Style(self);
    return style ? Scripting::StringToManaged(style->m_Name) : nullptr;
}

void set_name(MonoObject* self, MonoString* name)
{
    // The managed string is converted to a std::string first, so the style stores its own text and
    // keeps no reference to the managed object.
    const std::string text = Scripting::ToStdString(name);
    if (GUIStyle* style = Style(self))
        style->m_Name = text;
}

void INTERNAL_get_contentOffset(MonoObject* self, Vector2f* value)
{
    // The result travels through the pointer because the function returns void. When the style
    // can't be resolved, *value is not written and keeps what the caller had there.
    if (GUIStyle* style = Style(self))
        *value = style->m_ContentOffset;
}

void INTERNAL_set_contentOffset(MonoObject* self, const Vector2f* value)
{
    // The vector is copied into the style, so the caller's storage need not outlive the call.
    if (GUIStyle* style = Style(self))
        style->m_ContentOffset = *value;
}

void INTERNAL_get_Internal_clipOffset(MonoObject* self, Vector2f* value)
{
    // Follows the same rule as the content offset: the output is written only when the style is
    // resolved.
    if (GUIStyle* style = Style(self))
        *value = style->m_ClipOffset;
}

void INTERNAL_set_Internal_clipOffset(MonoObject* self, const Vector2f* value)
{
    if (GUIStyle* style = Style(self))
        style->m_ClipOffset = *value;
}

// The address stays live as a state (or offset) of its own until the style
// is freed.
void* GetStyleStatePtr(MonoObject* self, int index)
{
    // Hands out the address of a state inside the style, not a copy, so edits made through the
    // resulting wrapper show up in the style at once.
    GUIStyle* style = Style(self);
    // The order of the two tests matters: with a null style the index is not examined, so a single
    // call raises at most one of the two exceptions. Either failure returns null and lends
    // nothing.
    if (!style || !CheckIndex(index, kStateCount, "GUIStyle state"))
        return nullptr;
    GUIStyleState* state = StateAt(*style, index);
    // Records the interior address with its kind and its owning style. Without this note the later
    // GetValueReceiver or GetValueArgument call would treat the address as unknown and raise
    // "GetRef", because it was never allocated as a value of its own. Passing the style ties the
    // life of the lent address to that of its owner.
    NoteLentScriptValue(state, &kScriptValueKind<GUIStyleState>, style);
    return state;
}

void* GetRectOffsetPtr(MonoObject* self, int index)
{
    GUIStyle* style = Style(self);
    if (!style || !CheckIndex(index, kOffsetCount, "GUIStyle offset"))
        return nullptr;
    // OffsetAt and the note that follows play the same parts as in GetStyleStatePtr, with
    // RectOffset as the recorded kind, so the address can serve as the receiver of the RectOffset
    // calls below.
    RectOffset* offset = OffsetAt(*style, index);
    NoteLentScriptValue(offset, &kScriptValueKind<RectOffset>, style);
    return offset;
}

// Replaces the contents of one state of the style. The checks run on the receiver, then the index,
// then the source, and the first that fails ends the call with the style unchanged.
void AssignStyleState(MonoObject* self, int index, void* source)
{
    GUIStyle* style = Style(self);
    if (!style || !CheckIndex(index, kStateCount, "GUIStyle state"))
        return;
    // The state is assigned by value into the existing member. The member keeps its address, so a
    // pointer lent earlier for this index stays usable and now shows the new contents. The source
    // may itself be a state lent from this or another style.
    if (GUIStyleState* state = GetValueArgument<GUIStyleState>(source))
        *StateAt(*style, index) = *state;
}

void AssignRectOffset(MonoObject* self, int index, void* source)
{
    GUIStyle* style = Style(self);
    if (!style || !CheckIndex(index, kOffsetCount, "GUIStyle offset"))
        return;
    // The offset is copied into its slot in the same way, and later edits to the source do not
    // reach this style.
    if (RectOffset* offset = GetValueArgument<RectOffset>(source))
        *OffsetAt(*style, index) = *offset;
}

MonoObject* GetFontInternal(MonoObject* self)
{
    GUIStyle* style = Style(self);
    // The style holds the font as an instance ID rather than a pointer, so the object is looked up
    // again on each read and then given its managed wrapper.
    return style ? Scripting::ScriptingWrapperFor(ResolveInstanceID(style->m_Font.instanceID)) : nullptr;
}

void SetFontInternal(MonoObject* self, MonoObject* font)
{
    Font* value = Scripting::GetObjectArgument<Font>(font);
    // A null font is stored as ID 0, which clears the style's own font. It is a valid request here
    // and not an error.
    if (GUIStyle* style = Style(self))
        style->m_Font.instanceID = value ? value->GetInstanceID() : 0;
}

// Font::InitializeDefaultFont with the font, or the built-in one for null.
void SetDefaultFont(MonoObject* font)
{
    InitializeDefaultFont(Scripting::GetObjectArgument<Font>(font));
}

// ---- drawing and measuring ----------------------------------------------------------
//
// The native style comes as a pointer; only a style the runtime holds is
// drawn or measured ("GetRef" for any other address).

using GUIBindings::GetGUIState;
using GUIBindings::GetTempGUIContent;

// Filled in by managed code and read here through a pointer, so the order and the types of the
// fields form a binary contract with the managed struct. The flags are ints, not bools, and are
// turned into bools with != 0 at the draw call; narrowing one would shift the fields after it.
struct DrawArguments
{
    // The raw address of the native style. It must go through GetValueArgument before use, since
    // it is only a number supplied by the caller until then.
    void* target;
    Rectf position;
    int isHover, isActive, on, hasKeyboardFocus;
};

// The same kind of contract as DrawArguments, with the text range and two colours placed between
// the position and the flags. The shared flags therefore lie at other offsets, and one struct
// can't be read as the other.
struct DrawWithTextSelectionArguments
{
    void* target;
    Rectf position;
    int firstPosition, lastPosition;
    // The colours are stored in the struct by value, unlike in INTERNAL_CALL_Internal_DrawCursor,
    // which receives its colour through a pointer.
    ColorRGBA cursorColor, selectionColor;
    int isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
};

void Internal_Draw(MonoObject* content, const DrawArguments* arguments)
{
    // The content is converted before the style is checked, an order that the other functions
    // taking content in this group also follow. The result is a reference to content owned
    // elsewhere, used just for the duration of this call.
    const GUIContent& native = GetTempGUIContent(content);
    if (GUIStyle* style = GetValueArgument<GUIStyle>(arguments->target))
        DrawGUIStyle(*style, GetGUIState(), arguments->position, native, arguments->isHover != 0,
                     arguments->isActive != 0, arguments->on != 0, arguments->hasKeyboardFocus != 0);
}

// Passes a control ID where Internal_Draw passes explicit hover, active and focus flags. The on
// flag arrives as a real bool, so it needs no conversion.
void INTERNAL_CALL_Internal_Draw2(void* target, const Rectf* position, MonoObject* content, int controlID, bool on)
{
    const GUIContent& native = GetTempGUIContent(content);
    if (GUIStyle* style = GetValueArgument<GUIStyle>(target))
        DrawGUIStyleWithControlID(*style, GetGUIState(), *position, native, controlID, on);
}

void INTERNAL_CALL_Internal_DrawPrefixLabel(void* target, const Rectf* position, MonoObject* content, int controlID,
                                            bool on)
{
    // The steps are those of INTERNAL_CALL_Internal_Draw2 except for this one: the label's content
    // goes through GetSecondTempGUIContent instead of GetTempGUIContent. Keep that difference if
    // the two functions are ever merged.
    const GUIContent& native = GUIBindings::GetSecondTempGUIContent(content);
    if (GUIStyle* style = GetValueArgument<GUIStyle>(target))
        DrawGUIStyleWithControlID(*style, GetGUIState(), *position, native, controlID, on);
}

void INTERNAL_CALL_Internal_DrawCursor(void* target, const Rectf* position, MonoObject* content, int index,
                                       const ColorRGBA* cursorColor)
{
    const GUIContent& native = GetTempGUIContent(content);
    // The colour and the position are dereferenced only once the style has been accepted, so a bad
    // style address draws nothing.
    if (GUIStyle* style = GetValueArgument<GUIStyle>(target))
        DrawGUIStyleCursor(*style, GetGUIState(), *position, native, index, *cursorColor);
}

void Internal_DrawWithTextSelection(MonoObject* content, const DrawWithTextSelectionArguments* arguments)
{
    const GUIContent& native = GetTempGUIContent(content);
    // The argument order of the draw call differs from the field order of the struct: the flags go
    // first, then the text positions and the colours. Several neighbouring arguments share a type,
    // so the compiler would not notice two of them being swapped.
    if (GUIStyle* style = GetValueArgument<GUIStyle>(arguments->target))
        DrawGUIStyleWithTextSelection(*style, GetGUIState(), arguments->position, native, arguments->isHover != 0,
                                      arguments->isActive != 0, arguments->on != 0,
                                      arguments->hasKeyboardFocus != 0, arguments->drawSelectionAsComposition != 0,
                                      arguments->firstPosition, arguments->lastPosition, arguments->cursorColor,
                                      arguments->selectionColor);
}

void INTERNAL_CALL_Internal_GetCursorPixelPosition(void* target, const Rectf* position, MonoObject* content, int index,
                                                   Vector2f* result)
{
    const GUIContent& native = GetTempGUIContent(content);
    // Like the other functions here that answer through a pointer, this one leaves *result
    // untouched when the style is refused.
    if (GUIStyle* style = GetValueArgument<GUIStyle>(target))
        *result = GetGUIStyleCursorPixelPosition(*style, GetGUIState(), *position, native, index);
}

int INTERNAL_CALL_Internal_GetCursorStringIndex(void* target, const Rectf* position, MonoObject* content,
                                                const Vector2f* pixel)
{
    const GUIContent& native = GetTempGUIContent(content);
    GUIStyle* style = GetValueArgument<GUIStyle>(target);
    // The fallback 0 is also a possible string index, so the returned value alone doesn't tell a
    // refused style from a hit at the start of the text; the raised exception does.
    return style ? GetGUIStyleCursorStringIndex(*style, GetGUIState(), *position, native, *pixel) : 0;
}

void Internal_CalcSize(void* target, MonoObject* content, Vector2f* size)
{
    const GUIContent& native = GetTempGUIContent(content);
    // The size is computed without a rectangle, from the style, the GUI state and the content.
    // *size is written only for an accepted style.
    if (GUIStyle* style = GetValueArgument<GUIStyle>(target))
        *size = CalcGUIStyleSize(*style, GetGUIState(), native);
}

float Internal_CalcHeight(void* target, MonoObject* content, float width)
{
    const GUIContent& native = GetTempGUIContent(content);
    GUIStyle* style = GetValueArgument<GUIStyle>(target);
    // The height depends on the width supplied by the caller, which is passed on unchecked,
    // including zero or negative values.
    return style ? CalcGUIStyleHeight(*style, GetGUIState(), native, width) : 0.0f;
}

void Internal_CalcMinMaxWidth(void* target, MonoObject* content, float* minimum, float* maximum)
{
    const GUIContent& native = GetTempGUIContent(content);
    // Both outputs are passed by dereferencing the pointers, so the measuring function fills the
    // caller's variables directly. With a refused style neither of them is written.
    if (GUIStyle* style = GetValueArgument<GUIStyle>(target))
        CalcGUIStyleMinMaxWidth(*style, GetGUIState(), native, *minimum, *maximum);
}

float Internal_GetLineHeight(void* target)
{
    // No content and no GUI state are involved: the line height is asked of the style alone.
    GUIStyle* style = GetValueArgument<GUIStyle>(target);
    return style ? GetGUIStyleLineHeight(*style) : 0.0f;
}

int Internal_GetNumCharactersThatFitWithinWidth(void* target, MonoString* text, float width)
{
    // The managed text is converted to a std::string and from there to the UTF16String that the
    // measuring function takes. This happens before the style is checked, so the work is done even
    // when the result ends up as 0.
    const UTF16String characters(Scripting::ToStdString(text));
    GUIStyle* style = GetValueArgument<GUIStyle>(target);
    return style ? GetGUIStyleNumCharactersThatFitWithinWidth(*style, characters, width) : 0;
}

float Internal_GetCursorFlashOffset()
{
    // The dispatcher is asked for only after its existence is confirmed, so a call made when there
    // is none returns 0 instead of reaching for it.
    return HasGUIEventDispatcher() ? GetGUIEventDispatcher().GetLastInputTime() : 0.0f;
}

// ---- GUIStyleState --------------------------------------------------------------

void GUIStyleState_Init(MonoObject* self)
{
    // Creates a tracked state and stores its address in the wrapper, which is what the other
    // GUIStyleState calls resolve. The matching release is the Cleanup entry, bound in the table
    // directly to CleanupLiveScriptValue with no function of its own here.
    SetScriptValuePointer(self, NewLiveScriptValue<GUIStyleState>());
}

void GUIStyleState_INTERNAL_get_textColor(MonoObject* self, ColorRGBA* value)
{
    // The receiver may be a state made by Init or one lent by GetStyleStatePtr, and both resolve
    // through the same call. As with the style's vectors, *value keeps its old contents on
    // failure.
    if (GUIStyleState* state = GetValueReceiver<GUIStyleState>(self))
        *value = state->m_TextColor;
}

void GUIStyleState_INTERNAL_set_textColor(MonoObject* self, const ColorRGBA* value)
{
    // For a lent state this writes straight into the owning style, so no AssignStyleState call is
    // needed afterwards.
    if (GUIStyleState* state = GetValueReceiver<GUIStyleState>(self))
        state->m_TextColor = *value;
}

MonoObject* GUIStyleState_GetBackgroundInternal(MonoObject* self)
{
    GUIStyleState* state = GetValueReceiver<GUIStyleState>(self);
    // Like the style's font, the background is kept as an instance ID and resolved on each read.
    return state ? Scripting::ScriptingWrapperFor(ResolveInstanceID(state->m_Background.instanceID)) : nullptr;
}

void GUIStyleState_SetBackgroundInternal(MonoObject* self, MonoObject* texture)
{
    // The argument is taken as a plain Object so that the class can be tested below, rather than
    // being requested as a texture here.
    Object* value = Scripting::GetObjectArgument<Object>(texture);
    // The && binds tighter than the ?:, so the ID is stored only for a non-null object that
    // derives from Texture2D. Null and an object of another class both store 0, which clears the
    // background; this line raises nothing for the wrong class.
    if (GUIStyleState* state = GetValueReceiver<GUIStyleState>(self))
        state->m_Background.instanceID = value && value->IsDerivedFrom(int(ClassID::Texture2D)) ? value->GetInstanceID() : 0;
}

// ---- RectOffset -----------------------------------------------------------------

RectOffset* Offset(MonoObject* self)
{
    // The receiver lookup shared by the RectOffset functions. As with Style, null means that the
    // exception was raised and the caller must return a neutral value.
    return GetValueReceiver<RectOffset>(self);
}

// Generates a setter that writes one edge and does nothing when the receiver can't be resolved.
// Negative values are stored as they come.
#define OFFSET_SETTER(name, field)                                                                                     \
    void name(MonoObject* self, int value)                                                                             \
    {                                                                                                                  \
        if (RectOffset* offset = Offset(self))                                                                         \
            offset->field = value;                                                                                     \
    }
// Takes a whole expression rather than a field name, so that the same macro can also return sums.
// The expression is expanded inside the function and must refer to the local variable by its exact
// name, offset.
#define OFFSET_GETTER(name, expression)                                                                                \
    int name(MonoObject* self)                                                                                         \
    {                                                                                                                  \
        RectOffset* offset = Offset(self);                                                                             \
        return offset ? (expression) : 0;                                                                              \
    }

// The left accessors and the right getter are not generated here: the table binds those names to
// GetFirstInt, SetFirstInt and GetSecondInt of GUIBindings. The horizontal and vertical values are
// computed on each read and have no setter, so a left of 3 and a right of 5 give a horizontal of
// 8.
OFFSET_SETTER(RectOffset_set_right, m_Right)
OFFSET_GETTER(RectOffset_get_top, offset->m_Top)
OFFSET_SETTER(RectOffset_set_top, m_Top)
OFFSET_GETTER(RectOffset_get_bottom, offset->m_Bottom)
OFFSET_SETTER(RectOffset_set_bottom, m_Bottom)
OFFSET_GETTER(RectOffset_get_horizontal, offset->m_Left + offset->m_Right)
OFFSET_GETTER(RectOffset_get_vertical, offset->m_Top + offset->m_Bottom)

#undef OFFSET_SETTER
#undef OFFSET_GETTER

Rectf RectOffset_INTERNAL_CALL_Add(MonoObject* self, const Rectf* rect)
{
    // A failed receiver returns a default Rectf, not the rectangle that was passed in.
    RectOffset* o = Offset(self);
    if (!o)
        return Rectf();
    // Grows the rectangle outward: the origin moves by the left and top edges, and the size grows
    // by both edges of its axis. With left 1, right 2, top 3 and bottom 4, the rectangle (10, 20,
    // 100, 50) becomes (9, 17, 103, 57). The two edges are summed as ints before the conversion to
    // float.
    return Rectf(rect->x - float(o->m_Left), rect->y - float(o->m_Top), rect->width + float(o->m_Left + o->m_Right),
                 rect->height + float(o->m_Top + o->m_Bottom));
}

Rectf RectOffset_INTERNAL_CALL_Remove(MonoObject* self, const Rectf* rect)
{
    RectOffset* o = Offset(self);
    if (!o)
        return Rectf();
    // The inverse of Add: with the same edges, (9, 17, 103, 57) goes back to (10, 20, 100, 50).
    // The size isn't clamped, so a width of 2 less edges totalling 3 gives -1.
    return Rectf(rect->x + float(o->m_Left), rect->y + float(o->m_Top), rect->width - float(o->m_Left + o->m_Right),
                 rect->height - float(o->m_Top + o->m_Bottom));
}

// Each name is bound to the function at the same position in kFunctions, so an entry must be
// added, removed or moved in both tables at once. The closing nullptr is part of the table and
// must stay last.
const char* const kNames[] = {
    "KavioEngine.GUIStyleState::Init",
    "KavioEngine.GUIStyleState::Cleanup",
    "KavioEngine.GUIStyleState::GetBackgroundInternal",
    "KavioEngine.GUIStyleState::SetBackgroundInternal",
    "KavioEngine.GUIStyleState::INTERNAL_get_textColor",
    "KavioEngine.GUIStyleState::INTERNAL_set_textColor",
    "KavioEngine.RectOffset::get_left",
    "KavioEngine.RectOffset::set_left",
    "KavioEngine.RectOffset::get_right",
    "KavioEngine.RectOffset::set_right",
    "KavioEngine.RectOffset::get_top",
    "KavioEngine.RectOffset::set_top",
    "KavioEngine.RectOffset::get_bottom",
    "KavioEngine.RectOffset::set_bottom",
    "KavioEngine.RectOffset::get_horizontal",
    "KavioEngine.RectOffset::get_vertical",
    "KavioEngine.RectOffset::INTERNAL_CALL_Add",
    "KavioEngine.RectOffset::INTERNAL_CALL_Remove",
    "KavioEngine.GUIStyle::InitCopy",
    "KavioEngine.GUIStyle::GetStyleStatePtr",
    "KavioEngine.GUIStyle::AssignStyleState",
    "KavioEngine.GUIStyle::GetRectOffsetPtr",
    "KavioEngine.GUIStyle::AssignRectOffset",
    "KavioEngine.GUIStyle::get_name",
    "KavioEngine.GUIStyle::set_name",
    "KavioEngine.GUIStyle::get_imagePosition",
    "KavioEngine.GUIStyle::set_imagePosition",
    "KavioEngine.GUIStyle::get_alignment",
    "KavioEngine.GUIStyle::set_alignment",
    "KavioEngine.GUIStyle::get_wordWrap",
    "KavioEngine.GUIStyle::set_wordWrap",
    "KavioEngine.GUIStyle::get_clipping",
    "KavioEngine.GUIStyle::set_clipping",
    "KavioEngine.GUIStyle::INTERNAL_get_contentOffset",
    "KavioEngine.GUIStyle::INTERNAL_set_contentOffset",
    "KavioEngine.GUIStyle::INTERNAL_get_Internal_clipOffset",
    "KavioEngine.GUIStyle::INTERNAL_set_Internal_clipOffset",
    "KavioEngine.GUIStyle::get_fixedWidth",
    "KavioEngine.GUIStyle::set_fixedWidth",
    "KavioEngine.GUIStyle::get_fixedHeight",
    "KavioEngine.GUIStyle::set_fixedHeight",
    "KavioEngine.GUIStyle::get_stretchWidth",
    "KavioEngine.GUIStyle::set_stretchWidth",
    "KavioEngine.GUIStyle::get_stretchHeight",
    "KavioEngine.GUIStyle::set_stretchHeight",
    "KavioEngine.GUIStyle::get_fontSize",
    "KavioEngine.GUIStyle::set_fontSize",
    "KavioEngine.GUIStyle::get_fontStyle",
    "KavioEngine.GUIStyle::set_fontStyle",
    "KavioEngine.GUIStyle::get_richText",
    "KavioEngine.GUIStyle::set_richText",
    "KavioEngine.GUIStyle::GetFontInternal",
    "KavioEngine.GUIStyle::SetFontInternal",
    "KavioEngine.GUIStyle::SetDefaultFont",
    "KavioEngine.GUIStyle::Internal_Draw",
    "KavioEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2",
    "KavioEngine.GUIStyle::INTERNAL_CALL_Internal_DrawPrefixLabel",
    "KavioEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor",
    "KavioEngine.GUIStyle::Internal_DrawWithTextSelection",
    "KavioEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
    "KavioEngine.GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
    "KavioEngine.GUIStyle::Internal_CalcSize",
    "KavioEngine.GUIStyle::Internal_CalcHeight",
    "KavioEngine.GUIStyle::Internal_CalcMinMaxWidth",
    "KavioEngine.GUIStyle::Internal_GetLineHeight",
    "KavioEngine.GUIStyle::Internal_GetNumCharactersThatFitWithinWidth",
    "KavioEngine.GUIStyle::Internal_GetCursorFlashOffset",
    nullptr,
};

// The casts erase the signatures, so the compiler can't tell whether a function fits the managed
// method it is bound to; return type and parameters have to be matched by hand. Some entries are
// shared functions from elsewhere, which is why not every name has a function in this namespace.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&GUIStyleState_Init),
    reinterpret_cast<const void*>(&CleanupLiveScriptValue),
    reinterpret_cast<const void*>(&GUIStyleState_GetBackgroundInternal),
    reinterpret_cast<const void*>(&GUIStyleState_SetBackgroundInternal),
    reinterpret_cast<const void*>(&GUIStyleState_INTERNAL_get_textColor),
    reinterpret_cast<const void*>(&GUIStyleState_INTERNAL_set_textColor),
    reinterpret_cast<const void*>(&GUIBindings::GetFirstInt),
    reinterpret_cast<const void*>(&GUIBindings::SetFirstInt),
    reinterpret_cast<const void*>(&GUIBindings::GetSecondInt),
    reinterpret_cast<const void*>(&RectOffset_set_right),
    reinterpret_cast<const void*>(&RectOffset_get_top),
    reinterpret_cast<const void*>(&RectOffset_set_top),
    reinterpret_cast<const void*>(&RectOffset_get_bottom),
    reinterpret_cast<const void*>(&RectOffset_set_bottom),
    reinterpret_cast<const void*>(&RectOffset_get_horizontal),
    reinterpret_cast<const void*>(&RectOffset_get_vertical),
    reinterpret_cast<const void*>(&RectOffset_INTERNAL_CALL_Add),
    reinterpret_cast<const void*>(&RectOffset_INTERNAL_CALL_Remove),
    reinterpret_cast<const void*>(&InitCopy),
    reinterpret_cast<const void*>(&GetStyleStatePtr),
    reinterpret_cast<const void*>(&AssignStyleState),
    reinterpret_cast<const void*>(&GetRectOffsetPtr),
    reinterpret_cast<const void*>(&AssignRectOffset),
    reinterpret_cast<const void*>(&get_name),
    reinterpret_cast<const void*>(&set_name),
    reinterpret_cast<const void*>(&get_imagePosition),
    reinterpret_cast<const void*>(&set_imagePosition),
    reinterpret_cast<const void*>(&get_alignment),
    reinterpret_cast<const void*>(&set_alignment),
    reinterpret_cast<const void*>(&get_wordWrap),
    reinterpret_cast<const void*>(&set_wordWrap),
    reinterpret_cast<const void*>(&get_clipping),
    reinterpret_cast<const void*>(&set_clipping),
    reinterpret_cast<const void*>(&INTERNAL_get_contentOffset),
    reinterpret_cast<const void*>(&INTERNAL_set_contentOffset),
    reinterpret_cast<const void*>(&INTERNAL_get_Internal_clipOffset),
    reinterpret_cast<const void*>(&INTERNAL_set_Internal_clipOffset),
    reinterpret_cast<const void*>(&get_fixedWidth),
    reinterpret_cast<const void*>(&set_fixedWidth),
    reinterpret_cast<const void*>(&get_fixedHeight),
    reinterpret_cast<const void*>(&set_fixedHeight),
    reinterpret_cast<const void*>(&get_stretchWidth),
    reinterpret_cast<const void*>(&set_stretchWidth),
    reinterpret_cast<const void*>(&get_stretchHeight),
    reinterpret_cast<const void*>(&set_stretchHeight),
    reinterpret_cast<const void*>(&get_fontSize),
    reinterpret_cast<const void*>(&set_fontSize),
    reinterpret_cast<const void*>(&get_fontStyle),
    reinterpret_cast<const void*>(&set_fontStyle),
    reinterpret_cast<const void*>(&get_richText),
    reinterpret_cast<const void*>(&set_richText),
    reinterpret_cast<const void*>(&GetFontInternal),
    reinterpret_cast<const void*>(&SetFontInternal),
    reinterpret_cast<const void*>(&SetDefaultFont),
    reinterpret_cast<const void*>(&Internal_Draw),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_Draw2),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_DrawPrefixLabel),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_DrawCursor),
    reinterpret_cast<const void*>(&Internal_DrawWithTextSelection),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_GetCursorPixelPosition),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_GetCursorStringIndex),
    reinterpret_cast<const void*>(&Internal_CalcSize),
    reinterpret_cast<const void*>(&Internal_CalcHeight),
    reinterpret_cast<const void*>(&Internal_CalcMinMaxWidth),
    reinterpret_cast<const void*>(&Internal_GetLineHeight),
    reinterpret_cast<const void*>(&Internal_GetNumCharactersThatFitWithinWidth),
    reinterpret_cast<const void*>(&Internal_GetCursorFlashOffset),
    nullptr,
};

// Compares only the lengths, with the closing nullptr counted on both sides. It catches an entry
// added to one table alone, but two swapped entries would still compile and bind names to the
// wrong functions.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGUIStyleBindings

void RegisterBindingUnit_KavioEngineGUIStyle()
{
    // The arrays decay to pointers here and lose their length, so the nullptr at the end is what
    // marks where they stop. Both have static storage, so the pointers remain valid after this
    // function returns.
    RegisterBindingUnit(KavioEngineGUIStyleBindings::kNames, KavioEngineGUIStyleBindings::kFunctions);
}
