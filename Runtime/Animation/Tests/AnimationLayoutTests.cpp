// The Animation component's stored form typed by hand in both byte orders,
// and version 2's culling flag read under its old and older names.

#include <cstring>

#include "Runtime/Animation/Tests/LegacyAnimationFixture.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace animation_layout_tests
{
using namespace legacytest;

// Lays out an Animation component's stored bytes by hand, reads them into fresh components and
// compares the fields, and in one test the bytes written back. PutU32 and PutBytes append to one
// growing vector, so the order of the calls is the layout. AnimationBytes gives the part both
// tests share and leaves the culling field to the caller. One test then reads through the streamed
// reader, the other through a reader led by an edited type tree.
void PutU32(std::vector<UInt8>& out, uint32_t v, bool big)
{
    // The shifts fix the byte order whatever the host's is: 2 becomes 00 00 00 02 when big (shifts
    // 24, 16, 8, 0) and 02 00 00 00 otherwise.
    for (int i = 0; i < 4; ++i)
        out.push_back(UInt8(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}
void PutBytes(std::vector<UInt8>& out, std::initializer_list<UInt8> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Enabled, no default clip, two empty clip slots, wrap mode 2, not playing
// automatically, animating in the fixed step, the tail given.
std::vector<UInt8> AnimationBytes(bool big, std::initializer_list<UInt8> tail)
{
    std::vector<UInt8> b;
    PutU32(b, 0, big); // m_GameObject: m_FileID
    PutU32(b, 0, big); // m_PathID
    // One byte of flag and three of padding, so the next field starts at offset 12. Single bytes
    // have no order, so `big` plays no part.
    PutBytes(b, {0x01, 0x00, 0x00, 0x00}); // m_Enabled, aligned
    PutU32(b, 0, big); // m_Animation: m_FileID
    PutU32(b, 0, big); // m_PathID
    PutU32(b, 2, big); // m_Animations: two entries
    // Each entry is a file id and a path id, so two entries take four words.
    for (int i = 0; i < 4; ++i)
        PutU32(b, 0, big);
    PutU32(b, 2, big); // m_WrapMode
    // The two flags sit side by side and are padded once, after the second. This brings the shared
    // part to 48 bytes.
    PutBytes(b, {0x00, 0x01, 0x00, 0x00}); // m_PlayAutomatically, m_AnimatePhysics, aligned
    PutBytes(b, tail);
    return b;
}

size_t ReadStreamed(Object& object, const std::vector<UInt8>& bytes, bool big)
{
    MemoryStreamReader provider(bytes);
    if (big)
    {
        // The swapping reader is chosen by template argument and flag together, which is why the
        // two orders need separate branches.
        StreamedBinaryRead<true> reader(kTransferSwapEndian);
        reader.Init(provider, 0, bytes.size());
        object.VirtualRedirectTransfer(reader);
        // The caller compares this position with the byte count, so a layout that stops early or
        // runs on fails even if the fields look right.
        return reader.End();
    }
    StreamedBinaryRead<false> reader(0);
    reader.Init(provider, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    return reader.End();
}

Animation& LooseAnimation()
{
    // A new component for each pass, so values read in an earlier pass cannot satisfy the checks.
    return *static_cast<Animation*>(Object::Produce(ClassID::Animation, 0, kMemAnimation, kCreateObjectDefault));
}

TEST_F(LegacyAnimationTest, TheStoredComponentReadsInBothByteOrdersAndWritesBackAsStored)
{
    for (bool big : {false, true})
    {
        // A stored 3 is expected to read as 1, the same as a stored 1.
        for (UInt8 culling : {UInt8(1), UInt8(3)})
        {
            Animation& animation = LooseAnimation();
            std::vector<UInt8> bytes = AnimationBytes(big, {});
            PutU32(bytes, culling, big);
            ASSERT_EQ(ReadStreamed(animation, bytes, big), bytes.size());
            EXPECT_TRUE(animation.GetEnabled());
            EXPECT_EQ(animation.GetClip(), nullptr);
            EXPECT_EQ(animation.GetClipCount(), 2);
            EXPECT_EQ(animation.GetWrapMode(), 2);
            EXPECT_FALSE(animation.GetPlayAutomatically());
            EXPECT_TRUE(animation.GetAnimatePhysics());
            EXPECT_EQ(animation.GetCullingType(), 1) << "culling type " << int(culling);
            std::vector<UInt8> written;
            WriteObjectToBytes(static_cast<Object&>(animation), written);
            // Writing gives little-endian bytes and the culling type as read, so the expected
            // bytes don't depend on the order or the culling value that came in.
            std::vector<UInt8> expected = AnimationBytes(false, {});
            PutU32(expected, 1, false);
            EXPECT_EQ(written, expected);
        }
    }
}

// Version 2 kept a bool where the culling type is, and older data named it
// and the fixed-step flag otherwise.
TEST_F(LegacyAnimationTest, AVersionTwoComponentReadsItsVisibilityFlagAsTheCullingType)
{
    for (bool big : {false, true})
    {
        for (bool onlyIfVisible : {true, false})
        {
            Animation& animation = LooseAnimation();
            TypeTree stored;
            // The tree describes the component as it is now; the edits below turn it into the
            // older form that the reader then follows.
            BuildObjectTypeTree(animation, stored, 0);
            stored.m_Version = 2;
            // Points into m_Children. The loop only renames children and adds none, so the pointer
            // stays valid for the edits after it.
            TypeTree* culling = nullptr;
            for (TypeTree& child : stored.m_Children)
            {
                if (child.m_Name == "m_CullingType")
                    culling = &child;
                if (child.m_Name == "m_AnimatePhysics")
                    child.m_Name = "m_PlayFixedFrameRate";
            }
            ASSERT_NE(culling, nullptr);
            culling->m_Name = "m_AnimateIfVisible";
            culling->m_Type = "bool";
            // Size 1 and the align flag match the tail below: one flag byte and three of padding.
            culling->m_ByteSize = 1;
            culling->m_MetaFlag = kMetaAlignBytes;
            const std::vector<UInt8> bytes = AnimationBytes(big, {UInt8(onlyIfVisible), 0x00, 0x00, 0x00});
            MemoryStreamReader provider(bytes);
            // Here the byte order is a run-time flag, not a template argument, so one reader type
            // serves both passes.
            SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u);
            reader.Init(provider, 0, bytes.size(), stored);
            reader.Transfer(animation, "Base");
            EXPECT_EQ(animation.GetCullingType(), onlyIfVisible ? 1 : 0);
            EXPECT_TRUE(animation.GetAnimatePhysics()) << "read under its old name";
            EXPECT_EQ(animation.GetWrapMode(), 2);
        }
    }
}
} // namespace animation_layout_tests
