// The instance-id map on its own: its direct pages, its hashed part and the
// seams between them, checked against a plain map as the model. Objects are
// stand-in addresses, never dereferenced.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "Runtime/Core/Objects/InstanceIDMap.h"

namespace
{
Object* Fake(int n)
{
    return reinterpret_cast<Object*>(uintptr_t(0x10000) + uintptr_t(unsigned(n)) * 16);
}

// Every entry the iteration yields, each once, equals the model.
void ExpectSameAs(const InstanceIDMap& map, const std::map<int, Object*>& model)
{
    std::map<int, Object*> seen;
    for (const InstanceIDMap::value_type& entry : map)
    {
        EXPECT_TRUE(seen.emplace(entry.first, entry.second).second) << "id visited twice: " << entry.first;
        EXPECT_NE(entry.first, 0);
        EXPECT_NE(entry.second, nullptr);
    }
    EXPECT_EQ(seen, model);
    EXPECT_EQ(map.size(), model.size());
    EXPECT_EQ(map.empty(), model.empty());
    for (const auto& [id, object] : model)
        EXPECT_EQ(map.Find(id), object) << id;
}

// The hashed part's home slot of an id while it has 131072 slots.
size_t HomeSlotAtInitialSize(int id)
{
    return size_t((uint32_t(id) * 2654435769u) >> 15);
}

// Ids on both sides of every seam of the structure: the slots next to 0, the
// first and last slot of a page, the last slots the directory covers and the
// first ids past it, odd ids, and the extremes of int.
const int kEdgeIDs[] = {2,
                        4,
                        -2,
                        -4,
                        -12,
                        1,
                        -1,
                        3,
                        -3,
                        1022,
                        1024,
                        -1024,
                        -1026,
                        (1 << 25) - 2,
                        1 << 25,
                        -(1 << 25),
                        -(1 << 25) - 2,
                        1 << 30,
                        -(1 << 30),
                        INT_MAX,
                        INT_MAX - 1,
                        INT_MIN,
                        INT_MIN + 1,
                        INT_MIN + 2};

TEST(InstanceIDMapTest, IdZeroIsNeverEnteredNorFound)
{
    InstanceIDMap map;
    EXPECT_EQ(map.Find(0), nullptr);
    map.Set(0, Fake(1));
    EXPECT_EQ(map.Find(0), nullptr);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.begin(), map.end());
    // Neighbours of 0 in the direct pages and in the hashed part.
    map.Set(2, Fake(2));
    map.Set(-2, Fake(3));
    map.Set(1, Fake(4));
    map.Set(-1, Fake(5));
    EXPECT_EQ(map.Find(0), nullptr);
    EXPECT_EQ(map.Erase(0), nullptr);
    EXPECT_EQ(map.size(), 4u);
    ExpectSameAs(map, {{2, Fake(2)}, {-2, Fake(3)}, {1, Fake(4)}, {-1, Fake(5)}});
}

TEST(InstanceIDMapTest, EdgeIdsEnterReplaceAndLeave)
{
    InstanceIDMap map;
    std::map<int, Object*> model;
    int n = 1;
    for (int id : kEdgeIDs)
    {
        EXPECT_EQ(map.Find(id), nullptr) << id;
        map.Set(id, Fake(n));
        model[id] = Fake(n++);
    }
    ExpectSameAs(map, model);

    // Replacing keeps the count; a null object erases.
    for (int id : kEdgeIDs)
    {
        map.Set(id, Fake(n));
        model[id] = Fake(n++);
    }
    map.Set(-12, nullptr);
    model.erase(-12);
    map.Set(INT_MAX, nullptr);
    model.erase(INT_MAX);
    ExpectSameAs(map, model);

    // Absent ids: in a live page, in a page never made, past the directory,
    // in the hashed part.
    for (int id : {6, -6, 1 << 24, -(1 << 24), (1 << 25) + 2, 5, -12, INT_MAX})
    {
        EXPECT_EQ(map.Find(id), nullptr) << id;
        EXPECT_EQ(map.Erase(id), nullptr) << id;
    }
    ExpectSameAs(map, model);

    for (const auto& [id, object] : model)
        EXPECT_EQ(map.Erase(id), object) << id;
    ExpectSameAs(map, {});
}

TEST(InstanceIDMapTest, EmptiedPagesAreFreedAndIdsComeBack)
{
    InstanceIDMap map;
    // Run-time ids over several pages, far past the directory made at
    // start-up (it grows), and loaded ids from 2 upward.
    std::map<int, Object*> model;
    for (int k = 1; k <= 3000; ++k)
    {
        map.Set(-2 * k, Fake(k));
        model[-2 * k] = Fake(k);
        map.Set(2 * k, Fake(k + 5000));
        model[2 * k] = Fake(k + 5000);
    }
    for (int k = 0; k < 8; ++k)
    {
        const int id = -2 * (300000 + 200000 * k);
        map.Set(id, Fake(k + 9000));
        model[id] = Fake(k + 9000);
    }
    ExpectSameAs(map, model);

    // Empty every page but one entry of the first; the pages come and go.
    for (int k = 2; k <= 3000; ++k)
    {
        EXPECT_EQ(map.Erase(-2 * k), Fake(k));
        model.erase(-2 * k);
    }
    ExpectSameAs(map, model);
    for (int k = 1; k <= 3000; ++k)
    {
        map.Set(-2 * k, Fake(k + 20000));
        model[-2 * k] = Fake(k + 20000);
    }
    ExpectSameAs(map, model);

    // Erase then insert the same id, alone in its page.
    const int lonely = -2 * (300000 + 200000 * 3);
    EXPECT_EQ(map.Erase(lonely), Fake(9003));
    EXPECT_EQ(map.Find(lonely), nullptr);
    map.Set(lonely, Fake(7));
    model[lonely] = Fake(7);
    ExpectSameAs(map, model);

    for (const auto& [id, object] : model)
        EXPECT_EQ(map.Erase(id), object);
    ExpectSameAs(map, {});
}

