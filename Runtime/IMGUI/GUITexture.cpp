/*
 * Turns a texture, a screen rectangle and four border widths into a small indexed mesh and draws
 * it through the device's dynamic vertex buffer. The DrawGUITexture functions draw with whatever
 * matrices the device holds, while the GUITexture component loads a pixel matrix sized to the
 * camera rectangle and puts the old matrices back. Both paths write the texture and its scale into
 * the material before DrawGrid sets the passes, so settings left on a shared material by an
 * earlier draw do not carry over. The component caches the texture's size and sampling scale and
 * refreshes them at draw time when they no longer match.
 */
#include "Runtime/IMGUI/GUITexture.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Camera/DeviceViewHelpers.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Must describe exactly the fields of GUITextureVertex, because DrawGrid copies whole vertices
// into the chunk byte for byte.
constexpr uint32_t kGUIChannels = kVertexBit | kColorBit | kTexCoord0Bit;
// Instance id of the shared material, 0 for none. An id is kept instead of a pointer so that a
// material destroyed elsewhere is noticed when the id no longer resolves.
int s_MaterialID = 0;

// The packed colour in the device's byte order.
uint32_t DeviceColor(ColorRGBA32 color)
{
    // Devices that want the other byte order get red and blue exchanged; green and alpha keep
    // their places.
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(color.r, color.b);
    return color.GetUInt32();
}

// Draws the grid with every pass of the material.
void DrawGrid(Material& material, const GUITextureVertex* vertices, int vertexCount, const uint16_t* indices,
              int indexCount)
{
    if (!IsGfxDevice())
        return;
    DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
    const int passes = material.GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // A pass that yields no channel bindings is skipped, and the remaining passes still draw.
        const VertexChannelBindings* channels = material.SetPass(pass);
        if (!channels)
            continue;
        void* vertexOut = nullptr;
        void* indexOut = nullptr;
        // Each pass asks for a chunk of its own and fills it again. When no chunk is to be had,
        // the remaining passes are given up as well.
        if (!buffer.GetChunk(kGUIChannels, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles, &vertexOut,
                             &indexOut))
            return;
        std::memcpy(vertexOut, vertices, size_t(vertexCount) * sizeof(GUITextureVertex));
        std::memcpy(indexOut, indices, size_t(indexCount) * sizeof(uint16_t));
        buffer.ReleaseChunk(vertexCount, indexCount);
        buffer.DrawChunk(*channels);
    }
}

// Writes all three settings each time, since the material is shared between draws: an offset or
// scale left by the previous user would shift or stretch this texture.
void SetMainTexture(Material& material, Texture* texture, const Vector2f& scale)
{
    const ShaderPropertyName mainTex("_MainTex");
    material.SetTexture(mainTex, texture);
    material.SetTextureScale(mainTex, scale);
    material.SetTextureOffset(mainTex, Vector2f(0, 0));
}
} // namespace

// Computes four x and four y edges with matching u and v, then combines them into vertices. Index
// 0 of Y and V is the texture's bottom in both forms; only the direction of y on the screen
// differs.
int BuildGUITextureGrid(const Rectf& screen, const Rectf& source, int left, int right, int top, int bottom,
                        const Vector2f& textureSize, uint32_t color, bool functionForm, GUITextureVertex vertices[16],
                        uint16_t indices[54])
{
    // A texture that reports no size would divide by zero below; 1 stands in for it.
    const float W = textureSize.x > 0 ? textureSize.x : 1.0f;
    const float H = textureSize.y > 0 ? textureSize.y : 1.0f;
    float X[4], Y[4], U[4], V[4];
    // Both outer edges are rounded, not the width, so rectangles sharing an edge meet without a
    // gap. With x 10.4 and width 100.3 the edges are 10 and 111; borders of 8 then put the inner
    // edges at 18 and 103, still whole pixels.
    X[0] = float(RoundGUIPixel(screen.x));
    X[3] = float(RoundGUIPixel(screen.x + screen.width));
    X[1] = X[0] + float(left);
    X[2] = X[3] - float(right);
    // Borders are texels here and pixels in X, which is what keeps them unscaled. For a full
    // source, a 64 texel wide texture and borders of 8, u runs 0, 0.125, 0.875, 1.
    U[0] = source.x;
    U[1] = source.x + float(left) / W;
    U[2] = source.x + source.width - float(right) / W;
    U[3] = source.x + source.width;
    V[0] = source.y;
    V[1] = source.y + float(bottom) / H;
    V[2] = source.y + source.height - float(top) / H;
    V[3] = source.y + source.height;
    if (functionForm)
    {
        // Top-down rectangles: the texture's bottom row at the rectangle's
        // bottom edge (the larger y).
        Y[0] = float(RoundGUIPixel(screen.y + screen.height));
        // For y 20, height 50, top 10 and bottom 5, the rows lie at 70, 65, 30 and 20, so the y
        // values fall while v rises.
        Y[3] = float(RoundGUIPixel(screen.y));
        Y[1] = Y[0] - float(bottom);
        Y[2] = Y[3] + float(top);
        if (left == 0 && right == 0 && top == 0 && bottom == 0)
        {
            // Corner order is bottom left, bottom right, top left, top right. Only the first 4
            // vertices and 6 indices are written, so the caller must go by the returned count.
            const float corners[4][4] = {
                {X[0], Y[0], U[0], V[0]}, {X[3], Y[0], U[3], V[0]}, {X[0], Y[3], U[0], V[3]}, {X[3], Y[3], U[3], V[3]}};
            for (int i = 0; i < 4; ++i)
                vertices[i] = {corners[i][0], corners[i][1], 0.0f, color, corners[i][2], corners[i][3]};
            const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
            std::memcpy(indices, quad, sizeof(quad));
            return 4;
        }
    }
    else
    {
        // Here y grows upwards: y 20, height 50, top 10 and bottom 5 give rows at 20, 25, 60 and
        // 70.
        Y[0] = float(RoundGUIPixel(screen.y));
        Y[3] = float(RoundGUIPixel(screen.y + screen.height));
        Y[1] = Y[0] + float(bottom);
        Y[2] = Y[3] - float(top);
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            vertices[r * 4 + c] = {X[c], Y[r], 0.0f, color, U[c], V[r]};
    int n = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // The index of the cell's first corner; i + 1 is its neighbour in the row and i + 4
            // the one in the next row. The first cell is 0, 4, 1, 1, 4, 5 and the last 10, 14, 11,
            // 11, 14, 15. A border of 0 leaves its cells with no area.
            const uint16_t i = uint16_t(4 * r + c);
            const uint16_t cell[6] = {
                i, uint16_t(i + 4), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + 4), uint16_t(i + 5)};
            for (uint16_t index : cell)
                indices[n++] = index;
        }
    return 16;
}

