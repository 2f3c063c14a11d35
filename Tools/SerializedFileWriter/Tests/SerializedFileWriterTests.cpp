/*
 * Checks the writer by reading its output back with the engine's own reader. One description feeds
 * both the hand-typed fixture and the writer, and the two results are compared field by field and
 * byte by byte. Further tests cover the choice of type ids and references that lead from one
 * loaded file to another.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializedFileFixtures.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// The writer and the hand-typed fixtures describe the same files; both must
// open to the same header, tables, trees and object values, so that a
// misreading shared by writer and reader would show as a difference here.
namespace
{
class SerializedFileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetRegistryWithStoredProbe(); }
    void TearDown() override { ResetRegistryForTestsEnd(); }
    // Built with the fixture, before SetUp, so it belongs to one test and starts early enough to
    // see messages from the set-up as well.
    LogCapture m_Log;
};

FixtureDescription Description(int format, bool big, bool longIDs)
{
    FixtureDescription desc;
    desc.format = format;
    desc.big = big;
    desc.longIDs = longIDs;
    // Path id 3 is listed before 1, so the writer has to sort its table. Object 3 refers to path 2
    // in external file 1, object 1 to path 3 in file 0; the value -4 checks a negative number.
    desc.objects = {FixtureObject {3, 11, "first", 1, 2}, FixtureObject {1, -4, "second one", 0, 3}};
    desc.externals = {"sharedassets0.assets"};
    return desc;
}

std::vector<UInt8> WriteLikeDescription(const FixtureDescription& desc)
{
    SerializedFileWriterSettings settings;
    settings.format = desc.format;
    settings.bigEndian = desc.big;
    settings.buildTarget = desc.target;
    settings.engineVersion = desc.version;
    settings.longIDs = desc.longIDs;
    SerializedFileWriter writer(settings);
    // Each word repeats a single byte, so it looks the same in both byte orders.
    const UInt32 guid[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    for (const std::string& path : desc.externals)
        writer.AddExternal(path, 3, guid);
    // Made-up instance ids that serve only as keys into the writer's map: -500 stands for the
    // first object's reference, -502 for the second's.
    int fakeID = -500;
    for (const FixtureObject& object : desc.objects)
    {
        StoredProbe probe(kMemBaseObject, kCreateObjectDefault);
        probe.m_Value = object.value;
        probe.m_Text = object.text;
        probe.m_Ref = PPtr<Object>(fakeID);
        // Has to come before AddObject, which turns the reference into bytes at once; mapped
        // later, it would be stored as (0, 0).
        writer.MapReference(fakeID, object.refFileID, object.refPathID);
        fakeID -= 2;
        writer.AddObject(SInt32(object.pathID), probe);
    }
    return writer.WriteToBytes();
}

// A failed open is recorded but the file is still returned, because a fatal assertion needs a void
// function. Callers therefore check GetProvider before they go on.
std::unique_ptr<SerializedFile> Open(const std::vector<UInt8>& bytes)
{
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    EXPECT_TRUE(file->OpenFromContiguousMemory(bytes.data(), bytes.size(), 0, 0));
    return file;
}

TEST_F(SerializedFileWriterTest, WrittenAndHandTypedFilesOpenAlike)
{
    // Formats 2 to 9 each appear, 8 and 9 in both byte orders. Long ids are on for one case each
    // of 7 and 9, as lower formats have no such flag.
    struct Case
    {
        int format;
        bool big;
        bool longIDs;
    } cases[] = {{9, true, false}, {9, false, true}, {8, false, false}, {8, true, false}, {7, true, true},
                 {6, false, false}, {5, true, false}, {4, false, false}, {3, true, false}, {2, false, false}};
    for (const Case& c : cases)
    {
        const FixtureDescription desc = Description(c.format, c.big, c.longIDs);
        const std::vector<UInt8> typed = TypeFixtureFile(desc);
        const std::vector<UInt8> written = WriteLikeDescription(desc);
        std::unique_ptr<SerializedFile> a = Open(typed), b = Open(written);
        ASSERT_TRUE(a->GetProvider() && b->GetProvider());
        // From here on, a failure inside the loop names its format and byte order.
        SCOPED_TRACE(testing::Message() << "format " << c.format << " big " << c.big);
        EXPECT_EQ(a->GetFormat(), b->GetFormat());
        EXPECT_EQ(a->IsBigEndian(), b->IsBigEndian());
        EXPECT_EQ(a->GetEngineVersion(), b->GetEngineVersion());
        EXPECT_EQ(a->GetBuildTarget(), b->GetBuildTarget());
        EXPECT_EQ(a->HasLongIDs(), b->HasLongIDs());
        // Both objects have the same layout, so two objects still make one type.
        ASSERT_EQ(a->GetTypes().size(), 1u);
        ASSERT_EQ(b->GetTypes().size(), 1u);
        EXPECT_EQ(TypeTreeToString(*a->GetTypes().at(200).stored), TypeTreeToString(*b->GetTypes().at(200).stored));
        ASSERT_EQ(a->GetObjects().size(), b->GetObjects().size());
        for (size_t i = 0; i < a->GetObjects().size(); ++i)
        {
            const SerializedObjectInfo& x = a->GetObjects()[i];
            const SerializedObjectInfo& y = b->GetObjects()[i];
            EXPECT_EQ(x.pathID, y.pathID);
            EXPECT_EQ(x.byteSize, y.byteSize);
            EXPECT_EQ(x.typeID, y.typeID);
            EXPECT_EQ(x.classID, y.classID);
            std::vector<UInt8> bytesA(x.byteSize), bytesB(y.byteSize);
            // The start positions themselves are not compared, only the bytes found there, so the
            // two files may place their objects differently.
            a->GetProvider()->ReadRange(bytesA.data(), size_t(x.byteStart), x.byteSize);
            b->GetProvider()->ReadRange(bytesB.data(), size_t(y.byteStart), y.byteSize);
            EXPECT_EQ(bytesA, bytesB) << "object " << x.pathID;

            Object* readA = nullptr;
            Object* readB = nullptr;
            a->ReadStoredObject(PathID(x.pathID), 0, kCreateObjectDefault, true, nullptr, nullptr, readA);
            b->ReadStoredObject(PathID(y.pathID), 0, kCreateObjectDefault, true, nullptr, nullptr, readB);
            ASSERT_TRUE(readA && readB);
            // Text and value are compared as read. The reference is covered by the byte comparison
            // above, since its stored pair is part of those bytes.
            EXPECT_EQ(static_cast<StoredProbe*>(readA)->m_Text, static_cast<StoredProbe*>(readB)->m_Text);
            EXPECT_EQ(static_cast<StoredProbe*>(readA)->m_Value, static_cast<StoredProbe*>(readB)->m_Value);
        }
        ASSERT_EQ(a->GetExternalReferenceCount(), b->GetExternalReferenceCount());
        // Index 0 here is the external that references call file id 1.
        EXPECT_EQ(a->GetExternalReference(0).pathName, b->GetExternalReference(0).pathName);
        EXPECT_EQ(a->GetExternalReference(0).type, b->GetExternalReference(0).type);
        EXPECT_EQ(memcmp(a->GetExternalReference(0).guid, b->GetExternalReference(0).guid, 16), 0);
    }
    // Checked once after the loop, so a message logged while reading any of the cases fails the
    // test.
    EXPECT_TRUE(m_Log.Messages().empty());
}

// Objects of one class with different layouts (behaviours of different
// scripts) each keep a stored tree of their own layout: the class's first
// layout under the class id, every other under a negative type id.
TEST_F(SerializedFileWriterTest, EachLayoutOfAClassGetsATypeIDOfItsOwn)
{
    // The two layouts differ only in the child's name, with equal types and sizes, so they count
    // as different only if the tree comparison looks at names.
    auto layout = [](const char* field)
    {
        TypeTree tree;
        tree.m_Type = "MonoBehaviour";
        tree.m_Name = "Base";
        TypeTree& child = tree.AddChild();
        child.m_Type = "int";
        child.m_Name = field;
        child.m_ByteSize = 4;
        tree.m_ByteSize = 4;
        return tree;
    };
    const TypeTree first = layout("frames"), second = layout("turned");
    SerializedFileWriter writer;
    const std::vector<UInt8> data(4, 0);
    // The first object finds no tree for class 114 and takes 114. The second differs and gets -1,
    // the third equals the first and takes 114 again, and the fourth finds -1 already made for its
    // layout.
    writer.AddObjectData(1, 114, data, &first);
    writer.AddObjectData(2, 114, data, &second);
    writer.AddObjectData(3, 114, data, &first);
    writer.AddObjectData(4, 114, data, &second);
    // An explicit type id skips the choice. 114 already has a tree, so "frames" stays stored there
    // although this object brings "turned".
    writer.AddObjectData(5, 114, data, &second, 114);
    std::unique_ptr<SerializedFile> file = Open(writer.WriteToBytes());
    ASSERT_TRUE(file->GetProvider());
    ASSERT_EQ(file->GetTypes().size(), 2u);
    EXPECT_EQ(file->GetTypes().at(114).stored->m_Children.front().m_Name, "frames");
    EXPECT_EQ(file->GetTypes().at(-1).stored->m_Children.front().m_Name, "turned");
    // Path ids 1 to 5 were added in ascending order, so the sorted table matches the order of the
    // calls above.
    const SInt32 expected[] = {114, -1, 114, -1, 114};
    ASSERT_EQ(file->GetObjects().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(file->GetObjects()[i].typeID, expected[i]) << i;
        EXPECT_EQ(file->GetObjects()[i].classID, 114) << i;
    }
}

TEST_F(SerializedFileWriterTest, WrittenReferencesResolveThroughTheManager)
{
    CreatePersistentObjectManager();
    PersistentObjectManager& manager = *GetPersistentObjectManager();
    // The two files differ in format and byte order, so following the reference also shows that
    // each is read by its own settings.
    const std::vector<UInt8> level = WriteLikeDescription(Description(9, true, false));
    FixtureDescription sharedDesc = Description(8, false, false);
    // Path id 2 is the target of object 3 in the level, whose reference is (1, 2).
    sharedDesc.objects = {FixtureObject {2, 99, "shared", 0, 0}};
    const std::vector<UInt8> shared = WriteLikeDescription(sharedDesc);
    ASSERT_TRUE(manager.LoadMemoryStream("level", level.data(), 0, level.size()));
    // The name differs in case from the external's path, so the reference resolves only if names
    // are matched without regard to case.
    ASSERT_TRUE(manager.LoadMemoryStream("SharedAssets0.assets", shared.data(), 0, shared.size()));
    StoredProbe* probe = PPtr<StoredProbe>(manager.GetInstanceIDFromPathAndLocalID("level", 3)).Resolve();
    ASSERT_NE(probe, nullptr);
    StoredProbe* target = static_cast<StoredProbe*>(probe->m_Ref.Resolve());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->m_Value, 99);
    // The reference was written as (0, 0), which has to come back as null.
    EXPECT_TRUE(target->m_Ref.IsNull());
    DestroyPersistentObjectManager();
}
} // namespace
