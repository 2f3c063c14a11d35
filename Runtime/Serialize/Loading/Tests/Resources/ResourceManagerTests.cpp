// The resource manager's container and dependency list through every
// transfer kind. Expected bytes are typed from the stored layout: an int32
// entry count, per entry the path (int32 length, bytes, padding to 4) and the
// reference (m_FileID, m_PathID), then the dependency list (int32 count, per
// entry the reference, an int32 count and the references).

#include "Runtime/Serialize/Loading/ResourceManager.h"

#include <map>

#include "Runtime/Core/GameObjects/Tests/UtilityTestFixture.h"
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"

namespace gotest
{
namespace
{
// References in these tests: instance id N is stored as (2, N + 1).
class TestFileReferences : public FileReferenceInterface
{
public:
    // Undoes the shift made when writing: the pair (2, 301) gives 300. A pair with a file id other
    // than 2 gives 0, so bytes read from the wrong place show up as a wrong id in the comparisons.
    SInt32 ResolveFileReferenceToInstanceID(FileID fileID, PathID pathID) override
    {
        return fileID == FileID(2) ? SInt32(pathID) - 1 : 0;
    }
    // Must stay the exact inverse of the resolver above, or the written bytes and the ids read
    // back no longer agree.
    void InstanceIDToFileReference(SInt32 instanceID, FileID& fileID, PathID& pathID) override
    {
        fileID = FileID(2);
        pathID = PathID(instanceID + 1);
    }
};
TestFileReferences s_TestFileReferences;

// Hand-typed bytes in either byte order.
struct Bytes
{
    // Set this before the first value is appended; bytes already in the buffer are not reordered.
    bool big = false;
    std::vector<UInt8> data;
    // The value goes through an unsigned type so that shifting a negative number right is well
    // defined: -1 becomes four 0xFF bytes. For 3 the result is 03 00 00 00 in little-endian order
    // and 00 00 00 03 in big-endian order.
    Bytes& I32(SInt32 value)
    {
        const UInt32 v = UInt32(value);
        for (int i = 0; i < 4; ++i)
            data.push_back(UInt8(big ? v >> (24 - 8 * i) : v >> (8 * i)));
        return *this;
    }
    // The stored length leaves out the padding: "textures/b" stores 10, then ten characters and
    // two zero bytes. Padding is measured from the start of the whole buffer, which works because
    // everything else appended here is a multiple of four bytes.
    Bytes& Str(const char* text)
    {
        const std::string s(text);
        I32(SInt32(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        while (data.size() % 4)
            data.push_back(0);
        return *this;
    }
    Bytes& Ref(SInt32 instanceID) { return I32(2).I32(instanceID + 1); }
};

// [a:300, a:200, textures/b:100], dependencies {300: [100, 200]}.
std::vector<UInt8> StoredSample(bool big)
{
    Bytes b;
    b.big = big;
    // Both "a" entries keep 300 before 200, which is not id order, so a container that sorted
    // equal keys by id would not match. The sample takes 4 + 16 + 16 + 24 bytes for the container
    // and 32 for the dependency list, 92 in all.
    b.I32(3);
    b.Str("a").Ref(300);
    b.Str("a").Ref(200);
    b.Str("textures/b").Ref(100);
    b.I32(1).Ref(300).I32(2).Ref(100).Ref(200);
    return b.data;
}

// Flattens the container in iteration order, so that one comparison covers the keys, the ids and
// the order of equal keys.
std::vector<std::pair<std::string, int>> Entries(const ResourceManager::container& container)
{
    std::vector<std::pair<std::string, int>> out;
    for (const auto& entry : container)
        out.push_back({entry.first, entry.second.GetInstanceID()});
    return out;
}

const std::vector<std::pair<std::string, int>> kSampleEntries = {{"a", 300}, {"a", 200}, {"textures/b", 100}};

class ResourceManagerTest : public UtilityTest
{
protected:
    void BeforeRegisterAllClasses() override { RegisterResourceManagerClass(); }
    // The reference interface has to be in place before a streamed transfer runs, because the (2,
    // N + 1) pairs in the expected bytes come from it.
    void SetUp() override
    {
        UtilityTest::SetUp();
        SetFileReferenceInterface(&s_TestFileReferences);
        m_Manager = static_cast<ResourceManager*>(
            Object::Produce(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
    }
    // The interface pointer is global, so it is cleared here and does not carry over into the next
    // test.
    void TearDown() override
    {
        SetFileReferenceInterface(nullptr);
        UtilityTest::TearDown();
    }
    // The capitals are deliberate: "A" and "a" must fall together under the key "a", and
    // "Textures/B" must be stored as "textures/b".
    void FillSample(ResourceManager& manager)
    {
        manager.AddResource("A", PPtr<Object>(300));
        manager.AddResource("a", PPtr<Object>(200));
        manager.AddResource("Textures/B", PPtr<Object>(100));
        ResourceManager_Dependency dependency;
        dependency.m_Object = PPtr<Object>(300);
        dependency.m_Dependencies = {PPtr<Object>(100), PPtr<Object>(200)};
        manager.AddDependency(dependency);
    }
    // Returns the read's end position.
    template <bool kSwap> size_t ReadAt(const std::vector<UInt8>& bytes)
    {
        MemoryStreamReader provider(bytes);
        // The swap flag is set exactly when the template argument asks for swapping, so the
        // reader's type and its flags agree.
        StreamedBinaryRead<kSwap> reader(kTransferFromSerializedFile | (kSwap ? UInt32(kTransferSwapEndian) : 0u));
        reader.Init(provider, 0, bytes.size());
        m_Manager->VirtualRedirectTransfer(reader);
        return reader.End();
    }
    // Requiring the end position to equal the size catches a read that stops short of the stored
    // data or runs past it. Input with a bad count goes through ReadAt instead, where no end
    // position is demanded.
    template <bool kSwap> void Read(const std::vector<UInt8>& bytes) { EXPECT_EQ(ReadAt<kSwap>(bytes), bytes.size()); }

    ResourceManager* m_Manager = nullptr;
};

TEST_F(ResourceManagerTest, ClassIsRegisteredAsAGlobalManagerAndFoundInSlot12)
{
    EXPECT_EQ(Object::StringToClassID("ResourceManager"), 147);
    EXPECT_TRUE(m_Manager->IsDerivedFrom(6));
    EXPECT_FALSE(IsPlaceholderClass(147));
    // Producing a manager does not enter it in the slot; only the SetGameManagerAt call below
    // does.
    EXPECT_EQ(GetResourceManagerPtr(), nullptr);
    SetGameManagerAt(kResourceManagerSlot, m_Manager);
    EXPECT_EQ(GetResourceManagerPtr(), m_Manager);
    EXPECT_EQ(&GetResourceManager(), m_Manager);
    // From here on m_Manager points to a destroyed object, so the last check asks only for the
    // slot's content.
    Object::Delete(m_Manager);
    EXPECT_EQ(GetResourceManagerPtr(), nullptr) << "a destroyed manager leaves its slot";
}

TEST_F(ResourceManagerTest, StreamedWriteEmitsTheStoredLayoutInContainerOrder)
{
    FillSample(*m_Manager);
    EXPECT_EQ(Entries(m_Manager->GetContainer()), kSampleEntries) << "lower-cased keys, equal keys in added order";

    std::vector<UInt8> little;
    {
        // The inner scope ends the writer and its provider before the buffer is compared.
        MemoryStreamWriter provider(little);
        StreamedBinaryWrite<false> writer(kTransferFromSerializedFile);
        writer.Init(provider);
        m_Manager->VirtualRedirectTransfer(writer);
        writer.FinishWriting();
    }
    EXPECT_EQ(little, StoredSample(false));

    std::vector<UInt8> big;
    {
        MemoryStreamWriter provider(big);
        StreamedBinaryWrite<true> writer(kTransferFromSerializedFile);
        writer.Init(provider);
        // The big-endian pass calls Transfer directly, while the little-endian one went through
        // VirtualRedirectTransfer, so both entry points have to give the same layout.
        m_Manager->Transfer(writer);
        writer.FinishWriting();
    }
    EXPECT_EQ(big, StoredSample(true));
}

TEST_F(ResourceManagerTest, StreamedReadInEitherByteOrderReplacesTheContainerAndKeepsEqualPathsInOrder)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // This entry, and in the second round also the content left by the first, must be gone
        // after the read. A read that merged would leave more than the three sample entries.
        m_Manager->AddResource("old/entry", PPtr<Object>(7));
        if (big)
            Read<true>(StoredSample(true));
        else
            Read<false>(StoredSample(false));
        EXPECT_EQ(Entries(m_Manager->GetContainer()), kSampleEntries);
        ASSERT_EQ(m_Manager->GetDependentAssets().size(), 1u);
        EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Object.GetInstanceID(), 300);
        EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Dependencies,
                  std::vector<PPtr<Object>>({PPtr<Object>(100), PPtr<Object>(200)}));
    }

