// The visibility query's entry over the hand-typed block: the split grids,
// the argument checks in their order, and a look through the block's one
// dynamic doorway.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "Runtime/Camera/Visibility/QueryFrustum.h"
#include "Runtime/Camera/Visibility/Tests/TestCamera.h"
#include "Runtime/Camera/Visibility/Tests/VisibilityTestBlocks.h"
#include "Runtime/Camera/Visibility/VisibilityQuery.h"

using namespace visibility_test;

namespace
{
// The hand-typed block, a query over it with its door open, and the
// handles of one camera's query.
struct HandQuery
{
    // Members are destroyed in reverse order, so the block, declared first, outlives the buffer of
    // the query that points to it.
    LoadedBlock m_Block = Load(HandTypedBlockWords());
    std::unique_ptr<QueryBuffer> m_Buffer = std::make_unique<QueryBuffer>();
    void* m_Query = nullptr;
    uint32_t m_PortalWords[1] = {0};
    PortalStateView m_Portals{};
    alignas(8) uint8_t m_ListBytes[kVisIndexListBytes];
    alignas(8) uint8_t m_CellListBytes[kVisIndexListBytes];
    alignas(8) uint8_t m_ResultBytes[kVisibilityResultBytes];
    int32_t m_ObjectData[4] = {}, m_CellData[4] = {};
    // These handles point into this object's own byte arrays. A moved HandQuery would still refer
    // to the old object's storage, so it has to stay where it was built.
    void* m_Objects = nullptr;
    void* m_Cells = nullptr;
    void* m_Result = nullptr;
    std::vector<uint8_t> m_DepthBytes = std::vector<uint8_t>(kOcclusionDepthBufferBytes);
    void* m_Depth = nullptr;
    alignas(16) uint8_t m_CameraBytes[kOcclusionCameraBytes];
    void* m_Camera = nullptr;

    explicit HandQuery(bool withData = true)
    {
        m_Query = ConstructOcclusionQuery(m_Buffer->Handle(), withData ? m_Block.get() : nullptr);
        // Four bytes are the one word of m_PortalWords, and true starts every portal open.
        m_Portals.Init(m_PortalWords, 4, true);
        SetQueryPortalStates(m_Query, &m_Portals);
        m_Objects = ConstructVisIndexList(m_ListBytes, m_ObjectData, 4, 0);
        m_Cells = ConstructVisIndexList(m_CellListBytes, m_CellData, 4, 0);
        m_Depth = ConstructOcclusionDepthBuffer(m_DepthBytes.data());
        m_Result = ConstructVisibilityResult(m_ResultBytes, m_Objects, m_Depth);
        SetVisibleCells(m_Result, m_Cells);
        m_Camera = ConstructOcclusionCamera(m_CameraBytes);
    }
    // Just inside room 0 by the doorway, looking at object 1 through it.
    void AimAtDoorway()
    {
        // The line of sight crosses x = 10 a quarter of the way along, at y = z = 9.5 - 6.5 / 4 =
        // 7.875, inside the doorway's 5..10. The target is the centre of object 1.
        const float eye[3] = {9, 9.5f, 9.5f}, target[3] = {13, 3, 3};
        TestCamera camera = TestCamera::LookAt(eye, target, 90.0f, 0.1f, 100.0f);
        SetCameraMatrix(m_Camera, camera.m_ColumnMajor, camera.m_Position, 1, 0);
    }
    int32_t Query(int32_t splitIndex = 0, int32_t splitCount = 1, int32_t flags = kQueryFlagNearPlaneStart)
    {
        return QueryVisibility(m_Query, flags, m_Result, m_Camera, 0.0f, -1.0f, nullptr, splitIndex, splitCount);
    }
    std::set<int32_t> Objects() const
    {
        const VisIndexList* list = GetVisIndexList(m_Objects);
        // StoredCount is needed because the list may count past its capacity. The set drops order
        // and duplicates, so tests compare only which objects were seen.
        return std::set<int32_t>(list->m_Data, list->m_Data + list->StoredCount());
    }
};

std::vector<int32_t> Rect(int32_t s, int32_t n)
{
    int32_t r[4];
    // The four numbers are x0, y0, x1, y1 on a 128 x 128 screen, with the upper ends excluded.
    SplitRect(s, n, r);
    return {r[0], r[1], r[2], r[3]};
}
} // namespace

