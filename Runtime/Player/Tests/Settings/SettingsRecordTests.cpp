// The three settings records typed byte by byte from their field lists, read
// by the streamed readers in both byte orders and written back identical;
// the tolerant reader's conversions of older data; what CheckConsistency and
// AwakeAfterLoad keep valid or derive; and the writer's mainData read by the
// player's start-up.

#include <cstdlib>

#include <gtest/gtest.h>

#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Serialize/Loading/AsyncOperation.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Tests/Settings/SettingsFixture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace settingstest;

namespace
{
// PlayerSettings version 3, in stored order, with values that differ from
// the defaults wherever a misplaced field would show.
std::vector<UInt8> PlayerSettingsRecord(bool big, int targetResolution = 3)
{
    // The streamed readers find fields by position, so the order and width of these calls is the
    // format itself: one field left out or moved shifts everything after it.
    Record r(big);
    r.Bool(true); // AndroidProfiler
    // The bool takes one byte and three bytes of padding follow, so defaultScreenOrientation
    // starts at offset 4.
    r.Align();
    r.Int(3);                // defaultScreenOrientation
    r.Int(1);                // targetDevice
    r.Int(2);                // targetGlesGraphics
    r.Int(targetResolution); // targetResolution
    r.Int(30);               // accelerometerFrequency
    // Five ints end at offset 24, already a multiple of 4, so this adds no bytes; it only mirrors
    // an alignment point of the layout.
    r.Align();
    r.String("Acme");        // companyName
    // Eleven characters after the four length bytes, so one padding byte follows; "Acme" above
    // fills its four bytes and needs none.
    r.String("Rocket Game"); // productName
    r.Int(0);                // defaultCursor m_FileID
    r.Int(0);                // defaultCursor m_PathID
    r.Float(3.5f);           // cursorHotspot x
    r.Float(-2.0f);          // cursorHotspot y
    r.Int(1280);             // defaultScreenWidth
    r.Int(720);              // defaultScreenHeight
    r.Int(800);              // defaultScreenWidthWeb
    r.Int(450);              // defaultScreenHeightWeb
    r.Int(2);                // m_RenderingPath
    r.Int(0);                // m_MobileRenderingPath
    r.Int(1);                // m_ActiveColorSpace
    for (bool v : {false, true, false, true}) // m_MTRendering, m_MobileMTRendering, m_UseDX11, m_Stereoscopic3D
        r.Bool(v);
    r.Align();
    r.Int(5);  // iosShowActivityIndicatorOnLoading
    r.Int(-7); // androidShowActivityIndicatorOnLoading
    r.Int(2);  // displayResolutionDialog
    for (bool v : {false, true, false, true, false, true, false}) // the seven rotation and buffer bools
        r.Bool(v);
    // Seven one-byte bools leave one byte of padding here.
    r.Align();
    // defaultIsFullScreen, defaultIsNativeResolution, runInBackground,
    // captureSingleScreen, "Override IPod Music", "Prepare IOS For
    // Recording", enableHWStatistics, usePlayerLog, stripPhysics,
    // forceSingleInstance, resizableWindow, useMacAppStoreValidation,
    // gpuSkinning, then the five xbox bools ending with xboxEnableFitness.
    for (bool v : {false, false, true, true, false, true, false, false, true, true, true, false, true, false, true, false,
                   true, true})
        r.Bool(v);
    // The eighteen bools above end two bytes past a multiple of 4, so two bytes of padding come
    // before macFullscreenMode.
    r.Align();
    r.Int(1);           // macFullscreenMode
    // The top bit is set, so the value passes through SInt32 as a negative number with its bits
    // unchanged; the test expects the same unsigned value back.
    r.UInt(0xCAFEF00D); // xboxSpeechDB
    r.Bool(true);       // xboxEnableHeadOrientation
    r.Bool(false);      // xboxEnableGuest
    r.Align();
    r.Int(64); // videoMemoryForVertexBuffers
    // The stored order is not the index order in memory: "4:3" lands in ratios[1], "5:4" in
    // ratios[2], and "Others", stored last, in ratios[0]. Five bools then need three bytes of
    // padding.
    for (bool v : {true, false, true, true, false}) // "4:3", "5:4", "16:10", "16:9", "Others"
        r.Bool(v);
    r.Align();
    r.String("com.acme.rocket"); // iPhoneBundleIdentifier
    r.Bool(true);                // metroEnableIndependentInputSource
    r.Bool(false);               // metroEnableLowLatencyPresentationAPI
    r.Align();
    return r.Bytes();
}

// QualitySettings version 5: current 1, two levels, stripped LOD 2.
std::vector<UInt8> QualitySettingsRecord(bool big)
{
    Record r(big);
    r.Int(1); // m_CurrentQuality
    // The element count comes first and must equal the number of loop passes below, since the
    // reader takes that many levels before it looks for m_StrippedMaximumLODLevel.
    r.Int(2); // m_QualitySettings size
    for (int i = 0; i < 2; ++i)
    {
        // "Low" needs one padding byte and "High" none, so the two levels differ in length and a
        // reader that assumed a fixed element size would lose its place.
        r.String(i == 0 ? "Low" : "High"); // name
        r.Int(i + 1);                      // pixelLightCount
        // Several values depend on i so that mixed-up levels show: shadows is 0 then 2,
        // shadowDistance 12.5 then 13.5, and vSyncCount runs the other way, 2 then 1.
        r.Int(i * 2);                      // shadows
        r.Int(3);                          // shadowResolution
        r.Int(0);                          // shadowProjection
        r.Int(4);                          // shadowCascades
        r.Float(12.5f + float(i));         // shadowDistance
        r.Int(2);                          // blendWeights
        r.Int(5);                          // textureQuality
        r.Int(i + 1);                      // anisotropicTextures
        r.Int(8);                          // antiAliasing
        r.Bool(i == 1);                    // softParticles
        r.Bool(true);                      // softVegetation
        // Two bools, then two padding bytes, which put vSyncCount back on a multiple of 4.
        r.Align();
        r.Int(2 - i);      // vSyncCount (stored after the two bools)
        r.Float(0.75f);    // lodBias
        r.Int(6);          // maximumLODLevel
        // Gives 0 for "Low" and -1000 for "High", so a negative value goes through the array as
        // well.
        r.Int(-1000 * i);  // particleRaycastBudget
        r.Align();
    }
    r.Int(2); // m_StrippedMaximumLODLevel
    return r.Bytes();
}

// BuildSettings version 2: three levels, the eleven unused bools, the three
// flags, the version, the unused string, two class hashes.
std::vector<UInt8> BuildSettingsRecord(bool big)
{
    Record r(big);
    r.Int(3);
    r.String("Assets/Menu.scene");
    // The folder contains a dot and the last part has none, so a level name cut at the last dot of
    // the whole path would come out wrong; the expected name is "Arena".
    r.String("Assets/v1.2/Arena");
    r.String("Assets/Credits.scene");
    // True at 0, 3, 6 and 9. The mixed pattern has to come back in the written bytes, so the
    // unused bools must survive a read and a write unchanged.
    for (int i = 0; i < 11; ++i)
        r.Bool(i % 3 == 0);
    r.Bool(false); // enableDynamicBatching
    r.Bool(true);  // isDebugBuild
    r.Bool(false); // usesOnMouseEvents
    // Eleven unused bools and three flags make 14 bytes, so two bytes of padding follow.
    r.Align();
    r.String("4.5.1f3"); // m_Version
    r.String("unused");
    // The hashes are a counted list of pairs, each a class ID followed by its 32-bit hash, with no
    // padding between them.
    r.Int(2);              // runtimeClassHashes count
    r.Int(1);              // first: class 1
    r.UInt(0x12345678u);   // second
    r.Int(114);            // first: class 114
    r.UInt(0xFEDCBA98u);   // second
    return r.Bytes();
}

// Adds nothing to the base; it gives these tests their own suite name, and each test still starts
// with a freshly reset manager context.
class SettingsRecordTest : public SettingsTest
{
};

TEST_F(SettingsRecordTest, PlayerSettingsReadInBothByteOrdersAndWrittenBackIdentical)
{
    for (bool big : {false, true})
    {
        const std::vector<UInt8> bytes = PlayerSettingsRecord(big);
        // A new object for each byte order, so values left by the first pass cannot satisfy the
        // checks of the second.
        PlayerSettings* settings = Make<PlayerSettings>();
        const size_t end = big ? ReadFromBytes<true>(bytes, *settings) : ReadFromBytes<false>(bytes, *settings);
        // The reader must stop exactly at the end of the record. A field missing from Transfer or
        // read with the wrong width shows here even when its value is not checked below.
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_TRUE(settings->AndroidProfiler);
        EXPECT_EQ(settings->accelerometerFrequency, 30);
        EXPECT_EQ(settings->companyName, "Acme");
        EXPECT_EQ(settings->productName, "Rocket Game");
        EXPECT_EQ(settings->cursorHotspot.x, 3.5f);
        EXPECT_EQ(settings->cursorHotspot.y, -2.0f);
        EXPECT_EQ(settings->defaultScreenWidth, 1280);
        EXPECT_EQ(settings->defaultScreenHeight, 720);
        EXPECT_EQ(settings->defaultScreenHeightWeb, 450);
        EXPECT_EQ(settings->m_ActiveColorSpace, 1);
        EXPECT_TRUE(settings->m_Stereoscopic3D);
        EXPECT_EQ(settings->androidShowActivityIndicatorOnLoading, -7);
        EXPECT_EQ(settings->displayResolutionDialog, 2);
        EXPECT_TRUE(settings->runInBackground);
        // The default is true, so false can only have come from the record.
        EXPECT_FALSE(settings->usePlayerLog);
        // The stored order puts these two before useMacAppStoreValidation.
        EXPECT_TRUE(settings->forceSingleInstance);
        EXPECT_TRUE(settings->resizableWindow);
        EXPECT_FALSE(settings->useMacAppStoreValidation);
        EXPECT_TRUE(settings->gpuSkinning);
        EXPECT_TRUE(settings->xboxEnableFitness);
        EXPECT_EQ(settings->xboxSpeechDB, 0xCAFEF00Du);
        EXPECT_EQ(settings->videoMemoryForVertexBuffers, 64);
        EXPECT_TRUE(settings->m_SupportedAspectRatios.ratios[1]);
        EXPECT_FALSE(settings->m_SupportedAspectRatios.ratios[2]);
        EXPECT_FALSE(settings->m_SupportedAspectRatios.ratios[0]);
        EXPECT_EQ(settings->iPhoneBundleIdentifier, "com.acme.rocket");
        EXPECT_TRUE(settings->metroEnableIndependentInputSource);

        // Comparing the whole record also covers the fields not checked one by one. It can match
        // only because targetResolution is 3 here, a value the transfer leaves alone.
        EXPECT_EQ(big ? WriteInOrder<true>(*settings) : WriteInOrder<false>(*settings), bytes) << big;
    }
}

TEST_F(SettingsRecordTest, TargetResolutionOneAndTwoAreConvertedOnEveryTransfer)
{
    // Pairs of the value before a transfer and the value in memory after it; 3 and 0 stand for
    // values that pass through unchanged.
    const int cases[][2] = {{1, 6}, {2, 0}, {3, 3}, {0, 0}};
    for (const auto& c : cases)
    {
        PlayerSettings* settings = Make<PlayerSettings>();
        ReadFromBytes<false>(PlayerSettingsRecord(false, c[0]), *settings);
        // Reading is the first of the two transfers checked: a stored 1 is 6 in memory afterwards,
        // and a stored 2 is 0.
        EXPECT_EQ(settings->targetResolution, c[1]) << c[0];
        // A write stores the memory value and converts only the memory copy.
        settings->targetResolution = c[0];
        // With 1 put back in memory, the bytes must still hold 1 although the object holds 6 once
        // the call returns. Writing therefore changes the object, and a second write would start
        // from 6.
        EXPECT_EQ(WriteInOrder<false>(*settings), PlayerSettingsRecord(false, c[0])) << c[0];
        EXPECT_EQ(settings->targetResolution, c[1]) << c[0];
    }
}

TEST_F(SettingsRecordTest, QualitySettingsReadInBothByteOrdersAndWrittenBackIdentical)
{
    for (bool big : {false, true})
    {
        const std::vector<UInt8> bytes = QualitySettingsRecord(big);
        QualitySettings* quality = Make<QualitySettings>();
        const size_t end = big ? ReadFromBytes<true>(bytes, *quality) : ReadFromBytes<false>(bytes, *quality);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_EQ(quality->GetCurrentIndex(), 1);
        // Stops the test on a wrong count, because the next lines index the second level.
        ASSERT_EQ(quality->GetLevels().size(), 2u);
        const QualitySetting& high = quality->GetLevels()[1];
        EXPECT_EQ(high.name, "High");
        EXPECT_EQ(high.pixelLightCount, 2);
        EXPECT_EQ(high.shadows, 2);
        EXPECT_EQ(high.shadowDistance, 13.5f);
        EXPECT_EQ(high.anisotropicTextures, 2);
        EXPECT_TRUE(high.softParticles);
        EXPECT_EQ(high.vSyncCount, 1);
        // The first level has the larger count, so both checks together catch swapped levels and a
        // vSyncCount read from the wrong place.
        EXPECT_EQ(quality->GetLevels()[0].vSyncCount, 2);
        EXPECT_EQ(high.lodBias, 0.75f);
        EXPECT_EQ(high.particleRaycastBudget, -1000);
        EXPECT_EQ(quality->GetStrippedMaximumLODLevel(), 2);
        EXPECT_EQ(big ? WriteInOrder<true>(*quality) : WriteInOrder<false>(*quality), bytes) << big;
    }
}

TEST_F(SettingsRecordTest, QualityLevelFieldsCarryTheirMetaFlags)
{
    QualitySettings* quality = Make<QualitySettings>();
    quality->Reset();
    TypeTree tree;
    BuildTypeTree(*quality, tree);
    // The mask picks out one flag bit: it must be set on the current level's index and clear on
    // the stripped LOD level.
    EXPECT_EQ(FindNodeByPath(tree, "m_CurrentQuality")->m_MetaFlag & 0x800, 0x800);
    EXPECT_EQ(FindNodeByPath(tree, "m_StrippedMaximumLODLevel")->m_MetaFlag & 0x800, 0);
    // The path steps through the array's own nodes: "Array" holds the elements and "data"
    // describes one of them, so this node stands for every level.
    const TypeTree* level = FindNodeByPath(tree, "m_QualitySettings.Array.data");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->m_Type, "QualitySetting");
    EXPECT_EQ(level->m_Version, 2);
    EXPECT_EQ(FindNodeByPath(tree, "m_QualitySettings.Array.data.softVegetation")->m_MetaFlag & 0x801, 0x801);
    // The same mask as for softVegetation with a different result: lodBias has the 0x800 bit but
    // not the lowest one.
    EXPECT_EQ(FindNodeByPath(tree, "m_QualitySettings.Array.data.lodBias")->m_MetaFlag & 0x801, 0x800);
    // The class and its element type are versioned separately: 5 for the manager here, 2 for a
    // single level above.
    EXPECT_EQ(tree.m_Version, 5);
}

