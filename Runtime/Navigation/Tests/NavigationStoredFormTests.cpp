// The stored forms of the navigation classes, typed by hand from their field
// lists in both byte orders, read by the streamed reader and written back.
// Behaviours start with their game object (file id, path id) and the
// enabled byte padded to 4.

#include <limits>

#include "Runtime/Navigation/Library/TiledNavMesh.h"
#include "Runtime/Navigation/Tests/HandTypedNavMesh.h"
#include "Runtime/Navigation/Tests/NavigationTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

namespace navtest
{
namespace
{
// The game object reference is null (both ids 0), because these objects are read without one. With
// the enabled byte and its padding the head is 12 bytes, so the fields after it start aligned.
Bytes BehaviourHead(bool big)
{
    return Join({U32(0, big), U32(0, big), Bytes {1, 0, 0, 0}});
}

// The count is the text's own length, without padding. "Water" gives 4 + 5 = 9 bytes, filled with
// zeros to 12; "Jump" is 8 already, and an empty text is just its four count bytes. Padding is
// measured from the start of this text, so it must be joined at an offset that is a multiple of 4.
Bytes AlignedText(const std::string& text, bool big)
{
    Bytes out = Join({U32(uint32_t(text.size()), big), Bytes(text.begin(), text.end())});
    while (out.size() % 4)
        out.push_back(0);
    return out;
}

// Makes an object that belongs to no game object or scene. The caller owns it and must end with
// Object::Delete.
template <class T>
T& Loose()
{
    return *static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Does the reading half only: the reader must consume exactly the typed bytes, so a field too
// many, too few or wrongly aligned shows up as a different count. The writing half is compared
// separately through Written.
template <class T>
void ExpectRoundTrip(const Bytes& bytes, bool big, T& object)
{
    EXPECT_EQ(bytes.size(), big ? ReadFromBytes<true>(bytes, object) : ReadFromBytes<false>(bytes, object));
}

template <class T>
Bytes Written(bool big, T& object)
{
    // The byte order is a template argument of the writer, so the run-time flag has to choose
    // between two instantiations.
    return big ? WriteToBytesInOrder<true>(object) : WriteToBytesInOrder<false>(object);
}
} // namespace

class NavigationStoredFormTest : public NavigationTest
{
};

TEST_F(NavigationStoredFormTest, TheNavMeshKeepsItsBlobInThisMachinesOrderAndItsHeightmaps)
{
    // Whatever order the file has, the blob held in memory must equal this one, so the expectation
    // relies on a little-endian machine.
    const Bytes little = HandTypedWallSet(false);
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes blob = HandTypedWallSet(big);
        // The blob is 48 bytes of set header, tile reference and size plus a tile of 1048, which
        // makes 1096, a multiple of 4, so no padding follows it. The one heightmap after it is a
        // position and a null terrain reference.
        const Bytes bytes = Join({AlignedText("Walkable", big), U32(uint32_t(blob.size()), big), blob, // 1096: aligned
                                  U32(1, big), Floats({1.0f, 2.0f, 3.0f}, big), U32(0, big), U32(0, big)});
        NavMesh& mesh = Loose<NavMesh>();
        ExpectRoundTrip(bytes, big, mesh);
        EXPECT_STREQ(mesh.GetName(), "Walkable");
        ASSERT_EQ(mesh.GetMeshData().size(), little.size());
        EXPECT_TRUE(std::equal(little.begin(), little.end(), mesh.GetMeshData().begin()));
        ASSERT_EQ(mesh.GetHeightmaps().size(), 1u);
        EXPECT_EQ(mesh.GetHeightmaps()[0].position, Vector3f(1.0f, 2.0f, 3.0f));
        // In the big-endian pass the writer has to turn the blob back to file order. The wake-up
        // below still builds from the same object, so writing must leave the blob in memory
        // usable.
        EXPECT_EQ(Written(big, mesh), bytes);
        // The wake-up builds the mesh from the blob: one tile, the query's
        // box from the tile's agent (radius 0.25, height 2).
        mesh.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        ASSERT_NE(mesh.GetTiledNavMesh(), nullptr);
        EXPECT_EQ(mesh.GetTiledNavMesh()->GetTileCount(), 1);
        EXPECT_EQ(mesh.GetQueryExtents(), Vector3f(0.25f, 2.0f, 0.25f));
        // Heightmaps ask for exact heights (the climb 0.5 raises the point by 0.525).
        ASSERT_NE(mesh.GetHeightProvider(), nullptr);
        Object::Delete(&mesh);
    }
}

TEST_F(NavigationStoredFormTest, ABlobThatCannotBeTurnedIsReportedAndKeptAsRead)
{
    // Four bytes cannot hold even the 40-byte header of a set, so there is nothing to turn. The
    // big-endian form matters, since little-endian data needs no turning on this machine.
    const Bytes bytes = Join({AlignedText("", true), U32(4, true), Bytes {1, 2, 3, 4}, U32(0, true)});
    NavMesh& mesh = Loose<NavMesh>();
    // The failed turn must not stop the read: all 16 bytes are still consumed.
    ExpectRoundTrip(bytes, true, mesh);
    EXPECT_EQ(m_Log.Count("!dtNavMeshSetSwapEndian (&data[0], data.size ())"), 1u);
    ASSERT_EQ(mesh.GetMeshData().size(), 4u);
    // A plain word swap would have put 4 first.
    EXPECT_EQ(mesh.GetMeshData()[0], 1);
    Object::Delete(&mesh);
}

TEST_F(NavigationStoredFormTest, TheSettingsNameTheirMesh)
{
    for (bool big : {false, true})
    {
        // A null reference is the same eight zero bytes in both orders, so this pins the length
        // and the null result.
        const Bytes bytes = Join({U32(0, big), U32(0, big)});
        NavMeshSettings& settings = Loose<NavMeshSettings>();
        ExpectRoundTrip(bytes, big, settings);
        EXPECT_TRUE(settings.GetNavMesh().IsNull());
        EXPECT_EQ(Written(big, settings), bytes);
        Object::Delete(&settings);
    }
}

TEST_F(NavigationStoredFormTest, TheLayersAreThirtyTwoNamedRecordsWithTheirDefaults)
{
    // Shared by both passes, so writing in one order must not change what the next pass writes.
    NavMeshLayers& fresh = Loose<NavMeshLayers>();
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Bytes defaults = Join({AlignedText("Default", big), F32(1.0f, big), I32(2, big), AlignedText("Not Walkable", big),
                               F32(1.0f, big), I32(0, big), AlignedText("Jump", big), F32(2.0f, big), I32(2, big)});
        // The 29 user layers start unnamed, with cost 1 and edit type 3.
        for (int i = 3; i < 32; ++i)
            defaults = Join({defaults, AlignedText("", big), F32(1.0f, big), I32(3, big)});
        EXPECT_EQ(Written(big, fresh), defaults);

        // "Water" takes 12 bytes where an empty name takes 4, so every later record moves by 8 and
        // the reader has to follow the lengths.
        const Bytes custom = Join({AlignedText("Water", big), F32(3.5f, big), I32(3, big)});
        // Record 3 ("User Layer 0") after the three built-in ones.
        Bytes head = Join({AlignedText("Default", big), F32(1.0f, big), I32(2, big), AlignedText("Not Walkable", big),
                           F32(1.0f, big), I32(0, big), AlignedText("Jump", big), F32(2.0f, big), I32(2, big), custom});
        for (int i = 4; i < 32; ++i)
            head = Join({head, AlignedText("", big), F32(1.0f, big), I32(3, big)});
        NavMeshLayers& layers = Loose<NavMeshLayers>();
        ExpectRoundTrip(head, big, layers);
        EXPECT_EQ(layers.GetNavMeshLayerFromName("Water"), 3);
        EXPECT_EQ(layers.GetLayerCost(3), 3.5f);
        EXPECT_EQ(Written(big, layers), head);
        Object::Delete(&layers);
    }
    Object::Delete(&fresh);
}

