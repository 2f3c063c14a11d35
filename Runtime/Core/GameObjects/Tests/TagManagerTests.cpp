/*
 * Checks how a tag manager is filled from stored data and what the free lookup functions for tags,
 * layers and sorting layers answer afterwards. StoredTagManager describes the stored fields
 * independently of the manager, so writing one and reading the other compares two descriptions of
 * the same layout. The usual path is the fixture's Read: it turns such a value into bytes, reads
 * them into a new manager and puts that into the manager slot. The sorting-layer lookups depend on
 * that slot, and TearDown resets it after each test.
 */
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/Tests/GameObjectTestFixture.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace gotest
{
namespace
{
// The stored form of a tag manager, typed from the layout: the tag list,
// 32 layer names, the sorting layers.
struct StoredTagManager
{
    std::vector<std::string> tags;
    std::string layers[32];
    std::vector<SortingLayerEntry> sortingLayers;

    static const char* GetTypeString() { return "TagManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // The plain byte form holds no field names, so the order of these calls is the layout: it
        // has to match the order in which the manager reads.
        transfer.Transfer(tags, "tags");
        for (int i = 0; i < 32; ++i)
            transfer.Transfer(layers[i], Format(i < 8 ? "Builtin Layer %d" : "User Layer %d", i).c_str());
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

// A stored tree holding only the sorting layers.
struct OnlySorting
{
    std::vector<SortingLayerEntry> sortingLayers;
    // The same type name as the full form, so the stored tree passes for a tag manager that merely
    // lacks the tags and layers.
    static const char* GetTypeString() { return "TagManager"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(sortingLayers, "m_SortingLayers"); }
};

SortingLayerEntry Entry(const char* name, unsigned user, unsigned unique)
{
    SortingLayerEntry e;
    e.name = name;
    e.userID = user;
    e.uniqueID = unique;
    return e;
}
} // namespace

class TagManagerTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        // The manager slots outlive a single test, so they are reset here, before the base
        // fixture's own teardown.
        ResetManagerContext();
        GameObjectTest::TearDown();
    }
    // Read into a new tag manager, installed in its manager slot as the
    // engine's start-up does.
    TagManager* Read(StoredTagManager& stored)
    {
        std::vector<UInt8> bytes = WriteToBytes(stored);
        TagManager* manager = static_cast<TagManager*>(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
        ReadFromBytes<false>(bytes, *manager);
        // A second Read in one test replaces the manager in the slot, and the sorting-layer
        // lookups then answer from the new one.
        SetGameManagerAt(kTagManagerSlot, manager);
        return manager;
    }
};

TEST_F(TagManagerTest, StoredTagsGetIdsFrom20000AndWriteBackWithATrailingEmptyName)
{
    StoredTagManager stored;
    stored.tags = {"Enemy", "Pickup"};
    TagManager* manager = Read(stored);
    // A stored tag's id is 20000 plus its position in the list.
    EXPECT_EQ(TagNameToID("Enemy"), 20000);
    EXPECT_EQ(TagNameToID("Pickup"), 20001);
    EXPECT_EQ(TagNameToID("Nothing"), -1);
    // Id 4 is a gap: it has no name although 5, 6 and 7 belong to built-in tags.
    EXPECT_EQ(TagIDToName(4), "");
    EXPECT_EQ(TagIDToName(7), "GameController");
    EXPECT_EQ(TagNameToID("Untagged"), 0);

    StoredTagManager written;
    // Reads the manager's own output through the independent description, which checks the writing
    // side.
    ReadFromBytes<false>(WriteToBytes(*manager), written);
    EXPECT_EQ(written.tags, (std::vector<std::string> {"Enemy", "Pickup", ""}));
    TagManager* again = Read(written);
    StoredTagManager second;
    ReadFromBytes<false>(WriteToBytes(*again), second);
    // The trailing empty name does not pile up: a second round trip still gives three entries, not
    // four, and the empty entry causes no report.
    EXPECT_EQ(second.tags, (std::vector<std::string> {"Enemy", "Pickup", ""}));
    EXPECT_EQ(CapturedLog::Messages().size(), 0u);
}

TEST_F(TagManagerTest, LayersAndDuplicateNames)
{
    StoredTagManager stored;
    stored.tags = {"Player"};
    stored.layers[3] = "Ignored";
    stored.layers[8] = "Ground";
    stored.layers[9] = "Ground";
    Read(stored);
    // Indices below 8 are reserved for built-in layers, so the name stored for layer 3 is dropped
    // in both directions.
    EXPECT_EQ(LayerNumberToName(3), "");
    EXPECT_EQ(LayerNameToNumber("Ignored"), -1);
    EXPECT_EQ(LayerNumberToName(0), "Default");
    EXPECT_EQ(LayerNameToNumber("Ignore Raycast"), 2);
    EXPECT_EQ(LayerNumberToName(8), "Ground");
    EXPECT_EQ(LayerNumberToName(9), "Ground");
    // When two layers share a name, the lower number wins the lookup by name. Layer 9 keeps its
    // name but can be reached by number alone.
    EXPECT_EQ(LayerNameToNumber("Ground"), 8);
    EXPECT_EQ(CapturedLog::Count("Default GameObject BitMask: Ground already registered"), 1u);
    EXPECT_EQ(LayerNumberToName(31), "");
    // 31 is the last valid layer. Both calls give an empty name, but the single report comes from
    // 32.
    EXPECT_EQ(LayerNumberToName(32), "");
    EXPECT_EQ(CapturedLog::Count("Layer index out of bounds"), 1u);
    // A stored tag named like a built-in one.
    EXPECT_EQ(CapturedLog::Count("Default GameObject Tag: Player already registered"), 1u);
    // The name leads to the built-in id 6, while the stored duplicate keeps its place at 20000 and
    // can still be looked up by id.
    EXPECT_EQ(TagNameToID("Player"), 6);
    EXPECT_EQ(TagIDToName(20000), "Player");
}

TEST_F(TagManagerTest, SortingLayersAroundTheDefault)
{
    StoredTagManager stored;
    stored.sortingLayers = {Entry("Back", 5, 50), Entry("Middle", 0, 0), Entry("Front", 7, 70)};
    TagManager* manager = Read(stored);
    // The entry with both ids 0 is the default. A layer's value is its index minus the default's:
    // Back is 0 - 1 = -1, Middle 0, Front 2 - 1 = 1.
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(SortingLayerValueForUniqueID(50), -1);
    EXPECT_EQ(SortingLayerValueForUniqueID(0), 0);
    EXPECT_EQ(SortingLayerValueForUniqueID(70), 1);
    // An unknown id gives 0, the same value as the default layer, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(SortingLayerValueForUniqueID(99), 0);
    EXPECT_EQ(SortingLayerNameAt(-1), "Back");
    // Valid values here run from -1 to 1; outside them the name is empty and the unique id is 0.
    EXPECT_EQ(SortingLayerNameAt(2), "");
    EXPECT_EQ(SortingLayerUniqueIDAt(1), 70u);
    EXPECT_EQ(SortingLayerUserIDAt(-1), 5u);
    EXPECT_EQ(SortingLayerUniqueIDAt(-2), 0u);
    EXPECT_EQ(SortingLayerUniqueIDForUserID(7), 70u);
    EXPECT_EQ(SortingLayerValueForName("Front"), 1);
    EXPECT_EQ(SortingLayerValueForName(""), 0);

    // Without a default entry: "Default" (0, 0) is put first.
    StoredTagManager noDefault;
    noDefault.sortingLayers = {Entry("Back", 5, 50), Entry("Front", 7, 70)};
    manager = Read(noDefault);
    ASSERT_EQ(manager->GetSortingLayers().size(), 3u);
    EXPECT_EQ(manager->GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(manager->GetDefaultSortingLayerIndex(), 0);
    // With the default at index 0, Front has the value 2 - 0 = 2, and Back, which was below the
    // default before, is now above it.
    EXPECT_EQ(SortingLayerValueForUniqueID(70), 2);
}

TEST_F(TagManagerTest, SafeReadKeepsDefaultsForAbsentFields)
{
    OnlySorting stored;
    stored.sortingLayers = {Entry("Only", 3, 30)};
    TypeTree tree;
    BuildTypeTree(stored, tree);
    std::vector<UInt8> bytes = WriteToBytes(stored);
    // This manager is not put into the slot, so its sorting layers are read from the object
    // itself. The tag and layer lookups work without it.
    TagManager* manager = static_cast<TagManager*>(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    SafeReadFromBytes(bytes, tree, *manager);
    EXPECT_EQ(TagNameToID("MainCamera"), 5);
    EXPECT_EQ(TagIDToName(20000), "");
    EXPECT_EQ(LayerNumberToName(4), "Water");
    // The stored entry plus the "Default" one put in front of it.
    ASSERT_EQ(manager->GetSortingLayers().size(), 2u);
    EXPECT_EQ(manager->GetSortingLayers()[1].name, "Only");
}

// The tag manager is a global game manager (its name is its class's), and the
// sorting-layer lookups follow manager slot 2, not whichever tag manager was
// made last: one made and destroyed meanwhile changes nothing.
TEST_F(TagManagerTest, LookupsFollowTheManagerSlotAndTheManagerIsAGlobalManager)
{
    StoredTagManager stored;
    stored.sortingLayers = {Entry("Back", 5, 50), Entry("Middle", 0, 0), Entry("Front", 7, 70)};
    TagManager* manager = Read(stored);
    EXPECT_STREQ(manager->GetName(), "TagManager");
    // The cast to Object first makes this a check of the object's real type at run time and not
    // just of the declared one.
    EXPECT_NE(dynamic_cast<GlobalGameManager*>(static_cast<Object*>(manager)), nullptr);

    Object* other = Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(GetTagManagerPtr(), manager);
    EXPECT_EQ(SortingLayerValueForUniqueID(70), 1);
    // Destroying a tag manager must empty the slot only if the slot holds that very manager.
    Object::DestroyByInstanceID(other->GetInstanceID());
    EXPECT_EQ(GetTagManagerPtr(), manager);
    EXPECT_EQ(SortingLayerValueForUniqueID(70), 1);
    EXPECT_EQ(SortingLayerNameAt(-1), "Back");

    // Destroyed, the slot empties and the lookups answer their failure values.
    Object::DestroyByInstanceID(manager->GetInstanceID());
    EXPECT_EQ(GetTagManagerPtr(), nullptr);
    EXPECT_EQ(SortingLayerValueForUniqueID(70), 0);
}
} // namespace gotest
