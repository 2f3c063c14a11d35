#pragma once

// Outline and tight-mesh generation from the alpha of a sprite's texture
// rectangle: threshold, grow by the extrusion, trace every boundary on the
// grid of pixel corners, reduce each contour to its corners and move it one
// pixel outward, simplify it under a vertex budget without cutting into the
// shape, clip outer contours to their box, snap to whole pixels, then give
// paths in sprite units or a triangle mesh (GLU's tessellator, non-zero
// winding).
//
// Every call builds its grids and contours anew and frees them; nothing is
// kept between calls. Main thread only (no shared state).

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"

class Polygon2D;
class Texture2D;

// A sprite vertex: the position in sprite units (z = 0 for generated data)
// and the texture coordinate derived from it.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    // Version 2 stores the position alone; version-1 data also holds uv.
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        if (transfer.IsOldVersion(1))
            transfer.Transfer(uv, "uv");
    }
};
static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are the 20-byte position and uv the device batches read");

struct SpriteGeometryRequest
{
    PPtr<Texture2D> texture;
    float pixelsToUnits = 100.0f;
    Rectf rect;
    // The pivot relative to the rect's centre, pixels.
    Vector2f offset;
    // Negative: automatic; else 0..1, the share of traced vertices to keep.
    float detail = -1.0f;
    uint8_t alphaTolerance = 0;
    bool holeDetection = true;
    uint32_t extrude = 0;
    int mode = 1;
    // Optional outputs; vertices and indices go together.
    Polygon2D* paths = nullptr;
    dynamic_array<SpriteVertex>* vertices = nullptr;
    dynamic_array<uint16_t>* indices = nullptr;
    Rectf* tightRect = nullptr;
    Vector4f* uvTransform = nullptr;
};

void GenerateSpriteGeometry(const SpriteGeometryRequest& request);

struct OutlinePoint
{
    float x = 0.0f, y = 0.0f;
    float nx = 0.0f, ny = 0.0f;
    int32_t side = 0;
    float accumulatedCost = 0.0f;
    float removalCost = 0.0f; // -1: not removable
    float t = 0.0f;           // expansion distance of a side -1 removal

    OutlinePoint() = default;
    OutlinePoint(float inX, float inY) : x(inX), y(inY) {}
};

enum OutlineContourKind : int32_t
{
    kOutlineOuter = '+',
    kOutlineHole = '-'
};

struct OutlineContour
{
    std::vector<OutlinePoint> points;
    int32_t blockWidth = 0, blockHeight = 0;
    int32_t kind = kOutlineOuter;
    float area = 0.0f; // absolute traced area, pixels squared
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    std::vector<OutlinePoint> basePoints;
    std::vector<int32_t> dirty;
};

// The contour pipeline over an RGBA32 block (row 0 first).
class SpriteOutlineGenerator
{
public:
    // Tracing, acceptance, reduction and inflation, automatic detail,
    // simplification, clipping and snapping.
    void GenerateSpriteContours(const ColorRGBA32* block, int width, int height, float detail, uint8_t alphaTolerance,
                                bool holeDetection, int extrude, float inflation, int mode);
    // Triangles of the contours (non-zero winding), merged and snapped
    // vertices; both outputs cleared first unless there is no contour.
    void TriangulateContours(dynamic_array<Vector2f>& vertices, dynamic_array<int32_t>& indices) const;

    // Only the linear pixel passes: mask, growth, corner grids and the
    // tracing of every boundary. Answers the contours traced.
    int TraceOnly(const ColorRGBA32* block, int width, int height, uint8_t alphaTolerance, int extrude);

    const std::vector<OutlineContour>& GetContours() const { return m_Contours; }

private:
    struct CornerGrid
    {
        int width = 0, height = 0;
        std::vector<uint64_t> bits;
        bool Get(int x, int y) const
        {
            const size_t i = size_t(x) + size_t(y) * size_t(width);
            return (bits[i >> 6] >> (i & 63)) & 1u;
        }
        void Toggle(int x, int y)
        {
            const size_t i = size_t(x) + size_t(y) * size_t(width);
            bits[i >> 6] ^= uint64_t(1) << (i & 63);
        }
        void Clear(int x, int y)
        {
            const size_t i = size_t(x) + size_t(y) * size_t(width);
            bits[i >> 6] &= ~(uint64_t(1) << (i & 63));
        }
    };

    void BuildGrids(const ColorRGBA32* block, int width, int height, uint8_t alphaTolerance, int extrude);
    // False when no contour is left; else the traced points, kind and |area|
    // (a contour below area 4 is dropped and the next one traced).
    bool TraceNextContour(std::vector<OutlinePoint>& points, int32_t& kind, float& area);
    void RemoveTracedRegion(const std::vector<OutlinePoint>& points);

    CornerGrid m_Reference;
    CornerGrid m_Working;
    size_t m_ScanStart = 0;
    std::vector<OutlineContour> m_Contours;
};

// Drops points within 0.0001 of the segment between their neighbours.
void RemoveCollinearOutlinePoints(std::vector<OutlinePoint>& points);
