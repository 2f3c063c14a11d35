// The camera-facing strip builder, the line renderer and the trail
// renderer: strip vertices, colours and widths worked out by hand, the
// line's edits and errors, its field rename, the trail's recording,
// expiry, autodestruction, bounds and stored colour table.

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/LineStrip.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/Tests/RendererTestFixture.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace line_trail_renderer_tests
{

using namespace renderertest;
using namespace HandTypedBytes;

namespace
{
// Looking along +z from the origin: camera space is world space with z negated.
Matrix4x4f LookAlongPlusZ()
{
    Matrix4x4f m = Matrix4x4f::identity;
    // Only z changes sign, so a world point at z = 5 lands at z = -5 in camera space, in front of
    // the camera, while x and y can be compared with the world values directly.
    m.Get(2, 2) = -1.0f;
    return m;
}

// Takes params by value, so the outVertices set here never reaches the caller's copy. outBounds is
// copied as a pointer, so a box the caller hangs there is still filled.
std::vector<LineStripVertex> Build(LineParameters params, const std::vector<Vector3f>& points)
{
    // Two vertices for each point: point i owns v[2 * i] and v[2 * i + 1]. The buffer has to have
    // this size before the call, because the builder is only given a bare pointer into it.
    std::vector<LineStripVertex> out(points.size() * 2);
    params.outVertices = out.data();
    BuildLineStrip(params, points.data(), int(points.size()));
    return out;
}

class ClockAt : public TimeInterface
{
public:
    double GetActiveTime() override { return now; }
    // Tests move time by writing this field; nothing advances it by itself, so updates in a row
    // see the same time until it is set again.
    double now = 0.0;
};

class CurrentCamera : public CameraRegistryInterface
{
public:
    Object* GetCurrentCamera() override { return camera; }
    Object* camera = nullptr;
};

// Counts the log lines that contain the text. A line holding it twice still counts once, and a
// text that is a prefix of another call's line matches that line too.
size_t Count(const std::vector<std::string>& log, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : log)
        n += line.find(text) != std::string::npos;
    return n;
}
} // namespace

TEST(LineStrip, TwoPointsAreWidenedAlongCameraY)
{
    LineParameters params;
    params.cameraMatrix = LookAlongPlusZ();
    // A width of 2 puts each vertex 1 away from its point, hence y = -1 and y = 1 below.
    params.startWidth = params.endWidth = 2.0f;
    MinMaxBounds bounds;
    // The box is filled from the points as they came in, before the camera matrix, which is why
    // its z stays 5 while the vertices have -5.
    params.outBounds = &bounds;
    const std::vector<LineStripVertex> v = Build(params, {Vector3f(0, 0, 5), Vector3f(1, 0, 5)});
    EXPECT_EQ(v[0].position, Vector3f(0, -1, -5));
    EXPECT_EQ(v[1].position, Vector3f(0, 1, -5));
    EXPECT_EQ(v[2].position, Vector3f(1, -1, -5));
    EXPECT_EQ(v[3].position, Vector3f(1, 1, -5));
    // u runs along the strip, from 0 at the first point to 1 at the last. v tells the two sides
    // apart: 1 for the even vertex, 0 for the odd one.
    EXPECT_EQ(v[0].uv.x, 0.0f);
    EXPECT_EQ(v[0].uv.y, 1.0f);
    EXPECT_EQ(v[1].uv.y, 0.0f);
    EXPECT_EQ(v[3].uv.x, 1.0f);
    // The bounds hold the world points, widths not included.
    EXPECT_EQ(bounds.m_Min, Vector3f(0, 0, 5));
    EXPECT_EQ(bounds.m_Max, Vector3f(1, 0, 5));
}

