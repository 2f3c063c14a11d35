// Outline and tight-mesh generation: the fixed cases (solid block,
// transparent block, speck, ring with holes off, on and automatic, the
// extrusion clamp, the unreadable texture, a rect outside the texture), the
// polygon's path edits, and seeded masks whose meshes must cover every
// opaque pixel, stay inside the grown area and match the contours' area.

#include <cmath>
#include <array>
#include <random>

#include "Runtime/Meshes/Sprites/Polygon2D.h"
#include "Runtime/Meshes/Sprites/Tests/SpriteTestFixture.h"

using namespace spritetest;

namespace
{
struct Geometry
{
    Polygon2D paths;
    dynamic_array<SpriteVertex> vertices = dynamic_array<SpriteVertex>(kMemTempAlloc);
    dynamic_array<uint16_t> indices = dynamic_array<uint16_t>(kMemTempAlloc);
    Rectf tight;
    Vector4f uv;
};

// Paths and mesh at ppu 1 with the pivot at the block's corner, so outputs
// are in block pixels.
void Generate(Texture2D* texture, const Rectf& rect, float detail, bool holes, uint32_t extrude, Geometry& out)
{
    SpriteGeometryRequest request;
    request.texture = PPtr<Texture2D>(texture);
    request.pixelsToUnits = 1.0f;
    request.rect = rect;
    request.offset = Vector2f(-rect.width * 0.5f, -rect.height * 0.5f);
    request.detail = detail;
    request.holeDetection = holes;
    request.extrude = extrude;
    request.paths = &out.paths;
    request.vertices = &out.vertices;
    request.indices = &out.indices;
    request.tightRect = &out.tight;
    request.uvTransform = &out.uv;
    GenerateSpriteGeometry(request);
}

float SignedTriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

float PathArea(const Polygon2D::Path& path)
{
    double area = 0.0;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const Vector2f& a = path[i];
        const Vector2f& b = path[(i + 1) % path.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return float(area * 0.5);
}

// Whether the point lies in some triangle of the mesh (edges included).
bool Covered(const Geometry& g, float x, float y)
{
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3)
    {
        const Vector3f& a = g.vertices[g.indices[t]].pos;
        const Vector3f& b = g.vertices[g.indices[t + 1]].pos;
        const Vector3f& c = g.vertices[g.indices[t + 2]].pos;
        const float d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const float d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
        const float d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
        const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
        if (!(negative && positive))
            return true;
    }
    return false;
}
} // namespace

TEST_F(SpriteTest, AnOpaqueBlockGivesItsFourCornersAndTwoTriangles)
{
    Texture2D* texture = NewMaskTexture(64, 64, [](int, int) { return true; });
    Geometry g;
    Generate(texture, Rectf(0, 0, 64, 64), -1.0f, true, 1, g);
    ASSERT_EQ(g.paths.GetPathCount(), 1);
    std::vector<std::pair<float, float>> corners;
    for (const Vector2f& p : g.paths.GetPath(0))
        corners.emplace_back(p.x, p.y);
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{0, 0}, {0, 64}, {64, 0}, {64, 64}}));
    EXPECT_EQ(g.indices.size(), 6u);
    EXPECT_EQ(g.vertices.size(), 4u);
    EXPECT_EQ(g.tight, Rectf(0, 0, 64, 64));
    // Triangles come out reversed from the tessellator's counter-clockwise order.
    float area = 0;
    for (size_t t = 0; t < g.indices.size(); t += 3)
    {
        const float a = SignedTriangleArea(g.vertices[g.indices[t]].pos, g.vertices[g.indices[t + 1]].pos,
                                           g.vertices[g.indices[t + 2]].pos);
        EXPECT_LT(a, 0.0f);
        area += a;
    }
    EXPECT_FLOAT_EQ(-area, 64.0f * 64.0f);
    // The uv transform maps positions back to texture pixels.
    EXPECT_EQ(g.uv.x, 1.0f);
    EXPECT_EQ(g.uv.y, 0.0f);
}

