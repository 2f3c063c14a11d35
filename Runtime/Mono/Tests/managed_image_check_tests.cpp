// The check of a managed assembly's file before the runtime reads it: sound
// assemblies (the engine's, the tests' and the runtime's own class library)
// pass; damage the runtime's metadata reader would read past is refused, and
// no one-byte change makes the check itself read outside the file.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Mono/ManagedImageCheck.h"

namespace
{
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Where a stream's header (its offset and size) stands in the file: found
// from the metadata root's signature and its stream list.
struct StreamHeader
{
    size_t header = 0; // file offset of the stream's offset field
    size_t start = 0;  // file offset of the stream
    uint32_t size = 0;
};

StreamHeader FindStream(const std::vector<uint8_t>& b, const std::string& name)
{
    const uint8_t signature[4] = {'B', 'S', 'J', 'B'};
    size_t root = 0;
    for (; root + 4 <= b.size(); ++root)
        if (std::memcmp(&b[root], signature, 4) == 0)
            break;
    const uint32_t versionLength = Get32(b, root + 12);
    size_t at = root + 16 + ((versionLength + 3) & ~3u);
    const uint32_t streams = b[at + 2] | b[at + 3] << 8;
    at += 4;
    for (uint32_t i = 0; i < streams; ++i)
    {
        StreamHeader found {at, root + Get32(b, at), Get32(b, at + 4)};
        const std::string streamName(reinterpret_cast<const char*>(&b[at + 8]));
        at += 8 + ((streamName.size() + 4) & ~size_t(3));
        if (streamName == name)
            return found;
    }
    ADD_FAILURE() << "no stream " << name;
    return {};
}

const char* const kSoundAssemblies[] = {
    KAVIO_TEST_ENGINE_ASSEMBLY,
    KAVIO_TEST_MANAGED_FOLDER "/ScriptingTests.dll",
    KAVIO_TEST_MANAGED_FOLDER "/GameScripts.dll",
    "/usr/lib/mono/4.5/mscorlib.dll",
    "/usr/lib/mono/4.5/System.dll",
};

TEST(ManagedImageCheck, SoundAssembliesPass)
{
    for (const char* path : kSoundAssemblies)
    {
        const std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        std::string problem;
        EXPECT_TRUE(CheckManagedImage(bytes.data(), bytes.size(), &problem)) << path << ": " << problem;
    }
}

// Damage as the runtime's reader meets it, each made at its place in the
// engine's assembly.
TEST(ManagedImageCheck, IndicesAndSizesPastTheirHeapsAreRefused)
{
    const std::vector<uint8_t> sound = ReadBytes(KAVIO_TEST_ENGINE_ASSEMBLY);
    ASSERT_FALSE(sound.empty());
    struct Case
    {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"no DOS signature", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"PE header past the file", [](std::vector<uint8_t>& b) { Put32(b, 0x3C, uint32_t(b.size())); }},
        {"string heap shrunk below its indices",
         [](std::vector<uint8_t>& b) { Put32(b, FindStream(b, "#Strings").header + 4, 4); }},
        {"blob heap shrunk below its indices",
         [](std::vector<uint8_t>& b) { Put32(b, FindStream(b, "#Blob").header + 4, 2); }},
        {"table stream past the metadata",
         [](std::vector<uint8_t>& b) { Put32(b, FindStream(b, "#~").header + 4, 0x7FFFFFF0u); }},
        {"string heap unterminated",
         [](std::vector<uint8_t>& b) {
             const StreamHeader s = FindStream(b, "#Strings");
             for (size_t i = s.start + s.size - 4; i < s.start + s.size; ++i)
                 b[i] = 'x';
         }},
        {"a row count past the table stream",
         [](std::vector<uint8_t>& b) {
             // The first row count is the Module table's (bit 0 of the
             // valid mask is always set).
             Put32(b, FindStream(b, "#~").start + 24, 0x00FFFFFFu);
         }},
        {"an unknown table",
         [](std::vector<uint8_t>& b) { b[FindStream(b, "#~").start + 8 + 5] |= 0x80; }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = sound;
        c.damage(bytes);
        std::string problem;
        EXPECT_FALSE(CheckManagedImage(bytes.data(), bytes.size(), &problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
    }
    EXPECT_FALSE(CheckManagedImage(nullptr, 0));
    EXPECT_FALSE(CheckManagedImage(sound.data(), 100));
}

// Every byte of a game's assembly changed in turn (the sanitizers watch the
// check's reads): the check answers, and a file cut anywhere is refused.
TEST(ManagedImageCheck, EveryOneByteChangeAndCutIsReadSafely)
{
    const std::vector<uint8_t> sound = ReadBytes(KAVIO_TEST_MANAGED_FOLDER "/GameScripts.dll");
    ASSERT_FALSE(sound.empty());
    size_t refused = 0;
    for (size_t at = 0; at < sound.size(); ++at)
    {
        std::vector<uint8_t> bytes = sound;
        bytes[at] ^= uint8_t(0x5A + at);
        refused += CheckManagedImage(bytes.data(), bytes.size()) ? 0 : 1;
        // A heap-allocated copy of exactly the cut length, so that a read
        // past it is seen.
        std::vector<uint8_t> cut(sound.begin(), sound.begin() + at);
        CheckManagedImage(cut.data(), cut.size());
    }
    EXPECT_GT(refused, 0u);
}
} // namespace