TEST(LineStrip, DegenerateSidesCollapse)
{
    LineParameters params;
    params.cameraMatrix = LookAlongPlusZ();
    params.startWidth = 1.0f;
    params.endWidth = 0.0f;
    // Width 0 at the end: its two vertices coincide.
    std::vector<LineStripVertex> v = Build(params, {Vector3f(0, 0, 5), Vector3f(1, 0, 5)});
    EXPECT_EQ(v[2].position, v[3].position);
    // A segment pointing straight at the camera has no side.
    v = Build(params, {Vector3f(0, 0, 5), Vector3f(0, 0, 9)});
    // The segment runs along the view ray, so no direction across it is defined. Equal positions
    // also rule out a division by a zero length: a NaN would not compare equal to itself.
    EXPECT_EQ(v[0].position, v[1].position);
    // The same case on the helper alone: position and direction are parallel, and the result has
    // to be a plain 0 whatever the width of 3.
    EXPECT_EQ(CalculateStripSide(Vector3f(0, 0, -5), Vector3f(0, 0, 1), 3.0f).x, 0.0f);
}

TEST(LineStrip, ColoursAlongTheStrip)
{
    LineParameters params;
    params.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    params.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    std::vector<LineStripVertex> v = Build(params, {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(2, 0, 1)});
    // The middle of three points is at t = 0.5: red falls and blue rises to 127.5, and both are
    // expected rounded to 128. Both vertices of a point share its colour.
    EXPECT_EQ(v[2].color, ColorRGBA32(128, 0, 128, 255));
    EXPECT_EQ(v[3].color, ColorRGBA32(128, 0, 128, 255));
    // With the flag on, red and blue trade places in the stored colour: the start colour 255, 0, 0
    // is written as 0, 0, 255.
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    v = Build(params, {Vector3f(0, 0, 1), Vector3f(1, 0, 1)});
    EXPECT_EQ(v[0].color, ColorRGBA32(0, 0, 255, 255));
    // The caps are global, so the flag has to go back before the checks below and before other
    // tests compare colours.
    GetGraphicsCaps().needsToSwizzleVertexColors = false;

    // The five-colour table: t = 0.5 is segment 1 at fraction 255, 255/256
    // of the way from entry 1 to entry 2; t = 1 segment 3 at fraction 255.
    const ColorRGBA32 table[5] = {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 128, 0, 255),
                                  ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255)};
    // 255 * 255 >> 8 = 254 and 128 * 255 >> 8 = 127: entry 2 is not quite reached even at its own
    // t, because the fraction stops at 255 of 256.
    EXPECT_EQ(SampleStripColorTable(table, 0.5f), ColorRGBA32(254, 127, 0, 254));
    EXPECT_EQ(SampleStripColorTable(table, 1.0f), ColorRGBA32(254, 254, 254, 254));
    // Falling channels floor too: from 255 down to 0 at fraction 255 is 0.
    const ColorRGBA32 down[5] = {ColorRGBA32(200, 200, 200, 200), ColorRGBA32(200, 200, 200, 200),
                                 ColorRGBA32(0, 10, 100, 255), ColorRGBA32(), ColorRGBA32()};
    // 200 + ((0 - 200) * 255 >> 8) = 200 - 200 = 0; 10: 200 - 190 + ... = floor(200 - 189.26) = 10.
    EXPECT_EQ(SampleStripColorTable(down, 0.5f), ColorRGBA32(0, 10, 100, 254));
    // Between equal entries the difference is 0, so every t gives the entry itself with no
    // rounding loss. The red and blue end colours are still set in params, which shows that a
    // table takes precedence over them.
    const ColorRGBA32 same[5] = {ColorRGBA32(9, 80, 200, 77), ColorRGBA32(9, 80, 200, 77), ColorRGBA32(9, 80, 200, 77),
                                 ColorRGBA32(9, 80, 200, 77), ColorRGBA32(9, 80, 200, 77)};
    params.colorTable = same;
    v = Build(params, {Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(2, 0, 1), Vector3f(3, 0, 1)});
    for (const LineStripVertex& vertex : v)
        EXPECT_EQ(vertex.color, ColorRGBA32(9, 80, 200, 77));
}