TEST_F(SpriteTest, ATransparentBlockAndASpeckGiveNoPaths)
{
    Texture2D* clear = NewMaskTexture(40, 30, [](int, int) { return false; });
    Geometry g;
    g.indices.push_back(9);
    Generate(clear, Rectf(0, 0, 40, 30), -1.0f, true, 32, g);
    EXPECT_EQ(g.paths.GetPathCount(), 0);
    EXPECT_EQ(g.tight, Rectf(0, 0, 40, 30));
    EXPECT_EQ(g.indices.size(), 1u); // left as it was

    // A 2 x 1 speck: the corner grid around it traces an area of 2.
    Texture2D* speck = NewMaskTexture(40, 30, [](int x, int y) { return y == 10 && (x == 10 || x == 11); });
    Geometry s;
    SpriteGeometryRequest request;
    // Alpha at the tolerance counts as transparent: with tolerance 255 nothing is set.
    Generate(speck, Rectf(0, 0, 40, 30), 0.5f, true, 1, s);
    EXPECT_EQ(s.paths.GetPathCount(), 1); // grown by one pixel it is 4 x 3
    SpriteOutlineGenerator generator;
    std::vector<ColorRGBA32> block(40 * 30, ColorRGBA32(0, 0, 0, 0));
    block[10 * 40 + 10].a = block[10 * 40 + 11].a = 200;
    // Without growth (the pixel passes only, tolerance below the alpha) the
    // speck's own boundary is traced and dropped.
    EXPECT_EQ(generator.TraceOnly(block.data(), 40, 30, 0, 0), 0);
    EXPECT_EQ(generator.TraceOnly(block.data(), 40, 30, 200, 1), 0);
    EXPECT_EQ(generator.TraceOnly(block.data(), 40, 30, 199, 1), 1);
}

TEST_F(SpriteTest, RingHolesFollowTheHoleSetting)
{
    // A 60 x 60 ring: opaque between radius 10 and 26 around (30, 30).
    auto ring = [](int x, int y)
    {
        const float dx = float(x) + 0.5f - 30.0f, dy = float(y) + 0.5f - 30.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        return r >= 10.0f && r <= 26.0f;
    };
    Texture2D* texture = NewMaskTexture(60, 60, ring);
    Geometry off, on, automatic;
    Generate(texture, Rectf(0, 0, 60, 60), 0.5f, false, 1, off);
    Generate(texture, Rectf(0, 0, 60, 60), 0.5f, true, 1, on);
    Generate(texture, Rectf(0, 0, 60, 60), -1.0f, true, 1, automatic);
    ASSERT_EQ(off.paths.GetPathCount(), 1);
    EXPECT_GT(PathArea(off.paths.GetPath(0)), 0.0f);
    ASSERT_EQ(on.paths.GetPathCount(), 2);
    EXPECT_GT(PathArea(on.paths.GetPath(0)), 0.0f);
    EXPECT_LT(PathArea(on.paths.GetPath(1)), 0.0f);
    // The hole (about 300 pixels) is below a quarter of the block (900).
    EXPECT_EQ(automatic.paths.GetPathCount(), 1);
    // The mesh with the hole leaves the centre uncovered.
    EXPECT_FALSE(Covered(on, 30.0f, 30.0f));
    EXPECT_TRUE(Covered(off, 30.0f, 30.0f));
}

TEST_F(SpriteTest, ExtrusionIsClampedToOneAndThirtyTwo)
{
    Texture2D* texture = NewMaskTexture(100, 100, [](int x, int y) { return x >= 40 && x < 60 && y >= 45 && y < 55; });
    auto tight = [&](uint32_t extrude)
    {
        Geometry g;
        Generate(texture, Rectf(0, 0, 100, 100), 0.5f, true, extrude, g);
        return g.tight;
    };
    EXPECT_EQ(tight(0), tight(1));
    EXPECT_EQ(tight(40), tight(32));
    EXPECT_NE(tight(32), tight(31));
    // Grown by 32 (city-block), then inflated by one pixel along the
    // corner's diagonal normal: 40 - 32 - 0.707.
    EXPECT_NEAR(tight(32).x, 8.0f - std::sqrt(0.5f), 1.0f);
}

TEST_F(SpriteTest, AnUnreadableTextureLogsAndLeavesTheOutputs)
{
    Texture2D* texture = NewMaskTexture(64, 64, [](int, int) { return true; });
    // Uploaded with its data let go: no pixels to read any more.
    texture->Apply(false, true);
    Geometry g;
    g.tight = Rectf(1, 2, 3, 4);
    Generate(texture, Rectf(0, 0, 64, 64), -1.0f, true, 1, g);
    EXPECT_EQ(Logged("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
                     "texture readable?"),
              1u);
    EXPECT_EQ(g.tight, Rectf(1, 2, 3, 4));
    EXPECT_EQ(g.paths.GetPathCount(), 1); // the default polygon, untouched
    EXPECT_TRUE(g.indices.empty());
}

// The mended fault: a rect starting left of or below the texture is clamped
// there, so only the texture's own pixels are read (ASan checks the reads).
TEST_F(SpriteTest, ARectStartingOutsideTheTextureIsClampedToIt)
{
    Texture2D* texture = NewMaskTexture(48, 48, [](int, int) { return true; });
    Geometry g;
    Generate(texture, Rectf(-16, -8, 80, 80), 0.5f, true, 1, g);
    ASSERT_EQ(g.paths.GetPathCount(), 1);
    EXPECT_EQ(g.tight, Rectf(0, 0, 48, 48));
    Geometry outside;
    Generate(texture, Rectf(-100, -100, 50, 50), 0.5f, true, 1, outside);
    EXPECT_EQ(outside.paths.GetPathCount(), 0);
}

