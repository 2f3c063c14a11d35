/*
 * Builds a sprite's mesh from a texture rectangle, stores and loads it, and answers questions
 * about its bounds and texture area. Initialize fills the render data with a quad or a tight mesh
 * and marks the uvs dirty; UpdateUVs later derives them from the positions through uvTransform.
 * Loading ends in the same UpdateUVs call, so both routes share one mapping. Destruction first
 * waits for the pending fence, then tells the users.
 */
#include "Runtime/Meshes/Sprites/Sprite.h"

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Sprites/Polygon2D.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// 0 counts as a power of two, as the sampling rule has it.
bool IsPowerOfTwoOrZero(int v)
{
    return (v & (v - 1)) == 0;
}
} // namespace

// --- SpriteRenderData ----------------------------------------------------------------------------------

template <class TransferFunction> void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    // An odd number of 16-bit indices ends off a four-byte boundary, so the stream is aligned
    // before the floats that follow.
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
}

// Corners go top left, top right, bottom left, bottom right, with the pivot at the origin. For
// rect (10, 20, 64, 32), offset 0 and ppu 100, the first vertex is (-0.32, 0.16) and uvTransform
// is (100, 42, 100, 36), which maps it back to pixel (10, 52). The uvs stay zero until UpdateUVs
// runs.
void SpriteRenderData::GenerateQuad(const Rectf& rect, const Vector2f& offset, float ppu)
{
    const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
    uvTransform = Vector4f(ppu, rect.x + hw + offset.x, ppu, rect.y + hh + offset.y);
    vertices.resize_uninitialized(4);
    vertices[0] = SpriteVertex{Vector3f((-hw - offset.x) / ppu, (hh - offset.y) / ppu, 0.0f), Vector2f()};
    vertices[1] = SpriteVertex{Vector3f((hw - offset.x) / ppu, (hh - offset.y) / ppu, 0.0f), Vector2f()};
    vertices[2] = SpriteVertex{Vector3f((-hw - offset.x) / ppu, (-hh - offset.y) / ppu, 0.0f), Vector2f()};
    vertices[3] = SpriteVertex{Vector3f((hw - offset.x) / ppu, (-hh - offset.y) / ppu, 0.0f), Vector2f()};
    // Both triangles wind clockwise with y up and share the edge between vertices 1 and 2.
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    indices.assign(kQuad, kQuad + 6);
}

void SpriteRenderData::UpdateUVs()
{
    if (!uvDirty)
        return;
    if ((settingsRaw & kSpriteUVFromTransform) == 0)
    {
        // Without the transform bit the uvs already held are final, so the flag is cleared and
        // they stay as they are.
        uvDirty = false;
        return;
    }
    Texture2D* tex = texture.Resolve();
    // The flag stays set here, so a later call tries again once the texture resolves.
    if (!tex)
        return;
    int W = tex->GetDataWidth(), H = tex->GetDataHeight();
    // A 2D texture with a side that is no power of two, and that cannot be uploaded so, is
    // measured by its GL size instead of its data size.
    if (tex->GetDimension() == kTexDim2D && (!IsPowerOfTwoOrZero(W) || !IsPowerOfTwoOrZero(H)) && !tex->CanUploadNPOT())
    {
        W = tex->GetGLWidth();
        H = tex->GetGLHeight();
    }
    for (SpriteVertex& v : vertices)
    {
        // With a scale of 100, an offset of 42 and a width of 128, position -0.32 is pixel 10 and
        // uv 0.078125.
        v.uv.x = (v.pos.x * uvTransform.x + uvTransform.y) / float(W);
        v.uv.y = (v.pos.y * uvTransform.z + uvTransform.w) / float(H);
    }
    uvDirty = false;
}

// --- Sprite --------------------------------------------------------------------------------------------

Sprite::Sprite(MemoryLabel label, ObjectCreationMode creationMode) : NamedObject(label, creationMode), m_RD(label) {}

Sprite::~Sprite()
{
    // The device may still be reading the vertex and index arrays, which are freed with the
    // members after this body.
    if (m_FencePending)
    {
        GetGfxDevice().WaitOnCPUFence(m_Fence);
        m_FencePending = false;
    }
    // Each node is unlinked before its callback runs, so the loop advances whatever the callback
    // does with the node. Taking the first node afresh each time also lets a callback remove other
    // users.
    while (!m_Users.empty())
    {
        SpriteUserNode& node = *m_Users.begin();
        node.RemoveFromList();
        node.Invoke(0);
    }
}

template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(Sprite)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Sprite)

void Sprite::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    // The dirty flag is not stored, so a newly loaded sprite still has it set from construction
    // and gets its uvs here.
    m_RD.UpdateUVs();
}