    // A query in capitals finds both entries of the lower-case path, in order.
    ResourceManager::range range = m_Manager->GetPathRange("A");
    std::vector<int> ids;
    for (ResourceManager::iterator i = range.first; i != range.second; ++i)
        ids.push_back(i->second.GetInstanceID());
    EXPECT_EQ(ids, std::vector<int>({300, 200}));
    range = m_Manager->GetPathRange("Textures/B");
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(range.first->second.GetInstanceID(), 100);
    EXPECT_EQ(std::next(range.first), range.second);
    // "textures" is only the beginning of a stored key, not a key itself, so a lookup by prefix
    // would fail here.
    range = m_Manager->GetPathRange("textures");
    EXPECT_EQ(range.first, range.second);
    EXPECT_EQ(m_Manager->GetContainerBegin()->first, "a");
}

TEST_F(ResourceManagerTest, StoredCountZeroOrLessOrBeyondTheDataEmptiesTheContainer)
{
    for (SInt32 count : {0, -1, 0x40000000})
    {
        // Refilled in each round, so that an empty container afterwards is the work of the read
        // and not of the round before.
        FillSample(*m_Manager);
        Bytes b;
        // The second zero is the dependency count that follows a container without entries. For
        // 0x40000000 those four bytes are also all that is left, far too few for over a billion
        // entries.
        b.I32(count).I32(0);
        ReadAt<false>(b.data);
        EXPECT_TRUE(m_Manager->GetContainer().empty()) << count;
        EXPECT_TRUE(m_Manager->GetDependentAssets().empty()) << count;
    }
    // Only the count that cannot fit is reported.
    EXPECT_EQ(CapturedLog::Messages().size(), 1u);
}

TEST_F(ResourceManagerTest, DependencyListIsSortedByObjectIdAfterARead)
{
    Bytes b;
    b.I32(0);
    // Stored as 900, 40, 500. Only 40 has a dependency, so the last check of this test shows that
    // a list moves together with its object when the entries are sorted.
    b.I32(3).Ref(900).I32(0).Ref(40).I32(1).Ref(41).Ref(500).I32(0);
    Read<false>(b.data);
    std::vector<int> order;
    for (const ResourceManager_Dependency& dependency : m_Manager->GetDependentAssets())
        order.push_back(dependency.m_Object.GetInstanceID());
    EXPECT_EQ(order, std::vector<int>({40, 500, 900}));
    EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Dependencies, std::vector<PPtr<Object>>({PPtr<Object>(41)}));
}

// The child of that name, or null.
const TypeTree* Child(const TypeTree& node, const char* name)
{
    // Looks at direct children only and returns the first match. The pointer leads into the given
    // tree, so it is valid only as long as that tree is alive and unchanged.
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

TEST_F(ResourceManagerTest, TypeTreeHasTheNodeNamesAndTypes)
{
    TypeTree tree;
    BuildTypeTree(*m_Manager, tree);
    EXPECT_EQ(tree.m_Type, "ResourceManager");
    // An ASSERT rather than an EXPECT, because front and back below need a list that is not empty.
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Container");
    EXPECT_EQ(tree.m_Children.back().m_Name, "m_DependentAssets");

    const TypeTree* container = Child(tree, "m_Container");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->m_Type, "map");
    const TypeTree* array = Child(*container, "Array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->m_Type, "Array");
    // The path down is m_Container (map), Array, data (pair), then first and second; each array
    // element is described by the one "data" node.
    const TypeTree* pair = Child(*array, "data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    ASSERT_NE(Child(*pair, "first"), nullptr);
    EXPECT_EQ(Child(*pair, "first")->m_Type, "string");
    ASSERT_NE(Child(*pair, "second"), nullptr);
    EXPECT_EQ(Child(*pair, "second")->m_Type, "PPtr<Object>");

    const TypeTree* dependencies = Child(tree, "m_DependentAssets");
    ASSERT_NE(dependencies, nullptr);
    EXPECT_EQ(dependencies->m_Type, "vector");
    const TypeTree* element = Child(*Child(*dependencies, "Array"), "data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "ResourceManager_Dependency");
    ASSERT_EQ(element->m_Children.size(), 2u);
    EXPECT_EQ(element->m_Children.front().m_Name, "m_Object");
    EXPECT_EQ(element->m_Children.front().m_Type, "PPtr<Object>");
    EXPECT_EQ(element->m_Children.back().m_Name, "m_Dependencies");
    EXPECT_EQ(element->m_Children.back().m_Type, "vector");
}

// A stored layout with the two fields the other way round: the type-tree
// read must find each by name.
struct SwappedLayout
{
    // Gives the same type name as the real manager, so that the stored tree differs from the
    // current one in field order only.
    static const char* GetTypeString() { return "ResourceManager"; }
    std::vector<ResourceManager_Dependency> m_DependentAssets;
    std::multimap<std::string, PPtr<Object>> m_Container;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these two calls, not the order of the members, decides the stored order.
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
        transfer.Transfer(m_Container, "m_Container");
    }
};

TEST_F(ResourceManagerTest, TypeTreeReadFindsFieldsByNameAndKeepsEqualPaths)
{
    SwappedLayout stored;
    // A multimap keeps equal keys in insertion order, so this is stored as a:20, b:10, b:5. With
    // 10 ahead of 5, sorting by id would be noticed after the read.
    stored.m_Container.insert({"b", PPtr<Object>(10)});
    stored.m_Container.insert({"b", PPtr<Object>(5)});
    stored.m_Container.insert({"a", PPtr<Object>(20)});
    ResourceManager_Dependency second, first;
    second.m_Object = PPtr<Object>(70);
    first.m_Object = PPtr<Object>(60);
    first.m_Dependencies = {PPtr<Object>(20)};
    // Stored as 70, then 60, so the order 60, 70 expected below can come only from sorting after
    // the read.
    stored.m_DependentAssets = {second, first};
    TypeTree storedTree;
    // The tree has to describe the very layout that was written, since the reader is given it to
    // locate the fields in the bytes.
    BuildTypeTree(stored, storedTree);
    const std::vector<UInt8> bytes = WriteToBytes(stored);

    m_Manager->AddResource("old", PPtr<Object>(1));
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(0);
    reader.Init(provider, 0, bytes.size(), storedTree);
    reader.Transfer(*m_Manager, "Base");
    EXPECT_EQ(Entries(m_Manager->GetContainer()),
              (std::vector<std::pair<std::string, int>>({{"a", 20}, {"b", 10}, {"b", 5}})));
    ASSERT_EQ(m_Manager->GetDependentAssets().size(), 2u);
    EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Object.GetInstanceID(), 60) << "sorted after the read";
    EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Dependencies, std::vector<PPtr<Object>>({PPtr<Object>(20)}));

    // A stored empty container empties the one in memory.
    SwappedLayout empty;
    TypeTree emptyTree;
    BuildTypeTree(empty, emptyTree);
    const std::vector<UInt8> emptyBytes = WriteToBytes(empty);
    MemoryStreamReader emptyProvider(emptyBytes);
    SafeBinaryRead emptyReader(0);
    emptyReader.Init(emptyProvider, 0, emptyBytes.size(), emptyTree);
    emptyReader.Transfer(*m_Manager, "Base");
    EXPECT_TRUE(m_Manager->GetContainer().empty());
    EXPECT_TRUE(m_Manager->GetDependentAssets().empty());
}

TEST_F(ResourceManagerTest, ReferenceWalkVisitsContainerThenDependenciesAndWritesBack)
{
    FillSample(*m_Manager);
    ResourceManager_Dependency other;
    other.m_Object = PPtr<Object>(100);
    m_Manager->AddDependency(other); // now sorted: 100, then 300
    struct Recorder : ReferenceFunctor
    {
        std::vector<std::pair<int, int>> seen; // (id, meta flags)
        // Records the id before replacing it, so the visits list shows 100 although the objects
        // end up holding 1000.
        SInt32 Remap(SInt32 id, TransferMetaFlags flags) override
        {
            seen.push_back({id, int(flags)});
            return id == 100 ? 1000 : id;
        }
    } recorder;
    RemapPPtrTransfer walk(0, &recorder, true);
    m_Manager->VirtualRedirectTransfer(walk);
    // The first three visits are the container's entries. Then come object 100 with its empty
    // list, and object 300 followed by its dependencies 100 and 200.
    EXPECT_EQ(recorder.seen, (std::vector<std::pair<int, int>>(
                                 {{300, 0}, {200, 0}, {100, 0}, {100, 0}, {300, 0}, {100, 0}, {200, 0}})));
    EXPECT_EQ(Entries(m_Manager->GetContainer()),
              (std::vector<std::pair<std::string, int>>({{"a", 300}, {"a", 200}, {"textures/b", 1000}})));
    // The written-back list is sorted again: 300 before 1000.
    ASSERT_EQ(m_Manager->GetDependentAssets().size(), 2u);
    EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Object.GetInstanceID(), 300);
    EXPECT_EQ(m_Manager->GetDependentAssets()[0].m_Dependencies[0].GetInstanceID(), 1000);
    EXPECT_EQ(m_Manager->GetDependentAssets()[1].m_Object.GetInstanceID(), 1000);
}

