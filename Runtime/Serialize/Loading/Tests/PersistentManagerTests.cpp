/*
 * Drives the persistent object manager over two small serialized files that are written into a
 * temporary folder before each test and refer to each other. The fixture creates the manager and
 * removes it again. The tests ask for an instance id by path and local id, then resolve it, which
 * opens the file, reads the object and gives ids to the objects it refers to. Later tests unload
 * and replace streams, write references relative to an active file, and hand objects from the
 * threaded load calls to integration. Ids come from one counter shared by the files, so expected
 * values depend on the order of the requests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializedFileFixtures.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"

namespace
{
// Returns void because a failing ASSERT leaves the function with a plain return. That ends this
// helper but not the test that called it. An empty vector still creates an empty file.
void WriteBytes(const std::string& path, const std::vector<UInt8>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// "level0": format 9, big-endian; object 1 refers to object 2 of its
// external "sharedassets0.assets", object 2 to its own object 1.
std::vector<UInt8> Level0()
{
    // In a reference, file id 0 is the file itself and file id n is its external number n, counted
    // from 1. So (1, 2) is object 2 of "sharedassets0.assets" and (0, 1) is object 1 of this file.
    FixtureDescription desc;
    desc.format = 9;
    desc.big = true;
    desc.objects = {FixtureObject {1, 7, "big", 1, 2}, FixtureObject {2, 8, "own", 0, 1}};
    desc.externals = {"sharedassets0.assets"};
    return TypeFixtureFile(desc);
}

// "sharedassets0.assets": format 8, little-endian; object 2 refers back to
// object 1 of "Level0" (the same file in another letter case).
std::vector<UInt8> SharedAssets()
{
    // Format and byte order both differ from "level0", so following a reference from one file to
    // the other crosses both. Its single object has local id 2, which leaves ids 1 and 3 free for
    // asking after objects that do not exist.
    FixtureDescription desc;
    desc.format = 8;
    desc.big = false;
    desc.objects = {FixtureObject {2, 20, "little", 1, 1}};
    desc.externals = {"Level0"};
    return TypeFixtureFile(desc);
}

// Gives each test an empty object registry, a new manager and a folder holding both files. Nothing
// is opened in advance, so a test decides itself when a stream gets loaded.
class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetRegistryWithStoredProbe();
        char pattern[] = "/tmp/kavio_pm_XXXXXX";
        const char* tmp = getenv("TMPDIR");
        // An empty TMPDIR counts as unset; otherwise the folder would be created directly under
        // the root. Both branches end in XXXXXX, which mkdtemp requires and overwrites in place,
        // so m_Folder holds the real name afterwards.
        m_Folder = (tmp && *tmp) ? std::string(tmp) + "/pm_XXXXXX" : std::string(pattern);
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
        CreatePersistentObjectManager();
        m_Manager = GetPersistentObjectManager();
        // Relative names such as "level0" are looked up below this folder, so it must be set
        // before a test loads anything.
        m_Manager->SetBaseFolder(m_Folder);
        WriteBytes(m_Folder + "/level0", Level0());
        WriteBytes(m_Folder + "/sharedassets0.assets", SharedAssets());
    }
    void TearDown() override
    {
        // The manager goes before the registry is reset, and the folder goes last, once no stream
        // is left that could be reading from it. The quotes around the path keep a TMPDIR with
        // spaces in one shell word.
        DestroyPersistentObjectManager();
        ResetRegistryForTestsEnd();
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::string m_Folder;
    // Not owned here: it points to the global manager and dangles once
    // DestroyPersistentObjectManager has run, so tests that destroy the manager early must not use
    // it afterwards.
    PersistentObjectManager* m_Manager = nullptr;
    // As a member it is constructed before SetUp runs and destroyed after TearDown, so messages
    // from creating the manager are captured too.
    LogCapture m_Log;
};

TEST_F(PersistentManagerTest, FilesOfBothByteOrdersReferringToEachOtherLoadOnDemand)
{
    EXPECT_EQ(m_Manager->FileIndexForPath("level0", true), 0);
    // Asking for an id does not need the object to be loaded. The counter starts at 2 and goes up
    // in steps of 2.
    const int first = m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1);
    EXPECT_EQ(first, 2);

    PPtr<StoredProbe> reference(first);
    StoredProbe* probe = reference.Resolve();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetInstanceID(), 2);
    EXPECT_EQ(probe->m_Text, "big");
    EXPECT_TRUE(probe->IsPersistent());
    // Its reference (file id 1, path id 2) names the other file's object,
    // which got the next even id while this one was read.
    EXPECT_EQ(probe->m_Ref.GetInstanceID(), 4);
    // One awake, although the object's reference already has id 4: reading a reference hands out
    // an id but does not load the object behind it. Mode 1 is what a load on demand reports;
    // integrated objects report 3.
    ASSERT_EQ(AwakeLog().size(), 1u);
    EXPECT_EQ(AwakeLog()[0].mode, 1);

    StoredProbe* shared = static_cast<StoredProbe*>(probe->m_Ref.Resolve());
    // m_Ref is a reference to a plain Object, hence the cast. Resolving it is what opens the
    // second file.
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->m_Text, "little");
    EXPECT_EQ(shared->m_Value, 20);
    // "Level0" inside the little-endian file is the same file as "level0".
    EXPECT_EQ(shared->m_Ref.GetInstanceID(), 2);
    EXPECT_EQ(m_Manager->FileIndexForPath("LEVEL0", false), 0);
    EXPECT_EQ(m_Manager->PathForFileIndex(0), "level0");
    EXPECT_EQ(m_Manager->GetStreamCount(), 2u);
    // Translates a file id used inside one file into the manager's own index: in file index 1
    // (sharedassets0.assets), external 1 is "Level0", which has index 0.
    EXPECT_EQ(m_Manager->GetLocalToGlobal(1).at(1), 0);
    EXPECT_EQ(m_Manager->GetClassIDFromPathAndLocalID("Sharedassets0.ASSETS", 2), 200);
    // The file exists but has no object 3, and the answer for that is -1. The class is taken from
    // the file, since the call gets no loaded object to look at.
    EXPECT_EQ(m_Manager->GetClassIDFromPathAndLocalID("sharedassets0.assets", 3), -1);
    EXPECT_TRUE(m_Manager->IsObjectAvailable(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 2)));
    // Object 3 gets an instance id like any other, although "level0" holds just objects 1 and 2. A
    // valid id therefore does not prove that there is an object; IsObjectAvailable does.
    EXPECT_FALSE(m_Manager->IsObjectAvailable(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 3)));
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(PersistentManagerTest, CompanionResourceImagesAreFoundBesideTheFile)
{
    WriteBytes(m_Folder + "/sharedassets0.assets.resG", {1, 2, 3, 4});
    WriteBytes(m_Folder + "/sharedassets0.assets.resS", {5, 6});
    // The lock is held for as long as the returned stream pointer is in use, since the manager
    // owns the stream and can drop it.
    m_Manager->Lock();
    SerializedFile* file = m_Manager->GetStreamByPath("sharedassets0.assets");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->GetResourceImage(0), nullptr);
    EXPECT_EQ(file->GetResourceImage(0)->GetSize(), 4u);
    // No companion file was written for image 1. Its absence gives null and does not disturb
    // images 0 and 2.
    EXPECT_EQ(file->GetResourceImage(1), nullptr);
    ASSERT_NE(file->GetResourceImage(2), nullptr);
    EXPECT_EQ(file->GetResourceImage(2)->GetData(), nullptr); // streamed: path only
    EXPECT_EQ(file->GetResourceImage(2)->GetPathName(), m_Folder + "/sharedassets0.assets.resS");
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, UnloadingAStreamAndLoadingItAgainKeepsTheIDs)
{
    const int first = m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1);
    const int second = m_Manager->GetInstanceIDFromPathAndLocalID("level0", 2);
    StoredProbe* probe = PPtr<StoredProbe>(first).Resolve();
    ASSERT_NE(probe, nullptr);
    // The ids so far are 2 and 4 for the two objects of "level0" and 6 for the object referred to
    // in the other file.
    const int sharedID = probe->m_Ref.GetInstanceID();

    // Unloading drops the stream and its table of externals, but the probe stays alive and the
    // mapping from ids to objects is kept. That is why the same ids come back below.
    m_Manager->UnloadStream("level0");
    m_Manager->UnloadStream("sharedassets0.assets");
    EXPECT_FALSE(m_Manager->IsStreamLoaded("level0"));
    EXPECT_TRUE(m_Manager->GetLocalToGlobal(0).empty());

    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1), first);
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 2), second);
    // Clears the reference first, so that the value checked after the reload can come from the
    // file alone.
    probe->m_Ref = PPtr<Object>();
    // The object is read again in place, under its old id, and its stream is opened again on the
    // way.
    ASSERT_TRUE(m_Manager->ReloadFromDisk(*probe));
    EXPECT_TRUE(m_Manager->IsStreamLoaded("level0"));
    EXPECT_EQ(probe->m_Ref.GetInstanceID(), sharedID);
    StoredProbe* other = PPtr<StoredProbe>(second).Resolve();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_Ref.GetInstanceID(), first);

    // Forgetting the file's ids hands out new ones.
    EXPECT_TRUE(m_Manager->ForgetInstanceIDsOfFile("LEVEL0"));
    EXPECT_FALSE(m_Manager->ForgetInstanceIDsOfFile("never-seen"));
    // The counter does not go back, so the id handed out after forgetting lies above 6, the
    // highest one before.
    EXPECT_GT(m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1), sharedID);
}

TEST_F(PersistentManagerTest, RefusedFilesLoadNothingAndAreTriedAgain)
{
    std::vector<UInt8> bytes = Level0();
    // Takes the last 3 bytes off a valid file, so the beginning is intact and the damage is in the
    // length.
    bytes.resize(bytes.size() - 3);
    WriteBytes(m_Folder + "/broken", bytes);
    // The id is handed out although the file cannot be loaded, and it stays valid for the retry
    // further down.
    const int id = m_Manager->GetInstanceIDFromPathAndLocalID("broken", 1);
    EXPECT_EQ(PPtr<StoredProbe>(id).Resolve(), nullptr);
    EXPECT_FALSE(m_Manager->IsStreamLoaded("broken"));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(id));
    EXPECT_EQ(PPtr<StoredProbe>(m_Manager->GetInstanceIDFromPathAndLocalID("missing", 1)).Resolve(), nullptr);
    // The file cut short is reported once, however often its objects are
    // asked for; a missing file says nothing.
    EXPECT_EQ(PPtr<StoredProbe>(m_Manager->GetInstanceIDFromPathAndLocalID("broken", 2)).Resolve(), nullptr);
    EXPECT_EQ(m_Log.Messages(),
              std::vector<std::string>{"Failed to read file '" + m_Folder + "/broken' because it is corrupted."});

    // The same path now holds a whole file. The earlier refusal is not remembered as final: the id
    // handed out before the repair resolves without asking for a new one.
    WriteBytes(m_Folder + "/broken", Level0());
    EXPECT_NE(PPtr<StoredProbe>(id).Resolve(), nullptr);
    Object* loaded = Object::FindByInstanceID(id);
    ASSERT_NE(loaded, nullptr);
    // An object produced in memory with instance id 0 has no place in a file, so the reload
    // returns false and logs instead of reading.
    EXPECT_FALSE(m_Manager->ReloadFromDisk(*Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault)));
    EXPECT_EQ(m_Log.Count("Trying to reload asset from disk that is not stored on disk"), 1u);
}

TEST_F(PersistentManagerTest, ExplicitStreamsIntoOccupiedSlots)
{
    const std::string path = m_Folder + "/level0";
    EXPECT_TRUE(m_Manager->LoadExternalStream("Extra", path));
    // The names differ in letter case alone and so mean the same slot. The second call answers
    // true because a stream is there, but it logs a message.
    EXPECT_TRUE(m_Manager->LoadExternalStream("extra", path));
    EXPECT_EQ(m_Log.Count("Tryng to load a stream which is already loaded."), 1u);
    EXPECT_TRUE(m_Manager->IsExplicitlyLoadedStream("Extra"));
    // An occupied slot is refused here, whereas LoadExternalStream answers true and
    // LoadMemoryStream below replaces the old stream.
    EXPECT_FALSE(m_Manager->LoadFileStreamAtOffset("extra", path, 0, 0));
    EXPECT_FALSE(m_Manager->LoadExternalStream("nothing", m_Folder + "/absent"));

    // A file inside a container at a 4-aligned offset, and the same again
    // into the occupied slot: the old stream is replaced, not leaked.
    std::vector<UInt8> container(16, 0xEE);
    // The 16 filler bytes put the serialized file at offset 16. Offset 15 is refused below because
    // it is not a multiple of 4.
    const std::vector<UInt8> level = Level0();
    container.insert(container.end(), level.begin(), level.end());
    EXPECT_TRUE(m_Manager->LoadMemoryStream("memory", container.data(), 16, container.size()));
    EXPECT_TRUE(m_Manager->LoadMemoryStream("memory", container.data(), 16, container.size()));
    EXPECT_FALSE(m_Manager->LoadMemoryStream("bad", container.data(), 15, container.size()));
    WriteBytes(m_Folder + "/container", container);
    EXPECT_TRUE(m_Manager->LoadFileStreamAtOffset("at offset", m_Folder + "/container", 0, 16));
    StoredProbe* probe = PPtr<StoredProbe>(m_Manager->GetInstanceIDFromPathAndLocalID("memory", 2)).Resolve();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->m_Text, "own");
    // Both slots hold the same bytes, but they are different files to the manager, so their
    // objects have separate ids and are loaded separately.
    EXPECT_NE(PPtr<StoredProbe>(m_Manager->GetInstanceIDFromPathAndLocalID("at offset", 1)).Resolve(), nullptr);

    // Only streams opened on demand are unloaded.
    m_Manager->Lock();
    // Opens "level0" on demand, next to the three streams loaded explicitly: extra, memory and "at
    // offset". This is the one stream that the unloading may drop.
    ASSERT_NE(m_Manager->GetStreamByPath("level0"), nullptr);
    m_Manager->Unlock();
    // The report goes to standard output and not to the log, so it has to be captured there. The
    // second call finds nothing left to unload and still counts three loaded.
    testing::internal::CaptureStdout();
    m_Manager->UnloadUnusedStreams();
    m_Manager->UnloadUnusedStreams();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Unloading 1 Unused Serialized files (Serialized files now loaded: 3 / Dirty serialized "
                           "files: 0)\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Unloading 0 Unused Serialized files (Serialized files now loaded: 3 / Dirty serialized "
                           "files: 0)\n"),
              std::string::npos)
        << printed;
    // An explicit stream does go when it is named, even though unloading the unused ones leaves it
    // alone.
    m_Manager->UnloadStream("Extra");
    EXPECT_FALSE(m_Manager->IsExplicitlyLoadedStream("Extra"));
}

TEST_F(PersistentManagerTest, WritingAReferenceToAnUnreferencedFileAddsOneExternal)
{
    // An id can be requested for a file that does not exist on disk: "other.assets" is never
    // written here.
    const int other = m_Manager->GetInstanceIDFromPathAndLocalID("other.assets", 9);
    const int shared = m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2);
    m_Manager->Lock();
    SerializedFile* level = m_Manager->GetStreamByPath("level0");
    ASSERT_NE(level, nullptr);
    // File ids have meaning only relative to a file, so the active one must be pushed before
    // references are translated and popped afterwards.
    m_Manager->PushActiveFile(m_Manager->FileIndexForPath("level0", false));
    // Both start at -1, a value none of the calls below is expected to return, so a result that
    // was not written would show up.
    FileID fileID = FileID(-1);
    PathID pathID = PathID(-1);
    m_Manager->InstanceIDToLocalReference(shared, fileID, pathID);
    EXPECT_EQ(SInt32(fileID), 1);
    EXPECT_EQ(SInt32(pathID), 2);
    // "level0" has one external, so the new file becomes number 2. Asking again finds that entry,
    // and the count stays at 2.
    m_Manager->InstanceIDToLocalReference(other, fileID, pathID);
    EXPECT_EQ(SInt32(fileID), 2);
    EXPECT_EQ(SInt32(pathID), 9);
    m_Manager->InstanceIDToLocalReference(other, fileID, pathID);
    EXPECT_EQ(SInt32(fileID), 2);
    ASSERT_EQ(level->GetExternalReferenceCount(), 2u);
    // External references are indexed from 0 while file ids count from 1, so index 1 is file id 2.
    EXPECT_EQ(level->GetExternalReference(1).pathName, "other.assets");
    // An id that was never handed out is written as the null reference (0, 0) and adds no
    // external.
    m_Manager->InstanceIDToLocalReference(12345, fileID, pathID);
    EXPECT_EQ(SInt32(fileID), 0);
    EXPECT_EQ(SInt32(pathID), 0);
    // Reading: path id 0 is null whatever the file id; unknown file ids are null.
    EXPECT_EQ(m_Manager->LocalReferenceToInstanceID(FileID(1), PathID(0)), 0);
    EXPECT_EQ(m_Manager->LocalReferenceToInstanceID(FileID(7), PathID(1)), 0);
    EXPECT_EQ(m_Manager->LocalReferenceToInstanceID(FileID(2), PathID(9)), other);
    m_Manager->PopActiveFile();
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, ThreadedLoadsAreIntegratedOnTheMainThread)
{
    float progress = 0;
    LoadProgress record;
    record.target = &progress;
    // This load accounts for half of the bar, so 0.5 is the end value for it. The call for the
    // absent file returns 1 and leaves the bar there.
    record.share = 0.5f;
    // Puts the start of the reserved range at 102. An object's id is then 102 plus twice its local
    // id, which gives 104 for object 1.
    m_Manager->GetRemapper().SetHighestInstanceIDAtLeast(100);
    EXPECT_EQ(m_Manager->LoadFileCompletelyThreaded("level0", nullptr, nullptr, -1, true, &record), 0);
    EXPECT_EQ(m_Manager->LoadFileCompletelyThreaded("absent", nullptr, nullptr, -1, true, &record), 1);
    EXPECT_FLOAT_EQ(progress, 0.5f);
    // Objects of the reserved range: first 102, so local ids 1 and 2 are 104 and 106.
    EXPECT_EQ(Object::FindByInstanceID(104), nullptr);
    // Read but not yet registered: the object counts as available and waits in the queue, while a
    // look-up by id still finds nothing.
    EXPECT_TRUE(m_Manager->HasObjectsToIntegrate());
    EXPECT_TRUE(m_Manager->IsObjectAvailable(104));
    // Activated early by a dereference on the main thread.
    StoredProbe* early = PPtr<StoredProbe>(106).Resolve();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->m_ThreadAwakes, 1);
    // Ids of a reserved range are not kept in the maps, and an object loaded under one is not
    // persistent.
    EXPECT_FALSE(early->IsPersistent());
    EXPECT_EQ(early->m_Ref.GetInstanceID(), 104);
    m_Manager->IntegrateAllThreadedObjects();
    EXPECT_FALSE(m_Manager->HasObjectsToIntegrate());
    ASSERT_NE(Object::FindByInstanceID(104), nullptr);
    // Object 106 was awakened by the dereference and 104 by the integration. Two records in total
    // show that 106 was not integrated a second time.
    ASSERT_EQ(AwakeLog().size(), 2u);
    EXPECT_EQ(AwakeLog()[0].instanceID, 106);
    EXPECT_EQ(AwakeLog()[1].instanceID, 104);
    EXPECT_EQ(AwakeLog()[1].mode, 3);

    // A list of ids, handed over one per call with a zero budget once allowed.
    AwakeLog().clear();
    // Four entries but two objects: the repeated id is loaded once and the 0 is skipped, so two
    // awakes follow.
    const int ids[] = {m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 2),
                       m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1),
                       m_Manager->GetInstanceIDFromPathAndLocalID("level0", 1), 0};
    m_Manager->LoadObjectsThreaded(ids, 4, nullptr);
    // Nothing is handed over before integration is allowed. After that, even a budget of zero
    // moves one object per call, so the queue still empties.
    m_Manager->IntegrateThreadedObjects(0);
    EXPECT_TRUE(AwakeLog().empty());
    m_Manager->SetIntegrationAllowed(true);
    m_Manager->IntegrateThreadedObjects(0);
    EXPECT_EQ(AwakeLog().size(), 1u);
    m_Manager->IntegrateThreadedObjects(0);
    EXPECT_EQ(AwakeLog().size(), 2u);
    EXPECT_FALSE(m_Manager->HasObjectsToIntegrate());
    EXPECT_TRUE(Object::FindByInstanceID(ids[1])->IsPersistent());

    // Objects still queued when the manager goes are freed with it.
    m_Manager->LoadObjectsThreaded(&ids[0], 1, nullptr);
    EXPECT_FALSE(m_Manager->HasObjectsToIntegrate()); // alive already: dropped
    // Object 2 of "level0" is already alive as 106, but that id belonged to the reserved range.
    // The maps give a new id here, so the object is loaded again as a separate one.
    const int fresh = m_Manager->GetInstanceIDFromPathAndLocalID("level0", 2);
    m_Manager->LoadObjectsThreaded(&fresh, 1, nullptr);
    EXPECT_TRUE(m_Manager->HasObjectsToIntegrate());
    const int live = StoredProbe::LiveCount();
    DestroyPersistentObjectManager();
    // The queued object was counted as live and had no other owner, so destroying the manager has
    // to lower the count by exactly one.
    EXPECT_EQ(StoredProbe::LiveCount(), live - 1);
}
} // namespace

TEST_F(PersistentManagerTest, TheManagerOwnsFileReferencesOnlyWhileItLives)
{
    // While it lives, references resolve relative to the active file: with
    // none active, every stored reference is null.
    EXPECT_EQ(&GetFileReferenceInterface(), static_cast<FileReferenceInterface*>(m_Manager));
    EXPECT_EQ(GetFileReferenceInterface().ResolveFileReferenceToInstanceID(FileID(1), PathID(2)), 0);

    // Once it is gone, nothing refers into files: an instance id is stored as
    // its own file id with path id 0 and reads back unchanged.
    DestroyPersistentObjectManager();
    FileID fileID = FileID(-1);
    PathID pathID = PathID(-1);
    GetFileReferenceInterface().InstanceIDToFileReference(42, fileID, pathID);
    EXPECT_EQ(SInt32(fileID), 42);
    EXPECT_EQ(SInt32(pathID), 0);
    EXPECT_EQ(GetFileReferenceInterface().ResolveFileReferenceToInstanceID(FileID(42), PathID(0)), 42);

    // Leaves a live manager behind for TearDown, and points m_Manager at it because the old
    // pointer is dangling.
    CreatePersistentObjectManager();
    m_Manager = GetPersistentObjectManager();
}
