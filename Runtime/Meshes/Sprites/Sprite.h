#pragma once

// Sprite (class 213, base NamedObject): a rectangle of a Texture2D with a
// pivot, a border for sliced drawing, a pixels-to-units scale, and the render
// data the sprite renderer draws: vertices in sprite units, a triangle list
// of 16-bit indices and the texture area they cover. Made from stored data
// or by Initialize, which builds the full-rect quad or a tight mesh around
// the texture's opaque pixels.
//
// Batched drawing hands the sprite's arrays to the device without copying
// them when the device records for the render thread: the sprite keeps the
// number of the CPU fence issued after its last batched use, and its
// destructor waits for that fence before the arrays go.
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Meshes/Sprites/SpriteOutline.h"

class Polygon2D;
class Texture2D;

// settingsRaw bits.
enum SpriteSettingsBits : uint32_t
{
    kSpritePacked = 1u << 0,
    kSpritePackingModeRect = 1u << 1,
    kSpritePackingRotationShift = 2,
    kSpritePackingRotationMask = 0xFu << 2,
    kSpriteTightMesh = 1u << 6,
    kSpriteUVFromTransform = 1u << 7
};

struct SpriteRenderData
{
    PPtr<Texture2D> texture;
    dynamic_array<SpriteVertex> vertices;
    dynamic_array<uint16_t> indices;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw = 0;
    // (x scale, x offset, y scale, y offset): texture pixel = position x
    // scale + offset, per axis.
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    bool uvDirty = true;

    explicit SpriteRenderData(MemoryLabel label) : vertices(label), indices(label) {}

    // The full-rect quad of the rect around the pivot offset.
    void GenerateQuad(const Rectf& rect, const Vector2f& offset, float pixelsToUnits);
    // Derives the vertices' uv from their positions (when flagged dirty and
    // bit 7 is set; leaves everything while the texture does not resolve).
    void UpdateUVs();

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A user of a sprite, told (code 0) when the sprite is destroyed.
class SpriteUserNode : public ListNode
{
public:
    typedef void (*Callback)(void* user, int code);
    SpriteUserNode(Callback callback, void* user) : m_Callback(callback), m_User(user) {}
    void Invoke(int code) const { m_Callback(m_User, code); }

private:
    Callback m_Callback;
    void* m_User;
};

class Sprite : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::Sprite;
    static const char* GetClassStringStatic() { return "Sprite"; }
    static const char* GetTypeString() { return "Sprite"; }

    Sprite(MemoryLabel label, ObjectCreationMode creationMode);
    ~Sprite() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Mesh type 1 asks for a tight mesh (given a rect of at least 32 x 32
    // pixels and a texture with CPU-side pixels); anything else the quad.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsToUnits, uint32_t extrude,
                    int meshType, const Vector4f& border);
    // The pivot (0..1 across the rect) as pixels from the rect's centre.
    static Vector2f PivotToOffset(const Rectf& rect, const Vector2f& pivot);

    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SpriteRenderData& GetRenderDataRW() { return m_RD; }
    AABB GetBounds(float offsetX = 0.0f, float offsetY = 0.0f) const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    Vector4f GetPadding() const;
    bool IsPacked() const { return (m_RD.settingsRaw & kSpritePacked) != 0; }
    // The outline paths (extrude < 0: the sprite's own extrusion).
    void GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, Polygon2D& paths, int extrude);

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }

    // The batched-draw fence (see the header note).
    void SetPendingFence(uint32_t fence)
    {
        m_Fence = fence;
        m_FencePending = true;
    }
    bool IsFencePending() const { return m_FencePending; }
    uint32_t GetFence() const { return m_Fence; }

    void AddUser(SpriteUserNode& node) { m_Users.push_back(node); }

private:
    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border;
    SpriteRenderData m_RD;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    uint32_t m_Fence = 0;
    bool m_FencePending = false;
    List<SpriteUserNode> m_Users;
};

void RegisterSpriteClass();
