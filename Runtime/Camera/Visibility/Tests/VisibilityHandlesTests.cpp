// The handle objects in their raw buffers, the query's data views and the
// per-query context with its statistics and floating-point masks.

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Camera/Visibility/VisibilityDebug.h"
#include "Runtime/Camera/Visibility/VisibilityHandles.h"

// Everything here is this file's own: named apart from the other test files
// of the binary, which may be compiled with it in one batch.
namespace visibility_handles_tests
{

using namespace visibility_test;

namespace
{
// Counts draw calls and keeps statistics in the order they arrive. Each name is copied into a
// std::string, so a whole report can be compared by value, order included.
class RecordingSink : public DebugSink
{
public:
    void DrawLine(const float*, const float*, const float*) override { ++m_Lines; }
    void DrawBox(const float*, const float*, const float*) override { ++m_Boxes; }
    void DrawQuad(const float*, const float*, const float*, const float*, const float*) override { ++m_Quads; }
    void ReportStatistic(const char* name, int32_t value) override { m_Statistics.emplace_back(name, value); }
    int m_Lines = 0, m_Boxes = 0, m_Quads = 0;
    std::vector<std::pair<std::string, int32_t>> m_Statistics;
};
} // namespace

TEST(VisibilityHandles, IndexListCountsPastItsCapacity)
{
    // The start at + 3 is deliberately off the boundary of the aligned array. The 8 spare bytes
    // keep all kVisIndexListBytes counted from there inside it.
    alignas(8) uint8_t buffer[kVisIndexListBytes + 8];
    int32_t data[4] = {};
    void* handle = ConstructVisIndexList(buffer + 3, data, 4, 0);
    EXPECT_EQ(handle, buffer + 3) << "the raw buffer is the handle";
    VisIndexList* list = GetVisIndexList(handle);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list) % VisIndexList::kAlignment, 0u);
    // The list object sits at the rounded-up address, not at the handle. kVisIndexListBytes
    // therefore has to cover the skipped bytes as well as the object.
    EXPECT_LE(reinterpret_cast<uint8_t*>(list + 1), buffer + 3 + kVisIndexListBytes);
    // Six appends go to four slots: 10 to 13 are stored, while 14 and 15 only raise m_Count to 6.
    // GetIndexCount stops at the capacity, so a reader never walks past data.
    for (int32_t i = 0; i < 6; ++i)
        list->Append(10 + i);
    EXPECT_EQ(list->m_Count, 6);
    EXPECT_EQ(GetIndexCount(handle), 4);
    EXPECT_EQ(data[3], 13);
    EXPECT_TRUE(list->Overflowed());
    SetIndexCount(handle, 2);
    EXPECT_EQ(GetIndexCount(handle), 2);
    EXPECT_EQ(GetIndexData(handle), data);
    EXPECT_EQ(ConstructVisIndexList(nullptr, data, 4, 0), nullptr);

    uint8_t resultBuffer[kVisibilityResultBytes];
    // The fill makes sure that a zero field read below was written by the constructor and was not
    // zero by chance.
    memset(resultBuffer, 0xAB, sizeof(resultBuffer));
    void* result = ConstructVisibilityResult(resultBuffer + 1, handle, nullptr);
    // The result keeps the handle it was given, not the aligned list behind it, so callers get
    // back the same pointer.
    EXPECT_EQ(GetVisibleObjects(result), handle);
    EXPECT_EQ(GetVisibleCells(result), nullptr) << "the rest is zero";
    EXPECT_EQ(GetVisibilityResult(result)->m_DepthInput, nullptr);
    SetVisibleCells(result, buffer);
    EXPECT_EQ(GetVisibleCells(result), buffer);
}