// Loads stand-in objects for positive ids and records the order.
class CountingLoader : public PersistentObjectLoader
{
public:
    // The object is produced under the requested id, which is what lets the test find it by that
    // id afterwards.
    Object* LoadObject(int instanceID) override
    {
        loads.push_back(instanceID);
        return Object::Produce(ClassID::EditorExtension, instanceID, kMemBaseObject, kCreateObjectDefault);
    }
    Object* LoadObjectFromOtherThread(int instanceID) override { return LoadObject(instanceID); }
    bool IsInstanceIDLoadable(int) override { return true; }
    void MakeObjectUnpersistent(int, UnpersistMode) override {}
    std::vector<int> loads;
};

TEST_F(ResourceManagerTest, PreloadDependenciesLoadsDepthFirstAndEachObjectOfACycleOnce)
{
    // R -> [A, D]; A -> [B]; B -> [A, C]: A and B form a cycle.
    const int R = 2000, A = 2002, B = 2004, C = 2006, D = 2008;
    struct Edge
    {
        int from;
        // The entries are added in the order 2004, 2000, 2002, so the walk cannot depend on their
        // being added in id order.
        std::vector<int> to;
    } edges[] = {{B, {A, C}}, {R, {A, D}}, {A, {B}}};
    for (const Edge& edge : edges)
    {
        ResourceManager_Dependency dependency;
        dependency.m_Object = PPtr<Object>(edge.from);
        for (int id : edge.to)
            dependency.m_Dependencies.push_back(PPtr<Object>(id));
        m_Manager->AddDependency(dependency);
    }
    CountingLoader loader;
    SetPersistentObjectLoader(&loader);
    // R leads to A, A to B, and B back to A, which is already loaded, and on to C; only then comes
    // D from R's own list. R itself is not loaded, since the walk loads what it depends on.
    m_Manager->PreloadDependencies(R);
    EXPECT_EQ(loader.loads, std::vector<int>({A, B, C, D})) << "depth first, each once";
    for (int id : {A, B, C, D})
        EXPECT_NE(Object::FindByInstanceID(id), nullptr);

    // An object without an entry loads nothing.
    loader.loads.clear();
    // C occurs only as a dependency of B and has no entry of its own; 12345 occurs nowhere.
    m_Manager->PreloadDependencies(C);
    m_Manager->PreloadDependencies(12345);
    EXPECT_TRUE(loader.loads.empty());
    // The loader is a local variable, so the global pointer must be dropped before the function
    // ends.
    SetPersistentObjectLoader(nullptr);
}

