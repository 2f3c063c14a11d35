// The stored form of controller constants against bytes typed by hand from
// the record layouts (both byte orders), the older stored names and the
// version-1 blend node, and the load-time check of every index.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/Tests/ControllerFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

using namespace HandTypedBytes;
using controller_fixture::Builder;

namespace controller_constant_tests
{
// Checks stored controller data by typing one whole controller as bytes, reading it back and
// comparing the fields. ControllerBytes produces the bytes and ExpectController names the values
// they must yield, so the two have to change together. StreamRead takes the bytes in the current
// layout, while SafeRead follows a type tree that a test may first edit to imitate older data. The
// later tests start from the same controller, spoil one index or count, and expect
// CheckControllerConstant to refuse it with a message. Objects live in a Builder, which must
// outlast each pointer taken from it.
const UInt32 kNone = 0xFFFFFFFFu;

// Call this once per Builder, before its other allocations, because the reservation has to come
// ahead of the objects it is meant to keep together. Further objects in the same Builder come from
// b.New, as MissingFieldsKeepTheirDefaults does.
template <class T>
T* NewRoot(Builder& b)
{
    b.own.Reserve(1 << 20); // one chunk: every OffsetPtr stays near its target
    return b.New<T>();
}

// Succeeds only if the reader stayed in bounds and also stopped exactly at the last byte. Bytes
// that are too short fail the first test, and leftover bytes fail the second. kSwap has to set
// both the template argument and the flag, so that the two agree on the byte order.
template <bool kSwap, class T>
bool StreamRead(const Bytes& bytes, T& object, BlobAllocator& allocator)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u, &allocator);
    reader.Init(provider, 0, bytes.size());
    reader.Transfer(object, "Base");
    return !reader.GetCachedReader().IsOutOfBounds() && reader.End() == bytes.size();
}

// The tree comes back by value, so a test can rename or remove nodes in its copy without touching
// what other tests get.
template <class T>
TypeTree TreeOf()
{
    T prototype {};
    TypeTree tree;
    BuildTypeTree(prototype, tree);
    return tree;
}

// Unlike StreamRead this does not compare the end position, so surplus bytes go unnoticed here.
// The test of both byte orders makes up for that by writing the object back and comparing all the
// bytes.
template <class T>
bool SafeRead(const Bytes& bytes, bool big, const TypeTree& stored, T& object, BlobAllocator& allocator)
{
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u, &allocator);
    reader.Init(provider, 0, bytes.size(), stored);
    reader.Transfer(object, "Base");
    return !reader.GetCachedReader().IsOutOfBounds();
}