TEST(VisibilityHandles, CameraMatrixDepthKindAndPerspectiveForm)
{
    uint8_t buffer[kOcclusionCameraBytes];
    void* camera = ConstructOcclusionCamera(buffer + 2);
    OcclusionCamera* c = GetOcclusionCamera(camera);
    EXPECT_EQ(c->m_WorldToClip[0], 1.0f);
    EXPECT_EQ(c->m_WorldToClip[15], 1.0f);

    // Rows 2 and 3 (0, 0, 1, 0), (0, 0, 0, 1): depth kind 1 makes row 2 (0, 0, 0.5, 0.5).
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float position[3] = {1, 2, 3};
    // Depth kind 1 averages rows 2 and 3, which maps clip z from -w..w to 0..w. With w = 1, z = -1
    // becomes 0 and z = 1 becomes 1.
    SetCameraMatrix(camera, rows, position, 1, 1);
    EXPECT_EQ(c->m_WorldToClip[8], 0.0f);
    EXPECT_EQ(c->m_WorldToClip[10], 0.5f);
    EXPECT_EQ(c->m_WorldToClip[11], 0.5f);
    EXPECT_EQ(c->m_DepthKind, 1);
    EXPECT_EQ(c->m_Position[2], 3.0f);

    // Flag 0: the matrix comes column-major and is transposed.
    float columns[16] = {};
    columns[0] = columns[5] = columns[10] = columns[15] = 1;
    // Index 12 is column 3, row 0. After the transpose, row 0, column 3 is index 3, where the 7 is
    // expected.
    columns[12] = 7; // translation x, column-major
    SetCameraMatrix(camera, columns, position, 0, 0);
    EXPECT_EQ(c->m_WorldToClip[3], 7.0f);

    // The perspective form resolves to view x projection and the view's origin.
    const float view[16] = {1, 0, 0, -5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // the eye at x = 5
    // The last value is the far distance: a point at view depth 11 has to come out with clip z
    // equal to w.
    const float perspective[6] = {-1, 1, 1, -1, 1, 11};
    SetCameraPerspective(camera, view, 1, perspective);
    // Setting the perspective form only marks it pending. The matrix and position are read here
    // after ResolvePerspectiveForm, which derives both and clears the mark.
    EXPECT_EQ(c->m_PerspectivePending, 1);
    ResolvePerspectiveForm(*c);
    EXPECT_EQ(c->m_PerspectivePending, 0);
    EXPECT_FLOAT_EQ(c->m_Position[0], 5.0f);
    // The point (5, 0, 11) lies on the far plane's centre: clip (0, 0, w, w).
    const float* m = c->m_WorldToClip;
    // The view moves x = 5 to 0, so clip x is 0, and w is the view depth 11. The product reads m
    // row by row, as the camera stores it.
    float p[4] = {5, 0, 11, 1}, clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3] * p[3];
    EXPECT_FLOAT_EQ(clip[0], 0.0f);
    EXPECT_FLOAT_EQ(clip[3], 11.0f);
    EXPECT_FLOAT_EQ(clip[2], clip[3]);
    SetCameraMatrix(camera, rows, position, 0, 1);
    EXPECT_EQ(c->m_PerspectivePending, 0) << "setting a matrix clears the pending form";

    const float planes[20][4] = {};
    SetCameraPlanes(camera, planes, 20);
    // Surplus planes are dropped without an error: 20 go in and 16 are kept.
    EXPECT_EQ(c->m_PlaneCount, 16);
}

TEST(VisibilityHandles, QueryTakesViewsOfItsBlockAndRefusesOtherVersions)
{
    auto buffer = std::make_unique<QueryBuffer>();
    // The LoadedBlock stays the owner, while the query holds a bare pointer to it. The block must
    // live as long as the query uses it.
    LoadedBlock block = Load(HandTypedBlockWords());
    void* handle = ConstructOcclusionQuery(buffer->Handle(), block.get());
    OcclusionQuery* query = GetOcclusionQuery(handle);
    ASSERT_TRUE(query->HasData());
    // The two views are the tile offsets and the path codes, which bring the counter from 1 to 3.
    EXPECT_EQ(query->m_ScopeCounter, 3) << "1, then one for each view";
    EXPECT_EQ(query->m_TileOffsets->m_Count, 1u);
    EXPECT_EQ(*query->m_TileOffsets->Element<uint32_t>(0), uint32_t(kHandTile));
    EXPECT_EQ(query->m_PathCodes->m_Count, 1u);
    // The only path is the root's, a lone marker bit, so one bit per code is enough.
    EXPECT_EQ(query->m_PathCodeBits, 1u);
    EXPECT_EQ(query->m_LastLink.m_LinkIndex, 0);
    EXPECT_EQ(query->m_LastLink.m_TargetBlock, block.get());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(query->m_Arena.m_Begin) % 16, 0u);
    // The end is fixed at the handle plus kOcclusionQueryBytes. Aligning the start to 16 costs
    // arena space at the front and never moves the end past the buffer.
    EXPECT_EQ(query->m_Arena.m_End, buffer->m_Bytes + 4 + kOcclusionQueryBytes);

    // Detaching undoes all that attaching did: the counter falls back to 1, the link index to -1
    // and the arena cursor to its start, so the next block finds the whole arena free.
    SetQueryData(handle, nullptr, nullptr);
    EXPECT_FALSE(query->HasData());
    EXPECT_EQ(query->m_ScopeCounter, 1);
    EXPECT_EQ(query->m_LastLink.m_LinkIndex, -1);
    EXPECT_EQ(query->m_Arena.m_Cur, query->m_Arena.m_Begin);

    std::vector<uint32_t> words = HandTypedBlockWords();
    // Only the low byte differs from the accepted block: 0x12 is 18, 0x11 is 17.
    words[0] = 0xD6000011;
    LoadedBlock old = Load(words);
    SetQueryData(handle, old.get(), nullptr);
    EXPECT_FALSE(query->HasData()) << "version 17";

    OcclusionCollection collection{{0, 0}, block.get()};
    SetQueryData(handle, nullptr, &collection);
    EXPECT_EQ(query->m_Data, block.get()) << "the collection supplies the block";
}