TEST_F(NavigationStoredFormTest, TheLayersTypeTreeNamesItsRecordsAndLocksWhatTheEditTypeKeepsShut)
{
    NavMeshLayers& layers = Loose<NavMeshLayers>();
    TypeTree tree;
    BuildTypeTree(layers, tree);
    const TypeTree* builtin = nullptr;
    const TypeTree* user = nullptr;
    for (const TypeTree& child : tree.m_Children)
    {
        // Built-in records are numbered by layer index, so this is "Not Walkable"; user records
        // count from layer 3, so "User Layer 28" is index 31, the last one.
        if (child.m_Name == "Built-in Layer 1")
            builtin = &child;
        if (child.m_Name == "User Layer 28")
            user = &child;
    }
    ASSERT_NE(builtin, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(builtin->m_Type, "NavMeshLayerData");
    // "Not Walkable" (edit type 0): name and cost locked; a user layer (3):
    // both open. The edit type itself always carries 0x11.
    auto flagsOf = [](const TypeTree& record, const char* name) {
        for (const TypeTree& field : record.m_Children)
            if (field.m_Name == name)
                return field.m_MetaFlag & 0x11u;
        // No masked value can equal this, so a missing field fails the checks instead of passing
        // as an open one (0).
        return 0xffffffffu;
    };
    EXPECT_EQ(flagsOf(*builtin, "name"), 0x10u);
    EXPECT_EQ(flagsOf(*builtin, "cost"), 0x10u);
    EXPECT_EQ(flagsOf(*builtin, "editType"), 0x11u);
    EXPECT_EQ(flagsOf(*user, "name"), 0u);
    EXPECT_EQ(flagsOf(*user, "cost"), 0u);
    Object::Delete(&layers);
}

TEST_F(NavigationStoredFormTest, TheAgentObstacleAndLinkFieldsReadAndWriteInBothOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // Wherever the defaults test below lists a default, the value here differs from it, so a
        // field the reader skips cannot pass unnoticed.
        const Bytes agentBytes =
            Join({BehaviourHead(big), F32(0.75f, big), F32(4.5f, big), F32(9.0f, big), I32(30, big), F32(240.0f, big),
                  F32(0.25f, big), Bytes {0, 1, 0, 0}, // no traversal, braking, no repath, aligned
                  F32(1.5f, big), F32(0.1f, big), U32(0x5u, big), I32(2, big)});
        NavMeshAgent& agent = Loose<NavMeshAgent>();
        ExpectRoundTrip(agentBytes, big, agent);
        EXPECT_EQ(agent.GetRadius(), 0.75f);
        EXPECT_EQ(agent.GetSpeed(), 4.5f);
        EXPECT_EQ(agent.GetAcceleration(), 9.0f);
        EXPECT_EQ(agent.GetAvoidancePriority(), 30);
        EXPECT_EQ(agent.GetAngularSpeed(), 240.0f);
        EXPECT_EQ(agent.GetStoppingDistance(), 0.25f);
        EXPECT_FALSE(agent.GetAutoTraverseOffMeshLink());
        EXPECT_TRUE(agent.GetAutoBraking());
        EXPECT_FALSE(agent.GetAutoRepath());
        EXPECT_EQ(agent.GetHeight(), 1.5f);
        EXPECT_EQ(agent.GetBaseOffset(), 0.1f);
        EXPECT_EQ(agent.GetWalkableMask(), 5u);
        EXPECT_EQ(agent.GetObstacleAvoidanceType(), 2);
        // The stored 30 comes out as 69, which fits 99 - 30: the priority is converted on its way
        // to the crowd, not copied.
        EXPECT_EQ(agent.BuildCrowdParams().avoidancePriority, 69);
        EXPECT_EQ(Written(big, agent), agentBytes);

        // The carving byte ends the record without padding, 25 bytes in all, and the writer must
        // not add any.
        const Bytes obstacleBytes = Join({BehaviourHead(big), F32(1.5f, big), F32(3.0f, big), F32(0.5f, big), Bytes {1}});
        NavMeshObstacle& obstacle = Loose<NavMeshObstacle>();
        ExpectRoundTrip(obstacleBytes, big, obstacle);
        EXPECT_EQ(obstacle.GetRadius(), 1.5f);
        EXPECT_EQ(obstacle.GetHeight(), 3.0f);
        EXPECT_EQ(obstacle.GetCarvingMoveThreshold(), 0.5f);
        EXPECT_TRUE(obstacle.GetCarving());
        EXPECT_EQ(Written(big, obstacle), obstacleBytes);

        // The four zero words after the layer have no getter check; only the byte count and the
        // rewritten bytes cover them. The record ends unpadded at 43 bytes.
        const Bytes linkBytes = Join({BehaviourHead(big), U32(2, big), U32(0, big), U32(0, big), U32(0, big), U32(0, big),
                                      U32(0x1234u, big), F32(7.5f, big), Bytes {0, 1, 1}});
        OffMeshLink& link = Loose<OffMeshLink>();
        ExpectRoundTrip(linkBytes, big, link);
        EXPECT_EQ(link.GetNavMeshLayer(), 2u);
        EXPECT_EQ(link.GetBakedConnection(), 0x1234u);
        EXPECT_EQ(link.GetCostOverride(), 7.5f);
        EXPECT_FALSE(link.GetBiDirectional());
        EXPECT_TRUE(link.GetActivated());
        EXPECT_TRUE(link.GetAutoUpdatePositions());
        EXPECT_EQ(Written(big, link), linkBytes);

        Object::Delete(&agent);
        Object::Delete(&obstacle);
        Object::Delete(&link);
    }
}