// Works out which part of the stored image holds real data. `padded` is set on every path, so the
// caller need not initialise it.
Vector2f GetGUITextureScale(const Texture& texture, bool& padded)
{
    padded = false;
    const Vector2f own(texture.GetUVScaleX(), texture.GetUVScaleY());
    if (texture.GetDimension() != kTexDim2D)
        return own;
    int dataWidth = texture.GetDataWidth(), dataHeight = texture.GetDataHeight();
    int storedWidth = texture.GetGLWidth(), storedHeight = texture.GetGLHeight();
    if (dataWidth == storedWidth && dataHeight == storedHeight)
        return own;
    padded = true;
    // The shift drops fractions, so the limit can change the ratio: 100 texels in 128 give
    // 0.78125, but with a limit of 3 they become 12 in 16, or 0.75.
    if (texture.HasMipMap())
    {
        const int limit = Texture::GetMasterTextureLimit();
        dataWidth >>= limit;
        dataHeight >>= limit;
        storedWidth >>= limit;
        storedHeight >>= limit;
    }
    const float sx = storedWidth < 1 ? 1.0f : float(dataWidth) / float(storedWidth);
    const float sy = storedHeight < 1 ? 1.0f : float(dataHeight) / float(storedHeight);
    return Vector2f(sx * own.x, sy * own.y);
}

// Returns the cached material while its id resolves, otherwise makes a new one. A failed attempt
// leaves the id at 0, so the next call tries again.
Material* GetGUITextureMaterial()
{
    if (s_MaterialID != 0)
        if (Material* material = PPtr<Material>(s_MaterialID).Resolve())
            return material;
    s_MaterialID = 0;
    Object* found = GetBuiltinResourcesInterface().Find(ClassID::Shader, "Internal-GUITexture.shader");
    Shader* shader = found && found->IsDerivedFrom(ClassID::Shader) ? static_cast<Shader*>(found) : nullptr;
    Material* material = shader ? Material::CreateMaterial(shader, kGUIHideFlags) : nullptr;
    s_MaterialID = material ? material->GetInstanceID() : 0;
    return material;
}

// Looks the id up first because the material may already have been destroyed by other means.
void CleanupGUITextureMaterial()
{
    if (s_MaterialID != 0 && Object::FindByInstanceID(s_MaterialID))
        Object::DestroyByInstanceID(s_MaterialID);
    s_MaterialID = 0;
}

// The result tells only whether there was a texture: with no material to draw with, the call draws
// nothing and still returns true. A material passed in has its _MainTex settings overwritten.
bool DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int left, int right, int top,
                    int bottom, ColorRGBA32 color, Material* material)
{
    if (!texture)
    {
        ErrorString("DrawGUITexture: texture is null");
        return false;
    }
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    const int count = BuildGUITextureGrid(screen, source, left, right, top, bottom,
                                          Vector2f(float(texture->GetDataWidth()), float(texture->GetDataHeight())),
                                          DeviceColor(color), true, vertices, indices);
    if (!material)
        material = GetGUITextureMaterial();
    if (!material)
        return true;
    bool padded = false;
    SetMainTexture(*material, texture, GetGUITextureScale(*texture, padded));
    // A count of 4 means the builder took its single quad path, which fills only 6 indices.
    DrawGrid(*material, vertices, count, indices, count == 4 ? 6 : 54);
    return true;
}