TEST_F(ResourceManagerTest, PreloadDependenciesWalksALongChainWithoutRecursing)
{
    // 2 -> 4 -> 6 -> ... : deeper than a recursive walk's stack allows.
    const SInt32 kLength = 300000;
    Bytes b;
    b.I32(0).I32(kLength);
    // Entry i says that 2i depends on 2i + 2: the first is 2 to 4, the last 600000 to 600002.
    // Walking from 2 therefore loads 300000 ids, 4 up to 600002.
    for (SInt32 i = 1; i <= kLength; ++i)
        b.Ref(2 * i).I32(1).Ref(2 * i + 2);
    Read<false>(b.data);
    ASSERT_EQ(m_Manager->GetDependentAssets().size(), size_t(kLength));
    struct NullLoader : CountingLoader
    {
        // Returns null for each id, so the walk has to go on by the ids in the dependency list and
        // not by the objects it gets back.
        Object* LoadObject(int instanceID) override
        {
            loads.push_back(instanceID);
            return nullptr;
        }
    } loader;
    SetPersistentObjectLoader(&loader);
    m_Manager->PreloadDependencies(2);
    // Cleared before the ASSERT below, which would leave the function on failure with the global
    // still pointing at the local loader.
    SetPersistentObjectLoader(nullptr);
    ASSERT_EQ(loader.loads.size(), size_t(kLength));
    EXPECT_EQ(loader.loads.front(), 4);
    EXPECT_EQ(loader.loads.back(), 2 * kLength + 2);
}
} // namespace
} // namespace gotest
