#pragma once

// GUIText (class 132, base GUIElement): a string on the screen at its
// transform's viewport position. The text is laid out and cached by the
// text-mesh cache (TextMeshGenerator.h) and drawn with the font's material;
// this component picks the font and material, places the text (snapped to
// whole pixels when pixel correct) and gives the rectangle hit tests use.
//
// Stored form (type version 3): Behaviour's, then m_Text, m_Anchor,
// m_Alignment (SInt16), m_PixelOffset, m_LineSpacing, m_TabSize, m_Font,
// m_Material, m_FontSize, m_FontStyle, m_Color (one "rgba" word),
// m_PixelCorrect, m_RichText, align.
//
// Main thread only.

#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/Serialize/SerializationTypes.h"

class Font;
class Material;
class TextMeshGenerator;

class GUIText : public GUIElement
{
public:
    static constexpr ClassID kClassID = ClassID::GUIText;
    static const char* GetClassStringStatic() { return "GUIText"; }
    static const char* GetTypeString() { return "GUIText"; }

    GUIText(MemoryLabel label, ObjectCreationMode creationMode);
    ~GUIText() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Anchor, alignment, line spacing, tab size, pixel correction and pixel
    // offset (the rich-text flag stays).
    void Reset() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    // Measured in the game window (the camera rectangle is not used).
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The font m_Font names, else the default font "Arial.ttf".
    Font* GetFont() const;
    // The font and the material to draw with: m_Material, else the font's
    // default material; a missing one from the default font. False (after
    // "Couldn't load default font!" or "Couldn't load default font
    // material!" the first time it is needed) when there is none.
    bool GetFontAndMaterial(Font*& font, Material*& material) const;
    Material* GetMaterial() const;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor) { m_Anchor = SInt16(anchor); }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment) { m_Alignment = SInt16(alignment); }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    PPtr<Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<Font> font) { m_Font = font; }
    PPtr<Material> GetMaterialReference() const { return m_Material; }
    void SetMaterial(PPtr<Material> material) { m_Material = material; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 color) { m_Color = color; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }

private:
    // The cache entry of the text and settings (null for an empty text or
    // no font), with the text's origin offset (alignment applied).
    TextMeshGenerator* GetEntry(Font& font, Vector2f& origin) const;

    std::string m_Text;
    SInt16 m_Anchor = 0;
    SInt16 m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};

void RegisterGUITextClass();
// Forgets the default font (its class clean-up, tests).
void ResetGUITextDefaultFont();
