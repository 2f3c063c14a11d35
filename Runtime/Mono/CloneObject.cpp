#include "Runtime/Mono/CloneObject.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// The data moves under the copy flag: a component then leaves its game-object
// link alone, a game object its component list and a transform its parent and
// children, which the hierarchy copy below has already set on every copy.

void InstanceIDRemap::Insert(int sourceID, int copyID)
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), sourceID,
                               [](const std::pair<int, int>& pair, int id) { return pair.first < id; });
    if (at != m_Pairs.end() && at->first == sourceID)
        return;
    m_Pairs.insert(at, std::make_pair(sourceID, copyID));
}

int InstanceIDRemap::Remap(int instanceID) const
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), instanceID,
                               [](const std::pair<int, int>& pair, int id) { return pair.first < id; });
    return at != m_Pairs.end() && at->first == instanceID ? at->second : instanceID;
}

bool InstanceIDRemap::Contains(int sourceID) const
{
    auto at = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), sourceID,
                               [](const std::pair<int, int>& pair, int id) { return pair.first < id; });
    return at != m_Pairs.end() && at->first == sourceID;
}

namespace
{
// The bytes of one copied object: 256-byte blocks made on demand, never one
// piece of memory (the base class refuses GetAddressOfMemory).
class MemoryCacheWriter : public CacheWriterBase
{
public:
    enum
    {
        kBlockSize = 256
    };
    MemoryCacheWriter() { m_Blocks.reserve(256); }

    bool FinishWriting(size_t size) override
    {
        m_Size = size;
        return true;
    }
    void LockBlock(size_t block, UInt8*& begin, UInt8*& end) override
    {
        while (m_Blocks.size() <= block)
            m_Blocks.emplace_back(new UInt8[kBlockSize]());
        begin = m_Blocks[block].get();
        end = begin + kBlockSize;
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetName() const override { return "MemoryCache"; }
    size_t GetDataSize() const override { return m_Size; }

    const UInt8* Block(size_t block) const { return m_Blocks[block].get(); }

private:
    std::vector<std::unique_ptr<UInt8[]>> m_Blocks;
    size_t m_Size = 0;
};

// Walks the blocks a MemoryCacheWriter wrote, up to its data size.
class MemoryCacheReader : public CacheReaderBase
{
public:
    explicit MemoryCacheReader(const MemoryCacheWriter& data) : m_Data(data) {}