TEST(InstanceIDMapTest, HashedRunsThatWrapSurviveErasure)
{
    InstanceIDMap map;
    // Odd ids whose home is one of the last slots, so their run wraps round
    // to the start of the array; then erase from the front of the run.
    std::vector<int> wrapping;
    for (int id = 1; wrapping.size() < 6; id += 2)
    {
        if (HomeSlotAtInitialSize(id) >= map.bucket_count() - 2)
            wrapping.push_back(id);
    }
    // And ids whose home is slot 0 and 1, into which the run spills.
    std::vector<int> atStart;
    for (int id = 1; atStart.size() < 3; id += 2)
    {
        if (HomeSlotAtInitialSize(id) <= 1)
            atStart.push_back(id);
    }
    std::map<int, Object*> model;
    int n = 1;
    for (int id : wrapping)
        model[id] = Fake(n++);
    for (int id : atStart)
        model[id] = Fake(n++);
    for (const auto& [id, object] : model)
        map.Set(id, object);
    ASSERT_EQ(map.bucket_count(), size_t(kInstanceIDMapInitialBuckets));
    ExpectSameAs(map, model);

    for (int id : {wrapping[0], atStart[0], wrapping[3], wrapping[1]})
    {
        EXPECT_EQ(map.Erase(id), model[id]);
        model.erase(id);
        ExpectSameAs(map, model);
    }
    map.Set(wrapping[0], Fake(99));
    model[wrapping[0]] = Fake(99);
    ExpectSameAs(map, model);
}

TEST(InstanceIDMapTest, HashedPartGrowsAndShrinksBackToItsFloor)
{
    InstanceIDMap map;
    std::map<int, Object*> model;
    const size_t floor = size_t(kInstanceIDMapInitialBuckets);
    EXPECT_EQ(map.bucket_count(), floor);

    // Half full is the limit: the 65537th odd id doubles the part.
    for (int k = 0; k < 65536; ++k)
        map.Set(2 * k + 1, Fake(k));
    EXPECT_EQ(map.bucket_count(), floor);
    map.Set(2 * 65536 + 1, Fake(65536));
    EXPECT_EQ(map.bucket_count(), 2 * floor);
    for (int k = 65537; k < 140000; ++k)
        map.Set(-(2 * k + 1), Fake(k));
    EXPECT_EQ(map.bucket_count(), 4 * floor);

    // Erasing never resizes; the next insertion shrinks while below a fifth
    // full, but never under the size it was made with.
    for (int k = 0; k <= 65536; ++k)
        EXPECT_EQ(map.Erase(2 * k + 1), Fake(k));
    for (int k = 65537; k < 139000; ++k)
        EXPECT_EQ(map.Erase(-(2 * k + 1)), Fake(k));
    EXPECT_EQ(map.bucket_count(), 4 * floor);
    map.Set(7, Fake(7));
    EXPECT_EQ(map.bucket_count(), floor);
    for (int k = 139000; k < 140000; ++k)
        model[-(2 * k + 1)] = Fake(k);
    model[7] = Fake(7);
    ExpectSameAs(map, model);
    // Direct ids do not count towards the hashed part's load.
    for (int k = 1; k <= 70000; ++k)
        map.Set(-2 * k, Fake(k));
    EXPECT_EQ(map.bucket_count(), floor);
}

TEST(InstanceIDMapTest, RandomChurnMatchesTheModel)
{
    InstanceIDMap map;
    std::map<int, Object*> model;
    std::mt19937 random(20261217);
    // Mostly dense even ids of both signs, some odd and some far out.
    auto nextID = [&]() {
        const unsigned kind = random() % 10;
        if (kind < 4)
            return -2 * int(random() % 6000) - 2;
        if (kind < 7)
            return 2 * int(random() % 6000);
        if (kind < 9)
            return int(random() % 6000) * 2 + 1;
        return int(random());
    };
    for (int step = 0; step < 60000; ++step)
    {
        const int id = nextID();
        if (random() % 3 == 0)
        {
            auto found = model.find(id);
            EXPECT_EQ(map.Erase(id), found == model.end() ? nullptr : found->second) << id;
            if (found != model.end())
                model.erase(found);
        }
        else if (id != 0)
        {
            map.Set(id, Fake(step));
            model[id] = Fake(step);
        }
        if (step % 10000 == 0)
            ExpectSameAs(map, model);
    }
    ExpectSameAs(map, model);
    EXPECT_EQ(map.Find(0), nullptr);
}
} // namespace
