#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Serialize/Loading/IntegrationQueue.h"

namespace
{
std::vector<int> QueuedIDs(IntegrationQueue& queue)
{
    std::vector<int> ids;
    queue.ForEach([&ids](IntegrationQueue::Entry& entry) { ids.push_back(entry.instanceID); });
    return ids;
}
} // namespace

TEST(IntegrationQueue, KeepsOrderAcrossRemovalsFromTheMiddleAndTheFront)
{
    IntegrationQueue queue;
    queue.Reserve(4);
    for (int id : {10, 12, 14, 16})
        queue.Append(id);
    queue.Remove(12);
    queue.Remove(99); // not queued: nothing happens
    EXPECT_EQ(QueuedIDs(queue), (std::vector<int> {10, 14, 16}));
    EXPECT_EQ(queue.Size(), 3u);
    EXPECT_FALSE(queue.Contains(12));

    ASSERT_NE(queue.Front(), nullptr);
    EXPECT_EQ(queue.Front()->instanceID, 10);
    queue.PopFront();
    EXPECT_EQ(queue.Front()->instanceID, 14); // the removed 12 is skipped
    EXPECT_FALSE(queue.Contains(10));
    queue.PopFront();
    queue.PopFront();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Front(), nullptr);
    queue.PopFront(); // on empty: nothing happens
    EXPECT_TRUE(queue.Empty());
}

// A loading thread holds the handle of the entry it reads while the main
// thread pops the entries before it: the handle must still name it after the
// front of the array has been dropped, and again after a clear.
TEST(IntegrationQueue, HandlesSurviveCompactionAndClear)
{
    IntegrationQueue queue;
    const int count = 5000;
    std::vector<IntegrationQueue::Handle> handles;
    for (int i = 0; i < count; ++i)
        handles.push_back(queue.Append(2 * (i + 1)));
    for (int i = 0; i < count - 1; ++i)
        queue.PopFront();
    IntegrationQueue::Entry* last = queue.At(handles.back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->instanceID, 2 * count);
    last->completed = true;
    EXPECT_TRUE(queue.Find(2 * count)->completed);
    EXPECT_EQ(queue.Size(), 1u);

    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.Contains(2 * count));
    const IntegrationQueue::Handle again = queue.Append(7);
    EXPECT_NE(again, handles.back());
    ASSERT_NE(queue.At(again), nullptr);
    EXPECT_EQ(queue.At(again)->instanceID, 7);
}

// A handle that no longer names a queued entry (popped, removed, cleared, or
// never handed out) answers null instead of reaching outside the array.
TEST(IntegrationQueue, HandlesOfEntriesNoLongerQueuedNameNothing)
{
    IntegrationQueue queue;
    const IntegrationQueue::Handle popped = queue.Append(2);
    const IntegrationQueue::Handle removed = queue.Append(4);
    const IntegrationQueue::Handle kept = queue.Append(6);
    queue.PopFront();
    queue.Remove(4);
    EXPECT_EQ(queue.At(popped), nullptr);
    EXPECT_EQ(queue.At(removed), nullptr);
    ASSERT_NE(queue.At(kept), nullptr);
    EXPECT_EQ(queue.At(kept + 1), nullptr);
    queue.Clear();
    EXPECT_EQ(queue.At(kept), nullptr);
    queue.Append(8);
    EXPECT_EQ(queue.At(kept), nullptr);
}

TEST(IntegrationQueue, SecondAppendOfAnIdIsTheOneLookedUpAndTheFirstStaysQueued)
{
    IntegrationQueue queue;
    const IntegrationQueue::Handle first = queue.Append(40);
    const IntegrationQueue::Handle second = queue.Append(40);
    queue.At(second)->completed = true;
    EXPECT_TRUE(queue.Find(40)->completed);
    EXPECT_EQ(queue.Size(), 2u);
    // Popping the older entry leaves the newer one findable.
    EXPECT_FALSE(queue.At(first)->completed);
    queue.PopFront();
    ASSERT_NE(queue.Find(40), nullptr);
    EXPECT_TRUE(queue.Find(40)->completed);
}

// -1 and -2 mark empty and erased slots of the lookup: asking for them must
// neither find anything nor corrupt the table.
TEST(IntegrationQueue, TheLookupsOwnKeysAreQueuedButNeverFound)
{
    IntegrationQueue queue;
    for (int id : {-1, -2, 6})
        queue.Append(id);
    EXPECT_FALSE(queue.Contains(-1));
    EXPECT_FALSE(queue.Contains(-2));
    EXPECT_EQ(queue.Find(-1), nullptr);
    queue.Remove(-2);
    EXPECT_EQ(QueuedIDs(queue), (std::vector<int> {-1, -2, 6}));
    EXPECT_TRUE(queue.Contains(6));
}
