// Copying one engine object's serialized fields into another, and collecting
// what an object reaches through its strong references.

#include <gtest/gtest.h>

#include <set>

#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// Two references: one followed by reference collection (meta 0x40), one
// not; with a per-instance tree whose shape depends on m_Extra (as a script
// object's does).
class LinkProbe : public EditorExtension
{
public:
    static constexpr int kClassID = 201;
    LinkProbe(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int GetClassID() const override { return kClassID; }
    bool HasPerInstanceTypeTree() const override { return true; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override { AwakeLog().push_back({GetInstanceID(), int(mode), kClassID}); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        transfer.Transfer(m_Number, "m_Number");
        // The reference walk sees a field's meta flags through a push.
        if constexpr (requires { transfer.PushFlags(0u); })
            transfer.PushFlags(kMetaStrongReference);
        transfer.Transfer(m_Strong, "m_Strong", kMetaStrongReference);
        if constexpr (requires { transfer.PushFlags(0u); })
            transfer.PopFlags();
        transfer.Transfer(m_Weak, "m_Weak");
        if (m_Extra)
            transfer.Transfer(m_Number, "m_Extra");
    }
    KAVIO_TEST_TRANSFER_REDIRECTS(LinkProbe)

    SInt32 m_Number = 0;
    PPtr<Object> m_Strong;
    PPtr<Object> m_Weak;
    bool m_Extra = false;
};

class ObjectCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetClassImplementationsForTests();
        ResetModuleRegistryForTests();
        Object::ResetForTests();
        RegisterAllClasses();
        RegisterClassCallbacks(StoredProbe::kClassID, RegisterStoredProbeClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(
            LinkProbe::kClassID,
            [] {
                Object::RegisterClass(LinkProbe::kClassID, 18, "LinkProbe", sizeof(LinkProbe),
                                      ProduceObjectOfClass<LinkProbe>, false);
            },
            nullptr, nullptr, nullptr);
        Object::InitializeClassRegistry();
        AwakeLog().clear();
    }
    void TearDown() override { ResetRegistryForTestsEnd(); }

    template <class T>
    T* Make()
    {
        return static_cast<T*>(Object::Produce(ClassID(T::kClassID), 0, kMemBaseObject, kCreateObjectDefault));
    }
    LogCapture m_Log;
};
} // namespace

TEST_F(ObjectCopyTest, CopySerializedCopiesEveryFieldAndAwakensTheCopyWithMode4)
{
    StoredProbe* source = Make<StoredProbe>();
    StoredProbe* copy = Make<StoredProbe>();
    source->m_Value = 42;
    source->m_Text = "copied";
    source->m_Ref = PPtr<Object>(source->GetInstanceID());
    CopySerialized(*source, *copy);
    EXPECT_EQ(copy->m_Value, 42);
    EXPECT_EQ(copy->m_Text, "copied");
    EXPECT_EQ(copy->m_Ref.GetInstanceID(), source->GetInstanceID());
    ASSERT_EQ(AwakeLog().size(), 1u);
    EXPECT_EQ(AwakeLog()[0].instanceID, copy->GetInstanceID());
    EXPECT_EQ(AwakeLog()[0].mode, 4);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(ObjectCopyTest, MismatchedClassesOrScriptLayoutsAreRefusedAndLeaveTheDestinationAlone)
{
    StoredProbe* probe = Make<StoredProbe>();
    probe->m_Value = 7;
    LinkProbe* link = Make<LinkProbe>();
    link->m_Number = 3;
    CopySerialized(*link, *probe);
    EXPECT_EQ(probe->m_Value, 7);

    // Same class, but the per-instance trees differ.
    LinkProbe* other = Make<LinkProbe>();
    other->m_Extra = true;
    other->m_Number = 9;
    CopySerialized(*link, *other);
    EXPECT_EQ(other->m_Number, 9);
    EXPECT_TRUE(AwakeLog().empty());
    ASSERT_EQ(m_Log.Messages().size(), 2u);
    EXPECT_EQ(m_Log.Count("Source and Destination Types do not match"), 2u);

    // Equal trees copy.
    other->m_Extra = false;
    CopySerialized(*link, *other);
    EXPECT_EQ(other->m_Number, 3);
}

TEST_F(ObjectCopyTest, CollectionFollowsOnlyStrongReferencesOfObjectsThatExistAndStopsAtCycles)
{
    LinkProbe* a = Make<LinkProbe>();
    LinkProbe* b = Make<LinkProbe>();
    LinkProbe* c = Make<LinkProbe>();
    StoredProbe* weakOnly = Make<StoredProbe>();
    StoredProbe* plainRef = Make<StoredProbe>();
    a->m_Strong = PPtr<Object>(b->GetInstanceID());
    a->m_Weak = PPtr<Object>(weakOnly->GetInstanceID());
    b->m_Strong = PPtr<Object>(c->GetInstanceID());
    c->m_Strong = PPtr<Object>(a->GetInstanceID()); // back to the start
    c->m_Weak = PPtr<Object>(-123456);              // not an object
    weakOnly->m_Ref = PPtr<Object>(plainRef->GetInstanceID());

    std::set<int> ids;
    CollectReferencedObjects(*a, ids);
    EXPECT_EQ(ids, (std::set<int> {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}));

    // A strong reference to nothing adds nothing; the start is added once.
    b->m_Strong = PPtr<Object>(-654320);
    std::set<int> fromB;
    CollectReferencedObjects(*b, fromB);
    EXPECT_EQ(fromB, (std::set<int> {b->GetInstanceID()}));
    // An id already in the set is not walked again.
    std::set<int> seeded {a->GetInstanceID()};
    CollectReferencedObjects(*a, seeded);
    EXPECT_EQ(seeded, (std::set<int> {a->GetInstanceID()}));
}