TEST_F(RendererTest, LineRendererResetEditsAndErrors)
{
    Kavio::GameObject& go = NewObject("Line");
    LineRenderer* line = static_cast<LineRenderer*>(AddComponent(go, int(ClassID::LineRenderer)));
    // Fatal on failure, since the next line reads element 1.
    ASSERT_EQ(line->GetVertexCount(), 2);
    EXPECT_EQ(line->GetPositions()[1], Vector3f(0, 0, 1));
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_TRUE(line->GetRenderable());
    EXPECT_EQ(line->GetParameters().m_StartColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(line->GetParameters().startWidth, 1.0f);

    // One point gives no segment, so the line stops being renderable.
    line->SetVertexCount(1);
    EXPECT_FALSE(line->GetRenderable());
    // A negative count is reported and then treated as 0; the previous count of 1 is not kept.
    line->SetVertexCount(-3);
    EXPECT_EQ(Logged("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"), 1u);
    EXPECT_EQ(line->GetVertexCount(), 0);
    line->SetVertexCount(5);
    // Brings the cached transform info up to date first, so that the edits below start from a
    // refreshed state.
    line->RefreshTransformInfoIfDirty();
    // Five points have the indices 0 to 4, so 5 is the first one refused. The bounds are expected
    // dirty even after this refused edit.
    line->SetPosition(5, Vector3f(1, 2, 3));
    EXPECT_EQ(Logged("LineRenderer.SetPosition index out of bounds!"), 1u);
    EXPECT_TRUE(line->IsBoundsDirty());
    line->SetPosition(4, Vector3f(1, 2, 3));
    // Asking for the box makes it current. It can only span (0, 0, 0) to (1, 2, 3) if the four
    // points that were not set lie inside that range.
    const AABB& world = line->GetWorldAABB();
    EXPECT_EQ(world.GetMax(), Vector3f(1, 2, 3));
    EXPECT_EQ(world.GetMin(), Vector3f(0, 0, 0));
}

TEST_F(RendererTest, LineRendererDrawsAStripForTheCurrentCamera)
{
    Kavio::GameObject& go = NewObject("Line", Vector3f(0, 0, 3));
    LineRenderer* line = static_cast<LineRenderer*>(AddComponent(go, int(ClassID::LineRenderer)));
    VertexChannelBindings bindings;
    // Only the position is bound, so the strip's colours and texture coordinates are not asked for
    // by the shader side.
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    // No current camera: nothing.
    m_Device->ClearLog();
    line->Render(0, bindings);
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO"), 0u);

    // The camera's position comes back as the last four numbers of the expected world matrix, 0 0
    // -10 1.
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    CurrentCamera registry;
    registry.camera = &camera;
    SetCameraRegistryInterface(&registry);
    // The two default points now count from the object at z = 3 and no longer from the world
    // origin.
    line->SetUseWorldSpace(false);
    m_Device->ClearLog();
    line->Render(0, bindings);
    // Two points give four vertices, and the strip is drawn without indices.
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO GetChunk mask=d vertices=4 indices=0 mode=1"), 1u);
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO DrawChunk"), 1u);
    // Drawn in camera space: the world matrix is the camera-to-world matrix.
    EXPECT_EQ(Count(m_Device->GetLog(), "SetWorldMatrix 1 0 -0 0 0 1 -0 0 0 0 -1 0 0 0 -10 1"), 1u);
    // The registry is a local variable, so the global pointer to it must be cleared before the
    // test returns.
    SetCameraRegistryInterface(nullptr);
}

// A strip of more than 2^30 points has more vertices than a chunk's int
// count holds: it is refused before the buffer is asked (the points are
// never read), where the 32-bit sum would have overflowed.
TEST_F(RendererTest, AStripTooLongForAChunkIsRefusedBeforeTheBufferIsAsked)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    LineParameters params;
    // One point stands in for the whole array. The counts below are far larger, so a builder that
    // started reading would run past it at once.
    const Vector3f unread;
    m_Device->ClearLog();
    // Doubled in 32 bits, 2^30 + 1 would wrap to -2^31 + 2 and INT32_MAX to -2, so a check made
    // after such a doubling would see small negative numbers.
    for (const int count : {(1 << 30) + 1, INT32_MAX})
        EXPECT_FALSE(BuildStripChunk(params, camera, &unread, count)) << count;
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO"), 0u);
    // Still null: the refusal comes before any vertex pointer is stored in params.
    EXPECT_EQ(params.outVertices, nullptr);
}

