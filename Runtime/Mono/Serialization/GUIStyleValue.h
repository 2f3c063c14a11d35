#pragma once

// The native values behind the managed RectOffset and GUIStyle wrappers, as
// script fields store them. One Transfer per type serves every transfer kind:
// the streamed kinds move the fields in the order below (which is not the
// order in memory), the tolerant reader finds each field by name and leaves
// absent ones at their value, the type-tree kind declares them, and the
// remapping kind visits the nine references of a style (the eight state
// backgrounds, then the font).
//
// Stored style (a multiple of 4 bytes; 312 with an empty name):
//   "m_Name" string (aligned), 8 x "GUIStyleState" ("m_Background"
//   PPtr<Texture2D>, "m_TextColor" ColorRGBA), 4 x "RectOffset", "m_Font"
//   PPtr<Font>, "m_FontSize", "m_FontStyle", "m_Alignment" int, "m_WordWrap",
//   "m_RichText" bool (aligned), "m_TextClipping", "m_ImagePosition" int,
//   "m_ContentOffset" Vector2f, "m_FixedWidth", "m_FixedHeight" float,
//   "m_StretchWidth", "m_StretchHeight" bool (aligned).
//
// Plain values: copyable, no allocation beyond the name, no locking. The GUI
// draws with these values once it exists; nothing here draws.

#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Mono/Serialization/LiveScriptValues.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct RectOffset
{
    SInt32 m_Left = 0;
    SInt32 m_Right = 0;
    SInt32 m_Top = 0;
    SInt32 m_Bottom = 0;

    bool operator==(const RectOffset& other) const
    {
        return m_Left == other.m_Left && m_Right == other.m_Right && m_Top == other.m_Top && m_Bottom == other.m_Bottom;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

template <>
struct SerializeTraits<RectOffset>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 16;
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction>
    static void Transfer(RectOffset& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// A style's reference to a texture or a font, as an instance id; the type
// name says which ("PPtr<Texture2D>", "PPtr<Font>"). The classes themselves
// belong to the renderer and the text subsystem, which the style only names.
template <int kKind>
struct GUIStyleReference
{
    SInt32 instanceID = 0;
};
typedef GUIStyleReference<0> GUIStyleTextureReference;
typedef GUIStyleReference<1> GUIStyleFontReference;

template <int kKind>
struct SerializeTraits<GUIStyleReference<kKind>>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return kKind == 0 ? "PPtr<Texture2D>" : "PPtr<Font>"; }
    template <class TransferFunction>
    static void Transfer(GUIStyleReference<kKind>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data.instanceID);
    }
};

struct GUIStyleState
{
    GUIStyleTextureReference m_Background;
    ColorRGBA m_TextColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

template <>
struct SerializeTraits<GUIStyleState>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 24;
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    static void Transfer(GUIStyleState& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

struct GUIStyle
{
    enum
    {
        kStateCount = 8
    };

    // Memory order (the stored order is Transfer's).
    std::string m_Name;
    GUIStyleState m_Normal;
    GUIStyleState m_Hover;
    GUIStyleState m_Active;
    GUIStyleState m_Focused;
    GUIStyleState m_OnNormal;
    GUIStyleState m_OnHover;
    GUIStyleState m_OnActive;
    GUIStyleState m_OnFocused;
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    GUIStyleFontReference m_Font;
    SInt32 m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    SInt32 m_TextClipping = 0;
    SInt32 m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0.0f, 0.0f);
    // Where drawing clips the content; copied with the style, never stored.
    Vector2f m_ClipOffset = Vector2f(0.0f, 0.0f);
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    SInt32 m_FontSize = 0;
    SInt32 m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Normal, "m_Normal");
        transfer.Transfer(m_Hover, "m_Hover");
        transfer.Transfer(m_Active, "m_Active");
        transfer.Transfer(m_Focused, "m_Focused");
        transfer.Transfer(m_OnNormal, "m_OnNormal");
        transfer.Transfer(m_OnHover, "m_OnHover");
        transfer.Transfer(m_OnActive, "m_OnActive");
        transfer.Transfer(m_OnFocused, "m_OnFocused");
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_Margin, "m_Margin");
        transfer.Transfer(m_Padding, "m_Padding");
        transfer.Transfer(m_Overflow, "m_Overflow");
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};

template <>
struct SerializeTraits<GUIStyle>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 312;
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction>
    static void Transfer(GUIStyle& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Scripts hand these back by address (a style's wrapper, its states and
// offsets): the bindings check them against the values the runtime made.
template <>
inline constexpr bool kTrackScriptValue<RectOffset> = true;
template <>
inline constexpr bool kTrackScriptValue<GUIStyleState> = true;
template <>
inline constexpr bool kTrackScriptValue<GUIStyle> = true;
