/*
 * Drives objects of several classes and checks three things about them: which listeners hear an
 * event, how a name is stored and freed, and how it passes through a transfer. ObjectFixture
 * rebuilds the engine state and class registry around each test, and Make produces the objects.
 * Listeners report through the shared s_Heard list, while the wrapped free function records block
 * addresses and labels in s_Frees. Both lists outlive a test, so they are cleared just before the
 * step whose effects are to be counted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"
#include "Runtime/Core/Objects/EventManager.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

// Frees made by the objects library are seen here with their label
// (--wrap on the mangled FreeWithLabel).
extern "C" void __real__Z13FreeWithLabelPvi(void* ptr, int label);

namespace
{
// Pairs of block address and label, in the order of the frees. The addresses are stale once
// recorded, so they may be compared but not read through.
std::vector<std::pair<const void*, int>> s_Frees;
} // namespace

extern "C" void __wrap__Z13FreeWithLabelPvi(void* ptr, int label)
{
    // Null frees are passed on but not recorded, so the size of s_Frees counts real blocks.
    if (ptr)
        s_Frees.push_back({ptr, label});
    __real__Z13FreeWithLabelPvi(ptr, label);
}

namespace
{
class ObjectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        RegisterAllClasses();
        Object::InitializeClassRegistry();
        // Cleared last, so that frees made by the reset and the registration above are not charged
        // to the test.
        s_Frees.clear();
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
    }
    static Object* Make(int classID, MemoryLabel label = kMemBaseObject)
    {
        return Object::Produce(ClassID(classID), 0, label, kCreateObjectDefault);
    }
};

// Events ---------------------------------------------------------------------

std::vector<std::string> s_Heard;
// Passed to AddEvent by address as the user data, so a Listener must stay alive for as long as its
// object can still invoke events.
struct Listener
{
    const char* name;
    bool removeSelf;
};
void Hear(void* userData, Object* sender, int code)
{
    Listener* listener = static_cast<Listener*>(userData);
    s_Heard.push_back(std::string(listener->name) + " " + std::to_string(code));
    // Runs while InvokeEvent or Delete is still walking the listeners. Callback and user data
    // together identify the entry, so the other listeners, which share Hear, stay registered.
    if (listener->removeSelf)
        sender->RemoveEvent(Hear, userData);
}

typedef ObjectFixture EventTest;

TEST_F(EventTest, NewestListenerFirstAndSelfRemovalDuringTheWalk)
{
    Object* object = Make(18);
    Listener a {"A", false}, b {"B", true}, c {"C", false};
    object->AddEvent(Hear, &a);
    object->AddEvent(Hear, &b);
    object->AddEvent(Hear, &c);
    s_Heard.clear();
    object->InvokeEvent(0);
    // Added as A, B, C and heard as C, B, A. B drops out in the middle of the walk, yet A must
    // still be reached.
    EXPECT_EQ(s_Heard, (std::vector<std::string> {"C 0", "B 0", "A 0"}));
    EXPECT_FALSE(object->HasEvent(Hear, &b)); // B removed itself
    s_Heard.clear();
    object->InvokeEvent(3);
    EXPECT_EQ(s_Heard, (std::vector<std::string> {"C 3", "A 3"}));

    // A listener that removes itself during code 2 does not disturb the walk.
    a.removeSelf = true;
    s_Heard.clear();
    // Deleting the object invokes its listeners with code 2. A removes itself then and C does not,
    // so the live node count of 0 below shows that leftover entries are released too.
    Object::Delete(object);
    EXPECT_EQ(s_Heard, (std::vector<std::string> {"C 2", "A 2"}));
    EXPECT_EQ(GetEventManager().GetLiveNodeCount(), 0);
}

TEST_F(EventTest, HasEventAfterRemovingOneOfTwoIdenticalAdditions)
{
    Object* object = Make(18);
    Listener a {"A", false};
    object->AddEvent(Hear, &a);
    object->RemoveEvent(Hear, &a);
    EXPECT_FALSE(object->HasEvent(Hear, &a));
    object->AddEvent(Hear, &a);
    object->AddEvent(Hear, &a);
    // Identical additions are kept as separate entries and one removal takes out one of them: 2 -
    // 1 leaves 1, so HasEvent stays true.
    object->RemoveEvent(Hear, &a);
    EXPECT_TRUE(object->HasEvent(Hear, &a));
    // Same callback, other user data: not a match.
    Listener other {"other", false};
    EXPECT_FALSE(object->HasEvent(Hear, &other));
    object->RemoveEvent(Hear, &other); // nothing matches: nothing changes
    EXPECT_TRUE(object->HasEvent(Hear, &a));
    Object::Delete(object);
}

// Constant strings and named objects ------------------------------------------

typedef ObjectFixture NamedObjectTest;

TEST_F(NamedObjectTest, NewNameIsTheTableEmptyStringAndOwnsNothing)
{
    Object* material = Make(21);
    NamedObject* named = static_cast<NamedObject*>(material);
    EXPECT_STREQ(named->GetName(), "");
    EXPECT_FALSE(named->GetNameString().IsOwned());
    // Compares addresses, not characters: the name must point into the table itself.
    EXPECT_EQ(named->GetNameString().c_str(), GetConstantStringTableText(0));
    Object::Delete(material);
}

TEST_F(NamedObjectTest, SetNameSharesTableTextsAndCopiesOthersUnderTheObjectsLabel)
{
    NamedObject* named = static_cast<NamedObject*>(Make(43, kMemGeometry));
    named->SetName("TextMesh");
    // A table text leaves the low bit of the word clear.
    EXPECT_EQ(named->GetNameString().GetWord() & 1u, 0u);
    EXPECT_EQ(named->GetNameString().c_str(), GetConstantStringTableText(1));

    named->SetName("Rock");
    // A reference to the object's own string, so it follows later SetName calls and is dead once
    // the object is deleted.
    const ConstantString& name = named->GetNameString();
    ASSERT_TRUE(name.IsOwned());
    EXPECT_EQ(name.GetRefCount(), 1);
    EXPECT_EQ(name.GetBlockLabel(), kMemGeometry);
    // Header: count 1 in bits 0-15, label 10 in bits 16-31.
    uint32_t header;
    std::memcpy(&header, name.c_str() - 4, 4);
    EXPECT_EQ(header, 0x000A0001u);

    // The same text again changes nothing (no new copy, same block).
    const uintptr_t word = name.GetWord();
    named->SetName("Rock");
    EXPECT_EQ(named->GetNameString().GetWord(), word);

    s_Frees.clear();
    // The 4-byte header starts the block, so this is the address that gets freed. It has to be
    // worked out before Delete, because name lives inside the object.
    const void* block = name.c_str() - 4;
    Object::Delete(named);
    bool freedUnderLabel = false;
    // Searches instead of counting, since deleting the object may free other blocks as well.
    // Address and label must match in the same record.
    for (const auto& freed : s_Frees)
        freedUnderLabel |= freed.first == block && freed.second == kMemGeometry;
    EXPECT_TRUE(freedUnderLabel);
}

TEST_F(NamedObjectTest, SharedTextLivesUntilTheLastHolderGoes)
{
    ConstantString first("Gravel", kMemTexture);
    const void* block = first.c_str() - 4;
    ConstantString second;
    // AssignFrom shares the block and raises its count from 1 to 2. The first Release brings it
    // back to 1 and frees nothing; the second frees the block under the label it was created with.
    second.AssignFrom(first);
    EXPECT_EQ(second.c_str(), first.c_str());
    EXPECT_EQ(first.GetRefCount(), 2);

    s_Frees.clear();
    first.Release();
    EXPECT_EQ(first.GetWord(), 0u); // null, not the empty string
    EXPECT_STREQ(second.c_str(), "Gravel");
    EXPECT_EQ(second.GetRefCount(), 1);
    EXPECT_TRUE(s_Frees.empty());

    second.Release();
    ASSERT_EQ(s_Frees.size(), 1u);
    EXPECT_EQ(s_Frees[0].first, block);
    EXPECT_EQ(s_Frees[0].second, kMemTexture);
}

TEST_F(NamedObjectTest, EqualOwnedTextsAreNotShared)
{
    ConstantString a("Stone", kMemDefault);
    ConstantString b("Stone", kMemDefault);
    // Texts are not compared across owners: two constructions make two blocks, and sharing an
    // owned text takes AssignFrom.
    EXPECT_NE(a.GetWord(), b.GetWord());
    ConstantString c;
    c.Assign("", kMemDefault);
    EXPECT_FALSE(c.IsOwned());
}

TEST_F(NamedObjectTest, ReferenceCountSaturatesInsteadOfWrapping)
{
    // 65535 holders of one copy; the next one gets a copy of its own instead
    // of wrapping the count to 0 and freeing text still in use.
    std::vector<ConstantString> holders(65535);
    holders[0].Assign("Shared", kMemDefault);
    // One Assign and 65534 AssignFrom calls give 65535, the largest value the 16-bit count can
    // hold.
    for (size_t i = 1; i < holders.size(); ++i)
        holders[i].AssignFrom(holders[0]);
    EXPECT_EQ(holders[0].GetRefCount(), 65535);

    ConstantString extra;
    extra.AssignFrom(holders[0]);
    EXPECT_NE(extra.GetWord(), holders[0].GetWord());
    EXPECT_STREQ(extra.c_str(), "Shared");
    EXPECT_EQ(extra.GetRefCount(), 1);
    EXPECT_EQ(holders[0].GetRefCount(), 65535);

    s_Frees.clear();
    holders.clear();
    EXPECT_EQ(s_Frees.size(), 1u); // the shared copy, once
    EXPECT_STREQ(extra.c_str(), "Shared");
}

TEST_F(NamedObjectTest, TableHoldsExactlyTheTwoTexts)
{
    ASSERT_EQ(GetConstantStringTableSize(), 2);
    EXPECT_STREQ(GetConstantStringTableText(0), "");
    EXPECT_STREQ(GetConstantStringTableText(1), "TextMesh");
    // An index past the last text yields null, so callers can detect the end.
    EXPECT_EQ(GetConstantStringTableText(2), nullptr);
}

// A minimal transfer kind: what NamedObject::Transfer needs of one.
struct NameWriter
{
    bool IsReading() const { return false; }
    template <class T>
    void Transfer(T& value, const char* name, int flags)
    {
        // Needs a T that can be appended to a std::string. The name Notes with flags 1 is recorded
        // as "m_Name=Notes flags 1".
        fields.push_back(std::string(name) + "=" + value + " flags " + std::to_string(flags));
    }
    std::vector<std::string> fields;
};
struct NameReader
{
    bool IsReading() const { return true; }
    template <class T>
    void Transfer(T& value, const char*, int)
    {
        value = text;
    }
    std::string text;
};

TEST_F(NamedObjectTest, TransferWritesAndReadsTheName)
{
    NamedObject* named = static_cast<NamedObject*>(Make(49, kMemTextAsset));
    named->SetName("Notes");
    NameWriter writer;
    named->Transfer(writer);
    EXPECT_EQ(writer.fields, (std::vector<std::string> {"m_Name=Notes flags 1"}));

    NameReader reader {"Loaded"};
    named->Transfer(reader);
    EXPECT_STREQ(named->GetName(), "Loaded");
    // A name that is read in is stored under the object's own label, just as with SetName.
    EXPECT_EQ(named->GetNameString().GetBlockLabel(), kMemTextAsset);
    Object::Delete(named);
}
} // namespace