TEST_F(RendererTest, LineRendererReadsTheOldWorldSpaceName)
{
    Kavio::GameObject& go = NewObject("Line");
    LineRenderer* source = static_cast<LineRenderer*>(AddComponent(go, int(ClassID::LineRenderer)));
    // The opposite of the default. A field skipped while reading would leave true and be noticed
    // at the end.
    source->SetUseWorldSpace(false);
    const std::vector<UInt8> bytes = WriteToBytes(*source);
    TypeTree tree;
    BuildTypeTree(*source, tree);
    // The lookup returns a pointer to const, but the tree is a local non-const object, so writing
    // through the cast is allowed.
    TypeTree* field = const_cast<TypeTree*>(FindNodeByPath(tree, "m_UseWorldSpace"));
    ASSERT_NE(field, nullptr);
    // Only the description is renamed; the bytes stay the same. Together they look like data
    // stored under the older field name.
    field->m_Name = "m_WorldSpace";
    Kavio::GameObject& other = NewObject("Other");
    LineRenderer* loaded = static_cast<LineRenderer*>(AddComponent(other, int(ClassID::LineRenderer)));
    ASSERT_TRUE(loaded->GetUseWorldSpace());
    // This read goes by the names in the given tree, so the value arrives only if the old name is
    // mapped to the current field.
    SafeReadFromBytes(bytes, tree, *loaded);
    EXPECT_FALSE(loaded->GetUseWorldSpace());
}

namespace
{
class TrailTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The clock is a member of the fixture and starts at 0, so each test begins at the same
        // time.
        SetTimeInterface(&m_Clock);
        // Autodestruction is observed through the records of this manager, so it has to sit in its
        // slot before a trail is updated.
        SetGameManagerAt(kDelayedCallManagerSlot,
                         static_cast<GameManager*>(
                             Object::Produce(ClassID::DelayedCallManager, 0, kMemManager, kCreateObjectDefault)));
    }
    void TearDown() override
    {
        // Reset here and not at the end of a test, so that a fatal check cannot leave the flag on
        // for the tests that follow.
        g_IsApplicationPlaying = false;
        // m_Clock dies with the fixture, so the global pointer to it goes first.
        SetTimeInterface(nullptr);
        RendererTest::TearDown();
    }
    TrailRenderer& NewTrail(Kavio::GameObject& go)
    {
        return *static_cast<TrailRenderer*>(AddComponent(go, int(ClassID::TrailRenderer)));
    }
    ClockAt m_Clock;
};
} // namespace

TEST_F(TrailTest, ResetGivesTheDefaults)
{
    Kavio::GameObject& go = NewObject("Trail");
    TrailRenderer& trail = NewTrail(go);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(trail.GetColors().m_Color[i], ColorRGBA32(255, 255, 255, 255));
    // The last entry differs in alpha alone, so an untouched trail fades out while staying white.
    EXPECT_EQ(trail.GetColors().m_Color[4], ColorRGBA32(255, 255, 255, 0));
    EXPECT_EQ(trail.GetTime(), 5.0f);
    EXPECT_FLOAT_EQ(trail.GetMinVertexDistance(), 0.1f);
}