TEST_F(SettingsRecordTest, BuildSettingsReadInBothByteOrdersAndWrittenBackIdentical)
{
    for (bool big : {false, true})
    {
        const std::vector<UInt8> bytes = BuildSettingsRecord(big);
        BuildSettings* build = Make<BuildSettings>();
        const size_t end = big ? ReadFromBytes<true>(bytes, *build) : ReadFromBytes<false>(bytes, *build);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_FALSE(build->enableDynamicBatching);
        EXPECT_TRUE(build->isDebugBuild);
        EXPECT_FALSE(build->usesOnMouseEvents);
        EXPECT_EQ(build->m_Version, "4.5.1f3");
        EXPECT_EQ(build->GetClassHash(114), 0xFEDCBA98u);
        EXPECT_EQ(build->GetClassHash(1), 0x12345678u);
        EXPECT_EQ(build->GetClassHash(4), 0u); // absent: never fails a bundle check
        // The slot is emptied first because on the second pass it still holds the build settings
        // of the first.
        SetGameManagerAt(kBuildSettingsSlot, nullptr);
        EXPECT_EQ(GetBuildSettingsClassHash(114), 0u); // not installed
        SetGameManagerAt(kBuildSettingsSlot, build);
        EXPECT_EQ(GetBuildSettingsClassHash(114), 0xFEDCBA98u);
        // Written back before AwakeAfterLoad, so the bytes are compared with the object just as it
        // was read.
        EXPECT_EQ(big ? WriteInOrder<true>(*build) : WriteInOrder<false>(*build), bytes) << big;

        // The file names, level names and version number checked below are looked up only after
        // this call, which prepares them from the levels and m_Version.
        build->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        EXPECT_EQ(build->GetLevelCount(), 3);
        // Level 0 lives in "mainData" and level n in "level" followed by n - 1, so the file number
        // is one behind the level index.
        EXPECT_EQ(build->GetLevelFileName(0), "mainData");
        EXPECT_EQ(build->GetLevelFileName(1), "level0");
        EXPECT_EQ(build->GetLevelFileName(2), "level1");
        // An index past the end or below zero gives an empty name instead of failing.
        EXPECT_EQ(build->GetLevelFileName(3), "");
        EXPECT_EQ(build->GetLevelFileName(-1), "");
        EXPECT_EQ(build->GetLevelName(0), "Menu");
        EXPECT_EQ(build->GetLevelName(1), "Arena"); // no dot in the last part
        EXPECT_EQ(build->GetLevelName(3), "");
        // Lookup ignores case and uses the short name, not the stored path; an unknown name gives
        // -1.
        EXPECT_EQ(build->GetLevelIndex("MENU"), 0);
        EXPECT_EQ(build->GetLevelIndex("arena"), 1);
        EXPECT_EQ(build->GetLevelIndex("Nowhere"), -1);
        EXPECT_EQ(build->GetVersionNumber(), VersionStringToNumber("4.5.1f3"));
        // Index 2 is the last of three levels and counts as fully available; index 3 is out of
        // range and reports no progress.
        EXPECT_EQ(build->GetLevelStreamingProgress(2), 1.0f);
        EXPECT_EQ(build->GetLevelStreamingProgress(3), 0.0f);
    }
}

