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
// Styles are plain values: the stored style value the scripting host's
// fields keep (GUIStyleValue.h), which these functions draw and measure.
// GUIContent is the native copy of a content: text, tooltip, image. Main
// thread only.

#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Mono/Serialization/GUIStyleValue.h"
#include "Runtime/Text/UTF16String.h"

class Font;
class ImmediateGUIState;
class Texture;
class Texture2D;
class TextMeshGenerator;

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

// The rect shrunk by the offsets (padding) and grown by them (overflow).
Rectf RemoveRectOffset(const RectOffset& offset, const Rectf& rect);
Rectf AddRectOffset(const RectOffset& offset, const Rectf& rect);
// A state's background texture (null when its reference resolves to none).
Texture2D* GetGUIStyleBackground(const GUIStyleState& state);
bool HasGUIStyleBackground(const GUIStyleState& state);

// GUIStyle::GetStyleState: the state a control shows (never one without a
// background).
const GUIStyleState& GetGUIStyleState(const GUIStyle& style, ImmediateGUIState& state, bool isHover, bool isActive,
                                      bool on, bool hasKeyboardFocus);
// GUIStyle::Draw, DrawWithControlID, DrawBackground, DrawContent, DrawCursor.
void DrawGUIStyle(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect, const GUIContent& content,
                  bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
void DrawGUIStyleWithControlID(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                               const GUIContent& content, int controlID, bool on);
void DrawGUIStyleBackground(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                            const GUIStyleState& styleState);
void DrawGUIStyleContent(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect, const GUIContent& content,
                         const GUIStyleState& styleState);
void DrawGUIStyleCursor(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect, const GUIContent& content,
                        int index, const ColorRGBA& cursorColor);
void DrawGUIStyleText(const GUIStyle& style, const Rectf& textRect, TextMeshGenerator& generator);
// GUIStyle::DrawWithTextSelection: the background, then with keyboard focus
// the selection from firstIndex to lastIndex (or the cursor when they are
// equal; with drawSelectionAsComposition the composition underline first,
// then the cursor at lastIndex), then the content over it.
void DrawGUIStyleWithTextSelection(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                                   const GUIContent& content, bool isHover, bool isActive, bool on,
                                   bool hasKeyboardFocus, bool drawSelectionAsComposition, int firstIndex,
                                   int lastIndex, const ColorRGBA& cursorColor, const ColorRGBA& selectionColor);
// The rects the selection drawing fills between two character indices (one
// 1-pixel cursor rect when they are equal), and those of the composition
// underline, in GUI coordinates of the rect's clip.
std::vector<Rectf> GetGUIStyleSelectionRects(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                                             const GUIContent& content, int firstIndex, int lastIndex);
std::vector<Rectf> GetGUIStyleCompositionRects(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                                               const GUIContent& content, int firstIndex, int lastIndex);

// Measuring: GUIStyle::CalcSize, CalcHeight, CalcMinMaxWidth,
// GetCursorPixelPosition, GetCursorStringIndex, GetLineHeight,
// GetNumCharactersThatFitWithinWidth.
Vector2f CalcGUIStyleSize(const GUIStyle& style, ImmediateGUIState& state, const GUIContent& content);
float CalcGUIStyleHeight(const GUIStyle& style, ImmediateGUIState& state, const GUIContent& content, float width);
void CalcGUIStyleMinMaxWidth(const GUIStyle& style, ImmediateGUIState& state, const GUIContent& content,
                             float& minWidth, float& maxWidth);
Vector2f GetGUIStyleCursorPixelPosition(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                                        const GUIContent& content, int index);
int GetGUIStyleCursorStringIndex(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                                 const GUIContent& content, const Vector2f& position);
float GetGUIStyleLineHeight(const GUIStyle& style);
int GetGUIStyleNumCharactersThatFitWithinWidth(const GUIStyle& style, const UTF16String& text, float width);

// GUIStyle::GetTextGenerator: the text-mesh entry of the content's text in
// the rect (null: none).
TextMeshGenerator* GetGUIStyleTextGenerator(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                            ColorRGBA32 color);
// The style's font, else the GUI default font, else the built-in one.
Font* GetGUIStyleFont(const GUIStyle& style);

// The image and text rects of a content rect (CalcContentRects).
void CalcGUIContentRects(const Rectf& contentRect, float imageWidth, float imageHeight, float textWidth,
                         float textHeight, int imagePosition, int alignment, const Vector2f& offset, Rectf& imageRect,
                         Rectf& textRect, Vector2f& contentSize);

// A float colour as bytes: each channel clamped to [0, 1], x 255, + 0.5,
// truncated.
ColorRGBA32 PackGUIColor(const ColorRGBA& color);
