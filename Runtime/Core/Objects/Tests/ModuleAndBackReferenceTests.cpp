/*
 * Checks the bookkeeping of small fixed tables and index-linked lists: callback arrays, the module
 * table, frame hooks, interface pointers, back-reference lists and an index pool. The callbacks
 * here only log or count their calls in file-level variables, which the tests compare with the
 * expected order. Those variables are shared between tests, so each is reset before it is used. In
 * the message tests, the list sends through the installed MessagesInterface to Deliver, which can
 * detach nodes while the walk is still running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Objects/BackReferenceList.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/MessagesInterface.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
std::vector<std::string> s_Calls;
void F0() { s_Calls.push_back("f0"); }
void F1() { s_Calls.push_back("f1"); }
void F2() { s_Calls.push_back("f2"); }

class ModuleRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        s_Calls.clear();
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
    }
};

TEST_F(ModuleRegistryTest, CallbackArraySlots)
{
    CallbackArray array {};
    // Even slots get F0 and odd slots F1. Register returns the slot it used and accepts a function
    // that is already present.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(array.Register(i % 2 ? F1 : F0), i);
    // With six slots the valid results are 0 to 5, so a result of 6 means that nothing was stored.
    EXPECT_EQ(array.Register(F2), 6); // full: refused
    array.Unregister(F1);              // clears slots 1, 3 and 5
    EXPECT_EQ(array.GetSlot(3), nullptr);
    EXPECT_EQ(array.Register(F2), 1);  // first empty slot reused

    CallbackArray sparse {};
    // The slots are written directly to leave a gap at 1. Invoke must step over the null slot and
    // go on to slot 2, not stop there.
    sparse.m_Callbacks[0] = F0;
    sparse.m_Callbacks[2] = F2;
    sparse.Invoke();
    EXPECT_EQ(s_Calls, (std::vector<std::string> {"f0", "f2"}));
}

TEST_F(ModuleRegistryTest, FullCallbackArrayAfterUnregisterOfSlotTwoReusesSlotTwo)
{
    CallbackArray array {};
    GlobalCallback distinct[6] = {F0, F1, F2, [] {}, [] {}, [] {}};
    for (GlobalCallback f : distinct)
        array.Register(f);
    array.Unregister(F2);
    // F0 already sits in slot 0, but it still goes into the freed slot 2: Register looks for an
    // empty slot, not for a duplicate.
    EXPECT_EQ(array.Register(F0), 2);
}

int s_BindingsRuns = 0;
void CountBindings() { ++s_BindingsRuns; }

TEST_F(ModuleRegistryTest, BuiltinModulesEnterTheTableOnceWhicheverRegistrationRunsFirst)
{
    s_BindingsRuns = 0;
    // Set before the table is filled, so the first RegisterModuleBindings already runs it once.
    // The later RegisterModuleClasses must find the seven modules present and add none.
    SetBuiltinModuleBindings(kModuleAudio, CountBindings);
    RegisterModuleBindings();
    ASSERT_EQ(GetModuleCount(), 7);
    EXPECT_EQ(s_BindingsRuns, 1);
    RegisterModuleClasses(nullptr);
    EXPECT_EQ(GetModuleCount(), 7);
    const char* expected[] = {"navigation", "animation", "3D physics", "terrain", "2D physics", "audio", "UI canvas"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(GetModuleEntry(i).name, expected[i]);

    // Core binding groups run before the modules' bindings.
    s_Calls.clear();
    // The null group in the middle is skipped, and F1 after it still runs.
    ModuleRegisterBindingsFunction groups[] = {F0, nullptr, F1};
    SetCoreScriptingBindingGroups(groups, 3);
    SetBuiltinModuleBindings(kModuleNavigation, F2);
    RegisterAllScriptingBindings();
    EXPECT_EQ(s_Calls, (std::vector<std::string> {"f0", "f1", "f2"}));
    // RegisterAllScriptingBindings runs the modules' bindings again, so the audio callback goes
    // from 1 run to 2. The navigation callback takes effect although its module was already in the
    // table.
    EXPECT_EQ(s_BindingsRuns, 2);
}

int s_Errors = 0;
bool CountErrors(int logType, const char*, va_list)
{
    // The comparison adds 1 for an error and 0 for other log types.
    s_Errors += logType == kLogTypeError;
    return true;
}

TEST_F(ModuleRegistryTest, ModuleTableRefusesAnEleventhEntry)
{
    s_Errors = 0;
    AddLogListener(CountErrors);
    // RegisterModule returns the number of entries after the call, so the results run from 1 to
    // 10.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(RegisterModule(nullptr, nullptr), i);
    // The refused call returns the unchanged count of 10 and logs one error. CountBindings is not
    // stored, which the zero runs at the end confirm.
    EXPECT_EQ(RegisterModule(nullptr, CountBindings, "eleventh"), 10);
    EXPECT_EQ(GetModuleCount(), 10);
    EXPECT_EQ(s_Errors, 1);
    // The record after the table is untouched.
    EXPECT_EQ(GetGlobalCallbacks().modules.count, 10);
    s_BindingsRuns = 0;
    RegisterModuleBindings(); // entries with null functions are skipped
    EXPECT_EQ(s_BindingsRuns, 0);
}

TEST_F(ModuleRegistryTest, SlotsAndInterfacesStartEmpty)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (int slot = 1; slot <= 18; ++slot)
        EXPECT_EQ(callbacks.GetFrameHook(slot), nullptr);
    // Slots are numbered from 1 but stored from 0, so slot 14 is frameHooks[13]. Numbers outside 1
    // to 18 are ignored when set and read as null.
    callbacks.SetFrameHook(14, F0);
    callbacks.SetFrameHook(19, F1); // no such slot
    EXPECT_EQ(callbacks.frameHooks[13], F0);
    EXPECT_EQ(callbacks.GetFrameHook(0), nullptr);
    EXPECT_EQ(GetPhysicsInterface(), nullptr);
    EXPECT_EQ(GetRaycastInterface(), nullptr);
    EXPECT_EQ(GetTerrainInterface(), nullptr);
    EXPECT_EQ(GetAudioInterface(), nullptr);
    EXPECT_EQ(GetAnimationNetworkStateInterface(), nullptr);
    EXPECT_EQ(GetAnimatorBindingInterface(), nullptr);
    // Serves only as a distinct address; nothing is called through the pointer made from it.
    int stand;
    SetAudioInterface(reinterpret_cast<AudioInterface*>(&stand));
    EXPECT_EQ(static_cast<void*>(GetAudioInterface()), &stand);
    SetAudioInterface(nullptr);
    EXPECT_EQ(GetAudioInterface(), nullptr);
}

// Back-reference lists -------------------------------------------------------

// Every node's index and every partner index name the entry pointing back.
void ExpectConsistent(const BackReferenceList& list)
{
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const BackReferenceList::Entry& entry = list.GetEntry(i);
        // A partnerIndex of -1 marks an entry that targets a node. Any other value means the
        // target is another list and gives the position of the mirror entry there, so the cast
        // depends on this test.
        if (entry.partnerIndex == -1)
        {
            const BackReferenceNode* node = static_cast<const BackReferenceNode*>(entry.target);
            EXPECT_EQ(node->list, &list);
            EXPECT_EQ(node->index, i);
        }
        else
        {
            const BackReferenceList* other = static_cast<const BackReferenceList*>(entry.target);
            // Must come before the lookups below, which would otherwise index past the end of the
            // other list. A failure leaves only this helper, not the calling test.
            ASSERT_LT(entry.partnerIndex, other->GetCount());
            EXPECT_EQ(other->GetEntry(entry.partnerIndex).target, &list);
            EXPECT_EQ(other->GetEntry(entry.partnerIndex).partnerIndex, i);
        }
    }
}

TEST(BackReferenceListTest, AttachingToASecondListMovesTheNode)
{
    BackReferenceList first, second;
    BackReferenceNode a, b;
    first.Attach(a);
    first.Attach(b);
    // Taking a out of slot 0 moves b from slot 1 to slot 0, and b's stored index has to follow.
    second.Attach(a);
    EXPECT_EQ(first.GetCount(), 1);
    EXPECT_EQ(first.GetEntry(0).target, &b);
    EXPECT_EQ(a.list, &second);
    EXPECT_EQ(a.index, 0);
    ExpectConsistent(first);
    ExpectConsistent(second);
    first.Attach(b); // re-attaching to its own list appends it again
    EXPECT_EQ(first.GetCount(), 1);
    ExpectConsistent(first);
}

TEST(BackReferenceListTest, RemovingTheMiddleMovesTheLastIntoItsPlace)
{
    BackReferenceList list, linked;
    BackReferenceNode a, b;
    list.Attach(a);
    list.Attach(b);
    list.Link(linked); // third entry: a mutual link
    // The entries are a, b and the link, at 0, 1 and 2. Removing b moves the link from 2 to 1, so
    // the mirror entry in the other list must change its partnerIndex from 2 to 1 as well.
    b.Detach();
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetEntry(1).target, &linked);
    EXPECT_EQ(linked.GetEntry(0).partnerIndex, 1);
    EXPECT_EQ(b.list, nullptr);
    EXPECT_EQ(b.index, -1);
    ExpectConsistent(list);
    ExpectConsistent(linked);
    b.Detach(); // detached already: nothing
}

TEST(BackReferenceListTest, ClearingEitherLinkedListRemovesTheMirror)
{
    BackReferenceList a, b, c;
    BackReferenceNode node;
    b.Attach(node);
    a.Link(b);
    c.Link(b);
    a.Link(c);
    ExpectConsistent(a);
    ExpectConsistent(b);
    ExpectConsistent(c);
    // At this point b holds the node, a's link and c's link at 0, 1 and 2. Clearing a removes the
    // entry at 1, c's link moves there, and c's mirror must be updated to match.
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(b.GetCount(), 2); // the node and c's link
    EXPECT_EQ(c.GetCount(), 1);
    ExpectConsistent(b);
    ExpectConsistent(c);
    b.Clear();
    EXPECT_EQ(c.GetCount(), 0);
    EXPECT_EQ(node.list, nullptr);
    EXPECT_EQ(node.index, -1);
}

std::vector<Object*> s_Received;
// Lets Deliver get from a receiver back to its node, since a message carries only the receiver.
// SetUp fills it.
BackReferenceNode* s_Nodes[4];
bool s_DetachSelf = false;
BackReferenceNode* s_DetachOnce = nullptr;
void Deliver(Object& receiver, const MessageIdentifier&)
{
    s_Received.push_back(&receiver);
    if (s_DetachSelf)
    {
        for (BackReferenceNode* node : s_Nodes)
        {
            if (node->owner == &receiver)
                node->Detach();
        }
    }
    if (BackReferenceNode* other = s_DetachOnce)
    {
        // Cleared first, so only the first delivery detaches the other node.
        s_DetachOnce = nullptr;
        other->Detach();
    }
}

class DeliveringMessages : public MessagesInterface
{
public:
    void SendMessageWithoutArgument(Object& receiver, const MessageIdentifier& message) override
    {
        Deliver(receiver, message);
    }
};

class BackReferenceMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
        {
            // Four distinct addresses, 0x1000 to 0x4000, used only for comparison.
            owners[i] = reinterpret_cast<Object*>(uintptr_t(0x1000 * (i + 1))); // never dereferenced
            nodes[i].owner = owners[i];
            s_Nodes[i] = &nodes[i];
            list.Attach(nodes[i]);
        }
        s_Received.clear();
        SetMessagesInterface(&m_Messages);
    }
    void TearDown() override
    {
        // m_Messages is destroyed with the fixture, so the global pointer must not keep its
        // address.
        SetMessagesInterface(nullptr);
        s_DetachSelf = false;
        s_DetachOnce = nullptr;
    }
    // Only an address to pass along: Deliver ignores the message, so the object behind the
    // reference is never read as one.
    const MessageIdentifier& Message() const { return *reinterpret_cast<const MessageIdentifier*>(&list); }
    Object* owners[4];
    BackReferenceNode nodes[4];
    // Declared after the nodes and therefore destroyed before them, while the nodes it points to
    // still exist.
    BackReferenceList list;
    DeliveringMessages m_Messages;
};

TEST_F(BackReferenceMessageTest, LastToFirstWhileReceiversDetachThemselves)
{
    s_DetachSelf = true;
    list.SendMessageToAll(Message());
    // Walking from index 3 down, each receiver is the last entry when it detaches, so no other
    // entry moves and each is heard once.
    EXPECT_EQ(s_Received, (std::vector<Object*> {owners[3], owners[2], owners[1], owners[0]}));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(BackReferenceMessageTest, DetachingAnotherKeepsTheWalkInsideTheList)
{
    // n3 hears first and detaches n1: n3 moves into slot 1 and the walk,
    // resuming below the new count, reaches slot 1 again.
    s_DetachOnce = &nodes[1];
    list.SendMessageToAll(Message());
    // After n1 leaves, the order is n0, n3, n2. The walk goes on with indices 2, 1 and 0, so n3
    // hears the message twice: a receiver must cope with a repeat when others detach during a
    // send.
    EXPECT_EQ(s_Received, (std::vector<Object*> {owners[3], owners[2], owners[3], owners[0]}));
    ExpectConsistent(list);
}

TEST(IndexPoolTest, HandsOutFromOneAndReusesLastFreedFirst)
{
    IndexPool pool;
    EXPECT_EQ(pool.Allocate(), 1);
    EXPECT_EQ(pool.Allocate(), 2);
    EXPECT_EQ(pool.Allocate(), 3);
    pool.Free(2);
    EXPECT_EQ(pool.Allocate(), 2);
    EXPECT_EQ(pool.Allocate(), 4);
    pool.Free(1);
    pool.Free(3);
    // Freed indices come back in reverse order: 1 and then 3 were freed, so 3 is handed out before
    // 1. Only when none are left does the pool go on to the new index 5.
    EXPECT_EQ(pool.Allocate(), 3);
    EXPECT_EQ(pool.Allocate(), 1);
    EXPECT_EQ(pool.Allocate(), 5);
    // 0 and indices never handed out are refused instead of corrupting the pool.
    pool.Free(0);
    pool.Free(99);
    pool.Free(-4);
    // The refused calls left nothing to reuse, so the next index is simply the one after 5.
    EXPECT_EQ(pool.Allocate(), 6);
}
} // namespace
