#include <gtest/gtest.h>

#include <zlib.h>

#include <thread>
#include <vector>

#include "Runtime/Serialize/Bundles/CRC32.h"

// Alone in its binary so that these threads are the table's first users: the
// table built on first use must be seen whole by every racing thread.
TEST(Crc32Threads, FirstUseFromManyThreadsAtOnce)
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    uint32_t expected = uint32_t(crc32(crc32(0L, Z_NULL, 0), data.data(), uInt(data.size())));
    std::vector<uint32_t> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { results[t] = Crc32Finish(Crc32Update(0xFFFFFFFFu, data.data(), uint32_t(data.size()))); });
    for (std::thread& t : threads)
        t.join();
    for (uint32_t r : results)
        EXPECT_EQ(r, expected);
}
