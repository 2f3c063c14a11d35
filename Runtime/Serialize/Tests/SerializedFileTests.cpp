/*
 * Checks how SerializedFile opens and reads files whose bytes are typed by hand. A test fills a
 * FixtureDescription, TypeFixtureFile turns it into bytes, Open hands them to a new
 * SerializedFile, and Read produces a StoredProbe from one table entry. Tests of damaged input
 * patch single fields of a good file at positions taken from FixtureLayout. The log is captured
 * for the whole test, so a test that counts messages after an earlier failure clears it first. The
 * object registry is shared, global state, which is why the fixture rebuilds it around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializedFileFixtures.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"

namespace
{
// Logged last when metadata is refused. Open passes no path, and the messages name the file
// 'none'.
const char* const kCorrupted = "Failed to read file 'none' because it is corrupted.";

// Members are destroyed in reverse order of declaration, so m_File goes before the m_Bytes it was
// opened on. Keep m_Bytes declared first.
class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetRegistryWithStoredProbe(); }
    void TearDown() override { ResetRegistryForTestsEnd(); }

    // Replaces both the buffer and the file, so a test can call it repeatedly. The buffer is a
    // member because Read runs after this returns. With baseOffset 3 the file's first byte is
    // m_Bytes[3], behind three filler bytes.
    bool Open(const std::vector<UInt8>& bytes, UInt32 options = 0, size_t baseOffset = 0)
    {
        m_Bytes.assign(baseOffset, 0xEE); // whatever precedes the file inside its container
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        m_File.reset(new SerializedFile());
        return m_File->OpenFromContiguousMemory(m_Bytes.data(), m_Bytes.size(), baseOffset, options);
    }
    // The result of ReadStoredObject is not looked at; a failed read shows as the null that object
    // starts with. The cast is unchecked, so use this just for entries whose class is StoredProbe.
    // byName, when given, reports whether the by-name reader was used.
    StoredProbe* Read(SInt32 pathID, bool* byName = nullptr)
    {
        Object* object = nullptr;
        m_File->ReadStoredObject(PathID(pathID), 0, kCreateObjectDefault, true, nullptr, byName, object);
        return static_cast<StoredProbe*>(object);
    }

    std::vector<UInt8> m_Bytes;
    std::unique_ptr<SerializedFile> m_File;
    LogCapture m_Log;
};

// The texts have 3 and 7 characters, so each needs one byte of padding. The stored sizes are 4 + 4
// + 4 + 8 = 20 and 4 + 4 + 8 + 8 = 24 bytes, numbers that later tests rely on.
FixtureDescription TwoObjectDescription(int format, bool big)
{
    FixtureDescription desc;
    desc.format = format;
    desc.big = big;
    desc.objects = {FixtureObject {1, 7, "big", 1, 2}, FixtureObject {2, -8, "selfish", 0, 1}};
    desc.externals = {"sharedassets0.assets"};
    return desc;
}

TEST_F(SerializedFileTest, Format9BigEndianFileTypedByHandOpensAndReadsEveryField)
{
    ASSERT_TRUE(Open(TypeFixtureFile(TwoObjectDescription(9, true))));
    EXPECT_EQ(m_File->GetFormat(), 9);
    EXPECT_TRUE(m_File->IsBigEndian());
    EXPECT_EQ(m_File->GetEngineVersion(), "4.5.1f3");
    EXPECT_EQ(m_File->GetBuildTarget(), 5);
    EXPECT_EQ(m_File->GetFileFlags(), 0x100u);
    ASSERT_EQ(m_File->GetObjects().size(), 2u);
    // Value, text length, "selfish" padded from 7 to 8 bytes, then the two ids of the reference.
    EXPECT_EQ(m_File->GetObjects()[1].byteSize, 4u + 4 + 8 + 8);
    EXPECT_EQ(m_File->GetObjects()[0].byteStart % 4, 0u);
    ASSERT_EQ(m_File->GetExternalReferenceCount(), 1u);
    EXPECT_EQ(m_File->GetExternalReference(0).pathName, "sharedassets0.assets");
    EXPECT_EQ(m_File->GetExternalReference(0).type, 3);
    // The fixture types GUID word i as 0x11111111 * (i + 1), so distinct words would expose a
    // wrong order.
    EXPECT_EQ(m_File->GetExternalReference(0).guid[3], 0x44444444u);
    EXPECT_EQ(m_File->HighestPathID(), 2);

    // Starts as true so that the false expected below proves the call wrote it.
    bool byName = true;
    StoredProbe* first = Read(1, &byName);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(byName);
    EXPECT_EQ(first->m_Value, 7);
    EXPECT_EQ(first->m_Text, "big");
    EXPECT_TRUE(first->IsPersistent());
    // The hand-typed tree equals the generated one: read streamed.
    EXPECT_TRUE(m_File->GetTypes().at(200).equal);
    StoredProbe* second = Read(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Value, -8);
    EXPECT_EQ(second->m_Text, "selfish");
    EXPECT_TRUE(m_Log.Messages().empty());
}

// A file inside a bundle may start at any offset; alignment after the
// string counts from the file's own start, as the writer counted it.
TEST_F(SerializedFileTest, FileStoredAtAnUnalignedOffsetReadsAsWritten)
{
    // At offset 1 the text "big" ends 11 bytes into its object, at a buffer position that is
    // already a multiple of 4. A reader aligning by buffer position would skip the padding byte
    // and consume 19 bytes instead of 20.
    for (bool big : {true, false})
        for (size_t offset : {1u, 2u, 3u, 5u})
        {
            ASSERT_TRUE(Open(TypeFixtureFile(TwoObjectDescription(9, big)), 0, offset)) << offset;
            StoredProbe* first = Read(1);
            ASSERT_NE(first, nullptr) << offset;
            EXPECT_EQ(first->m_Value, 7);
            EXPECT_EQ(first->m_Text, "big");
            StoredProbe* second = Read(2);
            ASSERT_NE(second, nullptr) << offset;
            EXPECT_EQ(second->m_Text, "selfish");
            // front() on an empty log is no problem here: gtest evaluates the streamed text only
            // when the expectation fails.
            EXPECT_TRUE(m_Log.Messages().empty()) << "offset " << offset << ": " << m_Log.Messages().front();
            // Each combination starts from a fresh registry, as SetUp provides for the first.
            ResetRegistryWithStoredProbe();
        }
}

TEST_F(SerializedFileTest, OlderFormatsReadTheirOwnLayouts)
{
    // Format 8: byte-order byte leads the trailing block, header byte 16 is ignored.
    // Formats 5 and 6: no version string, externals with GUIDs; 2-4 path only.
    // Format 3 nodes have neither index nor meta flags; format 2 one extra int.
    struct Case
    {
        // Format 0 is accepted too and typed with the same layout as format 4, while format 1 is
        // refused in the header test below.
        int format;
        bool big;
    } cases[] = {{8, false}, {8, true}, {7, true}, {6, false}, {5, true}, {4, false}, {3, true}, {2, false}, {0, false}};
    for (const Case& c : cases)
    {
        FixtureDescription desc = TwoObjectDescription(c.format, c.big);
        // Header byte 16 contradicts the real order, so a reader that trusted it would misread the
        // metadata at once.
        desc.headerByteOrder = !c.big;
        if (c.format < 7)
            desc.withTree = true; // no version string: trees are required
        ASSERT_TRUE(Open(TypeFixtureFile(desc))) << c.format;
        EXPECT_EQ(m_File->IsBigEndian(), c.big) << c.format;
        // Positions in these formats count from the start of the file, so the first object is
        // stored with start 20, right after the header.
        EXPECT_EQ(m_File->GetDataOffset(), 0u);
        // The target is stored from format 8 on; before that the getter reports -2.
        EXPECT_EQ(m_File->GetBuildTarget(), c.format >= 8 ? 5 : -2) << c.format;
        ASSERT_EQ(m_File->GetExternalReferenceCount(), 1u);
        EXPECT_EQ(m_File->GetExternalReference(0).pathName, "sharedassets0.assets") << c.format;
        EXPECT_EQ(m_File->GetExternalReference(0).type, c.format >= 5 ? 3 : 0) << c.format;
        const TypeTree& tree = *m_File->GetTypes().at(200).stored;
        // m_Value is the root's first child, with index 1. Format 3 stores no index, which reads
        // as -1. In format 2 an unskipped extra int would land here as 0x5A5A5A5A.
        EXPECT_EQ(tree.m_Children.front().m_Index, c.format == 3 ? -1 : 1) << c.format;
        EXPECT_EQ(tree.m_MetaFlag, c.format == 3 ? 0u : 0x8000u) << c.format;
        StoredProbe* second = Read(2);
        ASSERT_NE(second, nullptr) << c.format;
        EXPECT_EQ(second->m_Text, "selfish") << c.format;
    }
}

// Header checks fail without a log message, unlike the metadata checks in the next test. Each
// entry of bad breaks one header field or the length, and the patch is restored from the good
// bytes in between.
TEST_F(SerializedFileTest, RefusedHeadersAreSilent)
{
    const std::vector<UInt8> good = TypeFixtureFile(TwoObjectDescription(9, false));
    std::vector<std::vector<UInt8>> bad;
    bad.push_back(std::vector<UInt8>(good.begin(), good.begin() + 19)); // shorter than a header
    bad.push_back(std::vector<UInt8>(good.begin(), good.end() - 1));    // shorter than its file size
    for (UInt32 format : {1u, 10u, 0xFFFFFFFFu})
    {
        bad.push_back(good);
        FixtureBytes patch {bad.back()};
        patch.PatchBE32(8, format);
        bad.back() = patch.bytes;
    }
    {
        FixtureBytes patch {good};
        // A 32-bit sum of 20 + 0xFFFFFFFF wraps to 19 and would look like a small, valid end, so
        // the check must not overflow.
        patch.PatchBE32(0, 0xFFFFFFFFu); // metadata size
        bad.push_back(patch.bytes);
        patch.bytes = good;
        patch.PatchBE32(12, UInt32(good.size() + 1)); // data offset past the file
        bad.push_back(patch.bytes);
        patch.bytes = good;
        patch.bytes[16] = 2; // byte order
        bad.push_back(patch.bytes);
        patch.bytes = good;
        // The metadata starts at 20, so a size equal to the whole file ends 20 bytes beyond it.
        patch.PatchBE32(0, UInt32(good.size())); // metadata past the data
        bad.push_back(patch.bytes);
    }
    // In format 8 the block is found from the end of the file: its start is the file size minus
    // the metadata size. Size 0 leaves no room for the byte-order byte, and a size above the
    // file's would put the start before byte 0.
    const std::vector<UInt8> old = TypeFixtureFile(TwoObjectDescription(8, false));
    {
        FixtureBytes patch {old};
        patch.PatchBE32(0, 0); // metadata size 0
        bad.push_back(patch.bytes);
        patch.bytes = old;
        patch.PatchBE32(0, UInt32(old.size() + 1)); // larger than the file
        bad.push_back(patch.bytes);
    }
    for (size_t i = 0; i < bad.size(); ++i)
    {
        EXPECT_FALSE(Open(bad[i])) << i;
        EXPECT_TRUE(m_File->GetObjects().empty()) << i;
    }
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(SerializedFileTest, CorruptMetadataIsRefusedWithTheFormatMessages)
{
    FixtureLayout layout;
    const FixtureDescription desc = TwoObjectDescription(9, true);
    const std::vector<UInt8> good = TypeFixtureFile(desc, &layout);
    struct Case
    {
        const char* what;
        std::vector<UInt8> bytes;
        const char* message; // besides the corrupted-file message
    };
    std::vector<Case> cases;
    // Returns a copy of the good file with one int overwritten. The true sets big-endian order,
    // matching desc; otherwise the value would be stored byte-swapped.
    auto patched = [&](size_t at, SInt32 value) {
        FixtureBytes patch {good, true};
        patch.PatchI32(at, value);
        return patch.bytes;
    };
    cases.push_back({"build target 9", patched(layout.targetAt, 9),
                     "The file can not be loaded because it was created for another build target that is not "
                     "compatible with this platform.\nPlease make sure to build asset bundles using the build target "
                     "platform that it is used by.\nFile's Build target is: 9\n"});
    // The bytes that remain cannot hold such counts, so the reader has to stop with an error and
    // not trust the number.
    cases.push_back({"huge type count", patched(layout.typeCountAt, 0x7FFFFFFF), nullptr});
    cases.push_back({"negative type count", patched(layout.typeCountAt, -1), nullptr});
    cases.push_back({"huge object count", patched(layout.objectCountAt, 0x7FFFFFFF), nullptr});
    cases.push_back({"huge external count", patched(layout.externalCountAt, 0x7FFFFFFF), nullptr});
    // With short ids a table entry takes 20 bytes: path id at 0, byte start at 4, byte size at 8,
    // type id at 12, class id at 16 and two zero bytes. Hence + 4 and + 8 reach the first entry's
    // start and size, and + 20 the second entry's path id.
    cases.push_back({"negative byte start", patched(layout.firstEntryAt + 4, -4), nullptr});
    cases.push_back({"object past the file", patched(layout.firstEntryAt + 8, SInt32(good.size())), nullptr});
    // Adding the data offset to INT_MAX exceeds a signed 32-bit int, so the end of the object must
    // be computed without overflow.
    cases.push_back({"size overflow", patched(layout.firstEntryAt + 8, INT_MAX), nullptr});
    cases.push_back({"duplicate path id", patched(layout.firstEntryAt + 20, 1),
                     "Invalid serialized file \"none\": two objects with the path id 1."});
    cases.push_back({"metadata cut short", std::vector<UInt8>(good), nullptr});
    {
        FixtureBytes patch {cases.back().bytes};
        // Shrinks the metadata to end two bytes into the external count. The size counts from byte
        // 20, and header fields are big-endian whatever the metadata uses.
        patch.PatchBE32(0, UInt32(layout.externalCountAt + 2 - 20));
        cases.back().bytes = patch.bytes;
    }
    // Child count 5001 on the root, and a chain of 51 nested nodes.
    cases.push_back({"too many children", patched(layout.typeCountAt + 8 + 12 + 5 + 20, 5001),
                     "Fatal error while reading file. Header is invalid!"});
    {
        FixtureDescription deep = desc;
        deep.withTree = false;
        deep.objects.clear();
        FixtureBytes metadata {{}, true};
        metadata.Str("4.5.1f3");
        metadata.I32(5);
        metadata.I32(1);
        metadata.I32(7);
        // Nodes are stored parent first, so a flat loop gives a chain: each node announces one
        // child, and the last announces none.
        for (int depth = 1; depth <= 51; ++depth)
            TypeProbeNode(metadata, 9, "Node", "n", -1, depth, 0, 0, depth < 51 ? 1 : 0);
        metadata.I32(0); // long ids
        metadata.I32(0); // objects
        metadata.I32(0); // externals
        metadata.Str("");
        FixtureBytes file {{}, false};
        file.BE32(UInt32(metadata.Size()));
        file.BE32(UInt32(20 + metadata.Size()));
        file.BE32(9);
        // The data offset equals the file size, which the header checks must let through, since
        // there are no objects.
        file.BE32(UInt32(20 + metadata.Size()));
        // Written big-endian this is byte 1 for big-endian metadata followed by the three reserved
        // zeros.
        file.BE32(0x01000000);
        file.bytes.insert(file.bytes.end(), metadata.bytes.begin(), metadata.bytes.end());
        cases.push_back({"depth 51", file.bytes, "Fatal error while reading file. Header is invalid!"});
    }
    for (const Case& c : cases)
    {
        m_Log.Messages().clear();
        EXPECT_FALSE(Open(c.bytes)) << c.what;
        // A refused file must not leave half-filled tables behind.
        EXPECT_TRUE(m_File->GetObjects().empty()) << c.what;
        EXPECT_EQ(m_File->GetExternalReferenceCount(), 0u) << c.what;
        ASSERT_FALSE(m_Log.Messages().empty()) << c.what;
        EXPECT_EQ(m_Log.Messages().back(), kCorrupted) << c.what;
        // A specific message, where there is one, comes before the general one.
        if (c.message)
        {
            ASSERT_EQ(m_Log.Messages().size(), 2u) << c.what;
            EXPECT_EQ(m_Log.Messages()[0], c.message) << c.what;
        }
        else
            EXPECT_EQ(m_Log.Messages().size(), 1u) << c.what;
    }
}

TEST_F(SerializedFileTest, Format8ObjectEndingOneBytePastTheMetadataIsRefused)
{
    FixtureLayout layout;
    FixtureDescription desc = TwoObjectDescription(8, false);
    // Only the stored size changes, not the data. The objects occupy bytes 20 to 40 and 40 to 64,
    // so the last one now claims to end at 65, inside the block that starts at 64. Ending exactly
    // at 64 is accepted.
    desc.objects[1].sizeAdjust = 1; // the last object's data ends at the byte-order byte, plus one
    EXPECT_FALSE(Open(TypeFixtureFile(desc, &layout)));
    desc.objects[1].sizeAdjust = 0;
    EXPECT_TRUE(Open(TypeFixtureFile(desc, &layout)));
}

// Without a stored tree there is nothing to match fields against by name, so the version has to
// agree. A differing version still passes when it is followed by a newline and exactly "1"; "\n12"
// shows that a mere prefix does not count.
TEST_F(SerializedFileTest, VersionIsCheckedOnlyForFilesWithoutTypeTrees)
{
    struct Case
    {
        const char* version;
        bool withTree;
        bool accepted;
    } cases[] = {
        {"4.5.1f3", false, true}, {"4.5.2f1", false, false}, {"4.5.2f1\n1", false, true},
        {"4.5.2f1\n12", false, false}, {"4.5.2f1", true, true},
    };
    for (const Case& c : cases)
    {
        m_Log.Messages().clear();
        FixtureDescription desc = TwoObjectDescription(9, false);
        desc.version = c.version;
        desc.withTree = c.withTree;
        EXPECT_EQ(Open(TypeFixtureFile(desc)), c.accepted) << c.version;
        if (!c.accepted)
        {
            ASSERT_EQ(m_Log.Messages().size(), 2u);
            EXPECT_EQ(m_Log.Messages()[0], std::string("Invalid serialized file version. File: \"none\". Expected "
                                                       "version: 4.5.1f3. Actual version: ") + c.version + ".");
        }
    }
    // Built-in resource files are exempt.
    FixtureDescription desc = TwoObjectDescription(9, false);
    desc.version = "1.0";
    desc.withTree = false;
    EXPECT_TRUE(Open(TypeFixtureFile(desc), 0x1000000));
    StoredProbe* probe = Read(1);
    ASSERT_NE(probe, nullptr);
    // Objects read from a file opened with this option come out with these hide flags.
    EXPECT_EQ(probe->GetHideFlags(), 15);
}

TEST_F(SerializedFileTest, ObjectTableIsKeptSortedAndLongIDsMustFit)
{
    FixtureDescription desc = TwoObjectDescription(9, false);
    desc.objects[0].pathID = 9; // stored out of order: 9, 2
    ASSERT_TRUE(Open(TypeFixtureFile(desc)));
    // Sorting must move whole entries: path id 9 still has to lead to the data of "big" below.
    EXPECT_EQ(m_File->GetObjects()[0].pathID, 2);
    EXPECT_EQ(m_File->HighestPathID(), 9);
    StoredProbe* nine = Read(9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->m_Text, "big");

    // The path ids in the table now take 8 bytes instead of 4, which shifts the fields after them.
    desc.longIDs = true;
    desc.objects[0].pathID = 5;
    ASSERT_TRUE(Open(TypeFixtureFile(desc)));
    EXPECT_TRUE(m_File->HasLiveObject(5));
    // Of a 64-bit id only the low 32 bits are kept, in either byte order:
    // 2^32 + 5 reads as 5. Only ids that then collide refuse the file.
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        desc.big = big;
        desc.objects[0].pathID = (SInt64(1) << 32) + 5;
        ASSERT_TRUE(Open(TypeFixtureFile(desc)));
        EXPECT_TRUE(m_File->HasLiveObject(5));
        StoredProbe* five = Read(5);
        ASSERT_NE(five, nullptr);
        EXPECT_EQ(five->m_Text, "big");

        m_Log.Messages().clear();
        desc.objects[0].pathID = (SInt64(1) << 32) + 2; // 2 after truncation, as the second object
        EXPECT_FALSE(Open(TypeFixtureFile(desc)));
        EXPECT_EQ(m_Log.Count("two objects with the path id 2"), 1u);
    }
}

TEST_F(SerializedFileTest, LegacyIDs1012AreRead1011)
{
    FixtureDescription desc = TwoObjectDescription(9, false);
    // The old id is typed in three places, the type's key and the entry's type id and class id,
    // and each must come out as 1011. No object is read here.
    desc.typeKey = 1012;
    desc.objects[0].typeID = 1012;
    desc.objects[0].classID = 1012;
    ASSERT_TRUE(Open(TypeFixtureFile(desc)));
    EXPECT_EQ(m_File->GetTypes().count(1011), 1u);
    EXPECT_EQ(m_File->StoredClassID(1), 1011);
    EXPECT_EQ(m_File->GetObjects()[0].typeID, 1011);
}

TEST_F(SerializedFileTest, ReadMismatchesAreReportedByTheStreamedReaderOnly)
{
    FixtureDescription desc = TwoObjectDescription(9, false);
    // The class reads 20 bytes while the table says 24. The extra 4 lie in the second object's
    // data, still inside the file, so opening succeeds and the mismatch shows when the object is
    // read.
    desc.objects[0].sizeAdjust = 4; // the stored size claims 4 bytes more than the class reads
    ASSERT_TRUE(Open(TypeFixtureFile(desc)));
    StoredProbe* probe = Read(1);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->m_Value, 7);
    ASSERT_EQ(m_Log.Messages().size(), 1u);
    EXPECT_EQ(m_Log.Messages()[0], "Mismatched serialization in the builtin class 'StoredProbe'. (Read 20 bytes but "
                                   "expected 24 bytes)");

    // A stored tree that differs (m_Value stored as "SInt16"... here: renamed
    // root child order) goes through the by-name reader, which stays silent
    // about a shortfall.
    m_Log.Messages().clear();
    // Built from the same description, so the 4-byte surplus is still there when the by-name
    // reader runs.
    std::vector<UInt8> bytes = TypeFixtureFile(desc);
    const std::string from = "m_Value";
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    *(at + 2) = 'W'; // "m_Walue": the class's m_Value is missing from the data
    ASSERT_TRUE(Open(bytes));
    bool byName = false;
    probe = Read(1, &byName);
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(byName);
    // Reset ran once, and m_Value keeps its default because the data has no field of that name.
    // m_Text is still found although the field before it is unknown.
    EXPECT_EQ(probe->m_Resets, 1);
    EXPECT_EQ(probe->m_Value, 0);
    EXPECT_EQ(probe->m_Text, "big");
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(SerializedFileTest, DestroyedAndUnproducibleObjects)
{
    FixtureDescription desc = TwoObjectDescription(9, false);
    // The type id stays 200, so it is the class id that decides whether an object can be produced.
    desc.objects[1].classID = 7; // no class 7 in the table
    ASSERT_TRUE(Open(TypeFixtureFile(desc)));
    std::vector<SInt32> readable;
    m_File->ListReadableObjects(readable);
    EXPECT_EQ(readable, std::vector<SInt32>({1}));
    EXPECT_EQ(Read(2), nullptr);
    // One message in total: listing the readable objects skipped the entry silently, and the
    // attempt to read it logged.
    ASSERT_EQ(m_Log.Messages().size(), 1u);
    EXPECT_EQ(m_Log.Messages()[0], "Could not produce class with ID 7");

    m_File->FlagObjectDestroyed(1);
    m_File->FlagObjectDestroyed(-3); // absent: inserted at its sorted place
    EXPECT_TRUE(m_File->IsDirty());
    EXPECT_FALSE(m_File->HasLiveObject(1));
    // Ids are ordered as signed numbers, so -3 comes before 1 and 2.
    EXPECT_EQ(m_File->GetObjects().front().pathID, -3);
    // The object's bytes are still in the buffer; the destroyed mark alone stops the read.
    EXPECT_EQ(Read(1), nullptr);
}
} // namespace