TEST(VisibilityHandles, PortalStateBits)
{
    uint32_t words[2] = {0, 0};
    PortalStateView view;
    // The size is in bytes: 8 bytes are two words, or 64 portals. The last argument is the state
    // that all of them start in.
    view.Init(words, 8, false);
    view.SetPortalOpen(33, true);
    // Portal 33 lies in word 33 / 32 = 1 at bit 33 % 32 = 1, which gives the value 2.
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[0], 0u);
    EXPECT_TRUE(view.IsOpen(33));
    view.SetPortalOpen(33, false);
    EXPECT_EQ(words[1], 0u);
    view.Init(words, 8, true);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[1], 0xFFFFFFFFu);

    auto buffer = std::make_unique<QueryBuffer>();
    void* query = ConstructOcclusionQuery(buffer->Handle(), nullptr);
    SetQueryPortalStates(query, &view);
    // The query points at the caller's words, not at the view, so the words must outlive its use
    // of them.
    EXPECT_EQ(GetOcclusionQuery(query)->m_PortalStates, words);
}

TEST(QueryContext, TakesTheArenaMasksExceptionsAndReportsNamedCountersOnlyWhenAsked)
{
    auto buffer = std::make_unique<QueryBuffer>();
    LoadedBlock block = Load(HandTypedBlockWords());
    void* handle = ConstructOcclusionQuery(buffer->Handle(), block.get());
    OcclusionQuery* query = GetOcclusionQuery(handle);
    uint8_t* cur = query->m_Arena.m_Cur;
    size_t free = query->m_Arena.GetFree();
    const uint32_t savedCsr = _mm_getcsr();
    // By default every exception is already masked, which would hide whether Begin does anything.
    // Clearing this one bit gives Begin something to change and End something to restore.
    _mm_setcsr(savedCsr & ~0x0200u); // unmask divide-by-zero

    RecordingSink sink;
    // Statistics need both a sink and the flag. The first case has both, the other two lack one
    // each.
    for (auto [withSink, flags] : {std::pair{true, 0x400}, std::pair{false, 0x400}, std::pair{true, 0}})
    {
        SetQueryDebugSink(handle, withSink ? &sink : nullptr);
        sink.m_Statistics.clear();
        QueryContext context;
        context.Begin(query, flags);
        EXPECT_EQ(_mm_getcsr() & 0x1F80u, 0x1F80u) << "every exception masked";
        EXPECT_EQ(context.m_Arena.m_Begin, cur);
        // The context takes all the free space but 16 bytes, rounded down to a multiple of 16:
        // 1000 free bytes would give 984, then 976.
        EXPECT_EQ(context.m_Arena.m_Size, (free - 16) & ~size_t(15));
        // The query's cursor moves past the context's share, so the two arenas do not overlap
        // until End gives it back.
        EXPECT_EQ(query->m_Arena.m_Cur, cur + context.m_Arena.m_Size);
        ASSERT_NE(context.m_Statistics, nullptr);
        // This slot starts at -1 instead of 0. It has no name either, and is absent from the
        // report expected below.
        EXPECT_EQ(context.m_Statistics[4], -1);
        context.Count(kStatCellsProcessed);
        context.Count(kStatCellsProcessed);
        context.Count(kStatTilesVisited);
        context.Count(5); // counted but without a name
        context.Fail(kQueryOutOfMemory);
        context.Fail(kQueryInvalidArguments);
        EXPECT_EQ(context.m_Result, kQueryOutOfMemory) << "the first failure stays";
        context.End();
        // With the default masks 0x1F80 this expects 0x1D80: End brings back the caller's own
        // setting, not a fully masked one.
        EXPECT_EQ(_mm_getcsr() & 0x1F80u, (savedCsr & ~0x0200u) & 0x1F80u) << "the masks come back";
        // The cursor must return exactly, since the next pass compares its context with the same
        // cur and free.
        EXPECT_EQ(query->m_Arena.m_Cur, cur);
        EXPECT_EQ(query->m_ScopeCounter, 3);
        if (withSink && flags == 0x400)
        {
            using Stat = std::pair<std::string, int32_t>;
            // The order is not that of the Count calls, which began with the cells. Named counters
            // left at zero, such as EXT_PORTALS_PROCESSED, are not reported.
            EXPECT_EQ(sink.m_Statistics, (std::vector<Stat>{{"TILES_VISITED", 1}, {"CELLS_PROCESSED", 2}}));
        }
        else
            EXPECT_TRUE(sink.m_Statistics.empty());
    }
    // The control register belongs to the thread, so the change would otherwise reach later tests.
    _mm_setcsr(savedCsr);
    EXPECT_STREQ(GetQueryStatisticName(2), "EXT_PORTALS_PROCESSED");
    EXPECT_STREQ(GetQueryStatisticName(6), "CELL_REVISITS");
    // An index without a name gives null, so a caller has to check before using the string.
    EXPECT_EQ(GetQueryStatisticName(4), nullptr);
}

} // namespace visibility_handles_tests