TEST_F(SettingsRecordTest, AnEmptyLevelListBecomesOneUnnamedLevelInMainData)
{
    BuildSettings* build = Make<BuildSettings>();
    EXPECT_EQ(build->m_Version, "1.6.0");
    build->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_EQ(build->GetLevelCount(), 1);
    EXPECT_EQ(build->GetLevelName(0), "");
    EXPECT_EQ(build->GetLevelFileName(0), "mainData");
    // The empty name is a real match for the unnamed level, so the result is 0 and not -1.
    EXPECT_EQ(build->GetLevelIndex(""), 0);

    build->levels = {"A/Same.scene", "B/same.scene"};
    // Awakening again replaces the names derived from the earlier list, so it has to follow any
    // change to levels.
    build->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_EQ(build->GetLevelIndex("SAME"), 0); // the first of two
}

// The type tree a serialized file stores for a class: "Base" typed with the
// class name around the class's fields.
template <class T>
TypeTree StoredTree(T& object)
{
    // The tree is built by running the class's own Transfer, the same function that reads and
    // writes the data, so it follows the field list without a second description to maintain.
    TypeTree tree;
    ProxyTransfer proxy(tree, kTransferFromSerializedFile, &object, sizeof(T));
    // The root is opened by hand because Transfer only adds the fields; everything it records
    // until CloseNode becomes a child of "Base".
    proxy.OpenNode("Base", T::GetClassStringStatic(), &object, 0);
    object.Transfer(proxy);
    proxy.CloseNode();
    return tree;
}