// A pivot of (0.5, 0.5) gives (0, 0); (0, 0) on a 64 x 32 rect gives (-32, -16).
Vector2f Sprite::PivotToOffset(const Rectf& rect, const Vector2f& pivot)
{
    const float px = (rect.x + pivot.x * rect.width) - (rect.x + rect.width * 0.5f);
    const float py = (rect.y + pivot.y * rect.height) - (rect.y + rect.height * 0.5f);
    return Vector2f(px, py);
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits,
                        uint32_t extrude, int meshType, const Vector4f& border)
{
    // The texture is tested for null before its pixels are asked for; a failed condition falls
    // back to the quad without an error.
    const bool tight = meshType == 1 && rect.width >= 32.0f && rect.height >= 32.0f && texture &&
                       texture->GetRawImageData() != nullptr;
    m_Rect = rect;
    m_Offset = PivotToOffset(rect, pivot);
    m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    m_RD.texture = PPtr<Texture2D>(texture);
    if (tight)
    {
        Rectf tightRect;
        SpriteGeometryRequest request;
        request.texture = m_RD.texture;
        request.pixelsToUnits = pixelsToUnits;
        request.rect = m_Rect;
        request.offset = m_Offset;
        request.detail = -1.0f;
        request.alphaTolerance = 0;
        request.holeDetection = true;
        request.extrude = m_Extrude;
        request.vertices = &m_RD.vertices;
        request.indices = &m_RD.indices;
        request.tightRect = &tightRect;
        request.uvTransform = &m_RD.uvTransform;
        GenerateSpriteGeometry(request);
        // The generator's tight rectangle is relative to the sprite's rect, so the rect's corner
        // is added to get texture pixels.
        m_RD.textureRect = Rectf(tightRect.x + rect.x, tightRect.y + rect.y, tightRect.width, tightRect.height);
        m_RD.settingsRaw |= kSpriteTightMesh;
    }
    else
    {
        m_RD.GenerateQuad(rect, m_Offset, pixelsToUnits);
        m_RD.textureRect = m_Rect;
        m_RD.settingsRaw &= ~uint32_t(kSpriteTightMesh);
    }
    m_RD.settingsRaw |= kSpriteUVFromTransform;
    m_RD.uvDirty = true;
    // Must follow both branches, since it reads the textureRect they set; for the quad it is (0,
    // 0).
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
}

AABB Sprite::GetBounds(float ox, float oy) const
{
    const float ppu = m_PixelsToUnits;
    const float hw = m_Rect.width / ppu * 0.5f, hh = m_Rect.height / ppu * 0.5f;
    const float px = m_Offset.x / ppu, py = m_Offset.y / ppu;
    MinMaxBounds box;
    // Two opposite corners are enough to span the box; the z values give the flat sprite a depth
    // of 0.2.
    box.Encapsulate(Vector3f(ox - px - hw, oy - py + hh, 0.1f));
    box.Encapsulate(Vector3f(ox - px + hw, oy - py - hh, -0.1f));
    AABB bounds;
    bounds.SetFromMinMax(box);
    return bounds;
}

Vector4f Sprite::GetOuterUV() const
{
    Texture2D* tex = m_RD.texture.Resolve();
    if (!tex)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const float W = float(tex->GetGLWidth()), H = float(tex->GetGLHeight());
    const Rectf& t = m_RD.textureRect;
    // Low corner, then high corner: textureRect (10, 20, 64, 32) on a 128 x 128 texture gives
    // (0.078125, 0.15625, 0.578125, 0.40625).
    return Vector4f(t.x / W, t.y / H, (t.x + t.width) / W, (t.y + t.height) / H);
}

Vector4f Sprite::GetInnerUV() const
{
    Texture2D* tex = m_RD.texture.Resolve();
    if (!tex)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const float W = float(tex->GetDataWidth()), H = float(tex->GetDataHeight());
    const Rectf& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    return Vector4f((t.x + o.x + b.x) / W, (t.y + o.y + b.y) / H, (t.x + t.width - b.z) / W,
                    (t.y + t.height - b.w) / H);
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    // Left, bottom, right, top in pixels: a 40 x 20 area at offset (8, 4) in a 64 x 32 rect gives
    // (8, 4, 16, 8).
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + t.width), m_Rect.height - (o.y + t.height));
}

void Sprite::GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, Polygon2D& paths, int extrude)
{
    SpriteGeometryRequest request;
    request.texture = m_RD.texture;
    request.pixelsToUnits = m_PixelsToUnits;
    request.rect = m_Rect;
    request.offset = m_Offset;
    request.detail = detail;
    request.alphaTolerance = alphaTolerance;
    request.holeDetection = holeDetection;
    request.extrude = extrude < 0 ? m_Extrude : uint32_t(extrude);
    // Only paths are requested here; the vertex and index outputs are left unset, so the sprite's
    // own mesh is not passed for writing.
    request.paths = &paths;
    GenerateSpriteGeometry(request);
}

namespace
{
void RegisterClass_Sprite()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::Sprite), int(ClassID::NamedObject), "Sprite", int(sizeof(Sprite)),
                          ProduceObjectOfClass<Sprite>, false);
}
} // namespace

void RegisterSpriteClass()
{
    RegisterClassImplementation(int(ClassID::Sprite), ClassCallbacks{RegisterClass_Sprite, nullptr, nullptr, nullptr});
}
