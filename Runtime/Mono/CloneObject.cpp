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

// One game object and its components, each component copy on the new game
// object at the position of its source. The transforms of both come back
// (null when the source has none).
void CloneGameObjectAndComponents(Kavio::GameObject& source, InstanceIDRemap& remap, Transform*& sourceTransform,
                                  Transform*& copyTransform)
{
    sourceTransform = copyTransform = nullptr;
    Object* made = ProduceCopyOf(source);
    if (!made)
        return;
    Kavio::GameObject& copy = static_cast<Kavio::GameObject&>(*made);
    remap.Insert(source.GetInstanceID(), copy.GetInstanceID());

    dynamic_array<Kavio::ComponentPair>& list = copy.GetComponentListInternal();
    list.clear();
    list.reserve(size_t(source.GetComponentCount()));
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Kavio::Component* component = source.GetComponentPtrAtIndex(i);
        Object* componentCopy = component ? ProduceCopyOf(*component) : nullptr;
        if (!componentCopy)
            continue;
        BindScriptFrom(*componentCopy, *component);
        Kavio::Component& copiedComponent = static_cast<Kavio::Component&>(*componentCopy);
        list.push_back(
            Kavio::ComponentPair{source.GetComponentClassIDAtIndex(i), LazyPtr<Kavio::Component>(&copiedComponent)});
        copiedComponent.SetGameObjectInternal(&copy);
        remap.Insert(component->GetInstanceID(), copiedComponent.GetInstanceID());
        if (!sourceTransform && component->GetClassID() == int(ClassID::Transform))
        {
            sourceTransform = static_cast<Transform*>(component);
            copyTransform = static_cast<Transform*>(&copiedComponent);
        }
    }
}

// The whole hierarchy below `top`, depth first with an explicit stack (a deep
// hierarchy cannot overflow the native stack); each child copy is parented to
// its parent's copy and listed at its source's position. A game object met
// twice is copied once. The top copy gets no parent.
void CloneGameObjectHierarchy(Kavio::GameObject& top, InstanceIDRemap& remap)
{
    struct Pending
    {
        Kavio::GameObject* source;
        Transform* parentCopy;
    };
    std::vector<Pending> stack{{&top, nullptr}};
    while (!stack.empty())
    {
        const Pending pending = stack.back();
        stack.pop_back();
        if (remap.Contains(pending.source->GetInstanceID()))
            continue;
        Transform* sourceTransform = nullptr;
        Transform* copyTransform = nullptr;
        CloneGameObjectAndComponents(*pending.source, remap, sourceTransform, copyTransform);
        if (!copyTransform)
            continue;
        if (pending.parentCopy)
        {
            copyTransform->SetParentInstanceIDInternal(pending.parentCopy->GetInstanceID());
            pending.parentCopy->GetChildrenInternal().push_back(LazyPtr<Transform>(copyTransform));
        }
        Transform::TransformComList& children = copyTransform->GetChildrenInternal();
        children.clear();
        children.reserve(size_t(sourceTransform->GetChildCount()));
        // Pushed last to first, so that they are taken (and listed) in order.
        for (int i = sourceTransform->GetChildCount() - 1; i >= 0; --i)
        {
            Transform* child = sourceTransform->GetChildPtr(i);
            if (Kavio::GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr)
                stack.push_back(Pending{childObject, copyTransform});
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
        CloneGameObjectHierarchy(*gameObject, remap);
        return;
    }
    Object* copy = ProduceCopyOf(source);
    if (!copy)
        return;
    BindScriptFrom(*copy, source);
    remap.Insert(source.GetInstanceID(), copy->GetInstanceID());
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
    CollectAndProduceClones(source, remap);
    // The pairs are sorted by source id already.
    for (const std::pair<int, int>& pair : remap.Pairs())
    {
        Object* from = ResolveInstanceID(pair.first);
        Object* to = ResolveInstanceID(pair.second);
        if (from && to)
            CloneObjectImpl(*from, *to, remap);
    }
    const int resultID = remap.Remap(source.GetInstanceID());
    Object* result = resultID != source.GetInstanceID() ? ResolveInstanceID(resultID) : nullptr;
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