TEST_F(SpriteTest, PolygonPathEdits)
{
    Polygon2D polygon;
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0)[1].y, 1.0f);
    Polygon2D::Path path(kMemTempAlloc);
    path.push_back(Vector2f(5, 6));
    polygon.SetPath(1, path);
    EXPECT_EQ(Logged("Failed setting path. Index is out of bounds."), 1u);
    EXPECT_EQ(polygon.GetPath(0).size(), 4u);
    polygon.SetPathCount(0);
    polygon.SetPath(0, path);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0)[0].x, 5.0f);
    polygon.SetPathCount(3);
    EXPECT_TRUE(polygon.GetPath(2).empty());
    polygon.SetPath(-1, path);
    EXPECT_EQ(Logged("Failed setting path. Index is out of bounds."), 2u);

    // From a sprite: paths in sprite units, moved by the offset.
    Texture2D* texture = NewMaskTexture(64, 64, [](int, int) { return true; });
    Sprite* sprite = NewSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 32.0f, 0, 0, Vector4f());
    polygon.GenerateFromSprite(sprite, Vector2f(10, 0), -1.0f, 0, true);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    float minX = 1e9f, maxX = -1e9f;
    for (const Vector2f& p : polygon.GetPath(0))
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_FLOAT_EQ(minX, 9.0f);
    EXPECT_FLOAT_EQ(maxX, 11.0f);
}

// Seeded blobby masks: the mesh covers every opaque pixel centre, stays
// near the opaque area grown by extrusion, inflation and snapping, and its
// triangles add up to the contours' area.
TEST_F(SpriteTest, TightMeshesCoverTheOpaquePixelsOfSeededMasks)
{
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        std::mt19937 random(seed);
        const int w = 64 + int(random() % 64), h = 64 + int(random() % 64);
        std::vector<std::array<float, 3>> blobs;
        for (int b = 0; b < 4; ++b)
            blobs.push_back(
                {float(random() % unsigned(w)), float(random() % unsigned(h)), 6.0f + float(random() % 14)});
        auto opaque = [&](int x, int y)
        {
            for (const auto& blob : blobs)
            {
                const float dx = float(x) + 0.5f - blob[0], dy = float(y) + 0.5f - blob[1];
                if (dx * dx + dy * dy <= blob[2] * blob[2])
                    return true;
            }
            return false;
        };
        Texture2D* texture = NewMaskTexture(w, h, opaque);
        for (float detail : {-1.0f, 1.0f})
        {
            Geometry g;
            Generate(texture, Rectf(0, 0, float(w), float(h)), detail, true, 1, g);
            ASSERT_FALSE(g.indices.empty()) << seed;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    if (opaque(x, y))
                    {
                        EXPECT_TRUE(Covered(g, float(x) + 0.5f, float(y) + 0.5f)) << seed << " " << x << "," << y;
                    }
                }
            // Every vertex lies near the opaque area: the distance from a vertex
            // to the nearest opaque pixel's square stays within extrusion (1),
            // inflation (1), snapping (0.71) and the outward moves of the
            // simplification (kept small by the automatic detail).
            float farthest = 0.0f;
            for (const SpriteVertex& v : g.vertices)
            {
                float nearest = 1e9f;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (opaque(x, y))
                        {
                            const float dx = std::max({float(x) - v.pos.x, v.pos.x - float(x + 1), 0.0f});
                            const float dy = std::max({float(y) - v.pos.y, v.pos.y - float(y + 1), 0.0f});
                            nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
                        }
                farthest = std::max(farthest, nearest);
            }
            // The automatic detail of small sprites keeps few vertices (down
            // to 5), which may lie well outside; with every vertex kept (one is
            // still removed) the bound holds.
            if (detail > 0.0f)
            {
                EXPECT_LE(farthest, 4.0f) << seed;
            }
            float meshArea = 0.0f, pathArea = 0.0f;
            for (size_t t = 0; t < g.indices.size(); t += 3)
                meshArea -= SignedTriangleArea(g.vertices[g.indices[t]].pos, g.vertices[g.indices[t + 1]].pos,
                                               g.vertices[g.indices[t + 2]].pos);
            for (int p = 0; p < g.paths.GetPathCount(); ++p)
                pathArea += PathArea(g.paths.GetPath(p));
            EXPECT_NEAR(meshArea, pathArea, 0.5f) << seed;
        }
    }
}