TEST(VisibilityQuery, SplitCountsGiveTheirGrids)
{
    int32_t columns = 0, rows = 0;
    SplitGrid(1, columns, rows);
    // Both numbers are packed into one for the check: 32 stands for three columns and two rows.
    EXPECT_EQ(columns * 10 + rows, 11);
    SplitGrid(2, columns, rows);
    EXPECT_EQ(columns * 10 + rows, 21);
    SplitGrid(5, columns, rows);
    EXPECT_EQ(columns * 10 + rows, 32);
    SplitGrid(64, columns, rows);
    EXPECT_EQ(columns * 10 + rows, 88);

    EXPECT_EQ(Rect(0, 1), (std::vector<int32_t>{0, 0, 128, 128}));
    EXPECT_EQ(Rect(0, 2), (std::vector<int32_t>{0, 0, 64, 128}));
    EXPECT_EQ(Rect(1, 2), (std::vector<int32_t>{64, 0, 128, 128}));
    // Five in three columns (48, 48, 32 wide) of two rows: split 3 takes
    // column 2 as well, since slot 5 has no split.
    EXPECT_EQ(Rect(0, 5), (std::vector<int32_t>{0, 0, 48, 64}));
    // Splits run down a column before moving to the next: with two rows, split 1 is column 0, row
    // 1, and split 4 is column 2, row 0.
    EXPECT_EQ(Rect(1, 5), (std::vector<int32_t>{0, 64, 48, 128}));
    EXPECT_EQ(Rect(2, 5), (std::vector<int32_t>{48, 0, 96, 64}));
    EXPECT_EQ(Rect(3, 5), (std::vector<int32_t>{48, 64, 128, 128}));
    EXPECT_EQ(Rect(4, 5), (std::vector<int32_t>{96, 0, 128, 64}));
    EXPECT_EQ(Rect(0, 64), (std::vector<int32_t>{0, 0, 16, 16}));
    EXPECT_EQ(Rect(9, 64), (std::vector<int32_t>{16, 16, 32, 32}));
    EXPECT_EQ(Rect(63, 64), (std::vector<int32_t>{112, 112, 128, 128}));
}

TEST(VisibilityQuery, SplitsCoverTheScreenOnceForEveryCount)
{
    // 1 to 64 are the counts that QueryVisibility accepts. Neighbours may share an edge value
    // since the upper ends are excluded.
    for (int32_t n = 1; n <= 64; ++n)
    {
        std::vector<int32_t> covered(128 * 128, 0);
        for (int32_t s = 0; s < n; ++s)
        {
            std::vector<int32_t> r = Rect(s, n);
            for (int32_t y = r[1]; y < r[3]; ++y)
                for (int32_t x = r[0]; x < r[2]; ++x)
                    ++covered[size_t(y * 128 + x)];
        }
        for (int32_t count : covered)
            ASSERT_EQ(count, 1) << n << " splits";
    }
}

