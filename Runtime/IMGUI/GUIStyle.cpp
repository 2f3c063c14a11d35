/*
 * Draws and measures GUI styles: a background picked by interaction state, then text and an image
 * placed inside the padding. DrawGUIStyleWithControlID works out hover, press and focus from the
 * shared ImmediateGUIState and hands them to DrawGUIStyle, which picks a GUIStyleState and draws
 * the background before the content. Drawing, height and cursor queries get their text from
 * GetGUIStyleTextGenerator, so they wrap by the same rule. The GUI clip rect is shared by the draw
 * calls: a function that narrows it to the content puts the visible rect back afterwards.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextFormatting.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr float kTabSize = 16;

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

float Floor(float v)
{
    return std::floor(v);
}

// The anchor's factors (ax, ay).
Vector2f AnchorFactors(int alignment)
{
    // Alignments count row by row from the upper left. Alignment 5 is column 2, row 1 and gives
    // (1, 0.5), the middle of the right edge; a value outside 0 to 8 is treated as upper left.
    const int column = alignment >= 0 && alignment <= 8 ? alignment % 3 : 0;
    const int row = alignment >= 0 && alignment <= 8 ? alignment / 3 : 0;
    return Vector2f(0.5f * float(column), 0.5f * float(row));
}

Rectf Intersect(const Rectf& a, const Rectf& b)
{
    // Rects that do not overlap give a width or height of exactly 0, never a negative one, and
    // DrawGUIStyleContent tests for that 0.
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectf(x, y, std::max(right - x, 0.0f), std::max(bottom - y, 0.0f));
}

// The content's image: the texture of its instance id (loaded on demand).
Texture* ContentImage(const GUIContent& content)
{
    return content.m_Image != 0 ? static_cast<Texture*>(GetTextureFromInstanceID(content.m_Image)) : nullptr;
}

// The texture's data size (0, 0 for none).
Vector2f ImageSize(const GUIContent& content, int imagePosition)
{
    // A text-only style reports no image even when the content has one, so measuring and layout
    // ignore it alike.
    Texture* image = imagePosition != kTextOnly ? ContentImage(content) : nullptr;
    return image ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight())) : Vector2f(0, 0);
}

// The image's width once scaled to fit beside wrapped text.
float ScaledImageWidth(const Rectf& content, const Vector2f& image)
{
    // The test also keeps the divisions below from dividing by zero. A 40 x 40 image in a 100 x 20
    // content rect has scale min(0.5, 2.5) = 0.5 and takes 20 pixels of width. The upper limit of
    // 1 means that images shrink but are not enlarged.
    if (image.x <= 0 || image.y <= 0)
        return 0;
    const float scale = std::clamp(std::min(content.height / image.y, content.width / image.x), 0.0f, 1.0f);
    return Floor(image.x * scale);
}

void DrawRect(ImmediateGUIState&, const Rectf& rect, Texture* texture, const ColorRGBA& color)
{
    // The colour is taken as final: callers have already multiplied in the state's tint and any
    // fading for a disabled GUI.
    DrawGUITexture(rect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, PackGUIColor(color), GetGUIBlendMaterial());
}
} // namespace

ColorRGBA32 PackGUIColor(const ColorRGBA& color)
{
    // Clamping comes first because converting an out-of-range float to uint8_t is undefined.
    // Adding 0.5 rounds to nearest, so 0.5 becomes 128 and not 127.
    auto channel = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

// ---- Offsets and states ----------------------------------------------------------------------

Rectf RemoveRectOffset(const RectOffset& o, const Rectf& r)
{
    // The size is right edge minus left edge and is not held at 0: a rect 10 wide with offsets 8
    // and 6 comes out -4 wide, so callers must cope with negative sizes.
    return Rectf(r.x + float(o.m_Left), r.y + float(o.m_Top),
                 r.x + r.width - float(o.m_Right) - (r.x + float(o.m_Left)),
                 r.y + r.height - float(o.m_Bottom) - (r.y + float(o.m_Top)));
}

Rectf AddRectOffset(const RectOffset& o, const Rectf& r)
{
    return Rectf(r.x - float(o.m_Left), r.y - float(o.m_Top), r.width + float(o.m_Left + o.m_Right),
                 r.height + float(o.m_Top + o.m_Bottom));
}

Texture2D* GetGUIStyleBackground(const GUIStyleState& state)
{
    // A reference that resolves to null counts as no background, so the state choice falls back
    // just as it does for an unset one.
    return state.m_Background.instanceID != 0 ? PPtr<Texture2D>(state.m_Background.instanceID).Resolve() : nullptr;
}

bool HasGUIStyleBackground(const GUIStyleState& state)
{
    return GetGUIStyleBackground(state) != nullptr;
}

// ---- Choosing the state -----------------------------------------------------------------------

const GUIStyleState& GetGUIStyleState(const GUIStyle& style, ImmediateGUIState& state, bool isHover, bool isActive,
                                      bool on, bool hasKeyboardFocus)
{
    // Later tests override earlier ones, so active beats focused and focused beats hover. A state
    // takes part only if it has a background; one that sets nothing but a text colour is not
    // chosen over Normal.
    const bool disabled = state.m_Enabled == 0;
    const GUIStyleState* result = nullptr;
    if (on)
    {
        if (isHover && HasGUIStyleBackground(style.m_OnHover))
            result = &style.m_OnHover;
        if (hasKeyboardFocus)
        {
            // A focused control without a focused background borrows the hover look, even when the
            // mouse is elsewhere.
            if (HasGUIStyleBackground(style.m_OnFocused))
                result = &style.m_OnFocused;
            else if (HasGUIStyleBackground(style.m_OnHover))
                result = &style.m_OnHover;
        }
        // The pressed look needs hover as well, so it goes away while the mouse is dragged off the
        // control.
        if (isActive && isHover && HasGUIStyleBackground(style.m_OnActive))
            result = &style.m_OnActive;
        if (disabled)
            result = &style.m_Normal;
        // This also catches the disabled case set just above, so a disabled control that is on
        // shows OnNormal, not Normal, provided OnNormal has a background.
        if (!(result && HasGUIStyleBackground(*result) && !disabled))
            result = &style.m_OnNormal;
    }
    else
    {
        if (isHover && HasGUIStyleBackground(style.m_Hover))
            result = &style.m_Hover;
        if (hasKeyboardFocus)
        {
            if (HasGUIStyleBackground(style.m_Focused))
                result = &style.m_Focused;
            else if (HasGUIStyleBackground(style.m_Hover))
                result = &style.m_Hover;
        }
        if (isActive && isHover && HasGUIStyleBackground(style.m_Active))
            result = &style.m_Active;
        if (disabled)
            result = &style.m_Normal;
    }
    // Normal is the last resort and needs no background, so there is a text colour to use in any
    // case.
    return result && HasGUIStyleBackground(*result) ? *result : style.m_Normal;
}

// ---- Drawing ----------------------------------------------------------------------------------

void DrawGUIStyle(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect, const GUIContent& content,
                  bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // Fixed sizes replace the given ones before rounding, so culling, background and content work
    // with the final rect.
    Rectf r = rect;
    if (style.m_FixedWidth != 0)
        r.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0)
        r.height = style.m_FixedHeight;
    const float x = GUIRound(r.x), y = GUIRound(r.y);
    // The edges are rounded and the size is their difference. Two rects that share an edge
    // therefore still share it afterwards, with no gap or overlap; rounding the width by itself
    // would not ensure that.
    r = Rectf(x, y, GUIRound(r.x + r.width) - x, GUIRound(r.y + r.height) - y);
    const Rectf& visible = state.m_Clip.GetVisibleRect();
    // Only the vertical position is tested, which cheaply skips rows scrolled out of view. Rects
    // that merely touch the visible rect are still drawn.
    if (r.y + r.height < visible.y || r.y > visible.y + visible.height)
        return;
    // With hover switched off the active look goes too, since GetGUIStyleState asks for both.
    isHover = isHover && state.m_ControlState->hoverEnabled != 0;
    const GUIStyleState& s = GetGUIStyleState(style, state, isHover, isActive, on, hasKeyboardFocus);
    DrawGUIStyleBackground(style, state, r, s);
    DrawGUIStyleContent(style, state, r, content, s);
}

void DrawGUIStyleWithControlID(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                               const GUIContent& content, int id, bool on)
{
    const Event& event = state.GetCurrentEvent();
    const bool inside = RectContains(rect, event.mousePosition);
    const int hot = state.m_ControlState->hotControl;
    bool hover = false, overControl = false;
    if (inside && state.m_Clip.GetMouseInsideClip())
    {
        // While another control is hot this one shows no hover, so dragging from one button across
        // others does not light them up. The mouse still counts as used, and as over the control
        // for the tooltip.
        hover = id == hot || hot == 0;
        state.m_MouseUsed = 1;
        overControl = true;
    }
    const bool enabled = state.m_Enabled != 0;
    // This test leaves out the clip, but the pressed look also needs hover, which was set only
    // with the mouse inside the clip.
    const bool active = id == hot && enabled && inside;
    const bool keyFocus = id == state.m_KeyboardControl && enabled && state.m_ShowKeyboardFocus != 0;
    DrawGUIStyle(style, state, rect, content, hover, active, on, keyFocus);
    if (content.m_Tooltip.GetLength() > 0)
    {
        // The hot control keeps its tooltip even when the mouse has left it. Setting a tooltip
        // replaces the former one, so where controls overlap the one drawn last wins.
        if (overControl || active || id == hot)
            state.SetMouseTooltip(content.m_Tooltip);
        if (keyFocus)
            state.SetKeyTooltip(content.m_Tooltip);
    }
}

void DrawGUIStyleBackground(const GUIStyle& style, ImmediateGUIState& state, const Rectf& r, const GUIStyleState& s)
{
    // The clip rect is set before the early return, so it is the visible rect afterwards even for
    // a style without a background.
    SetGUIClipRect(state.m_Clip.GetVisibleRect());
    Texture2D* background = GetGUIStyleBackground(s);
    if (!background)
        return;
    ColorRGBA color = Multiply(state.m_Color, state.m_BackgroundColor);
    // Disabled drawing keeps its colour and halves its alpha: 0.8 becomes 0.4.
    if (state.m_Enabled == 0)
        color.a *= 0.5f;
    // Overflow enlarges only the drawn background. The content is placed from r and the measuring
    // functions do not count it.
    DrawGUITexture(AddRectOffset(style.m_Overflow, r), background, Rectf(0, 0, 1, 1), style.m_Border.m_Left,
                   style.m_Border.m_Right, style.m_Border.m_Top, style.m_Border.m_Bottom, PackGUIColor(color),
                   GetGUIBlendMaterial());
}

void DrawGUIStyleContent(const GUIStyle& style, ImmediateGUIState& state, const Rectf& r, const GUIContent& content,
                         const GUIStyleState& s)
{
    // The image is tinted with c alone; the state's text colour goes only into the text.
    ColorRGBA c = Multiply(state.m_Color, state.m_ContentColor);
    ColorRGBA textColor = Multiply(c, s.m_TextColor);
    if (state.m_Enabled == 0)
    {
        c.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0, 0);
    // The generator stays null for image-only styles, empty text or a missing font, and the text
    // size then stays 0, so the layout gives the text no room.
    if (style.m_ImagePosition != kImageOnly && content.m_Text.GetLength() > 0)
    {
        generator = GetGUIStyleTextGenerator(style, r, content, PackGUIColor(textColor));
        if (generator)
            textSize = generator->GetSize();
    }
    const Vector2f imageSize = ImageSize(content, style.m_ImagePosition);
    const Rectf C = RemoveRectOffset(style.m_Padding, r);
    Rectf imageRect, textRect;
    Vector2f contentSize;
    CalcGUIContentRects(C, imageSize.x, imageSize.y, textSize.x, textSize.y, style.m_ImagePosition, style.m_Alignment,
                        style.m_ContentOffset, imageRect, textRect, contentSize);
    const Rectf& visible = state.m_Clip.GetVisibleRect();
    bool clipped = false;
    // Clipping to the content rect is done only when the content does not fit. For content that
    // fits, the visible rect is enough.
    if (style.m_TextClipping != 0 && (C.width < contentSize.x || C.height < contentSize.y))
    {
        // The clip rect moves along with the content offset that CalcGUIContentRects adds to the
        // content; without that, a scrolled text would be cut in the wrong place.
        const Rectf moved(C.x + style.m_ContentOffset.x + style.m_ClipOffset.x,
                          C.y + style.m_ContentOffset.y + style.m_ClipOffset.y, C.width, C.height);
        const Rectf clip = Intersect(moved, visible);
        // Nothing could show through an empty clip rect. Returning before SetGUIClipRect leaves
        // the current clip rect unchanged.
        if (clip.width == 0 || clip.height == 0)
            return;
        SetGUIClipRect(clip);
        clipped = true;
    }
    else
        SetGUIClipRect(visible);
    // Text goes first, so an image that overlaps it covers it.
    if (textRect.width != 0 && generator)
        DrawGUIStyleText(style, textRect, *generator);
    if (imageRect.width != 0)
        if (Texture* image = ContentImage(content))
            DrawRect(state, imageRect, image, c);
    // Later draws rely on the visible rect, so the narrower clip rect must not stay behind.
    if (clipped)
        SetGUIClipRect(visible);
}

void CalcGUIContentRects(const Rectf& C, float iw, float ih, float tw, float th, int imagePosition, int alignment,
                         const Vector2f& offset, Rectf& imageRect, Rectf& textRect, Vector2f& contentSize)
{
    // Example with kImageLeft and alignment 3: C is (0, 0, 100, 20), the image 40 x 40 and the
    // text 30 x 12. The scale is min(20 / 40, 70 / 40) = 0.5, so the image becomes 20 x 20 and
    // contentSize (50, 20). With no offset the image lands at (0, 0) and the text at (21, 4).
    if (iw > 0 && ih > 0)
    {
        // The text gets its room first and the image shrinks into what is left. If the text alone
        // fills the width or height, the scale is 0 and the image is dropped.
        float scale = 1;
        if (imagePosition == kImageLeft)
            scale = std::clamp(std::min(C.height / ih, (C.width - tw) / iw), 0.0f, 1.0f);
        else if (imagePosition == kImageAbove)
            scale = std::clamp(std::min(C.width / iw, (C.height - th) / ih), 0.0f, 1.0f);
        else if (imagePosition == kImageOnly)
            scale = std::min(std::min(C.height / ih, C.width / iw), 1.0f);
        iw = Floor(iw * scale);
        ih = Floor(ih * scale);
    }
    float cw = 0, ch = 0;
    switch (imagePosition)
    {
    case kImageLeft:
        cw = iw + tw;
        ch = std::max(ih, th);
        break;
    case kImageAbove:
        cw = std::max(iw, tw);
        ch = ih + th;
        break;
    case kImageOnly:
        cw = iw;
        ch = ih;
        break;
    default:
        cw = tw;
        ch = th;
        break;
    }
    contentSize = Vector2f(cw, ch);
    const Vector2f a = AnchorFactors(alignment);
    // Adding 0.5 before Floor rounds to a whole pixel: a centred content 50 wide in a rect 101
    // wide starts at 25.5 and is moved to 26. If the content is larger than C, the factor makes it
    // stick out to both sides when centred and to the left or top when aligned right or bottom.
    const float x = Floor((C.width - cw) * a.x + C.x + offset.x + 0.5f);
    const float y = Floor((C.height - ch) * a.y + C.y + offset.y + 0.5f);
    // A rect left at width 0 tells DrawGUIStyleContent to draw nothing for that part.
    imageRect = textRect = Rectf();
    switch (imagePosition)
    {
    case kImageLeft:
        if (iw > 0)
            imageRect = Rectf(x, y + (ch - ih) * 0.5f, iw, ih);
        // The text starts one pixel after the image; this gap is not part of contentSize. Without
        // an image the text starts at x.
        if (tw > 0)
            textRect = Rectf(iw > 0 ? x + iw + 1 : x, y + (ch - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        if (iw > 0)
            imageRect = Rectf(Floor((cw - iw) * 0.5f + x), y, iw, ih);
        if (tw > 0)
            textRect = Rectf(Floor((cw - tw) * 0.5f + x), y + ih, tw, th);
        break;
    case kImageOnly:
        if (iw > 0)
            imageRect = Rectf(Floor((cw - iw) * 0.5f + x), y, iw, ih);
        break;
    default:
        if (tw > 0)
            textRect = Rectf(x, y, tw, th);
        break;
    }
}

// Tries the style's own font, then the GUI default font, then the built-in one. The result can
// still be null, and callers have to test it.
Font* GetGUIStyleFont(const GUIStyle& style)
{
    if (Font* font = (style.m_Font.instanceID ? PPtr<Font>(style.m_Font.instanceID).Resolve() : nullptr))
        return font;
    if (Font* font = GetGUIDefaultFont())
        return font;
    return GetBuiltinDefaultFont();
}

TextMeshGenerator* GetGUIStyleTextGenerator(const GUIStyle& style, const Rectf& rect, const GUIContent& content,
                                            ColorRGBA32 color)
{
    Font* font = GetGUIStyleFont(style);
    if (!font)
        return nullptr;
    const Rectf C = RemoveRectOffset(style.m_Padding, rect);
    // The width stays 0 when the style does not wrap, and the rect then has no influence on the
    // generator.
    float wrapWidth = 0;
    if (style.m_WordWrap)
    {
        if (style.m_ImagePosition == kImageOnly)
            return nullptr;
        const Vector2f image = ImageSize(content, style.m_ImagePosition);
        // A left image takes its share before the text wraps. With a content rect of 100 x 20 and
        // a 40 x 40 image, the image is scaled to 20 and the text wraps at 80. The text's width is
        // not known yet, so the image is fitted against the whole content rect.
        wrapWidth = style.m_ImagePosition == kImageLeft && image.x > 0 ? C.width - ScaledImageWidth(C, image) : C.width;
    }
    return TextMeshGenerator::Get(content.m_Text, font, style.m_Alignment, kTextAlignmentFromAnchor, wrapWidth,
                                  kTabSize, 1, style.m_RichText, true, color, style.m_FontSize, style.m_FontStyle);
}

void DrawGUIStyleText(const GUIStyle& style, const Rectf& textRect, TextMeshGenerator& generator)
{
    Material* material = GetGUITextMaterial();
    if (!material || !IsGfxDevice())
        return;
    Font* font = PPtr<Font>(generator.GetFontInstanceID()).Resolve();
    // A font without a texture of its own can still supply one through its default material.
    Texture* fontTexture = font ? font->GetTexture().Resolve() : nullptr;
    if (!fontTexture && font)
        if (Object* fontMaterial = font->GetDefaultMaterial().Resolve())
            if (fontMaterial->IsDerivedFrom(ClassID::Material))
                fontTexture = static_cast<Material*>(fontMaterial)->GetTexture(ShaderPropertyName("_MainTex"));
    // White leaves the text as it is, because the colour was already given to the generator. The
    // material is shared by all GUI text, so colour and texture are set again for each draw, and
    // before SetPass.
    material->SetColor(ShaderPropertyName("_Color"), ColorRGBA(1, 1, 1, 1));
    material->SetTexture(ShaderPropertyName("_MainTex"), fontTexture);
    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    // The view matrix is about to be replaced, so the device's matrices are saved here and
    // restored after the last pass.
    SaveDeviceMatrices(saved);
    // The text is moved into place through the view matrix, so the same mesh can be drawn at
    // another position without being rebuilt.
    const Vector2f offset = generator.GetTextOffset(textRect);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(offset.x, offset.y, 0));
    device.SetViewMatrix(view.GetPtr());
    const int passes = material->GetPassCount();
    // A pass for which SetPass answers null is skipped and the others are still drawn.
    for (int pass = 0; pass < passes; ++pass)
        if (const VertexChannelBindings* channels = material->SetPass(pass))
            generator.RenderRaw(*channels);
    RestoreDeviceMatrices(saved);
}

// ---- Measuring --------------------------------------------------------------------------------

static ColorRGBA32 MeasureColor(const GUIStyle& style, ImmediateGUIState& state)
{
    // This matches the colour DrawGUIStyleContent gives the text in the normal state, halved alpha
    // included.
    ColorRGBA c = Multiply(Multiply(state.m_Color, state.m_ContentColor), style.m_Normal.m_TextColor);
    if (state.m_Enabled == 0)
        c.a *= 0.5f;
    return PackGUIColor(c);
}

Vector2f CalcGUIStyleSize(const GUIStyle& style, ImmediateGUIState& state, const GUIContent& content)
{
    if (style.m_FixedWidth != 0 && style.m_FixedHeight != 0)
        return Vector2f(style.m_FixedWidth, style.m_FixedHeight);
    Vector2f text(0, 0);
    // The rect is empty because no width is known here. For the height of text wrapped at a given
    // width, CalcGUIStyleHeight is the function to use.
    if (content.m_Text.GetLength() > 0 && style.m_ImagePosition != kImageOnly)
        if (TextMeshGenerator* generator =
                GetGUIStyleTextGenerator(style, Rectf(0, 0, 0, 0), content, MeasureColor(style, state)))
            text = generator->GetSize();
    const Vector2f image = ImageSize(content, style.m_ImagePosition);
    Vector2f size;
    switch (style.m_ImagePosition)
    {
    case kImageLeft:
        size = Vector2f(text.x + image.x, std::max(image.y, text.y));
        break;
    case kImageAbove:
        size = Vector2f(std::max(image.x, text.x), text.y + image.y);
        break;
    case kImageOnly:
        size = image;
        break;
    default:
        size = text;
        break;
    }
    // Empty content is still one line high, so an empty text field does not collapse to its
    // padding.
    if (content.m_Text.GetLength() == 0 && image.x == 0 && image.y == 0 && style.m_ImagePosition != kImageOnly)
        size.y = GetGUIStyleLineHeight(style);
    size.x += float(style.m_Padding.m_Left + style.m_Padding.m_Right);
    size.y += float(style.m_Padding.m_Top + style.m_Padding.m_Bottom);
    // A fixed size replaces the sum, so it already includes the padding.
    if (style.m_FixedWidth != 0)
        size.x = style.m_FixedWidth;
    if (style.m_FixedHeight != 0)
        size.y = style.m_FixedHeight;
    return size;
}

float CalcGUIStyleHeight(const GUIStyle& style, ImmediateGUIState& state, const GUIContent& content, float width)
{
    if (style.m_FixedHeight != 0)
        return style.m_FixedHeight;
    const float ih = ImageSize(content, style.m_ImagePosition).y;
    float th = 0;
    // The height of 1000 is only a generous bound: when a left image is fitted beside wrapped
    // text, the width then decides its scale unless the image is very tall.
    if (content.m_Text.GetLength() > 0 && style.m_ImagePosition != kImageOnly)
        if (TextMeshGenerator* generator =
                GetGUIStyleTextGenerator(style, Rectf(0, 0, width, 1000), content, MeasureColor(style, state)))
            th = generator->GetSize().y;
    float height = th;
    switch (style.m_ImagePosition)
    {
    case kImageLeft:
        height = std::max(ih, th);
        break;
    case kImageAbove:
        height = ih + th;
        break;
    case kImageOnly:
        height = ih;
        break;
    default:
        break;
    }
    return float(style.m_Padding.m_Top) + height + float(style.m_Padding.m_Bottom);
}

void CalcGUIStyleMinMaxWidth(const GUIStyle& style, ImmediateGUIState&, const GUIContent& content, float& minWidth,
                             float& maxWidth)
{
    if (style.m_FixedWidth != 0)
    {
        minWidth = maxWidth = style.m_FixedWidth;
        return;
    }
    maxWidth = 0;
    Font* font = GetGUIStyleFont(style);
    if (font && content.m_Text.GetLength() > 0)
    {
        // Font size and style count here only if the style's own font resolves. With a fallback
        // font, 0 is passed for both.
        const bool own = (style.m_Font.instanceID ? PPtr<Font>(style.m_Font.instanceID).Resolve() : nullptr) != nullptr;
        if (TextMeshGenerator* generator = TextMeshGenerator::Get(
                content.m_Text, font, style.m_Alignment, kTextAlignmentFromAnchor, 0, kTabSize, 1, style.m_RichText,
                true, ColorRGBA32(255, 255, 255, 255), own ? style.m_FontSize : 0, own ? style.m_FontStyle : 0))
            maxWidth = generator->GetSize().x;
    }
    // Wrapped text may be squeezed to 32 pixels, but text narrower than that keeps its own width.
    // Text 200 wide gives 32 and 200 with wrapping, and 200 for both without.
    minWidth = style.m_WordWrap ? std::min(maxWidth, 32.0f) : maxWidth;
    const float iw = ImageSize(content, style.m_ImagePosition).x;
    if (iw > 0)
    {
        // A left image adds to both limits, so 32 and 200 with an image 16 wide become 48 and 216.
        // An image above only raises a limit that is smaller than itself.
        if (style.m_ImagePosition == kImageLeft)
        {
            minWidth += iw;
            maxWidth += iw;
        }
        else if (style.m_ImagePosition == kImageAbove)
        {
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
        }
        else if (style.m_ImagePosition == kImageOnly)
            minWidth = maxWidth = iw;
    }
    minWidth += float(style.m_Padding.m_Left + style.m_Padding.m_Right);
    maxWidth += float(style.m_Padding.m_Left + style.m_Padding.m_Right);
}

Vector2f GetGUIStyleCursorPixelPosition(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                                        const GUIContent& content, int index)
{
    TextMeshGenerator* generator = GetGUIStyleTextGenerator(style, rect, content, MeasureColor(style, state));
    if (!generator)
        return Vector2f(0, 0);
    // The rect must be the same as for drawing, since both the wrapping and the position depend on
    // it. The clip offset is part of the answer, and callers that draw at the position subtract it
    // again.
    const Vector2f p = generator->GetCursorPosition(RemoveRectOffset(style.m_Padding, rect), index);
    return Vector2f(p.x + style.m_ContentOffset.x + style.m_ClipOffset.x,
                    p.y + style.m_ContentOffset.y + style.m_ClipOffset.y);
}

int GetGUIStyleCursorStringIndex(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                                 const GUIContent& content, const Vector2f& position)
{
    TextMeshGenerator* generator = GetGUIStyleTextGenerator(style, rect, content, MeasureColor(style, state));
    if (!generator)
        return 0;
    // This undoes the two offsets that GetGUIStyleCursorPixelPosition adds, so that a position
    // from there leads back to the same place in the text.
    const Vector2f p(position.x - style.m_ContentOffset.x - style.m_ClipOffset.x,
                     position.y - style.m_ContentOffset.y - style.m_ClipOffset.y);
    return generator->GetCursorIndexAtPosition(RemoveRectOffset(style.m_Padding, rect), p);
}

float GetGUIStyleLineHeight(const GUIStyle& style)
{
    Font* font = GetGUIStyleFont(style);
    return font ? font->GetLineSpacing(style.m_FontSize) : 0.0f;
}

int GetGUIStyleNumCharactersThatFitWithinWidth(const GUIStyle& style, const UTF16String& text, float width)
{
    const int length = text.GetLength();
    if (length == 0)
        return 0;
    Font* font = GetGUIStyleFont(style);
    if (!font)
        return -1;
    // The characters are requested in this size and style before their widths are read below.
    font->RequestCharacters(text.GetText(), length, style.m_FontSize, style.m_FontStyle, {});
    const float available = width - float(style.m_Padding.m_Left + style.m_Padding.m_Right);
    float sum = 0;
    // With a width of 50, padding of 5 on both sides and advances of 15, the sums are 15, 30 and
    // 45. The third exceeds 40, so the answer is 2.
    for (int i = 0; i < length; ++i)
    {
        const float advance = font->GetCharacterWidth(text.GetText()[i], style.m_FontSize, style.m_FontStyle);
        // A single character without a width makes the whole answer -1, even if the text had
        // already been found to fit up to there.
        if (advance == 0)
            return -1;
        sum += advance;
        if (sum > available)
            return i;
    }
    return length;
}

void DrawGUIStyleCursor(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect, const GUIContent& content,
                        int index, const ColorRGBA& cursorColor)
{
    if (state.m_Enabled == 0)
        return;
    const Vector2f p = GetGUIStyleCursorPixelPosition(style, state, rect, content, index);
    DrawRect(state, Rectf(p.x - style.m_ClipOffset.x, p.y - style.m_ClipOffset.y, 1, GetGUIStyleLineHeight(style)),
             GetBuiltinWhiteTexture(), Multiply(state.m_Color, cursorColor));
}

// ---- Text selection ---------------------------------------------------------------------------

namespace
{
// The content rect selections and underlines are drawn in, and the clip
// rect they go through (the visible rect, or with text clipping the content
// rect cut by it).
Rectf SelectionContentRect(const GUIStyle& style, ImmediateGUIState& state, const Rectf& r, Rectf& clip)
{
    const Rectf& visible = state.m_Clip.GetVisibleRect();
    Rectf C = RemoveRectOffset(style.m_Padding, r);
    clip = visible;
    if (style.m_TextClipping != 0)
    {
        // With text clipping, the content rect is first cut to the visible rect and then moved by
        // the offsets, so the selection's line ends follow the cut rect and not the full one.
        C = Intersect(C, visible);
        C.x += style.m_ContentOffset.x + style.m_ClipOffset.x;
        C.y += style.m_ContentOffset.y + style.m_ClipOffset.y;
        clip = C;
    }
    return C;
}

Vector2f CursorAt(const GUIStyle& style, ImmediateGUIState& state, const Rectf& r, const GUIContent& content, int index)
{
    // Selections, underlines and cursors are drawn without the clip offset, so it is taken off
    // again here.
    const Vector2f p = GetGUIStyleCursorPixelPosition(style, state, r, content, index);
    return Vector2f(p.x - style.m_ClipOffset.x, p.y - style.m_ClipOffset.y);
}
} // namespace

std::vector<Rectf> GetGUIStyleSelectionRects(const GUIStyle& style, ImmediateGUIState& state, const Rectf& r,
                                             const GUIContent& content, int a, int b)
{
    std::vector<Rectf> rects;
    const float lineHeight = GetGUIStyleLineHeight(style);
    Rectf clip;
    const Rectf C = SelectionContentRect(style, state, r, clip);
    if (a == b)
    {
        // Equal indexes give a cursor one pixel wide. At the end of a text that reaches the right
        // edge it is moved one pixel left, from 100 to 99 in a rect ending at 100, as it would
        // otherwise lie outside.
        Vector2f p = CursorAt(style, state, r, content, a);
        if (a == content.m_Text.GetLength() && p.x >= r.x + r.width)
            p.x -= 1;
        rects.push_back(Rectf(p.x, p.y, 1, lineHeight));
        return rects;
    }
    // A selection made backwards arrives with the larger index first, and the code below needs p1
    // to come before p2.
    if (a > b)
        std::swap(a, b);
    const Vector2f p1 = CursorAt(style, state, r, content, a), p2 = CursorAt(style, state, r, content, b);
    if (p1.y == p2.y)
        rects.push_back(Rectf(p1.x, p1.y, p2.x - p1.x + 1, lineHeight));
    else
    {
        // A selection over several lines is three parts: the rest of the first line, the full
        // lines between and the start of the last. With a line height of 16, C = (4, 0, 100, 48),
        // p1 = (30, 0) and p2 = (20, 32), they are (30, 0, 74, 16), (4, 16, 100, 16) and (4, 32,
        // 17, 16).
        rects.push_back(Rectf(p1.x, p1.y, C.x + C.width - p1.x, lineHeight));
        rects.push_back(Rectf(C.x, p1.y + lineHeight, C.width, p2.y - p1.y - lineHeight));
        // When the selection ends right at a line start, nothing of that line is selected and the
        // last part is left out.
        if (p2.x != C.x)
            rects.push_back(Rectf(C.x, p2.y, p2.x - C.x + 1, lineHeight));
    }
    return rects;
}

std::vector<Rectf> GetGUIStyleCompositionRects(const GUIStyle& style, ImmediateGUIState& state, const Rectf& r,
                                               const GUIContent& content, int a, int b)
{
    std::vector<Rectf> rects;
    const float lineHeight = GetGUIStyleLineHeight(style);
    // The underline is 3% of the line height but at least one pixel, and its lower edge sits at
    // 95% of the line. A line height of 20 gives thickness 1 at offset 18.
    const float thickness = std::max(lineHeight * 0.03f, 1.0f);
    const float yOffset = lineHeight * 0.95f - thickness;
    Rectf clip;
    const Rectf C = SelectionContentRect(style, state, r, clip);
    if (a > b)
        std::swap(a, b);
    const Vector2f p1 = CursorAt(style, state, r, content, a), p2 = CursorAt(style, state, r, content, b);
    float x = p1.x, y = p1.y;
    // Every line before the last is underlined to the right edge, and the next starts at the
    // content's left edge. The 0.01 keeps a rounding difference in y from adding a line. Without a
    // font both positions are equal and only the last rect is added.
    while (y < p2.y - 0.01f)
    {
        rects.push_back(Rectf(x, y + yOffset, C.x + C.width - x + 1, thickness));
        y += std::ceil(lineHeight);
        x = C.x;
    }
    rects.push_back(Rectf(x, y + yOffset, p2.x - x + 1, thickness));
    return rects;
}

void DrawGUIStyleWithTextSelection(const GUIStyle& style, ImmediateGUIState& state, const Rectf& rect,
                                   const GUIContent& content, bool isHover, bool isActive, bool on,
                                   bool hasKeyboardFocus, bool drawSelectionAsComposition, int firstIndex,
                                   int lastIndex, const ColorRGBA& cursorColor, const ColorRGBA& selectionColor)
{
    Rectf r = rect;
    if (style.m_FixedWidth != 0)
        r.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0)
        r.height = style.m_FixedHeight;
    r = Rectf(GUIRound(r.x), GUIRound(r.y), GUIRound(r.width), GUIRound(r.height));
    const GUIStyleState& s = GetGUIStyleState(style, state, isHover, isActive, on, hasKeyboardFocus);
    DrawGUIStyleBackground(style, state, r, s);
    // The selection is drawn after the background and before the text, so it lies behind the
    // letters. A control without keyboard focus shows neither cursor nor selection.
    if (hasKeyboardFocus && state.m_Enabled != 0)
    {
        Rectf clip;
        // Only the clip rect is wanted here; the functions that build the rects work out the
        // content rect again for themselves.
        SelectionContentRect(style, state, r, clip);
        SetGUIClipRect(clip);
        Texture* white = GetBuiltinWhiteTexture();
        if (drawSelectionAsComposition)
        {
            const ColorRGBA underline = Multiply(Multiply(state.m_Color, s.m_TextColor), state.m_ContentColor);
            for (const Rectf& line : GetGUIStyleCompositionRects(style, state, r, content, firstIndex, lastIndex))
                DrawRect(state, line, white, underline);
            // Text being composed is underlined instead of highlighted, so the range shrinks to
            // its end and the code below draws just a cursor there.
            firstIndex = lastIndex;
        }
        const bool cursor = firstIndex == lastIndex;
        const ColorRGBA color = Multiply(state.m_Color, cursor ? cursorColor : selectionColor);
        for (const Rectf& part : GetGUIStyleSelectionRects(style, state, r, content, firstIndex, lastIndex))
            DrawRect(state, part, white, color);
        // DrawGUIStyleContent decides about clipping for itself and starts from the visible rect.
        SetGUIClipRect(state.m_Clip.GetVisibleRect());
    }
    DrawGUIStyleContent(style, state, r, content, s);
}
