/*
 * Builds small bundles in memory, opens them through decoded streams, files on disk, a create
 * request and cached entries, and checks what loads, what is refused and which text is logged.
 * Builder functions write a serialized file and wrap it in a web stream; the fixture feeds that to
 * a decoder and extracts the bundle. The tests share the process-wide object manager and its table
 * of open files, so a bundle has to be unloaded before its file name can be opened again. The last
 * test runs without the fixture and checks the engine reset itself.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Serialize/Bundles/AssetBundle.h"
#include "Runtime/Serialize/Bundles/AssetBundleCreateRequest.h"
#include "Runtime/Serialize/Bundles/AssetBundleFileData.h"
#include "Runtime/Interfaces/AssetBundleModuleInterface.h"
#include "Runtime/Serialize/Bundles/AssetBundleModule.h"
#include "Runtime/Serialize/Bundles/CachedAssetBundleLoad.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Bundles/GenerateHash.h"
#include "Runtime/Serialize/Bundles/WebRequestCached.h"
#include "Runtime/Serialize/Bundles/Tests/WebStreamBytes.h"
#include "Runtime/Serialize/Bundles/WebStream.h"
#include "Runtime/Serialize/Bundles/WebStreamWriter.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// In-memory ids the writer maps to path ids of the bundle's own file.
enum { kSwordID = 1001, kShieldID = 1002, kDependencyID = 1003 };

// One serialized file: the bundle (path id 1) offering "sword" (path id 2,
// preloading path id 4) and, under one name twice, "shield" (path id 3).
std::vector<uint8_t> BundleFile(UInt32 runtimeCompatibility = 1, std::vector<std::pair<SInt32, UInt32>> classes = {})
{
    SerializedFileWriter writer;
    // No objects with the ids 1001 to 1003 are created here. The references carry just the
    // numbers, and the mapping turns them into path ids 2 to 4, which the probe loop below hands
    // out.
    writer.MapReference(kSwordID, 0, 2);
    writer.MapReference(kShieldID, 0, 3);
    writer.MapReference(kDependencyID, 0, 4);
    AssetBundle bundle(kMemFile, kCreateObjectFromNonMainThread);
    bundle.m_PreloadTable.push_back(PPtr<Object>(kDependencyID));
    // Index 0 and size 1 select the single entry of m_PreloadTable, the dependency. The shield
    // keeps the default range, which the asynchronous test relies on as a range with nothing to
    // load.
    AssetInfo sword;
    sword.preloadIndex = 0;
    sword.preloadSize = 1;
    sword.asset = PPtr<Object>(kSwordID);
    AssetInfo shield;
    shield.asset = PPtr<Object>(kShieldID);
    bundle.m_Container.insert({"sword", sword});
    bundle.m_Container.insert({"shield", shield});
    bundle.m_MainAsset = sword;
    bundle.m_RuntimeCompatibility = runtimeCompatibility;
    bundle.m_ClassCompatibility = classes;
    writer.AddObject(1, bundle);
    const char* texts[] = {"sword", "shield", "dependency"};
    for (int i = 0; i < 3; i++)
    {
        // The loop index ties the path id, value and text of a probe together: i = 2 gives path id
        // 4, value 12 and "dependency", the target of kDependencyID.
        StoredProbe probe(kMemFile, kCreateObjectFromNonMainThread);
        probe.m_Value = 10 + i;
        probe.m_Text = texts[i];
        writer.AddObject(2 + i, probe);
    }
    std::vector<UInt8> bytes = writer.WriteToBytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The bundle as a runtime of transfer version 1 stored it: plain references.
struct AssetBundleVersion1
{
    // Carries the class id and the class name of the real bundle, so the reader takes the stored
    // object for an AssetBundle although its fields follow the older layout.
    static constexpr ClassID kClassID = ClassID::AssetBundle;
    static const char* GetClassStringStatic() { return "AssetBundle"; }
    std::string m_Name = "old";
    std::multimap<std::string, PPtr<Object>> m_Container;
    PPtr<Object> m_MainAsset;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        // Marks the stored layout as version 1, in which a container value is a bare reference
        // without a preload index and size. The reader has to fill those in by itself.
        transfer.SetVersion(1);
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
    }
};

std::vector<uint8_t> Version1BundleFile()
{
    SerializedFileWriter writer;
    writer.MapReference(kSwordID, 0, 2);
    AssetBundleVersion1 bundle;
    bundle.m_Container.insert({"sword", PPtr<Object>(kSwordID)});
    bundle.m_MainAsset = PPtr<Object>(kSwordID);
    writer.AddObject(1, bundle);
    StoredProbe probe(kMemFile, kCreateObjectFromNonMainThread);
    probe.m_Text = "sword";
    writer.AddObject(2, probe);
    std::vector<UInt8> bytes = writer.WriteToBytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> BundleStream(bool compressed, const std::string& fileName = "CAB-swords",
                                  const std::string& playerVersion = "kavio/1.0")
{
    // The streamed reader aligns counting from the start of what it reads
    // (the whole bundle file on disk), so the serialized file is placed at
    // a multiple of 8 there, as the writer places object data in the file.
    const std::vector<uint8_t> file = BundleFile();
    WebStreamWriterOptions options;
    options.compressed = compressed;
    options.playerVersion = playerVersion;
    // Tries paddings from 0 upwards until the serialized file starts at a multiple of 8: an offset
    // of 75 is passed over because 75 % 8 is 3, while 80 is taken. Padding 8 ends the loop
    // whatever the offset, so it cannot run on forever. A compressed stream returns on the first
    // pass, because the file's position in it is of no use to a reader that decodes first.
    for (uint32_t padding = 0;; padding++)
    {
        options.headerPadding = padding;
        const std::vector<uint8_t> stream = WriteWebStream({{fileName, file}}, options);
        const size_t at = size_t(std::search(stream.begin(), stream.end(), file.begin(), file.end()) - stream.begin());
        if (compressed || at % 8 == 0 || padding == 8)
            return stream;
    }
}

// Gives each test a reset engine, a class registry, an object manager, a log capture and a
// temporary folder. Derived fixtures add to this through two hooks, one called before the class
// registry is built and one after it.
class AssetBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first so that it cannot undo the listening and the registrations that
        // follow.
        ResetEngineStateForTests();
        m_Log.Listen();
        RegisterAssetBundleClass();
        RegisterMoreClasses();
        RegisterAllClasses();
        RegisterClassCallbacks(StoredProbe::kClassID, RegisterStoredProbeClass, nullptr, nullptr, nullptr);
        Object::InitializeClassRegistry();
        AfterClassRegistry();
        CreatePersistentObjectManager();
        const char* tmp = getenv("TMPDIR");
        // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
        // buffer. An empty TMPDIR counts as unset and leads to /tmp.
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bundle_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
    }
    void TearDown() override
    {
        // Goes from users to what they use: the loading operations end first, then the test's
        // stream references are dropped, and then the object manager goes.
        DestroyPreloadManager();
        m_Streams.clear();
        DestroyPersistentObjectManager();
        ResetRegistryForTestsEnd();
        ResetAssetBundleFileDataForTests();
        // The single quotes keep a folder name with spaces together as one shell argument.
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    // Decodes the bytes in a stream of its own (fed at once, or one byte at
    // a time) and extracts its bundle. The stream is released at the end of
    // the test; the bundle keeps its own reference.
    AssetBundle* FromStream(const std::vector<uint8_t>& bytes, uint32_t crc = 0, bool byteByByte = false)
    {
        // The reference taken by Retain is given back by the deleter stored in m_Streams, so an
        // early return from a test still releases the stream. With the default crc of 0 the
        // bundles of the other tests open without any checksum being supplied.
        WebStream* stream = new WebStream(nullptr, 0, crc);
        stream->Retain();
        m_Streams.push_back(std::unique_ptr<WebStream, void (*)(WebStream*)>(stream, [](WebStream* s) { s->Release(); }));
        // The last argument of Feed marks the end of the data. In the byte loop it is true for the
        // final byte alone: with 3 bytes, at i = 2. An empty vector would therefore never signal
        // the end in this mode.
        if (byteByByte)
            for (size_t i = 0; i < bytes.size(); i++)
                stream->Feed(&bytes[i], 1, i + 1 == bytes.size());
        else
            stream->Feed(bytes.data(), int(bytes.size()), true);
        // Decoding runs on a thread of its own, so the stream must be finished before its files
        // are extracted.
        stream->WaitAndUpdate();
        // The name "swords" is the one quoted in the refusal texts that the tests count. The final
        // true keeps the compatibility checks on; the version 1 test passes false and so cannot
        // use this helper for its second open.
        return ExtractAssetBundle(stream, "swords", true);
    }

    virtual void RegisterMoreClasses() {}
    virtual void AfterClassRegistry() {}

    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Folder + "/" + name;
        FILE* file = fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        return path;
    }

    // The cast is unchecked, so this is for StoredProbe objects. Null gives a marker text, which
    // makes a comparison fail with a readable message instead of crashing the test.
    static std::string Text(Object* object)
    {
        return object ? static_cast<StoredProbe*>(object)->m_Text : std::string("<null>");
    }

    std::string m_Folder;
    LogCapture m_Log;
    std::vector<std::unique_ptr<WebStream, void (*)(WebStream*)>> m_Streams;
};

// Loads by name in any letter case and by type, then unloads with the objects.
void ExpectLoadsAndUnloads(AssetBundle* bundle, const std::string& fileName)
{
    // ASSERT macros leave just the function they stand in. After a failure here the calling test
    // goes on with its next statement.
    ASSERT_NE(bundle, nullptr);
    Object* sword = bundle->Load("SwOrD", StoredProbe::kClassID);
    EXPECT_EQ(static_cast<StoredProbe*>(sword)->m_Text, "sword");
    // The preload range of the asset was loaded with it.
    PersistentObjectManager* manager = GetPersistentObjectManager();
    const int dependency = manager->GetInstanceIDFromPathAndLocalID(fileName, 4);
    // FindByInstanceID looks at objects in memory and loads nothing, so this check cannot bring in
    // the dependency by itself. InstanceIDToObject, used in later tests, does load.
    EXPECT_NE(Object::FindByInstanceID(dependency), nullptr);
    EXPECT_TRUE(bundle->Contains("SHIELD"));
    EXPECT_FALSE(bundle->Contains("helmet"));
    EXPECT_EQ(bundle->Load("sword", AssetBundle::kClassID), nullptr); // wrong type
    std::vector<Object*> all;
    bundle->LoadAll(StoredProbe::kClassID, all);
    ASSERT_EQ(all.size(), 2u); // container order: "shield" before "sword"
    EXPECT_EQ(static_cast<StoredProbe*>(all[0])->m_Text, "shield");
    EXPECT_EQ(bundle->GetMainAsset(), sword);

    // Saved now because the unload destroys the object and leaves the pointer dangling; afterwards
    // the id is what can still be asked about.
    const int swordID = sword->GetInstanceID();
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(Object::FindByInstanceID(swordID), nullptr);
    EXPECT_EQ(Object::FindByInstanceID(dependency), nullptr);
    EXPECT_FALSE(manager->IsStreamLoaded(fileName));
    // The count is process-wide, so this helper expects that the caller has no second bundle open.
    EXPECT_EQ(GetAssetBundleFileDataCount(), 0u);
}

TEST_F(AssetBundleTest, DecodedStreamsOfBothKindsOpenLoadByNameAndTypeAndUnload)
{
    for (bool compressed : {false, true})
    {
        // The second pass uses the name "CAB-swords" again. It opens because the helper has
        // unloaded the first bundle together with its file.
        AssetBundle* bundle = FromStream(BundleStream(compressed));
        ExpectLoadsAndUnloads(bundle, "CAB-swords");
        EXPECT_TRUE(m_Log.Messages().empty()) << (m_Log.Messages().empty() ? "" : m_Log.Messages()[0]);
    }
}

TEST_F(AssetBundleTest, AssetPreloadRangesLoadByNameSynchronouslyAndOnTheLoadingThread)
{
    // Each case on a freshly opened bundle: its asset, its dependency.
    AssetBundle* bundle = nullptr;
    int sword = 0, dependency = 0;
    // Path id 2 is the sword and 4 its dependency. Looking up an id does not load the object,
    // which the checks for an absent sword depend on. The ASSERT leaves just the lambda, not the
    // test.
    auto open = [&] {
        bundle = FromStream(BundleStream(false));
        ASSERT_NE(bundle, nullptr);
        PersistentObjectManager* manager = GetPersistentObjectManager();
        sword = manager->GetInstanceIDFromPathAndLocalID("CAB-swords", 2);
        dependency = manager->GetInstanceIDFromPathAndLocalID("CAB-swords", 4);
    };
    auto loaded = [](int id) { return Object::FindByInstanceID(id) != nullptr; };

    // Synchronous: the range of the named entry, of the main asset for an
    // empty name, nothing for a missing name. The asset itself is left to
    // the caller's dereference.
    struct Case
    {
        const char* name;
        bool loadsDependency;
    };
    // The empty name loads the dependency because BundleFile made the main asset a copy of the
    // sword's entry, with its range of index 0 and size 1. "SWORD" shows that the lookup ignores
    // letter case.
    for (const Case& c : {Case{"helmet", false}, Case{"SWORD", true}, Case{"", true}})
    {
        open();
        LoadAssetPreloadRange(*bundle, c.name);
        EXPECT_EQ(loaded(dependency), c.loadsDependency) << c.name;
        EXPECT_FALSE(loaded(sword)) << c.name;
        UnloadAssetBundle(bundle, true);
    }

    // Asynchronous: names that need no loading answer operations already
    // done; the others are asset loads on the loading thread.
    for (const char* name : {"helmet", "shield"})
    {
        open();
        // The two names are done for different reasons: "helmet" is not in the container, while
        // "shield" is there with an empty preload range.
        AsyncOperation* operation = LoadAssetAsync(*bundle, name);
        EXPECT_TRUE(operation->IsDone()) << name;
        EXPECT_EQ(operation->GetProgress(), 1.0f) << name;
        operation->Release();
        UnloadAssetBundle(bundle, true);
    }
    for (const char* name : {"Sword", ""})
    {
        open();
        AsyncOperation* operation = LoadAssetAsync(*bundle, name);
        EXPECT_FALSE(operation->IsDone()) << name;
        // Drives the queue until the load is finished, so the checks that follow do not race with
        // the loading thread.
        GetPreloadQueue().WaitForAllOperations();
        EXPECT_TRUE(operation->IsDone()) << name;
        EXPECT_TRUE(loaded(dependency)) << name;
        EXPECT_FALSE(loaded(sword)) << name;
        operation->Release();
        UnloadAssetBundle(bundle, true);
    }

    // With the asset in memory nothing of its range is loaded again.
    open();
    // Dereferencing loads the sword alone, without its preload range. That the dependency is still
    // absent at the end shows that both calls below skipped the range.
    ASSERT_NE(InstanceIDToObject(sword), nullptr);
    LoadAssetPreloadRange(*bundle, "sword");
    AsyncOperation* operation = LoadAssetAsync(*bundle, "sword");
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_FALSE(loaded(dependency));
    UnloadAssetBundle(bundle, true);
}

TEST_F(AssetBundleTest, BundleFileOpensWhateverTheLengthOfItsVersionStrings)
{
    // 12 characters together is the usual prefix; longer strings move every
    // later header field.
    for (const std::string& player : {std::string("kavio/1.0"), std::string("kavio/player-build-2026.12.16-long")})
    {
        const std::string path = WriteFile("bundle.kavio3d", BundleStream(false, "CAB-swords", player));
        ExpectLoadsAndUnloads(CreateAssetBundleFromFile(path), "CAB-swords");
        EXPECT_TRUE(m_Log.Messages().empty()) << (m_Log.Messages().empty() ? "" : m_Log.Messages()[0]);
    }
}

TEST_F(AssetBundleTest, RightCRCLoadsAndWrongOneIsRefusedWithTheMismatchText)
{
    const std::vector<uint8_t> file = BundleFile();
    // The checksum is taken over the bytes of the serialized file, not over the stream with its
    // header and directory. The same value would therefore fit a compressed stream of this file.
    const uint32_t crc = uint32_t(crc32(0, file.data(), uInt(file.size())));
    const std::vector<uint8_t> stream = BundleStream(false);
    AssetBundle* bundle = FromStream(stream, crc);
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(bundle, true);
    EXPECT_TRUE(m_Log.Messages().empty());

    // Flipping the lowest bit gives a value that is sure to differ from the right one. The first
    // bundle was unloaded above, so a refusal here cannot come from a name that is still in use.
    EXPECT_EQ(FromStream(stream, crc ^ 1u), nullptr);
    EXPECT_EQ(m_Log.Count(Format("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                                 crc ^ 1u, crc)),
              1u);
    EXPECT_FALSE(GetPersistentObjectManager()->IsStreamLoaded("CAB-swords"));
}

TEST_F(AssetBundleTest, SecondLoadOfTheSameFilesIsRefusedUntilTheFirstIsUnloaded)
{
    AssetBundle* first = FromStream(BundleStream(false));
    ASSERT_NE(first, nullptr);
    // The clash is on the name of the file inside, "CAB-swords". That one stream is raw and the
    // other compressed makes no difference.
    EXPECT_EQ(FromStream(BundleStream(true)), nullptr);
    EXPECT_EQ(m_Log.Count("The asset bundle 'swords' can't be loaded because another asset bundle with the same files "
                          "are already loaded"),
              1u);
    // An open from disk quotes the path in its text instead of a bundle name, and its sentence
    // ends with a full stop that the stream's text lacks.
    const std::string path = WriteFile("again.kavio3d", BundleStream(false));
    EXPECT_EQ(CreateAssetBundleFromFile(path), nullptr);
    EXPECT_EQ(m_Log.Count("The asset bundle '" + path +
                          "' can't be loaded because another asset bundle with the same files are already loaded."),
              1u);
    UnloadAssetBundle(first, true);
    // The path that was just refused now opens, so the refusal left nothing behind that would
    // block a later attempt.
    AssetBundle* again = CreateAssetBundleFromFile(path);
    ASSERT_NE(again, nullptr);
    UnloadAssetBundle(again, false);
}

TEST_F(AssetBundleTest, UnloadWithoutDestroyingKeepsLoadedObjectsButForgetsTheirFile)
{
    AssetBundle* bundle = FromStream(BundleStream(false));
    ASSERT_NE(bundle, nullptr);
    // Both this id and the shield's are read before the unload, since the bundle object itself is
    // destroyed even when its loaded assets are kept.
    const int bundleID = bundle->GetInstanceID();
    StoredProbe* shield = static_cast<StoredProbe*>(bundle->Load("shield", StoredProbe::kClassID));
    ASSERT_NE(shield, nullptr);
    const int shieldID = shield->GetInstanceID();
    // The id of the sword, which is not loaded in this test. Dereferencing it later would need the
    // closed file, whereas the shield is already in memory.
    const int notLoaded = GetPersistentObjectManager()->GetInstanceIDFromPathAndLocalID("CAB-swords", 2);
    UnloadAssetBundle(bundle, false);
    EXPECT_EQ(Object::FindByInstanceID(bundleID), nullptr);
    // Comparing the pointer first makes the next line valid: if the shield had been destroyed, the
    // ASSERT would leave the test before its text is read.
    ASSERT_EQ(Object::FindByInstanceID(shieldID), shield);
    EXPECT_EQ(shield->m_Text, "shield");
    // Another object of the closed file no longer loads.
    EXPECT_EQ(InstanceIDToObject(notLoaded), nullptr);
    EXPECT_FALSE(GetPersistentObjectManager()->IsStreamLoaded("CAB-swords"));
}

TEST_F(AssetBundleTest, UnloadKeepingObjectsIsRefusedUnderTheDesktopOpenGLDevice)
{
    // Installs itself on construction and removes itself on destruction, so the global pointer is
    // cleared before this local dies, even when an ASSERT leaves the test early.
    struct OpenGL : GraphicsDeviceInterface
    {
        OpenGL() { SetGraphicsDeviceInterface(this); }
        ~OpenGL() override { SetGraphicsDeviceInterface(nullptr); }
        int GetRenderer() const override { return kGfxRendererOpenGL; }
    } openGL;
    AssetBundle* bundle = FromStream(BundleStream(false));
    ASSERT_NE(bundle, nullptr);
    const int bundleID = bundle->GetInstanceID();
    UnloadAssetBundle(bundle, false);
    EXPECT_EQ(m_Log.Count("AssetBundle.Unload(false) shouldn't be called because used assets might have to be "
                          "reloaded at any point in time. If no assets are used, call AssetBundle.Unload(true)."),
              1u);
    // Nothing else happened: the bundle and its file are still there.
    EXPECT_EQ(Object::FindByInstanceID(bundleID), bundle);
    EXPECT_TRUE(GetPersistentObjectManager()->IsStreamLoaded("CAB-swords"));
    EXPECT_EQ(Text(bundle->Load("sword", StoredProbe::kClassID)), "sword");
    // Unloading with the objects is allowed.
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(GetPersistentObjectManager()->IsStreamLoaded("CAB-swords"));
}

TEST_F(AssetBundleTest, BundleWithoutListReportsItWasAlreadyUnloaded)
{
    // Produced without being read from a file, so it has no table of contents and no file data to
    // close.
    Object* made = Object::Produce(AssetBundle::kClassID, 0, kMemFile, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    UnloadAssetBundle(static_cast<AssetBundle*>(made), true);
    EXPECT_EQ(m_Log.Count("Resource file has already been unloaded."), 1u);
    // The unload printed its message and left the object alive, so the test has to delete it.
    Object::Delete(made);
}

TEST_F(AssetBundleTest, RefusedOpensReportTheirTextsAndLeaveNoFileRegistered)
{
    struct Case
    {
        std::vector<uint8_t> stream;
        const char* text;
    };
    // The first and third cases hold readable serialized files: one is refused for its name, which
    // lacks a bundle prefix, the other for a recorded compatibility of 0. The second has a good
    // name, but its 64 equal bytes are not a serialized file.
    const Case cases[] = {
        // The first file's name must start with a bundle prefix.
        {BundleStream(false, "level0"), "The kavio3d file is not a valid asset bundle."},
        // A file that is no serialized file.
        {WriteWebStream({{"CAB-broken", std::vector<uint8_t>(64, 7)}}, WebStreamWriterOptions()),
         "The asset bundle 'swords' can't be loaded because it was not built with the right version or build target."},
        // A bundle of a runtime before compatibility was recorded.
        {WriteWebStream({{"CAB-old", BundleFile(0)}}, WebStreamWriterOptions()),
         "The asset bundle 'swords' could not be loaded because it is not compatible with this newer version of the "
         "Kavio runtime. Rebuild the AssetBundle to fix this error."},
    };
    for (const Case& c : cases)
    {
        // Messages are dropped before each case, so a count of 1 belongs to this open and not to
        // an earlier one.
        m_Log.Messages().clear();
        EXPECT_EQ(FromStream(c.stream), nullptr) << c.text;
        EXPECT_EQ(m_Log.Count(c.text), 1u) << c.text;
    }
    PersistentObjectManager* manager = GetPersistentObjectManager();
    // A refusal can come after the files of the stream were registered. A name left behind would
    // block a later bundle that has a file of the same name.
    for (const char* name : {"level0", "CAB-broken", "CAB-old"})
        EXPECT_FALSE(manager->IsStreamLoaded(name)) << name;
    EXPECT_EQ(GetAssetBundleFileDataCount(), 0u);

    // Bundle files: a wrong signature and a short file.
    std::vector<uint8_t> web = BundleStream(true);
    // Compression is what changes the signature to 'KavioWeb'. Opening from disk reads the file in
    // place and so accepts just the raw kind.
    const std::string lzma = WriteFile("web.kavio3d", web);
    EXPECT_EQ(CreateAssetBundleFromFile(lzma), nullptr);
    EXPECT_EQ(m_Log.Count("This asset bundle was not created with UncompressedAssetBundle flag, expected id 'KavioRaw', "
                          "got 'KavioWeb'"),
              1u);
    // Cuts the data one byte short of the 43 mentioned below, so reading the header fails before
    // the signature can be compared.
    web.resize(42);
    EXPECT_EQ(CreateAssetBundleFromFile(WriteFile("short.kavio3d", web)), nullptr);
    EXPECT_EQ(m_Log.Count("Error while reading asset bundle header!"), 1u);
    // No NUL within the first 43 bytes: refused without a message.
    m_Log.Messages().clear();
    // The 100 bytes are long enough for the header read, but without a terminator there is no id
    // string to compare or to print.
    EXPECT_EQ(CreateAssetBundleFromFile(WriteFile("nonul.kavio3d", std::vector<uint8_t>(100, 'K'))), nullptr);
    EXPECT_TRUE(m_Log.Messages().empty());

    // "BuildPlayer-" names a bundle only as the first file of a bundle file;
    // a stream also accepts it second.
    WebStreamWriterOptions options;
    // Both entries hold the same valid bundle, so the outcome depends on their names and order
    // alone. "level0" comes first and has no bundle prefix.
    const std::vector<WebStreamWriterFile> second = {{"level0", BundleFile()}, {"BuildPlayer-swords", BundleFile()}};
    EXPECT_EQ(CreateAssetBundleFromFile(WriteFile("second.kavio3d", WriteWebStream(second, options))), nullptr);
    // Counts from the clear above. Without it the "level0" stream case might be thought to add to
    // this text.
    EXPECT_EQ(m_Log.Count("The kavio3d file is not a valid asset bundle."), 1u);
    AssetBundle* fromStream = FromStream(WriteWebStream(second, options));
    ASSERT_NE(fromStream, nullptr);
    UnloadAssetBundle(fromStream, true);
    // Unloading has to close both files of the stream, including the one that did not supply the
    // bundle.
    EXPECT_FALSE(manager->IsStreamLoaded("level0"));
    EXPECT_FALSE(manager->IsStreamLoaded("BuildPlayer-swords"));
}

TEST_F(AssetBundleTest, HandTypedStreamFedByteByByteOpens)
{
    // "KavioRaw" version 3, one level, one file "CAB-hand" (its bytes from
    // the serialized-file writer): directory = 4 + "CAB-hand\0"(9) + 8 = 21
    // bytes, the file at offset 21. Header: 9 + 4 + "p1\0" + "e1\0" = 19,
    // stream size, header size, required 1, level count 1, one level (8),
    // complete file size, directory size: 19 + 16 + 8 + 8 = 51.
    const std::vector<uint8_t> file = BundleFile();
    const uint32_t size = uint32_t(file.size());
    Bytes s;
    s.str("KavioRaw").u32(3).str("p1").str("e1");
    // For a serialized file of 1,000 bytes these lines write 1,072 as stream size, then 51, 1 and
    // 1, then 1,021 twice for the level, then 1,072 and 21. The level's two sizes are equal
    // because raw data takes the same room stored and decoded.
    s.u32(51 + 21 + size).u32(51).u32(1).u32(1);
    s.u32(21 + size).u32(21 + size);
    s.u32(51 + 21 + size).u32(21);
    // The offset 21 counts from the end of the header. In the whole stream the file starts at 51 +
    // 21 = 72, a multiple of 8, which is the alignment BundleStream has to search for. Changing
    // the length of a string here would move it and could break the open from disk below.
    s.u32(1).str("CAB-hand").u32(21).u32(size);
    s.raw(file);
    ASSERT_EQ(s.size(), 51u + 21u + size);
    // Single bytes split each multi-byte header field across several calls, so the parser has to
    // be able to stop and resume at any point.
    AssetBundle* bundle = FromStream(s.b, 0, true);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(Text(bundle->Load("Shield", StoredProbe::kClassID)), "shield");
    UnloadAssetBundle(bundle, true);
    // The same bytes as a bundle file on disk.
    ExpectLoadsAndUnloads(CreateAssetBundleFromFile(WriteFile("hand.kavio3d", s.b)), "CAB-hand");
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(AssetBundleTest, BytesInMemoryOpenThroughTheCreateRequest)
{
    const std::vector<uint8_t> bytes = BundleStream(true);
    AssetBundleCreateRequest* request = KAVIO_NEW(AssetBundleCreateRequest, kMemSerialization, bytes.data(), int(bytes.size()));
    // A complete bundle is finished through the preload queue, so the request is not examined
    // before the queue has run dry.
    GetPreloadQueue().WaitForAllOperations();
    ASSERT_TRUE(request->IsDone());
    EXPECT_EQ(request->GetProgress(), 1.0f);
    // The helper unloads the bundle, while the request is released afterwards. The request must
    // not be asked for its bundle again after this line.
    ExpectLoadsAndUnloads(request->GetAssetBundle(), "CAB-swords");
    request->Release();
    EXPECT_TRUE(m_Log.Messages().empty()) << (m_Log.Messages().empty() ? "" : m_Log.Messages()[0]);

    // Part of a header, and bytes that are no web stream, complete at once.
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // Twelve bytes hold the signature with its NUL, nine bytes, and three of the four version
    // bytes, so the header cannot be complete. The other case has 69 bytes, and its signature is
    // neither 'KavioRaw' nor 'KavioWeb'.
    const Case cases[] = {{std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), "Asset bundle is incomplete"},
                          {Bytes().str("KavioZip").fill(60, 0).b, "Error parsing asset bundle"}};
    for (const Case& c : cases)
    {
        AssetBundleCreateRequest* failed = KAVIO_NEW(AssetBundleCreateRequest, kMemSerialization, c.bytes.data(), int(c.bytes.size()));
        EXPECT_TRUE(failed->IsDone());
        EXPECT_EQ(failed->GetProgress(), 1.0f);
        EXPECT_EQ(failed->GetAssetBundle(), nullptr);
        EXPECT_EQ(m_Log.Count(c.text), 1u) << c.text;
        failed->Release();
    }
}

TEST_F(AssetBundleTest, CachedEntryFilesRegisterAndYieldTheirBundle)
{
    AssetBundleModuleInterface& module = GetAssetBundleModule();
    // A cache entry holds the bare serialized file, without the web-stream header and directory
    // around it.
    WriteFile("CAB-swords", BundleFile());
    std::string error;
    bool conflict = false;
    ASSERT_TRUE(module.RegisterCachedFiles(m_Folder, {"CAB-swords"}, error, conflict)) << error;
    EXPECT_FALSE(module.RegisterCachedFiles(m_Folder, {"CAB-swords"}, error, conflict));
    EXPECT_TRUE(conflict);
    EXPECT_EQ(error, "Cannot load cached AssetBundle. A file of the same name is already loaded from another AssetBundle.");
    // The previous call left the flag true. Clearing it lets the next check show that a missing
    // file fails without being reported as a name conflict.
    conflict = false;
    EXPECT_FALSE(module.RegisterCachedFiles(m_Folder, {"CAB-missing"}, error, conflict));
    EXPECT_FALSE(conflict);
    EXPECT_EQ(error, "Cannot load cached AssetBundle.");

    // The 3 is the cached version, which comes back from GetCachedFiles below. The interface hands
    // the bundle out as an untyped pointer, and integrating it gives the instance id by which it
    // can be looked up.
    void* loaded = module.FindOrCreateCachedBundle({"CAB-swords"}, 3);
    ASSERT_NE(loaded, nullptr);
    const int id = module.IntegrateCachedBundle(loaded);
    AssetBundle* bundle = GetAssetBundleFromInstanceID(id);
    ASSERT_EQ(bundle, loaded);
    ASSERT_NE(bundle->GetCachedFiles(), nullptr);
    EXPECT_EQ(bundle->GetCachedFiles()->version, 3);
    EXPECT_TRUE(module.BundleExists(id));
    ExpectLoadsAndUnloads(bundle, "CAB-swords");
}

TEST_F(AssetBundleTest, Version1BundleLoadsWithEmptyPreloadRanges)
{
    AssetBundle* bundle = FromStream(WriteWebStream({{"CAB-old", Version1BundleFile()}}, WebStreamWriterOptions()));
    // A runtime of version 1 recorded no compatibility: refused unless the
    // checks are off.
    EXPECT_EQ(bundle, nullptr);
    // Count accepts a part of a message, so the text is given without the bundle name at its
    // start.
    EXPECT_EQ(m_Log.Count("is not compatible with this newer version of the Kavio runtime"), 1u);
    WebStream* stream = new WebStream(nullptr, 0, 0);
    stream->Retain();
    const std::vector<uint8_t> bytes = WriteWebStream({{"CAB-old", Version1BundleFile()}}, WebStreamWriterOptions());
    stream->Feed(bytes.data(), int(bytes.size()), true);
    stream->WaitAndUpdate();
    bundle = ExtractAssetBundle(stream, "old", false);
    // Given back before anything is loaded. The loads below work because the bundle holds a
    // reference to the stream of its own.
    stream->Release();
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(bundle->m_Container.size(), 1u);
    // The stored container has no ranges, so the converted entry gets index 0 and size 0, which
    // means there is nothing to preload.
    EXPECT_EQ(bundle->m_Container.begin()->second.preloadIndex, 0);
    EXPECT_EQ(bundle->m_Container.begin()->second.preloadSize, 0);
    EXPECT_EQ(Text(bundle->Load("SWORD", StoredProbe::kClassID)), "sword");
    EXPECT_EQ(Text(bundle->GetMainAsset()), "sword");
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    UnloadAssetBundle(bundle, true);
}

TEST_F(AssetBundleTest, EveryClassHashMismatchIsWarnedAndTheBundleRefused)
{
    // Answers 0x5678 for class 200 and 0 for the others, so the hashes the runtime supports are
    // known to the test.
    struct ClassHashes : BuildSettingsInterface
    {
        uint32_t GetRuntimeClassHash(int classID) const override { return classID == 200 ? 0x5678u : 0u; }
    } hashes;
    SetBuildSettingsInterface(&hashes);
    // Class 200 is listed twice with two wrong hashes, so the check has to go on after the first
    // mismatch to log both. Hashes are printed with eight hex digits: 0xABCD appears as 0000abcd.
    // No text is expected here for class 142.
    const std::vector<uint8_t> file = BundleFile(1, {{200, 0x1234u}, {142, 0x9u}, {200, 0xABCDu}});
    AssetBundle* bundle = FromStream(WriteWebStream({{"CAB-swords", file}}, WebStreamWriterOptions()));
    // Removed right after the open, because the global pointer refers to a local of this test.
    SetBuildSettingsInterface(nullptr);
    EXPECT_EQ(bundle, nullptr);
    EXPECT_EQ(m_Log.Count("AssetBundle loading failed because the StoredProbe class serialization hash does not match. "
                          "Supported: 00005678, loading: 00001234"),
              1u);
    EXPECT_EQ(m_Log.Count("Supported: 00005678, loading: 0000abcd"), 1u);
    EXPECT_EQ(m_Log.Count("The asset bundle 'swords' could not be loaded because it contains run-time classes of "
                          "incompatible version. Rebuild the AssetBundle to fix this error."),
              1u);
    EXPECT_FALSE(GetPersistentObjectManager()->IsStreamLoaded("CAB-swords"));
}
// Game-object assets answer for the component types they carry.
class AssetBundleGameObjectTest : public AssetBundleTest
{
protected:
    // Called before the class registry is built, so game objects and their components become part
    // of it.
    void RegisterMoreClasses() override
    {
        InitializeConstantStringTable();
        RegisterGameObjectClasses();
    }
    void AfterClassRegistry() override
    {
        // This needs the finished registry and therefore sits in the second hook.
        CreateMessageHandler();
        CallInitializeClassCallbacks();
        BuildMessageTables();
    }
    void TearDown() override
    {
        // The base tear-down still works with the managers, so it goes first. The reset then
        // clears what the two hooks set up, which would otherwise reach tests of the plain
        // fixture.
        AssetBundleTest::TearDown();
        ResetEngineStateForTests();
    }
};

TEST_F(AssetBundleGameObjectTest, LoadOfAComponentTypeOnAGameObjectAssetReturnsTheComponent)
{
    using namespace Kavio;
    SerializedFileWriter writer;
    // Unlike the numbers in BundleFile, these are live objects, because the game object and its
    // transform are themselves written to the file.
    GameObject* hero = static_cast<GameObject*>(Object::Produce(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    hero->Reset();
    hero->SetName("Hero");
    Transform* transform = static_cast<Transform*>(Object::Produce(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    transform->Reset();
    hero->AddComponentInternal(transform);
    // The ids are those the live objects were given. The mapping turns the links between hero and
    // transform, as well as the container entry, into path ids 2 and 3 of the new file.
    writer.MapReference(hero->GetInstanceID(), 0, 2);
    writer.MapReference(transform->GetInstanceID(), 0, 3);
    AssetBundle bundle(kMemFile, kCreateObjectFromNonMainThread);
    AssetInfo info;
    info.asset = PPtr<Object>(hero->GetInstanceID());
    bundle.m_Container.insert({"hero", info});
    writer.AddObject(1, bundle);
    writer.AddObject(2, *hero);
    writer.AddObject(3, *transform);
    const std::vector<UInt8> bytes = writer.WriteToBytes();
    // The originals go once their bytes are written and before the bundle is opened, so what Load
    // returns below can come from the bundle alone.
    DestroyGameObjectHierarchy(*hero);

    AssetBundle* loaded = FromStream(WriteWebStream({{"CAB-hero", std::vector<uint8_t>(bytes.begin(), bytes.end())}},
                                                    WebStreamWriterOptions()));
    ASSERT_NE(loaded, nullptr);
    Object* asGameObject = loaded->Load("Hero", GameObject::kClassID);
    ASSERT_NE(asGameObject, nullptr);
    // The container entry is a game object, so a request for a component type has to be answered
    // from the components it carries.
    Object* asTransform = loaded->Load("hero", Transform::kClassID);
    ASSERT_NE(asTransform, nullptr);
    EXPECT_EQ(asTransform->GetClassID(), Transform::kClassID);
    EXPECT_EQ(static_cast<GameObject*>(asGameObject)->QueryComponentByClassID(Transform::kClassID), asTransform);
    // Asking for every object of a component type walks the whole container.
    std::vector<Object*> all;
    loaded->LoadAll(Transform::kClassID, all);
    EXPECT_EQ(all, std::vector<Object*>{asTransform});
    // A type that is neither the asset's own nor that of one of its components gives null.
    EXPECT_EQ(loaded->Load("hero", StoredProbe::kClassID), nullptr);
    UnloadAssetBundle(loaded, true);
}

// Supplies fixed names, which make the default cache name differ from the one seen at the start.
void NamesForTheResetTest(std::string& company, std::string& product)
{
    company = "Co";
    product = "Game";
}

// What a test installs in the disk cache and the digest goes back to its
// start with the one engine reset.
TEST(BundleStateResetTest, TheEngineResetUndoesWhatATestInstalled)
{
    // Earlier tests in the process may have left settings behind, and the values read as the
    // starting point must not include them.
    ResetEngineStateForTests();
    struct Case
    {
        // The lambdas capture nothing, so they convert to plain function pointers, and whatever a
        // change does has to pass through engine state that the reset can reach.
        const char* what;
        void (*change)();
        std::string (*observe)();
    };
    const Case cases[] = {
        {"the cache's test root", [] { SetCachingRootForTests("/nonexistent/kavio-reset-root"); },
         [] { return GetCachingRoot(); }},
        {"the cache's names source", [] { SetCachingPlayerNamesSource(NamesForTheResetTest); },
         [] { return GetDefaultCacheName(); }},
        {"the digest's injected failure", [] { SetGenerateHashFailureForTests(1); },
         [] { return GenerateHash(reinterpret_cast<const uint8_t*>("abc"), 3); }},
    };
    for (const Case& c : cases)
    {
        // Adds the name of the case to failure messages, which would otherwise point at the same
        // lines for each case.
        SCOPED_TRACE(c.what);
        const std::string atStart = c.observe();
        c.change();
        // Proves that the change took effect. Without this, a setter that does nothing would let
        // the comparison after the reset pass.
        ASSERT_NE(c.observe(), atStart);
        ResetEngineStateForTests();
        EXPECT_EQ(c.observe(), atStart);
    }
}
} // namespace