// The hand-typed records as the objects of a "mainData" in either byte
// order, read through the persistent object manager like the start-up does.
TEST_F(SettingsRecordTest, RecordsAreReadFromMainDataInBothByteOrders)
{
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/maindata_XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs the string's own buffer, and
    // folder holds the real path afterwards.
    ASSERT_NE(mkdtemp(&folder[0]), nullptr);
    for (bool big : {false, true})
    {
        SerializedFileWriterSettings settings;
        settings.bigEndian = big;
        SerializedFileWriter writer(settings);
        // These objects only supply the type trees; the stored values come from the hand-typed
        // records.
        PlayerSettings* playerShape = Make<PlayerSettings>();
        QualitySettings* qualityShape = Make<QualitySettings>();
        BuildSettings* buildShape = Make<BuildSettings>();
        const TypeTree playerTree = StoredTree(*playerShape), qualityTree = StoredTree(*qualityShape),
                       buildTree = StoredTree(*buildShape);
        // The first argument is the object's ID within the file, and the lookups by "mainData" and
        // 1, 2 or 3 below must use the same numbers.
        writer.AddObjectData(1, PlayerSettings::kClassID, PlayerSettingsRecord(big), &playerTree);
        writer.AddObjectData(2, QualitySettings::kClassID, QualitySettingsRecord(big), &qualityTree);
        writer.AddObjectData(3, BuildSettings::kClassID, BuildSettingsRecord(big), &buildTree);
        ASSERT_TRUE(writer.WriteToFile(folder + "/mainData"));

        // Each pass has its own manager, since the second pass writes a new file under the same
        // name.
        CreatePersistentObjectManager();
        PersistentObjectManager& manager = *GetPersistentObjectManager();
        // Must come before the lookups, which name the file relative to this folder.
        manager.SetBaseFolder(folder);
        PPtr<Object> player(manager.GetInstanceIDFromPathAndLocalID("mainData", 1));
        PPtr<Object> quality(manager.GetInstanceIDFromPathAndLocalID("mainData", 2));
        PPtr<Object> build(manager.GetInstanceIDFromPathAndLocalID("mainData", 3));
        // Nothing above loads the objects explicitly; they have to be there once the PPtr is
        // converted to a pointer. The asserts guard the casts that follow.
        ASSERT_NE(static_cast<Object*>(player), nullptr) << big;
        ASSERT_NE(static_cast<Object*>(quality), nullptr) << big;
        ASSERT_NE(static_cast<Object*>(build), nullptr) << big;
        EXPECT_EQ(static_cast<PlayerSettings*>(static_cast<Object*>(player))->productName, "Rocket Game") << big;
        EXPECT_TRUE(static_cast<PlayerSettings*>(static_cast<Object*>(player))->forceSingleInstance) << big;
        EXPECT_EQ(static_cast<QualitySettings*>(static_cast<Object*>(quality))->GetLevels()[1].name, "High") << big;
        EXPECT_EQ(static_cast<QualitySettings*>(static_cast<Object*>(quality))->GetStrippedMaximumLODLevel(), 2) << big;
        EXPECT_EQ(static_cast<BuildSettings*>(static_cast<Object*>(build))->GetClassHash(114), 0xFEDCBA98u) << big;
        EXPECT_EQ(static_cast<BuildSettings*>(static_cast<Object*>(build))->m_Version, "4.5.1f3") << big;
        // The loaded objects go before the manager they came from, so none are left over when the
        // next byte order is read.
        for (Object* object : {static_cast<Object*>(player), static_cast<Object*>(quality), static_cast<Object*>(build)})
            Object::DestroyLocked(object);
        DestroyPersistentObjectManager();
    }
    std::string command = "rm -rf '" + folder + "'";
    EXPECT_EQ(system(command.c_str()), 0);
}