TEST(VisibilityQuery, OneSplitKeepsTheCameraMatrixAndTwoHalveIt)
{
    HandQuery hand;
    hand.AimAtDoorway();
    OcclusionCamera& camera = *GetOcclusionCamera(hand.m_Camera);
    const float* m = camera.m_WorldToClip;
    QueryFrustum whole;
    whole.Setup(camera, 0.0f, 0, 1);
    for (int i = 0; i < 4; ++i)
    {
        // Inside means x <= w, so the plane is row 3 minus row 0, and the left one is their sum.
        // The exact comparison requires that a single split leaves the matrix untouched, without
        // even a rounding error.
        EXPECT_EQ(whole.m_Planes[kQueryPlaneRight][i], m[12 + i] - m[i]);
        EXPECT_EQ(whole.m_Planes[kQueryPlaneLeft][i], m[12 + i] + m[i]);
        EXPECT_EQ(whole.m_Planes[kQueryPlaneTop][i], m[12 + i] - m[4 + i]);
        EXPECT_EQ(whole.m_Planes[kQueryPlaneBottom][i], m[12 + i] + m[4 + i]);
    }
    // The left half: its right plane is the screen's middle (clip x = 0).
    QueryFrustum left;
    // The left half x = -w..0 is stretched to the full width by x' = 2x + w. The right plane w -
    // x' is then -2x, hence -2 times row 0.
    left.Setup(camera, 0.0f, 0, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(left.m_Planes[kQueryPlaneRight][i], -2.0f * m[i], 1e-5f);
}

TEST(VisibilityQuery, ArgumentsAreCheckedInOrder)
{
    HandQuery hand;
    hand.AimAtDoorway();
    // A success comes first, so the refusals that follow can only come from the argument that was
    // changed.
    EXPECT_EQ(hand.Query(0, 1), kQueryOk);
    // The cases are a count of zero, one above the limit, a negative index, and an index equal to
    // its count.
    for (auto [index, count] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 65}, {-1, 4}, {4, 4}})
        EXPECT_EQ(hand.Query(index, count), kQueryInvalidArguments) << index << " of " << count;
    // The highest index of the highest count is still valid.
    EXPECT_EQ(hand.Query(63, 64), kQueryOk);
    EXPECT_EQ(QueryVisibility(hand.m_Query, kQueryFlagNearPlaneStart, nullptr, hand.m_Camera, 0.0f, -1.0f, nullptr, 0, 1),
              kQueryInvalidArguments);

    // No data wins over bad splits.
    HandQuery empty(false);
    empty.AimAtDoorway();
    EXPECT_EQ(empty.Query(0, 0), kQueryNoData);
    EXPECT_EQ(empty.Query(0, 1), kQueryNoData);

    // A camera never given a matrix.
    HandQuery unset;
    // The constructor's matrix is not accepted as a camera: the query refuses it although the
    // splits are valid.
    EXPECT_EQ(unset.Query(0, 1), kQueryInvalidArguments);

    // A depth input that is the depth output.
    SetDepthInput(hand.m_Result, hand.m_Depth);
    EXPECT_EQ(hand.Query(0, 1), kQueryInvalidArguments);
}

TEST(VisibilityQuery, DynamicDoorwayShowsTheRoomBehindWhileOpen)
{
    HandQuery hand;
    hand.AimAtDoorway();
    ASSERT_EQ(hand.Query(), kQueryOk);
    EXPECT_EQ(hand.Objects(), (std::set<int32_t>{1}));
    // The query reads the same words, so the change takes effect without setting the portal states
    // again.
    hand.m_Portals.SetPortalOpen(0, false);
    ASSERT_EQ(hand.Query(), kQueryOk);
    // The list is reused without being cleared here, so an empty set also shows that the query
    // drops the previous result.
    EXPECT_EQ(hand.Objects(), (std::set<int32_t>{}));
    // The ray cast flag must not change the answer, with the door closed or open.
    ASSERT_EQ(hand.Query(0, 1, kQueryFlagNearPlaneStart | kQueryFlagRayCast), kQueryOk);
    EXPECT_EQ(hand.Objects(), (std::set<int32_t>{}));
    hand.m_Portals.SetPortalOpen(0, true);
    ASSERT_EQ(hand.Query(0, 1, kQueryFlagNearPlaneStart | kQueryFlagRayCast), kQueryOk);
    EXPECT_EQ(hand.Objects(), (std::set<int32_t>{1}));
}

TEST(VisibilityQuery, SplitQueriesTogetherSeeWhatTheWholeScreenSees)
{
    HandQuery hand;
    hand.AimAtDoorway();
    ASSERT_EQ(hand.Query(), kQueryOk);
    std::set<int32_t> whole = hand.Objects();
    std::set<int32_t> joined;
    // Five splits leave one slot of the grid empty, so the widened split 3 is covered too.
    for (int32_t s = 0; s < 5; ++s)
    {
        ASSERT_EQ(hand.Query(s, 5), kQueryOk);
        std::set<int32_t> part = hand.Objects();
        // Each query replaces the list, so its part is joined before the next one runs. An object
        // seen in several splits counts once.
        joined.insert(part.begin(), part.end());
    }
    EXPECT_EQ(joined, whole);
}