TEST_F(NavigationStoredFormTest, NewComponentsHaveTheirDefaults)
{
    NavMeshAgent& agent = Loose<NavMeshAgent>();
    EXPECT_EQ(agent.GetRadius(), 0.5f);
    EXPECT_EQ(agent.GetSpeed(), 3.5f);
    EXPECT_EQ(agent.GetAcceleration(), 8.0f);
    EXPECT_EQ(agent.GetAvoidancePriority(), 50);
    EXPECT_EQ(agent.GetAngularSpeed(), 120.0f);
    EXPECT_EQ(agent.GetHeight(), 2.0f);
    EXPECT_EQ(agent.GetWalkableMask(), 0xFFFFFFFFu);
    EXPECT_EQ(agent.GetObstacleAvoidanceType(), 4);
    EXPECT_TRUE(agent.GetUpdatePosition());
    EXPECT_TRUE(agent.GetUpdateRotation());
    OffMeshLink& link = Loose<OffMeshLink>();
    EXPECT_EQ(link.GetCostOverride(), -1.0f);
    EXPECT_TRUE(link.GetBiDirectional());
    EXPECT_TRUE(link.GetActivated());
    EXPECT_FALSE(link.GetAutoUpdatePositions());
    // Infinite distance and hit 0 are also what a failed SamplePosition leaves behind, so a fresh
    // hit reads as no result.
    NavMeshHit hit;
    EXPECT_EQ(hit.position.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(hit.distance, std::numeric_limits<float>::infinity());
    EXPECT_EQ(hit.mask, 0);
    EXPECT_EQ(hit.hit, 0);
    // A fresh path is the invalid one that an agent's SetPath refuses.
    NavMeshPath path;
    EXPECT_EQ(path.status, NavMeshPath::kPathInvalid);
    EXPECT_EQ(path.polygonCount, 0);
    Object::Delete(&agent);
    Object::Delete(&link);
}
} // namespace navtest