// Older PlayerSettings data named the web sizes "defaultWebScreenWidth" and
// "defaultWebScreenHeight".
struct OldWebSizes
{
    int defaultWebScreenWidth = 640;
    int defaultWebScreenHeight = 480;
    // Gives the tree the type name of the real class, so the old data passes for a PlayerSettings
    // record.
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(defaultWebScreenWidth, "defaultWebScreenWidth");
        transfer.Transfer(defaultWebScreenHeight, "defaultWebScreenHeight");
    }
};

TEST_F(SettingsRecordTest, OldWebSizeNamesFillTheWebSizes)
{
    OldWebSizes old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    PlayerSettings* settings = Make<PlayerSettings>();
    // This reader is given the stored tree and matches fields by name, so a record with only two
    // fields can still fill a full PlayerSettings.
    SafeReadFromBytes(WriteToBytes(old), tree, *settings);
    EXPECT_EQ(settings->defaultScreenWidthWeb, 640);
    EXPECT_EQ(settings->defaultScreenHeightWeb, 480);
    EXPECT_EQ(settings->defaultScreenWidth, 1024); // absent: the default stays
}

TEST_F(SettingsRecordTest, PlayerSettingsDefaultsAspectRatiosAndConsistency)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    EXPECT_EQ(settings->iPhoneBundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(settings->defaultScreenWidth, 1024);
    EXPECT_EQ(settings->defaultScreenHeight, 768);
    EXPECT_TRUE(settings->usePlayerLog);
    EXPECT_FALSE(settings->forceSingleInstance);

    // Each row switches "5:4" and "Others" and tries one size. "Others" counts only when no known
    // ratio matches: 1280x1024 is 1.25 and stays refused while 5:4 is off, but 2560x1080, about
    // 2.37, is allowed.
    struct
    {
        bool fiveByFour, others;
        int width, height;
        bool allowed;
    } cases[] = {
        {true, false, 1280, 1024, true},   // 1.25 matches 5:4
        {false, true, 1280, 1024, false},  // matched only a disabled ratio
        {true, true, 2560, 1080, true},    // no ratio: "Others"
        {true, false, 2560, 1080, false},
        {true, true, 1280, 0, true},       // height 0 matches nothing
        {true, false, 1280, 0, false},
    };
    for (const auto& c : cases)
    {
        // Only these two entries change between rows; the remaining ratios keep their defaults
        // throughout.
        settings->m_SupportedAspectRatios.ratios[2] = c.fiveByFour;
        settings->m_SupportedAspectRatios.ratios[0] = c.others;
        EXPECT_EQ(settings->IsAspectRatioAllowed(c.width, c.height), c.allowed) << c.width << "x" << c.height;
    }

    settings->m_ActiveColorSpace = 7;
    settings->m_RenderingPath = -3;
    // Out-of-range values are brought back into range rather than rejected: 7 becomes 1 and -3
    // becomes 0.
    settings->CheckConsistency();
    EXPECT_EQ(settings->m_ActiveColorSpace, 1);
    EXPECT_EQ(settings->m_RenderingPath, 0);
    // The argument can overrule the setting: with the stored colour space at 1, false still gives
    // 0.
    EXPECT_EQ(settings->GetActiveColorSpace(false), 0);
    EXPECT_EQ(settings->GetActiveColorSpace(true), 1);
    // Make only creates the object; the global getter finds a manager only after it is placed in
    // its slot.
    EXPECT_EQ(GetPlayerSettings(), nullptr); // not installed
}