bool DrawGUITexture(const Rectf& screen, Texture* texture, int left, int right, int top, int bottom, ColorRGBA32 color,
                    Material* material)
{
    return DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), left, right, top, bottom, color, material);
}

bool DrawGUITexture(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material)
{
    return DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

// ---- GUITexture ---------------------------------------------------------------------------------

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode creationMode)
    : GUIElement(label, creationMode), m_Color(0.5f, 0.5f, 0.5f, 0.5f)
{
}

GUITexture::~GUITexture() = default;

// The order of these calls is the stored order. The sheet fields are left out, since
// AwakeAfterLoad derives them from the texture again.
template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    GUIElement::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", TransferMetaFlags(2048));
    transfer.Transfer(m_Color, "m_Color", TransferMetaFlags(2048));
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

KAVIO_INSTANTIATE_TRANSFER(GUITexture)
KAVIO_DEFINE_TRANSFER_REDIRECTS(GUITexture)

void GUITexture::Reset()
{
    // The texture reference and the sheet values derived from it are left alone.
    GUIElement::Reset();
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GUIElement::AwakeAfterLoad(mode);
    UpdateSheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Resolve();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    UpdateSheet();
}

void GUITexture::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    UpdateSheet();
}

// Nothing needs refreshing here, because the grid is built from the borders at each draw.
void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

// With no texture the old values stay; RenderGUIElement returns before reading them in that case.
void GUITexture::UpdateSheet()
{
    Texture* texture = GetTexture();
    if (!texture)
        return;
    m_SheetWidth = texture->GetDataWidth();
    m_SheetHeight = texture->GetDataHeight();
    // Without mipmaps the limit has no effect on the scale, so 0 is stored and a change of the
    // limit causes no refresh. RenderGUIElement must compute its value in the same way.
    m_SheetLimit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    bool padded = false;
    const Vector2f scale = GetGUITextureScale(*texture, padded);
    m_TextureScale = padded ? scale : Vector2f(1, 1);
}

// The result is relative to the camera rectangle's corner, whose x and y are not added. With
// position 0.5, scale 0, a camera of 800 by 600 and an inset of (-64, -32, 128, 64), it is (336,
// 268, 128, 64): the inset alone gives the size.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* transform = go ? go->QueryTransform() : nullptr;
    const Vector3f p = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float x = (p.x - s.x / 2) * cameraRect.width + m_PixelInset.x;
    const float right = (p.x + s.x / 2) * cameraRect.width + m_PixelInset.x + m_PixelInset.width;
    const float y = (p.y - s.y / 2) * cameraRect.height + m_PixelInset.y;
    const float top = (p.y + s.y / 2) * cameraRect.height + m_PixelInset.y + m_PixelInset.height;
    return Rectf(x, y, right - x, top - y);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    if (!texture || !IsGfxDevice())
        return;
    // The texture can change size, or the global limit can change, without any setter of this
    // component being called, so the cached values are compared at each draw.
    const int limit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    if (texture->GetDataWidth() != m_SheetWidth || texture->GetDataHeight() != m_SheetHeight || limit != m_SheetLimit)
        UpdateSheet();
    // Fetched before the matrices are saved, so that leaving here needs no restore.
    Material* material = GetGUITextureMaterial();
    if (!material)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    // The vertices are already in pixels and include the transform, so a world matrix would apply
    // it twice.
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    LoadPixelMatrixForRect(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true, false);

    const ColorRGBA32 color(NormalizedFloatToByte(m_Color.r), NormalizedFloatToByte(m_Color.g),
                            NormalizedFloatToByte(m_Color.b), NormalizedFloatToByte(m_Color.a));
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    BuildGUITextureGrid(GetScreenRect(cameraRect), Rectf(0, 0, 1, 1), m_LeftBorder, m_RightBorder, m_TopBorder,
                        m_BottomBorder, Vector2f(float(texture->GetDataWidth()), float(texture->GetDataHeight())),
                        DeviceColor(color), false, vertices, indices);
    SetMainTexture(*material, texture, m_TextureScale);
    DrawGrid(*material, vertices, 16, indices, 54);
    RestoreDeviceMatrices(saved);
}

namespace
{
void RegisterClass_GUITexture()
{
    // The base class has to be known before a class that names it as its parent is registered.
    EnsureClassRegistered(int(ClassID::GUIElement));
    Object::RegisterClass(int(ClassID::GUITexture), int(ClassID::GUIElement), "GUITexture", int(sizeof(GUITexture)),
                          ProduceObjectOfClass<GUITexture>, false);
}
} // namespace

void RegisterGUITextureClass()
{
    RegisterClassImplementation(int(ClassID::GUITexture),
                                ClassCallbacks{RegisterClass_GUITexture, nullptr, nullptr, CleanupGUITextureMaterial});
}
