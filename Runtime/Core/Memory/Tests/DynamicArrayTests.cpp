#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Core/Memory/List.h"
#include "Runtime/Core/Memory/dynamic_array.h"

TEST(DynamicArray, PushBackGrowsOneTwoFourEight)
{
    dynamic_array<int> a(kMemDynamicArray);
    EXPECT_EQ(a.capacity(), 0u);
    size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        a.push_back(i);
        EXPECT_EQ(a.capacity(), expected[i]) << i;
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 16, 0u);
}

TEST(DynamicArray, ForeignMemoryIsCopiedOnGrowthAndNeverFreed)
{
    int foreign[4] = {1, 2, 3, 4};
    dynamic_array<int>* a = new dynamic_array<int>(kMemDynamicArray);
    a->push_back(9); // an owned block first: AssignExternal frees it
    a->AssignExternal(foreign, 4);
    EXPECT_FALSE(a->owns_data());
    EXPECT_EQ(a->size(), 4u);
    EXPECT_EQ(a->capacity(), 4u);
    a->reserve(3); // not larger: nothing changes
    EXPECT_EQ(a->data(), foreign);
    EXPECT_FALSE(a->owns_data());

    a->push_back(5);
    EXPECT_TRUE(a->owns_data());
    EXPECT_NE(a->data(), foreign);
    EXPECT_EQ(a->capacity(), 8u); // twice the element count
    EXPECT_EQ(a->size(), 5u);
    EXPECT_EQ((*a)[0], 1);
    EXPECT_EQ((*a)[4], 5);
    EXPECT_EQ(foreign[3], 4);
    delete a;

    // Destroying or clearing a view never frees the foreign block (ASan
    // would report a free of stack memory).
    dynamic_array<int> view;
    view.assign_external(foreign, 4);
    view.FreeAndClear();
    EXPECT_EQ(view.size(), 0u);
    EXPECT_EQ(view.capacity(), 0u);
    EXPECT_EQ(view.data(), nullptr);
    {
        dynamic_array<int> scoped;
        scoped.assign_external(foreign, 4);
    }
    // Erasing from a view copies it first: the foreign memory stays intact.
    dynamic_array<int> v2;
    v2.assign_external(foreign, 4);
    v2.erase(v2.begin());
    EXPECT_EQ(v2.size(), 3u);
    EXPECT_EQ(v2[0], 2);
    EXPECT_EQ(foreign[0], 1);
}

TEST(DynamicArray, InsertEraseResize)
{
    dynamic_array<int> a;
    int src[] = {7, 8, 9};
    a.push_back(1);
    a.push_back(2);
    int* at = a.insert(a.begin() + 1, src, src + 3);
    EXPECT_EQ(at, a.begin() + 1);
    EXPECT_EQ(a.capacity(), 5u); // insert reserves exactly
    int expected[] = {1, 7, 8, 9, 2};
    ASSERT_EQ(a.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], expected[i]);

    // Inserting a range of the array into itself.
    a.insert(a.begin(), a.begin() + 3, a.end());
    int expected2[] = {9, 2, 1, 7, 8, 9, 2};
    ASSERT_EQ(a.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a[i], expected2[i]);

    a.erase(a.begin(), a.begin() + 2);
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a.front(), 1);
    EXPECT_EQ(a.back(), 2);

    a.resize_initialized(8, 42);
    EXPECT_EQ(a[7], 42);
    a.resize_uninitialized(2);
    EXPECT_EQ(a.size(), 2u);
    a.push_back(a[0]); // element of the array itself
    EXPECT_EQ(a[2], 1);
    EXPECT_EQ(a.emplace_back(5), 5);

    dynamic_array<int> b(a);
    EXPECT_EQ(b.size(), a.size());
    dynamic_array<int> c(std::move(b));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(c[3], 5);
    c.clear();
    EXPECT_TRUE(c.empty());
    EXPECT_GT(c.capacity(), 0u);
}

namespace
{
struct Item : ListNode
{
    explicit Item(int v) : value(v) {}
    int value;
};
}