// The writer's "mainData" read by the player's own start-up: the three
// managers arrive in their slots with the values the writer gave them.
class SettingsStartupTest : public ::testing::Test
{
protected:
    // The base is the plain gtest class, since the test starts and shuts down the engine itself.
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        m_Folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/settings_XXXXXX";
        ASSERT_NE(mkdtemp(&m_Folder[0]), nullptr);
    }
    // Runs even when an ASSERT ends the test body early, so the folder is removed in that case
    // too.
    void TearDown() override
    {
        std::string command = "rm -rf '" + m_Folder + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    std::string m_Folder;
};

TEST_F(SettingsStartupTest, TheWritersManagersAreLoadedIntoTheirSlots)
{
    // Only three values are changed; the level list, version and quality levels checked below come
    // from the default description.
    DataFolderDescription description = DefaultDataFolderDescription();
    description.companyName = "Writer Co";
    description.productName = "Written Game";
    description.defaultScreenWidth = 800;
    ASSERT_TRUE(WriteDataFolder(m_Folder, description));
    // The data folder must be complete by now, as start-up reads its managers from there; the
    // graphics step comes second.
    ASSERT_TRUE(PlayerInitEngineNoGraphics(m_Folder, m_Folder));
    ASSERT_TRUE(PlayerInitEngineGraphics());

    PlayerSettings* settings = GetPlayerSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->companyName, "Writer Co");
    EXPECT_EQ(settings->productName, "Written Game");
    EXPECT_EQ(settings->defaultScreenWidth, 800);
    BuildSettings* build = GetBuildSettings();
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->GetLevelCount(), 3);
    EXPECT_EQ(build->GetLevelName(1), "Level1");
    EXPECT_EQ(build->GetLevelFileName(2), "level1");
    EXPECT_EQ(build->m_Version, "4.5.1f3");
    QualitySettings* quality = GetQualitySettings();
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->GetNames(),
              (std::vector<std::string>{"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"}));
    // Counted from zero, so 3 is "Good" in the list above.
    EXPECT_EQ(quality->GetCurrentIndex(), 3);

    // Levels by the build's names and files: "LEVEL2" is level 2, in "level1".
    LoadFirstScene();
    EXPECT_EQ(GetLoadedLevelName(), "Main");
    // The level is chosen by name, with -1 passed in place of an index.
    AsyncOperation* operation = LoadLevelAsync("LEVEL2", -1, false);
    ASSERT_NE(operation, nullptr);
    // The load is asynchronous, so the queue has to be drained before the loaded level can be
    // checked.
    GetPreloadQueue().WaitForAllOperations();
    // Gives up the caller's hold on the operation, which is not touched again after this.
    operation->Release();
    EXPECT_EQ(GetLoadedLevel(), 2);
    EXPECT_EQ(GetLoadedLevelName(), "Level2");
    EXPECT_EQ(GetLevelCount(), 3);
    PlayerShutdownEngine();
    // Shutdown has to empty the manager slots, so the getter returns null again.
    EXPECT_EQ(GetPlayerSettings(), nullptr);
}
} // namespace