// Looks at direct children only and returns the first match, or nullptr. The pointer leads into
// the given tree, so an edit through it changes that tree, and it must not outlive it.
TypeTree* Child(TypeTree& node, const std::string& name)
{
    for (TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// A name that matches no child leaves the tree as it was without any report. The tree would then
// describe a field the test's bytes no longer hold, so the name must be spelled exactly.
void RemoveChild(TypeTree& node, const std::string& name)
{
    node.m_Children.remove_if([&](const TypeTree& child) { return child.m_Name == name; });
}

// "depth name type" of every node.
void Flatten(const TypeTree& node, int depth, std::vector<std::string>& lines)
{
    // Parents come before their children and the root has depth 0, so a direct field gives a line
    // such as "1 m_Blend1dData OffsetPtr".
    lines.push_back(std::to_string(depth) + " " + node.m_Name + " " + node.m_Type);
    for (const TypeTree& child : node.m_Children)
        Flatten(child, depth + 1, lines);
}

// Compares whole lines, so depth, name and type must all match. It does not tell under which
// parent the node was found.
bool Contains(const TypeTree& tree, const std::string& line)
{
    std::vector<std::string> lines;
    Flatten(tree, 0, lines);
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// A controller of two layers sharing one state machine of two states; state
// 0 plays a 1D tree over clips 10 and 11 in motion set 0 and has one
// exit-time transition to state 1; one float parameter 0x100 (default 0.5).

Bytes EmptyBlend2d(bool big)
{
    // An empty array is stored as its count alone, so the five arrays of a Blend2dDataConstant
    // without children take 5 * 4 = 20 bytes.
    return Join({U32(0, big), U32(0, big), U32(0, big), U32(0, big), U32(0, big)});
}

// A leaf has no children and no thresholds, hence the two zero counts before the empty 2D data.
// The clip id follows at byte 40, and the mirror flag takes one byte plus three of padding, which
// makes 56 bytes in all.
Bytes LeafNode(UInt32 clip, bool mirror, bool big)
{
    return Join({U32(0, big), U32(kNone, big), U32(kNone, big), U32(0, big), U32(0, big), EmptyBlend2d(big),
                 U32(clip, big), F32(1.0f, big), F32(0.0f, big), {UInt8(mirror), 0, 0, 0}});
}

// Each array is written as its count followed by its elements, and what a pointer refers to is
// written in place with no address. Flags take one byte each and the run is padded to four, so {1,
// 0, 0, 0} at the end of a layer holds two flags and two padding bytes.
Bytes ControllerBytes(bool big)
{
    const Bytes layer0 = Join({U32(0, big), U32(0, big), U32(0x0000FFFF, big), U32(3, big),
                               // skeleton mask: one element
                               U32(1, big), U32(0x1234, big), F32(1.0f, big),
                               U32(0xAAAA, big), I32(0, big), F32(1.0f, big), {1, 0, 0, 0}});
    // Differs from layer 0 in every field ExpectController compares on both, so a reader that
    // mixed the two layers up would be caught. It uses motion set 1 of the same machine, and its
    // empty skeleton mask is a single zero count.
    const Bytes layer1 = Join({U32(0, big), U32(1, big), U32(0, big), U32(0, big), U32(0, big), U32(0xBBBB, big),
                               I32(1, big), F32(0.5f, big), {0, 1, 0, 0}});
    // The condition count and the condition come first: mode 5 with 0.75 in the exit time place.
    // After it follow destination 1, id 0x77 and, two words later, the duration 0.25.
    const Bytes transition = Join({U32(1, big), U32(5, big), U32(0, big), F32(0.0f, big), F32(0.75f, big),
                                   U32(1, big), U32(0x77, big), U32(0, big), F32(0.25f, big), F32(0.0f, big),
                                   {1, 0, 0, 0}});
    // The child indices 1 and 2 are positions in the tree's node array, where this root is node 0.
    // The thresholds 0 and 1 have their own count, which must match the child count.
    const Bytes root = Join({U32(0, big), U32(0x100, big), U32(kNone, big), U32(2, big), U32(1, big), U32(2, big),
                             U32(2, big), F32(0.0f, big), F32(1.0f, big), EmptyBlend2d(big), U32(kNone, big),
                             F32(0.0f, big), F32(0.0f, big), {0, 0, 0, 0}});
    // After the transition come one tree index per motion set, 0 and -1 for no tree, and then one
    // leaf list per motion set. A list is its count, its clip ids and an offset: the first holds
    // 10 and 11 at offset 0, the second is empty at offset 2, just past those two.
    const Bytes state0 = Join({U32(1, big), transition,
                               U32(2, big), I32(0, big), I32(-1, big),
                               U32(2, big), U32(2, big), U32(10, big), U32(11, big), U32(0, big), U32(0, big), U32(2, big),
                               U32(1, big), U32(3, big), root, LeafNode(10, false, big), LeafNode(11, true, big),
                               U32(0x1001, big), U32(0x2001, big), U32(0, big), F32(1.0f, big), F32(0.0f, big),
                               {1, 1, 0, 0}});
    // Has neither transitions nor trees, so both tree indices are -1 and both leaf lists are
    // empty. Their offset stays at 2, the number of clips state 0 has used up.
    // TheCheckRefusesStoredCountsThatDiffer searches for this run of words, so a change here must
    // be made there as well.
    const Bytes state1 = Join({U32(0, big), U32(2, big), I32(-1, big), I32(-1, big), U32(2, big), U32(0, big),
                               U32(2, big), U32(0, big), U32(2, big), U32(0, big), U32(0x1002, big), U32(0x2002, big),
                               U32(0x3003, big), F32(2.0f, big), F32(0.5f, big), {0, 0, 1, 0}});
    // The defaults are six counts, each followed by its values. Only the third, for floats, is 1
    // and is followed by 0.5; the others are zero and stand alone.
    return Join({U32(2, big), layer0, layer1,
                 U32(1, big), U32(2, big), state0, state1, U32(0, big), U32(0, big), U32(2, big),
                 // parameters and their defaults
                 U32(1, big), U32(0x100, big), U32(0, big), U32(1, big), U32(0, big),
                 U32(0, big), U32(0, big), U32(1, big), F32(0.5f, big), U32(0, big), U32(0, big), U32(0, big)});
}

// Counts use ASSERT because the lines after them index into those arrays. A failed ASSERT leaves
// only this function, not the calling test.
void ExpectController(const ControllerConstant& c)
{
    ASSERT_EQ(2u, c.m_LayerCount);
    const LayerConstant& l0 = *c.m_LayerArray[0];
    EXPECT_EQ(0x0000FFFFu, l0.m_BodyMask.word0);
    EXPECT_EQ(3u, l0.m_BodyMask.word1);
    // Bit 33 is bit 1 of the second word (33 - 32), and the stored word 3 has bits 0 and 1 set.
    EXPECT_TRUE(l0.m_BodyMask.Test(33));
    ASSERT_EQ(1u, l0.m_SkeletonMask->m_Count);
    EXPECT_EQ(0x1234u, l0.m_SkeletonMask->m_Data[0].m_PathHash);
    EXPECT_EQ(0xAAAAu, l0.m_Binding);
    EXPECT_TRUE(l0.m_IKPass);
    const LayerConstant& l1 = *c.m_LayerArray[1];
    EXPECT_EQ(1u, l1.m_StateMachineMotionSetIndex);
    EXPECT_EQ(1, l1.m_LayerBlendingMode);
    EXPECT_EQ(0.5f, l1.m_DefaultWeight);
    EXPECT_FALSE(l1.m_IKPass);
    EXPECT_TRUE(l1.m_SyncedLayerAffectsTiming);
    ASSERT_EQ(1u, c.m_StateMachineCount);
    const StateMachineConstant& m = *c.m_StateMachineArray[0];
    ASSERT_EQ(2u, m.m_StateConstantCount);
    EXPECT_EQ(2u, m.m_MotionSetCount);
    const StateConstant& s0 = *m.m_StateConstantArray[0];
    ASSERT_EQ(1u, s0.m_TransitionConstantCount);
    const TransitionConstant& t = *s0.m_TransitionConstantArray[0];
    EXPECT_EQ(1u, t.m_DestinationState);
    EXPECT_EQ(0x77u, t.m_ID);
    EXPECT_EQ(0.25f, t.m_TransitionDuration);
    EXPECT_TRUE(t.m_Atomic);
    ASSERT_EQ(1u, t.m_ConditionConstantCount);
    EXPECT_EQ(5u, t.m_ConditionConstantArray[0]->m_ConditionMode);
    EXPECT_EQ(0.75f, t.m_ConditionConstantArray[0]->m_ExitTime);
    ASSERT_EQ(2u, s0.m_BlendTreeConstantIndexCount);
    EXPECT_EQ(-1, s0.m_BlendTreeConstantIndexArray[1]);
    ASSERT_EQ(2u, s0.m_LeafInfoCount);
    EXPECT_EQ(11u, s0.m_LeafInfoArray[0].m_IDArray[1]);
    EXPECT_EQ(2u, s0.m_LeafInfoArray[1].m_IndexOffset);
    ASSERT_EQ(1u, s0.m_BlendTreeCount);
    const BlendTreeConstant& tree = *s0.m_BlendTreeConstantArray[0];
    ASSERT_EQ(3u, tree.m_NodeCount);
    const BlendTreeNodeConstant& root = *tree.m_NodeArray[0];
    EXPECT_EQ(0x100u, root.m_BlendEventID);
    EXPECT_EQ(kNone, root.m_BlendEventYID);
    ASSERT_EQ(2u, root.m_ChildCount);
    EXPECT_EQ(2u, root.m_ChildIndices[1]);
    ASSERT_EQ(2u, root.m_Blend1dData->m_ChildCount);
    EXPECT_EQ(1.0f, root.m_Blend1dData->m_ChildThresholdArray[1]);
    EXPECT_FALSE(root.IsLeaf());
    EXPECT_EQ(11u, tree.m_NodeArray[2]->m_ClipID);
    EXPECT_TRUE(tree.m_NodeArray[2]->m_Mirror);
    EXPECT_TRUE(s0.m_Loop);
    const StateConstant& s1 = *m.m_StateConstantArray[1];
    EXPECT_EQ(0x2002u, s1.m_PathID);
    EXPECT_EQ(0x3003u, s1.m_TagID);
    EXPECT_EQ(2.0f, s1.m_Speed);
    EXPECT_EQ(0.5f, s1.m_CycleOffset);
    EXPECT_FALSE(s1.m_IKOnFeet);
    EXPECT_TRUE(s1.m_Mirror);
    ASSERT_EQ(1u, c.m_Values->m_Count);
    EXPECT_EQ(0x100u, c.m_Values->m_ValueArray[0].m_ID);
    ASSERT_EQ(1u, c.m_DefaultValues->m_FloatCount);
    EXPECT_EQ(0.5f, c.m_DefaultValues->m_FloatValues[0]);
    std::string error;
    // The intact controller must pass the check. Without this, the refusals expected from the
    // damaged copies would prove nothing about the damage.
    EXPECT_TRUE(CheckControllerConstant(c, &error)) << error;
}

// Each reader fills an object in its own Builder, so the second cannot pass on values the first
// left behind.
TEST(ControllerConstant, StoredFormInBothByteOrdersThroughEveryReader)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes bytes = ControllerBytes(big);
        Builder streamed, safe;
        ControllerConstant* a = NewRoot<ControllerConstant>(streamed);
        ASSERT_TRUE(big ? StreamRead<true>(bytes, *a, streamed.allocator) : StreamRead<false>(bytes, *a, streamed.allocator));
        ExpectController(*a);
        // Writing back covers what ExpectController does not compare, such as the threshold of the
        // condition, the order of the fields and the padding.
        EXPECT_EQ(bytes, big ? WriteToBytesInOrder<true>(*a) : WriteToBytesInOrder<false>(*a));
        ControllerConstant* b = NewRoot<ControllerConstant>(safe);
        ASSERT_TRUE(SafeRead(bytes, big, TreeOf<ControllerConstant>(), *b, safe.allocator));
        ExpectController(*b);
        EXPECT_EQ(bytes, big ? WriteToBytesInOrder<true>(*b) : WriteToBytesInOrder<false>(*b));
    }
}

TEST(ControllerConstant, TypeTreeNames)
{
    // The stored name really contains "(int&)". It is part of the format, so tidying it up would
    // stop stored data from matching by name.
    EXPECT_TRUE(Contains(TreeOf<LayerConstant>(), "1 (int&)m_LayerBlendingMode int"));
    const TypeTree node = TreeOf<BlendTreeNodeConstant>();
    EXPECT_EQ(2, node.m_Version);
    EXPECT_TRUE(Contains(node, "1 m_Blend1dData OffsetPtr"));
    EXPECT_TRUE(Contains(node, "2 data Blend2dDataConstant"));
    EXPECT_TRUE(Contains(node, "3 m_ChildThresholdArray vector"));
    // The array and the pointer in each element add levels of their own, which is why the layer
    // record sits at depth 4 and not directly below m_LayerArray.
    EXPECT_TRUE(Contains(TreeOf<ControllerConstant>(), "4 data LayerConstant"));
}

TEST(ControllerConstant, OlderLayerArrayNameReadsIntoTheLayers)
{
    RegisterControllerConstantFieldRenames();
    TypeTree stored = TreeOf<ControllerConstant>();
    // Only the tree is edited. Field names are not part of the bytes, so ControllerBytes serves
    // for the older name unchanged.
    Child(stored, "m_LayerArray")->m_Name = "m_HumanLayerArray";
    Builder b;
    ControllerConstant* c = NewRoot<ControllerConstant>(b);
    ASSERT_TRUE(SafeRead(ControllerBytes(false), false, stored, *c, b.allocator));
    ExpectController(*c);
}

TEST(ControllerConstant, VersionOneNodeKeepsItsThresholdsInTheNode)
{
    TypeTree stored = TreeOf<BlendTreeNodeConstant>();
    stored.m_Version = 1;
    RemoveChild(stored, "m_Blend1dData");
    TypeTree oneD = TreeOf<Blend1dDataConstant>();
    // The thresholds are appended as the last child of the node, so the bytes below must also
    // carry them last, after the mirror flag and its padding.
    stored.m_Children.push_back(*Child(oneD, "m_ChildThresholdArray"));
    for (bool big : {false, true})
    {
        const Bytes bytes = Join({U32(0, big), U32(0x100, big), U32(kNone, big), U32(2, big), U32(1, big),
                                  U32(2, big), EmptyBlend2d(big), U32(kNone, big), F32(0.0f, big), F32(0.0f, big),
                                  {0, 0, 0, 0}, U32(2, big), F32(0.25f, big), F32(0.75f, big)});
        Builder b;
        BlendTreeNodeConstant* node = NewRoot<BlendTreeNodeConstant>(b);
        ASSERT_TRUE(SafeRead(bytes, big, stored, *node, b.allocator));
        // The older record has no m_Blend1dData, yet the thresholds must arrive in the object it
        // points to, because that is where the current node keeps them.
        ASSERT_NE(nullptr, node->m_Blend1dData.Get());
        ASSERT_EQ(2u, node->m_Blend1dData->m_ChildCount);
        EXPECT_EQ(0.25f, node->m_Blend1dData->m_ChildThresholdArray[0]);
        EXPECT_EQ(0.75f, node->m_Blend1dData->m_ChildThresholdArray[1]);
        EXPECT_EQ(2u, node->m_ChildCount);
    }
}

TEST(ControllerConstant, MissingFieldsKeepTheirDefaults)
{
    // A state with speed 3 written, then its m_Speed (after four counts and
    // three ids: byte 28) taken out of the bytes and the tree.
    Builder w;
    StateConstant* written = NewRoot<StateConstant>(w);
    written->m_Speed = 3.0f;
    Bytes bytes = WriteToBytesInOrder<false>(*written);
    // Guards the erase: if a field before m_Speed were added or resized, this stops the test
    // before the wrong four bytes are cut out.
    ASSERT_EQ(F32(3.0f, false), Bytes(bytes.begin() + 28, bytes.begin() + 32));
    bytes.erase(bytes.begin() + 28, bytes.begin() + 32);
    TypeTree stored = TreeOf<StateConstant>();
    RemoveChild(stored, "m_Speed");
    Builder b;
    StateConstant* state = NewRoot<StateConstant>(b);
    ASSERT_TRUE(SafeRead(bytes, false, stored, *state, b.allocator));
    // 1 is the default of a new StateConstant; a 3 would mean the removed value had still been
    // found.
    EXPECT_EQ(1.0f, state->m_Speed);
    EXPECT_TRUE(state->m_IKOnFeet);

    TypeTree storedLayer = TreeOf<LayerConstant>();
    RemoveChild(storedLayer, "m_IKPass");
    // Without m_IKPass the first byte of the last group belongs to m_SyncedLayerAffectsTiming and
    // the rest is padding. All of it is zero, so the true expected below can only come from the
    // default.
    const Bytes layer = Join({U32(0, false), U32(0, false), U32(0, false), U32(0, false), U32(0, false),
                              U32(0, false), I32(0, false), F32(1.0f, false), {0, 0, 0, 0}});
    LayerConstant* l = b.New<LayerConstant>();
    ASSERT_TRUE(SafeRead(layer, false, storedLayer, *l, b.allocator));
    EXPECT_TRUE(l->m_IKPass);
    BlendTreeNodeConstant* node = b.New<BlendTreeNodeConstant>();
    // A new node names no clip until one is set, so a node left untouched cannot be taken for one
    // that plays clip 0.
    EXPECT_EQ(kNone, node->m_ClipID);
}

// ---------------------------------------------------------------------------
// The load-time check: every index inside its array.

TEST(ControllerConstant, TheCheckRefusesIndicesOutsideTheirArrays)
{
    // One entry spoils a controller in one respect. The Builder is passed along for damage that
    // has to allocate new arrays.
    typedef std::function<void(ControllerConstant&, Builder&)> Damage;
    // The return type is spelled out because a lambda would otherwise return the state by value,
    // and the damage would go into a copy.
    auto state = [](ControllerConstant& c, UInt32 i) -> StateConstant&
    { return *c.m_StateMachineArray[0]->m_StateConstantArray[i]; };
    auto root = [&](ControllerConstant& c) -> BlendTreeNodeConstant&
    { return *state(c, 0).m_BlendTreeConstantArray[0]->m_NodeArray[0]; };
    // Most index entries use the first value past the end, such as state 2 of two states or node 3
    // of three. State 1 has no trees, so even tree index 0 is outside. "child backwards" makes
    // node 0 its own child: children must come later than their parent, or a walk down the tree
    // would not end.
    const std::vector<std::pair<const char*, Damage>> damages = {
        {"state machine", [](ControllerConstant& c, Builder&) { c.m_LayerArray[0]->m_StateMachineIndex = 1; }},
        {"motion set", [](ControllerConstant& c, Builder&) { c.m_LayerArray[1]->m_StateMachineMotionSetIndex = 2; }},
        {"default state", [](ControllerConstant& c, Builder&) { c.m_StateMachineArray[0]->m_DefaultState = 2; }},
        {"destination", [&](ControllerConstant& c, Builder&)
         { state(c, 0).m_TransitionConstantArray[0]->m_DestinationState = 2; }},
        {"tree index", [&](ControllerConstant& c, Builder&) { state(c, 1).m_BlendTreeConstantIndexArray[0] = 0; }},
        {"counts differ", [&](ControllerConstant& c, Builder&) { state(c, 1).m_LeafInfoCount = 1; }},
        {"too few motion sets", [&](ControllerConstant& c, Builder&)
         {
             // Both counts shrink together so that they still agree with each other. What is left
             // to refuse is one entry for a machine with two motion sets.
             state(c, 1).m_LeafInfoCount = 1;
             state(c, 1).m_BlendTreeConstantIndexCount = 1;
         }},
        {"child backwards", [&](ControllerConstant& c, Builder&) { root(c).m_ChildIndices[0] = 0; }},
        {"child outside", [&](ControllerConstant& c, Builder&) { root(c).m_ChildIndices[1] = 3; }},
        {"thresholds", [&](ControllerConstant& c, Builder&) { root(c).m_Blend1dData->m_ChildCount = 1; }},
        {"2D without data", [&](ControllerConstant& c, Builder&) { root(c).m_BlendType = kBlendTreeFreeformCartesian2d; }},
        {"pairs not n by n", [&](ControllerConstant& c, Builder& b)
         {
             BlendTreeNodeConstant& n = root(c);
             n.m_BlendType = kBlendTreeFreeformCartesian2d;
             Blend2dDataConstant& d = *n.m_Blend2dData;
             // Two positions need 2 * 2 = 4 entries in each pair array. The inverse lengths get
             // their four while the vectors get three, so of the two pair arrays only the vectors
             // have a wrong size.
             b.Array(d.m_ChildPositionArray, d.m_ChildCount, {Vector2f(0, 0), Vector2f(1, 0)});
             b.Array(d.m_ChildPairVectorArray, d.m_ChildPairVectorCount, {Vector2f(), Vector2f(), Vector2f()});
             b.Array(d.m_ChildPairAvgMagInvArray, d.m_ChildPairAvgMagInvCount, {0.0f, 0.0f, 0.0f, 0.0f});
         }},
        {"parameter default", [](ControllerConstant& c, Builder&) { c.m_Values->m_ValueArray[0].m_Index = 1; }},
    };
    // Every entry starts from a freshly read controller, so damage does not pile up and the name
    // printed on failure points to its own cause.
    for (const auto& [name, damage] : damages)
    {
        Builder b;
        ControllerConstant* c = NewRoot<ControllerConstant>(b);
        ASSERT_TRUE(StreamRead<false>(ControllerBytes(false), *c, b.allocator));
        damage(*c, b);
        std::string error;
        EXPECT_FALSE(CheckControllerConstant(*c, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// Here the mismatch comes from the bytes and not from a change in memory, so reading has to keep
// the two counts apart before the check can see that they differ.
TEST(ControllerConstant, TheCheckRefusesStoredCountsThatDiffer)
{
    // State 1 stored with two tree indices and one leaf list: older readers
    // kept the later count for both arrays and read the indices past their end.
    Bytes bytes = ControllerBytes(false);
    // Begins at the count of tree indices, leaving out the zero transition count before it. The
    // fourth word, 12 bytes in, is therefore the count of leaf lists.
    const Bytes state1 = Join({U32(2, false), I32(-1, false), I32(-1, false), U32(2, false), U32(0, false),
                               U32(2, false), U32(0, false), U32(2, false)});
    auto at = std::search(bytes.begin(), bytes.end(), state1.begin(), state1.end());
    ASSERT_NE(bytes.end(), at);
    // Leaf lists: count 2 -> 1, and the second list's 8 bytes go.
    const size_t leafCount = size_t(at - bytes.begin()) + 12;
    // Changing one byte is enough because the data is little-endian and the low byte of the count
    // comes first.
    bytes[leafCount] = 1;
    // Skips the count (4 bytes) and the first list (8 bytes), then removes the second list: its
    // zero count and its offset.
    bytes.erase(bytes.begin() + long(leafCount) + 12, bytes.begin() + long(leafCount) + 20);
    Builder b;
    ControllerConstant* c = NewRoot<ControllerConstant>(b);
    ASSERT_TRUE(StreamRead<false>(bytes, *c, b.allocator));
    const StateConstant& s1 = *c->m_StateMachineArray[0]->m_StateConstantArray[1];
    EXPECT_EQ(2u, s1.m_BlendTreeConstantIndexCount);
    EXPECT_EQ(1u, s1.m_LeafInfoCount);
    std::string error;
    EXPECT_FALSE(CheckControllerConstant(*c, &error));
    // Looks for the words of this particular refusal, so that a rejection for some other reason
    // does not pass the test.
    EXPECT_NE(std::string::npos, error.find("leaf lists")) << error;
}
} // namespace controller_constant_tests