TEST_F(TrailTest, PointsAreRecordedPastTheMinimumDistanceAndExpireAfterTheLifetime)
{
    Kavio::GameObject& go = NewObject("Trail");
    TrailRenderer& trail = NewTrail(go);
    // The comparison is made on squares: 0.5 becomes 0.25. The steps of 0.25 used below are exact
    // in floating point, so the equal case is really met.
    trail.SetMinVertexDistance(0.5f);
    trail.SetTime(1.0f);
    std::vector<size_t> counts;
    // The clock stays at 0 in this loop, so no point can expire and the counts show recording
    // alone. Points are taken at x = 0, 0.75 and 1.5, in frames 0, 3 and 6.
    for (int frame = 0; frame < 7; ++frame)
    {
        go.QueryTransform()->SetPosition(Vector3f(0.25f * float(frame), 0, 0));
        trail.UpdateRenderer();
        counts.push_back(trail.GetPoints().size());
    }
    // 0.25 twice is 0.25 squared, not greater: every third frame.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1, 2, 2, 2, 3}));

    // A point recorded at 3.0 with lifetime 1 goes only after 4.0.
    Kavio::GameObject& other = NewObject("Other");
    TrailRenderer& timed = NewTrail(other);
    timed.SetTime(1.0f);
    m_Clock.now = 3.0;
    timed.UpdateRenderer();
    // Times are kept beside the points, one for each.
    ASSERT_EQ(timed.GetTimes().size(), 1u);
    // The age is now exactly the lifetime, and the point is still kept.
    m_Clock.now = 4.0;
    timed.UpdateRenderer();
    EXPECT_EQ(timed.GetPoints().size(), 1u);
    m_Clock.now = 4.001;
    // The object has not moved: the update that drops the last point does not record a new one in
    // the same place.
    timed.UpdateRenderer();
    EXPECT_EQ(timed.GetPoints().size(), 0u);
}

TEST_F(TrailTest, TwoPointsDrawAndTheBoundsGrowByHalfTheWiderWidth)
{
    Kavio::GameObject& go = NewObject("Trail");
    TrailRenderer& trail = NewTrail(go);
    // Half of the wider width is 1. Points at x = 0 and x = 3 therefore give a box from -1 to 4 in
    // x and from -1 to 1 in y and z.
    trail.SetStartWidth(2.0f);
    trail.SetEndWidth(0.5f);
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    CurrentCamera registry;
    registry.camera = &camera;
    SetCameraRegistryInterface(&registry);
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);

    trail.UpdateRenderer();
    m_Device->ClearLog();
    // After one update there is one point, which is too few for a strip, so no chunk is requested
    // although a camera is current.
    trail.Render(0, bindings);
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO"), 0u);

    go.QueryTransform()->SetPosition(Vector3f(3, 0, 0));
    trail.UpdateRenderer();
    ASSERT_EQ(trail.GetPoints().size(), 2u);
    m_Device->ClearLog();
    trail.Render(0, bindings);
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO GetChunk mask=d vertices=4 indices=0 mode=1"), 1u);
    EXPECT_EQ(Count(m_Device->GetLog(), "DynamicVBO DrawChunk"), 1u);
    EXPECT_EQ(trail.GetBounds().m_Min, Vector3f(-1, -1, -1));
    EXPECT_EQ(trail.GetBounds().m_Max, Vector3f(4, 1, 1));
    SetCameraRegistryInterface(nullptr);
}

TEST_F(TrailTest, AutodestructWaitsForATrailOfTwoPoints)
{
    g_IsApplicationPlaying = true;
    DelayedCallManager& calls = GetDelayedCallManager();
    Kavio::GameObject& go = NewObject("Trail");
    TrailRenderer& trail = NewTrail(go);
    trail.SetAutodestruct(true);
    trail.SetTime(1.0f);
    trail.UpdateRenderer();
    // Older than the lifetime of 1: the point recorded at time 0 goes in the next update.
    m_Clock.now = 5.0;
    trail.UpdateRenderer(); // the one point expired; it never had two
    EXPECT_EQ(calls.GetRecordCount(), 0u);
    // Each step of 1 is beyond the default minimum distance of 0.1, so both updates record a
    // point, both at time 5.
    go.QueryTransform()->SetPosition(Vector3f(1, 0, 0));
    trail.UpdateRenderer();
    go.QueryTransform()->SetPosition(Vector3f(2, 0, 0));
    trail.UpdateRenderer();
    EXPECT_TRUE(trail.HasTrail());
    EXPECT_EQ(calls.GetRecordCount(), 0u);
    // Both points are now 2 old and expire in the same update. Having had a trail and lost it is
    // what schedules the call.
    m_Clock.now = 7.0;
    trail.UpdateRenderer();
    // A single record is expected in the manager for the whole trail, not one for each expired
    // point.
    EXPECT_EQ(calls.GetRecordCount(), 1u);
}