TEST(IntrusiveList, LinkUnlinkAndIterate)
{
    Item a(1), b(2), c(3);
    EXPECT_FALSE(a.RemoveFromList()); // unlinked: false, nothing changes
    EXPECT_EQ(a.GetNext(), nullptr);
    EXPECT_EQ(a.GetPrev(), nullptr);

    List<Item> list;
    EXPECT_TRUE(list.empty());
    list.push_back(a);
    list.push_back(b);
    list.push_front(c);
    int order[3], n = 0;
    for (Item& it : list)
        order[n++] = it.value;
    ASSERT_EQ(n, 3);
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 2);

    a.InsertInList(&a); // after itself: nothing
    EXPECT_EQ(list.size_slow(), 3u);
    EXPECT_TRUE(a.RemoveFromList());
    EXPECT_EQ(a.GetNext(), nullptr);
    EXPECT_EQ(list.size_slow(), 2u);
    EXPECT_EQ(c.GetNext(), &b);

    a.InsertInList(&b); // after b: last
    EXPECT_EQ(&list.back(), &a);
    {
        Item d(4);
        list.push_back(d);
        EXPECT_EQ(list.size_slow(), 4u);
    } // d unlinks itself when destroyed
    EXPECT_EQ(list.size_slow(), 3u);
    list.clear();
    EXPECT_FALSE(b.IsInList());
}

// A label written in braces would be taken as the one element of a list of
// numbers; that form is refused at compile time, the parenthesised one gives
// an empty array with the label.
static_assert(!std::is_constructible_v<dynamic_array<int>, std::initializer_list<MemoryLabel>>);
static_assert(!std::is_constructible_v<dynamic_array<uint8_t>, std::initializer_list<MemoryLabel>>);
static_assert(std::is_constructible_v<dynamic_array<MemoryLabel>, std::initializer_list<MemoryLabel>>);

TEST(DynamicArray, ALabelInParenthesesMakesAnEmptyArray)
{
    struct Holder
    {
        dynamic_array<int> values = dynamic_array<int>(kMemDynamicGeometry);
    } holder;
    EXPECT_TRUE(holder.values.empty());
    EXPECT_EQ(holder.values.get_memory_label(), kMemDynamicGeometry);
    const dynamic_array<int> listed {1, 2};
    EXPECT_EQ(listed.size(), 2u);
}

// A growth that cannot be had: 2^31 - 1 elements of 64 KB are 2^47 bytes,
// more than any allocator serves, so the request fails (after the memory
// manager's report) as a request of a machine without the memory does; a
// count past the capacity field is refused before any request. The try_
// forms answer false and leave the array as it was; the plain forms end the
// process instead of writing through the failed block.
struct alignas(16) Page
{
    uint8_t bytes[65536];
};

TEST(DynamicArray, AGrowthThatCannotBeHadLeavesTheArrayAsItWas)
{
    const size_t impossible = dynamic_array<Page>::kCapacityMask;
    dynamic_array<Page> owned(kMemDynamicArray);
    owned.resize_initialized(3, Page {});
    owned[2].bytes[7] = 42;
    Page* const block = owned.data();
    const size_t capacity = owned.capacity();
    EXPECT_FALSE(owned.try_reserve(impossible));
    EXPECT_FALSE(owned.try_resize_initialized(impossible, Page {}));
    EXPECT_FALSE(owned.try_resize_uninitialized(impossible));
    EXPECT_EQ(owned.data(), block);
    EXPECT_EQ(owned.size(), 3u);
    EXPECT_EQ(owned.capacity(), capacity);
    EXPECT_EQ(owned[2].bytes[7], 42);

    // A foreign view stays a view of the same memory.
    Page foreign[2] = {};
    dynamic_array<Page> view(kMemDynamicArray);
    view.AssignExternal(foreign, 2);
    EXPECT_FALSE(view.try_resize_initialized(impossible, Page {}));
    EXPECT_FALSE(view.owns_data());
    EXPECT_EQ(view.data(), foreign);
    EXPECT_EQ(view.size(), 2u);

    // More elements than the capacity field counts: refused, nothing asked.
    dynamic_array<uint8_t> bytes(kMemDynamicArray);
    bytes.push_back(1);
    EXPECT_FALSE(bytes.try_reserve(size_t(dynamic_array<uint8_t>::kCapacityMask) + 1));
    EXPECT_FALSE(bytes.try_resize_initialized(~size_t(0)));
    EXPECT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0], 1);

    // A growth that fits still works after the failures.
    EXPECT_TRUE(owned.try_resize_initialized(4, Page {}));
    EXPECT_EQ(owned.size(), 4u);
    EXPECT_EQ(owned[2].bytes[7], 42);
}

TEST(DynamicArrayDeathTest, APlainGrowthThatCannotBeHadEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    dynamic_array<Page> pages(kMemDynamicArray);
    EXPECT_DEATH(pages.resize_initialized(dynamic_array<Page>::kCapacityMask, Page {}), "");
    EXPECT_DEATH(pages.reserve(size_t(dynamic_array<Page>::kCapacityMask) + 1), "");
}
