// The stored form of MonoBehaviour: fixtures typed byte by byte in both byte
// orders, read by the streamed readers and written back, and the field names
// and types of its layout. No runtime is started: the script reference is
// null, so no instance is bound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace
{
typedef std::vector<UInt8> Bytes;

Bytes U32(uint32_t value, bool big)
{
    Bytes out(4);
    for (int i = 0; i < 4; ++i)
        out[size_t(big ? 3 - i : i)] = UInt8(value >> (8 * i));
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
} // namespace

TEST(MonoBehaviourForm, HandTypedFixturesInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // m_GameObject (file id, path id), m_Enabled and its padding to 4,
        // m_Script (file id, path id), m_Name (length, bytes, padding).
        const Bytes bytes = Join({U32(0, big), U32(0, big), Bytes {0, 0, 0, 0}, U32(0, big), U32(0, big), U32(5, big),
                                  Bytes {'S', 'k', 'i', 'n', 's', 0, 0, 0}});
        ASSERT_EQ(bytes.size(), 8u + 4u + 8u + 12u);
        MonoBehaviour behaviour(kMemBaseObject, 0);
        EXPECT_TRUE(behaviour.GetEnabled()) << "a new script behaviour starts switched on";
        const size_t end = big ? ReadFromBytes<true>(bytes, behaviour) : ReadFromBytes<false>(bytes, behaviour);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_FALSE(behaviour.GetEnabled());
        EXPECT_STREQ(behaviour.GetName(), "Skins") << "the stored name without a game object";
        EXPECT_TRUE(behaviour.GetScript().IsNull());
        EXPECT_EQ(behaviour.GetInstance(), nullptr);
        EXPECT_EQ(behaviour.GetScriptKind(), -1);
        if (!big)
            EXPECT_EQ(WriteToBytes(behaviour), bytes) << "written as typed";
    }
}

TEST(MonoBehaviourForm, TheLayoutNamesTheBehaviourFieldsThenTheScriptAndTheName)
{
    MonoBehaviour behaviour(kMemBaseObject, 0);
    TypeTree tree;
    BuildTypeTree(behaviour, tree);
    const char* const names[] = {"m_GameObject", "m_Enabled", "m_Script", "m_Name"};
    const char* const types[] = {"PPtr<GameObject>", "UInt8", "PPtr<MonoScript>", "string"};
    ASSERT_EQ(tree.m_Children.size(), 4u);
    size_t i = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        EXPECT_EQ(child.m_Name, names[i]);
        EXPECT_EQ(child.m_Type, types[i]);
        if (i == 1)
            EXPECT_EQ(child.m_MetaFlag & 0x101, 0x101);
        if (i == 3)
            EXPECT_EQ(child.m_MetaFlag & 0x4000, 0x4000) << "aligned after the name";
        ++i;
    }
}