TEST_F(TrailTest, TheColourTableIsStoredAsFiveWordsInBothByteOrders)
{
    for (bool big : {false, true})
    {
        Kavio::GameObject& go = NewObject("Trail");
        TrailRenderer& trail = NewTrail(go);
        // Every value differs from the others and is exact in binary, so a swapped or missing
        // field shows up and the checks can use plain equality.
        trail.SetTime(2.5f);
        trail.SetStartWidth(3.0f);
        trail.SetEndWidth(0.25f);
        for (int i = 0; i < 5; ++i)
            trail.SetColor(i, ColorRGBA32(uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i)));
        trail.SetMinVertexDistance(0.75f);
        trail.SetAutodestruct(true);
        const std::vector<UInt8> bytes = big ? WriteToBytesInOrder<true>(trail) : WriteToBytes(trail);
        // The colour words keep their r, g, b, a bytes in memory order in
        // either byte order.
        const Bytes tail =
            Join({F32(2.5f, big), F32(3.0f, big), F32(0.25f, big), Bytes{0, 10, 20, 30}, Bytes{1, 11, 21, 31},
                  Bytes{2, 12, 22, 32}, Bytes{3, 13, 23, 33}, Bytes{4, 14, 24, 34}, F32(0.75f, big), Bytes{1}});
        // Without this the iterator arithmetic below could step before the start of the buffer.
        ASSERT_GE(bytes.size(), tail.size());
        // The stored object ends on the bool (the stream pads it to 4).
        std::vector<UInt8> body(bytes.begin(), bytes.end());
        // Drops trailing zeros one by one until the typed tail matches. The tail ends on the
        // bool's 1, so a padding zero can't be mistaken for its last byte, and the size check
        // stops before the body becomes shorter than the tail.
        while (!body.empty() && body.size() > tail.size() && body.back() == 0 &&
               !std::equal(tail.begin(), tail.end(), body.end() - std::ptrdiff_t(tail.size())))
            body.pop_back();
        ASSERT_TRUE(std::equal(tail.begin(), tail.end(), body.end() - std::ptrdiff_t(tail.size()))) << big;

        // Read back from the hand-typed tail: never the keyed gradient.
        Kavio::GameObject& other = NewObject("Other");
        TrailRenderer& loaded = NewTrail(other);
        // Everything ahead of the trail's own fields is taken from the written object; only the 37
        // bytes of the tail are typed by hand: 12 for the first three floats, 20 for the colours,
        // 4 for the distance and 1 for the bool.
        std::vector<UInt8> typed(body.begin(), body.end() - std::ptrdiff_t(tail.size()));
        typed.insert(typed.end(), tail.begin(), tail.end());
        // Puts the stripped padding back, so the reader gets as many bytes as were written.
        typed.resize(bytes.size(), 0);
        // The byte order is a template argument, so the run-time flag has to choose between two
        // calls.
        if (big)
            ReadFromBytes<true>(typed, loaded);
        else
            ReadFromBytes<false>(typed, loaded);
        EXPECT_EQ(loaded.GetColors().m_Color[3], ColorRGBA32(3, 13, 23, 33));
        // A float is stored in the chosen byte order and must be swapped when that differs from
        // the machine's, unlike the colour above.
        EXPECT_EQ(loaded.GetEndWidth(), 0.25f);
        EXPECT_TRUE(loaded.GetAutodestruct());
    }
}

} // namespace line_trail_renderer_tests
