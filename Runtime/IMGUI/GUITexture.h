#pragma once

// GUITexture (class 131, base GUIElement): a texture in a screen rectangle
// derived from its transform (position p and lossy scale s in viewport
// units) plus a pixel inset, with optional borders that keep the texture's
// edges at their pixel size (nine-slice). DrawGUITexture offers the same
// geometry, with rows running top-down, to the immediate-mode GUI. Both
// draw with the built-in "Internal-GUITexture.shader" unless given a
// material; the project's shader draws texture x vertex colour x 2 (the
// default tint 0.5 grey leaves the texture as it is), blended by alpha.
//
// Stored form: Behaviour's, then m_Texture, m_Color (four floats), m_PixelInset
// (a Rectf), m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder.
//
// Main thread only; the GUI texture material is made on first draw.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUIUtility.h"

class Material;
class Texture;

// One vertex of the GUI's textured quads: position, colour in the device's
// byte order, uv (24 bytes).
struct GUITextureVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24, "a GUI texture vertex is 24 bytes");

// The nine-slice grid of a screen rectangle: 16 vertices (row by row, each
// row from the left) and 54 indices, or, for the function form with all
// borders 0, one quad of 4 vertices and 6 indices. The element form's rows
// run bottom-up (y up), the function form's top-down. `textureSize` is the
// texture's data size; `color` the packed colour as the device takes it.
// Answers the vertex count (the index count is 54 or 6).
int BuildGUITextureGrid(const Rectf& screen, const Rectf& source, int left, int right, int top, int bottom,
                        const Vector2f& textureSize, uint32_t color, bool functionForm, GUITextureVertex vertices[16],
                        uint16_t indices[54]);

// The texture scale a GUI draw samples the texture with: for a 2D texture
// the device keeps padded (a stored size differing from its data size), the
// data size over the stored size (each shifted by the master texture limit
// when mipmapped; a stored size below 1 gives 1) times the texture's own
// UV scale; otherwise the texture's own UV scale, and `padded` false.
Vector2f GetGUITextureScale(const Texture& texture, bool& padded);

// The process-wide GUI texture material (null when its shader is missing).
Material* GetGUITextureMaterial();

// Draws the texture into the top-down screen rectangle with the borders
// and the packed colour (RGBA bytes), through the material or the GUI
// texture material. False, with the error "DrawGUITexture: texture is
// null", for a null texture.
bool DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Material* material = nullptr);
bool DrawGUITexture(const Rectf& screen, Texture* texture, int left, int right, int top, int bottom, ColorRGBA32 color,
                    Material* material = nullptr);
bool DrawGUITexture(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material = nullptr);

class GUITexture : public GUIElement
{
public:
    static constexpr ClassID kClassID = ClassID::GUITexture;
    static const char* GetClassStringStatic() { return "GUITexture"; }
    static const char* GetTypeString() { return "GUITexture"; }

    GUITexture(MemoryLabel label, ObjectCreationMode creationMode);
    ~GUITexture() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    void SetBorders(int left, int right, int top, int bottom);
    // The scale the texture is sampled with (the sheet's).
    const Vector2f& GetTextureScale() const { return m_TextureScale; }

private:
    // Remembers the texture's size and limit and the scale it is sampled
    // with.
    void UpdateSheet();

    PPtr<Texture> m_Texture;
    ColorRGBA m_Color;
    Rectf m_PixelInset;
    int m_LeftBorder = 0;
    int m_RightBorder = 0;
    int m_TopBorder = 0;
    int m_BottomBorder = 0;

    int m_SheetWidth = 0;
    int m_SheetHeight = 0;
    int m_SheetLimit = 0;
    Vector2f m_TextureScale = Vector2f(1, 1);
};

void RegisterGUITextureClass();
// Forgets the GUI texture material (its class clean-up).
void CleanupGUITextureMaterial();