    void ReadRange(void* buffer, size_t position, size_t size) override
    {
        const size_t total = m_Data.GetDataSize();
        if (position > total || total - position < size)
        {
            std::memset(buffer, 0, size);
            return;
        }
        UInt8* out = static_cast<UInt8*>(buffer);
        while (size > 0)
        {
            const size_t offset = position % kBlockSize;
            const size_t n = std::min(size, size_t(kBlockSize) - offset);
            std::memcpy(out, m_Data.Block(position / kBlockSize) + offset, n);
            out += n;
            position += n;
            size -= n;
        }
    }
    void LockBlock(size_t block, UInt8*& begin, UInt8*& end) override
    {
        const size_t start = block * kBlockSize;
        if (start >= m_Data.GetDataSize())
        {
            begin = end = &m_Empty;
            return;
        }
        begin = const_cast<UInt8*>(m_Data.Block(block));
        end = begin + std::min<size_t>(kBlockSize, m_Data.GetDataSize() - start);
    }
    void UnlockBlock(size_t) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetName() const override { return "MemoryCache"; }
    size_t GetDataSize() const override { return m_Data.GetDataSize(); }

private:
    enum
    {
        kBlockSize = MemoryCacheWriter::kBlockSize
    };
    const MemoryCacheWriter& m_Data;
    UInt8 m_Empty = 0;
};

class RemapInstanceIDFunctor : public ReferenceFunctor
{
public:
    explicit RemapInstanceIDFunctor(const InstanceIDRemap& remap) : m_Remap(remap) {}
    SInt32 Remap(SInt32 instanceID, TransferMetaFlags) override { return m_Remap.Remap(instanceID); }

private:
    const InstanceIDRemap& m_Remap;
};

Object* ProduceCopyOf(const Object& source)
{
    return Object::Produce(ClassID(source.GetClassID()), 0, source.GetMemoryLabel(), kCreateObjectDefault);
}

void BindScriptFrom(Object& copy, Object& source)
{
    if (copy.GetClassID() == int(ClassID::MonoBehaviour))
        static_cast<MonoBehaviour&>(copy).CopyScriptFrom(static_cast<MonoBehaviour&>(source));
}

template <class T>
T* FindLive(int instanceID)
{
    return dynamic_cast<T*>(Object::FindByInstanceID(instanceID));
}

// One game object and its components, each component copy on the new game
// object at the position of its source. Binding a copied script makes its
// managed instance, whose constructor may destroy any source object (the
// game object being copied too): the source is looked up again by instance
// id after each component, and what is gone is skipped. The instance ids of
// the first transforms of both come back (0 when there is none).
void CloneGameObjectAndComponents(int sourceID, InstanceIDRemap& remap, int& sourceTransformID, int& copyTransformID)
{
    sourceTransformID = copyTransformID = 0;
    Kavio::GameObject* source = FindLive<Kavio::GameObject>(sourceID);
    Object* made = source ? ProduceCopyOf(*source) : nullptr;
    if (!made)
        return;
    const int copyID = made->GetInstanceID();
    remap.Insert(sourceID, copyID);
    {
        dynamic_array<Kavio::ComponentPair>& list = static_cast<Kavio::GameObject&>(*made).GetComponentListInternal();
        list.clear();
        list.reserve(size_t(source->GetComponentCount()));
    }
    for (int i = 0; (source = FindLive<Kavio::GameObject>(sourceID)) && i < source->GetComponentCount(); ++i)
    {
        Kavio::Component* component = source->GetComponentPtrAtIndex(i);
        if (!component)
            continue;
        const int componentClassID = source->GetComponentClassIDAtIndex(i);
        const int componentID = component->GetInstanceID();
        const bool isTransform = component->GetClassID() == int(ClassID::Transform);
        Object* componentCopy = ProduceCopyOf(*component);
        if (!componentCopy)
            continue;
        const int componentCopyID = componentCopy->GetInstanceID();
        BindScriptFrom(*componentCopy, *component);
        // The copy and its game object are looked up again: the script's
        // constructor ran.
        Kavio::GameObject* copy = FindLive<Kavio::GameObject>(copyID);
        Kavio::Component* copiedComponent = FindLive<Kavio::Component>(componentCopyID);
        if (!copy || !copiedComponent)
            continue;
        copy->GetComponentListInternal().push_back(
            Kavio::ComponentPair{componentClassID, LazyPtr<Kavio::Component>(copiedComponent)});
        copiedComponent->SetGameObjectInternal(copy);
        remap.Insert(componentID, componentCopyID);
        if (!sourceTransformID && isTransform)
        {
            sourceTransformID = componentID;
            copyTransformID = componentCopyID;
        }
    }
}

// The whole hierarchy below `top`, depth first with an explicit stack (a deep
// hierarchy cannot overflow the native stack); each child copy is parented to
// its parent's copy and listed at its source's position. A game object met
// twice is copied once. The top copy gets no parent. The walk holds instance
// ids only: a copied script's constructor may destroy source objects still
// waiting on the stack, which are then skipped.
void CloneGameObjectHierarchy(int topID, InstanceIDRemap& remap)
{
    struct Pending
    {
        int sourceID;
        int parentCopyID; // the parent's copied transform; 0 for the top
    };
    std::vector<Pending> stack{{topID, 0}};
    while (!stack.empty())
    {
        const Pending pending = stack.back();
        stack.pop_back();
        if (remap.Contains(pending.sourceID))
            continue;
        int sourceTransformID = 0, copyTransformID = 0;
        CloneGameObjectAndComponents(pending.sourceID, remap, sourceTransformID, copyTransformID);
        Transform* sourceTransform = FindLive<Transform>(sourceTransformID);
        Transform* copyTransform = FindLive<Transform>(copyTransformID);
        if (!sourceTransform || !copyTransform)
            continue;
        if (pending.parentCopyID)
        {
            if (Transform* parentCopy = FindLive<Transform>(pending.parentCopyID))
            {
                copyTransform->SetParentInstanceIDInternal(pending.parentCopyID);
                parentCopy->GetChildrenInternal().push_back(LazyPtr<Transform>(copyTransform));
            }
        }
        Transform::TransformComList& children = copyTransform->GetChildrenInternal();
        children.clear();
        children.reserve(size_t(sourceTransform->GetChildCount()));
        // Pushed last to first, so that they are taken (and listed) in order.
        for (int i = sourceTransform->GetChildCount() - 1; i >= 0; --i)
        {
            Transform* child = sourceTransform->GetChildPtr(i);
            if (Kavio::GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr)
                stack.push_back(Pending{childObject->GetInstanceID(), copyTransformID});
        }
    }
}

void CollectAndProduceClones(Object& source, InstanceIDRemap& remap)
{
    Kavio::GameObject* gameObject = nullptr;
    if (source.IsDerivedFrom(int(ClassID::GameObject)))
        gameObject = static_cast<Kavio::GameObject*>(&source);
    else if (source.IsDerivedFrom(int(ClassID::Component)))
        gameObject = static_cast<Kavio::Component&>(source).GetGameObjectPtr();
    if (gameObject)
    {
        CloneGameObjectHierarchy(gameObject->GetInstanceID(), remap);
        return;
    }
    const int sourceID = source.GetInstanceID();
    Object* copy = ProduceCopyOf(source);
    if (!copy)
        return;
    remap.Insert(sourceID, copy->GetInstanceID());
    BindScriptFrom(*copy, source);
}

void CloneObjectImpl(Object& source, Object& copy, const InstanceIDRemap& remap)
{
    MemoryCacheWriter memory;
    StreamedBinaryWrite<false> writer(kTransferCopyOrCompare);
    writer.Init(memory);
    source.VirtualRedirectTransfer(writer);
    writer.FinishWriting();

    MemoryCacheReader bytes(memory);
    StreamedBinaryRead<false> reader(kTransferCopyOrCompare);
    reader.Init(bytes, 0, memory.GetDataSize());
    copy.VirtualRedirectTransfer(reader);
    RemapInstanceIDFunctor functor(remap);
    RemapPPtrTransfer remapTransfer(kTransferCopyOrCompare, &functor, true);
    copy.VirtualRedirectTransfer(remapTransfer);
}

// Steps shared by both entry points: every copy made, every copy filled,
// the result found and named. Null when the source's copy is missing.
Object* CloneWithoutAwake(Object& source, InstanceIDRemap& remap)
{
    // The source itself may go while its copies are made.
    const int sourceID = source.GetInstanceID();
    CollectAndProduceClones(source, remap);
    // The pairs are sorted by source id already.
    for (const std::pair<int, int>& pair : remap.Pairs())
    {
        Object* from = ResolveInstanceID(pair.first);
        Object* to = ResolveInstanceID(pair.second);
        if (from && to)
            CloneObjectImpl(*from, *to, remap);
    }
    const int resultID = remap.Remap(sourceID);
    Object* result = resultID != sourceID ? ResolveInstanceID(resultID) : nullptr;
    if (result)
    {
        std::string name = result->GetName();
        name += "(Clone)";
        result->SetName(name.c_str());
    }
    return result;
}

void AwakeAndActivateClonedObjects(const InstanceIDRemap& remap)
{
    AwakeAfterLoadQueue queue(kMemBaseObject);
    queue.Reserve(remap.Pairs().size());
    for (const std::pair<int, int>& pair : remap.Pairs())
    {
        Object* copy = ResolveInstanceID(pair.second);
        if (!copy)
            continue;
        copy->SetHideFlags(0);
        queue.Add(*copy);
    }
    queue.AwakeAll(AwakeFromLoadMode::kInstantiateOrCreate);
}

Transform* PlacedTransformOf(Object& result)
{
    Kavio::GameObject* gameObject = nullptr;
    if (result.IsDerivedFrom(int(ClassID::GameObject)))
        gameObject = static_cast<Kavio::GameObject*>(&result);
    else if (result.IsDerivedFrom(int(ClassID::Component)))
        gameObject = static_cast<Kavio::Component&>(result).GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}
} // namespace

Object* CloneObject(Object& source)
{
    InstanceIDRemap remap;
    Object* result = CloneWithoutAwake(source, remap);
    const int resultID = result ? result->GetInstanceID() : 0;
    AwakeAndActivateClonedObjects(remap);
    // A script's Awake may have destroyed the copy.
    return resultID ? ResolveInstanceID(resultID) : nullptr;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    InstanceIDRemap remap;
    Object* result = CloneWithoutAwake(source, remap);
    const int resultID = result ? result->GetInstanceID() : 0;
    if (Transform* transform = result ? PlacedTransformOf(*result) : nullptr)
    {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    AwakeAndActivateClonedObjects(remap);
    return resultID ? ResolveInstanceID(resultID) : nullptr;
}
