#pragma once

// GUIStyle: how a control looks. A background image per state (normal,
// hover, active, focused and the four "on" states of a toggled control),
// border, margin, padding and overflow offsets, font, text layout settings,
// content offset and fixed size. Drawing a control chooses the state,
// draws its background nine-sliced over the control rect grown by the
// overflow, and lays out and draws the content (text and image) inside the
// rect shrunk by the padding. The same style measures content and places
// text cursors. Every text goes through the text-mesh cache; every texture
// through DrawGUITexture with the GUI blend material (GUIResources.h).
//
// Styles are plain values (skins and serialized objects store them with
// the transfer below). GUIContent is the native copy of a content: text,
// tooltip, image. Main thread only.

#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializationTypes.h"
#include "Runtime/Text/UTF16String.h"

class Font;
class ImmediateGUIState;
class Texture;
class Texture2D;
class TextMeshGenerator;

struct RectOffset
{
    static const char* GetTypeString() { return "RectOffset"; }
    int m_Left = 0;
    int m_Right = 0;
    int m_Top = 0;
    int m_Bottom = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // The rect shrunk by the offsets (padding), and grown (overflow).
    Rectf Remove(const Rectf& r) const;
    Rectf Add(const Rectf& r) const;
};

struct GUIStyleState
{
    static const char* GetTypeString() { return "GUIStyleState"; }
    PPtr<Texture2D> m_Background;
    ColorRGBA m_TextColor = ColorRGBA(0, 0, 0, 1);
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // The background resolves to a texture.
    bool HasBackground() const;
};

struct GUIContent
{
    UTF16String m_Text;
    UTF16String m_Tooltip;
    int m_Image = 0; // a Texture's instance id, 0 for none
};

// ImagePosition
enum
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3
};

class GUIStyle
{
public:
    static const char* GetTypeString() { return "GUIStyle"; }
    GUIStyle() = default;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The state a control shows (never one without a background).
    const GUIStyleState& GetStyleState(ImmediateGUIState& state, bool isHover, bool isActive, bool on,
                                       bool hasKeyboardFocus) const;
    void Draw(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive,
              bool on, bool hasKeyboardFocus) const;
    void DrawWithControlID(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content, int controlID,
                           bool on) const;
    void DrawBackground(ImmediateGUIState& state, const Rectf& rect, const GUIStyleState& styleState) const;
    void DrawContent(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content,
                     const GUIStyleState& styleState) const;
    void DrawCursor(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content, int index,
                    const ColorRGBA& cursorColor) const;

    Vector2f CalcSize(ImmediateGUIState& state, const GUIContent& content) const;
    float CalcHeight(ImmediateGUIState& state, const GUIContent& content, float width) const;
    void CalcMinMaxWidth(ImmediateGUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const;
    Vector2f GetCursorPixelPosition(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content,
                                    int index) const;
    int GetCursorStringIndex(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content,
                             const Vector2f& position) const;
    float GetLineHeight() const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;

    // The text-mesh entry of the content's text in the rect (null: none).
    TextMeshGenerator* GetTextGenerator(const Rectf& rect, const GUIContent& content, ColorRGBA32 color) const;
    // m_Font, else the GUI default font, else the built-in one.
    Font* GetEffectiveFont() const;

    std::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    PPtr<Font> m_Font;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    int m_Alignment = 0; // the text anchor 0-8
    bool m_WordWrap = false;
    bool m_RichText = true;
    int m_TextClipping = 0;
    int m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset = Vector2f(0, 0);
    Vector2f m_ClipOffset = Vector2f(0, 0); // not serialized
    float m_FixedWidth = 0;
    float m_FixedHeight = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

private:
    void DrawText(const Rectf& textRect, TextMeshGenerator& generator) const;
    // The measuring colour: GUI color x contentColor x normal text colour.
    ColorRGBA32 MeasureColor(ImmediateGUIState& state) const;
};

// The image and text rects of a content rect (CalcContentRects).
void CalcGUIContentRects(const Rectf& contentRect, float imageWidth, float imageHeight, float textWidth,
                         float textHeight, int imagePosition, int alignment, const Vector2f& offset, Rectf& imageRect,
                         Rectf& textRect, Vector2f& contentSize);

// A float colour as bytes: each channel clamped to [0, 1], x 255, + 0.5,
// truncated.
ColorRGBA32 PackGUIColor(const ColorRGBA& color);
