/*
 * Checks how file objects, given as a file index and a local id, are mapped to instance ids and
 * back. Ordinary ids are even, come from a rising counter and are stored in maps. A reserved range
 * computes the ids of one file from its local ids and leaves the maps alone. Both draw on the same
 * counter.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialize/Loading/Remapper.h"

namespace
{
TEST(Remapper, HandsOutEvenIDsFromTwoAndAnswersTheReverse)
{
    Remapper remapper;
    // File index -1 names no file: the answer is 0 and the counter is not used, so the next
    // request still gets 2.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({-1, 5}), 0);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 7}), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({1, 7}), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 7}), 2);
    FileObjectID identifier;
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(4, identifier));
    EXPECT_EQ(identifier, (FileObjectID {1, 7}));
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(6, identifier));
    // A failed look-up also resets the output, so the {1, 7} from before does not linger.
    EXPECT_EQ(identifier, (FileObjectID {-1, 0}));

    remapper.GetOrCreateInstanceID({1, -3});
    remapper.GetOrCreateInstanceID({1, 2});
    std::vector<int> removed;
    // The removed ids come in the order of the local ids, not of the ids themselves.
    remapper.RemoveFile(1, removed);
    EXPECT_EQ(removed, std::vector<int>({6, 8, 4})); // local ids -3, 2, 7
    EXPECT_EQ(remapper.GetMappedCount(), 1u);
    remapper.Remove(2);
    remapper.Remove(2);
    EXPECT_EQ(remapper.GetMappedCount(), 0u);
    // Ids are never handed out twice.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 7}), 10);
}

TEST(Remapper, ReservedRangeGivesContiguousIDsOutsideTheMaps)
{
    Remapper remapper;
    remapper.SetHighestInstanceIDAtLeast(100);
    ASSERT_TRUE(remapper.BeginReservedRange(3, PathID(5)));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 5}), 112);
    // Local id 0 is the start of the range, 100 + 2. Local id 5 is 102 + 2 * 5 = 112, and the
    // reverse is (112 - 102) / 2.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 0}), 102);
    FileObjectID identifier;
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(112, identifier));
    EXPECT_EQ(identifier, (FileObjectID {3, 5}));
    EXPECT_EQ(remapper.GetMappedCount(), 0u);
    // Another file meanwhile continues after the range.
    EXPECT_EQ(remapper.GetOrCreateInstanceID({4, 1}), 114);
    // Ending the range makes its ids unknown. The same object then gets an ordinary id, 116, as
    // 114 is taken.
    remapper.EndReservedRange();
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(112, identifier));
    EXPECT_EQ(remapper.GetOrCreateInstanceID({3, 5}), 116);
}

TEST(Remapper, CountersThatWouldOverflowAreRefused)
{
    Remapper remapper;
    // INT_MAX - 3 is even, so one more id fits; the next would pass INT_MAX, and 0 is returned
    // instead.
    remapper.SetHighestInstanceIDAtLeast(INT_MAX - 3);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 1}), INT_MAX - 1);
    EXPECT_EQ(remapper.GetOrCreateInstanceID({0, 2}), 0);
    Remapper ranged;
    ranged.SetHighestInstanceIDAtLeast(INT_MAX - 100);
    // Local ids up to 60 need about 120 above a counter with 100 left. The refusal leaves the
    // counter and the range untouched.
    EXPECT_FALSE(ranged.BeginReservedRange(2, PathID(60)));
    EXPECT_FALSE(ranged.IsInReservedRange(INT_MAX - 10));
    EXPECT_EQ(ranged.GetHighestInstanceID(), INT_MAX - 100);
    EXPECT_FALSE(ranged.BeginReservedRange(2, PathID(-1)));
    ASSERT_TRUE(ranged.BeginReservedRange(2, PathID(10)));
    // A local id beyond the reserved range names nothing.
    EXPECT_EQ(ranged.GetOrCreateInstanceID({2, 11}), 0);
}
} // namespace
