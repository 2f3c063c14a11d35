#pragma once

// The plain records shared by procedural materials, their textures, the
// archive's linking, the output cache and the generation system.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PlatformLayers/ProceduralKit/ProceduralKit.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializePPtr.h"

class Texture2D;
class ProceduralTexture;
class Image;

// Four floats and a texture reference: one input's value.
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

// Components of an engine input type: 0 and 4 one, 1 and 8 two, 2 and 9
// three, 3 and 10 four, every other type none.
int SubstanceComponentCount(int internalType);
// Integer engine types (4, 8-10).
inline bool IsSubstanceIntegerType(int internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

// A component truncated toward zero as a 32-bit integer; values beyond the
// range saturate and NaN gives 0 (the conversion itself would be undefined).
inline int32_t TruncateSubstanceComponent(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int32_t(value);
}

struct SubstanceEnumItem
{
    int value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNoHint = 0x1,
    kSubstanceInputChanged = 0x2,
    kSubstanceInputCached = 0x4,
    kSubstanceInputMustPush = 0x8,
    kSubstanceInputHasRange = 0x10,
};

// The output identifiers an input alters: a sorted array, each once, whose
// first few lie in the set itself. Every job walks the set of each input it
// pushes, and an input nearly always alters one to four outputs, where a
// tree took a heap node for each identifier and the job a cache line for
// each node. Stored as a set of unsigned integers.
class SubstanceIdentifierSet
{
public:
    typedef uint32_t value_type;
    typedef const uint32_t* const_iterator;
    typedef const_iterator iterator;

    SubstanceIdentifierSet() = default;
    SubstanceIdentifierSet(std::initializer_list<uint32_t> identifiers) : SubstanceIdentifierSet()
    {
        insert(identifiers.begin(), identifiers.end());
    }
    SubstanceIdentifierSet(const SubstanceIdentifierSet& other) : SubstanceIdentifierSet() { *this = other; }
    SubstanceIdentifierSet(SubstanceIdentifierSet&& other) noexcept : SubstanceIdentifierSet() { swap(other); }
    ~SubstanceIdentifierSet()
    {
        if (OnHeap())
            delete[] m_Data.heap;
    }
    SubstanceIdentifierSet& operator=(const SubstanceIdentifierSet& other)
    {
        if (this != &other)
        {
            clear();
            Reserve(other.m_Size);
            std::copy(other.begin(), other.end(), Data());
            m_Size = other.m_Size;
        }
        return *this;
    }
    SubstanceIdentifierSet& operator=(SubstanceIdentifierSet&& other) noexcept
    {
        swap(other);
        return *this;
    }

    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + m_Size; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // Keeps the storage.
    void clear() { m_Size = 0; }

    const_iterator find(uint32_t identifier) const
    {
        const_iterator at = std::lower_bound(begin(), end(), identifier);
        return at != end() && *at == identifier ? at : end();
    }
    size_t count(uint32_t identifier) const { return find(identifier) != end() ? 1 : 0; }

    std::pair<const_iterator, bool> insert(uint32_t identifier)
    {
        size_t at = size_t(std::lower_bound(begin(), end(), identifier) - begin());
        if (at != m_Size && Data()[at] == identifier)
            return {begin() + at, false};
        Reserve(m_Size + 1);
        uint32_t* data = Data();
        std::copy_backward(data + at, data + m_Size, data + m_Size + 1);
        data[at] = identifier;
        ++m_Size;
        return {begin() + at, true};
    }
    // As a set's: the position is only a hint (the readers append).
    const_iterator insert(const_iterator, uint32_t identifier) { return insert(identifier).first; }
    template <class Iterator>
    void insert(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            insert(uint32_t(*first));
    }

    void swap(SubstanceIdentifierSet& other) noexcept
    {
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
        std::swap(m_Data, other.m_Data);
    }
    bool operator==(const SubstanceIdentifierSet& other) const
    {
        return std::equal(begin(), end(), other.begin(), other.end());
    }
    bool operator!=(const SubstanceIdentifierSet& other) const { return !(*this == other); }

private:
    static const uint32_t kInline = 4;
    bool OnHeap() const { return m_Capacity > kInline; }
    uint32_t* Data() { return OnHeap() ? m_Data.heap : m_Data.identifiers; }
    const uint32_t* Data() const { return OnHeap() ? m_Data.heap : m_Data.identifiers; }
    void Reserve(size_t count)
    {
        if (count <= m_Capacity)
            return;
        uint32_t capacity = std::max<uint32_t>(uint32_t(count), m_Capacity * 2);
        uint32_t* grown = new uint32_t[capacity];
        std::copy(begin(), end(), grown);
        if (OnHeap())
            delete[] m_Data.heap;
        m_Data.heap = grown;
        m_Capacity = capacity;
    }

    uint32_t m_Size = 0;
    uint32_t m_Capacity = kInline;
    // The identifiers themselves up to kInline, beyond that the heap's.
    union Storage
    {
        uint32_t identifiers[kInline];
        uint32_t* heap;
    };
    Storage m_Data{};
};

template <>
struct SerializeTraits<SubstanceIdentifierSet>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "set"; }
    template <class TransferFunction>
    static void Transfer(SubstanceIdentifierSet& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleSet(data);
    }
};

// Each input starts a cache line, and what the jobs write lies on a line of
// its own: the main thread finds a queued value's input by its name (first
// line) while the worker writes the value and flags a job applies (second
// line). On one line, each write of the worker's took the line from the main
// thread and each name look-up of the main thread took it back, two
// hand-overs per material and frame (costly when the two threads' processors
// share no cache). The stored order is Transfer's, not this.
struct alignas(64) SubstanceInput
{
    // Read by both threads, written only when the input is made or linked.
    std::string name;
    int type = 1;
    int internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    uint32_t workingIdentifier = 0; // not stored
    // Written by the jobs (values applied, flags cleared) and read by them.
    alignas(64) uint32_t flags = kSubstanceInputMustPush;
    SubstanceValue value;
    SubstanceIdentifierSet alteredTexturesUID;
    float step = 0;
    std::string label;
    std::string group;
    std::vector<std::string> componentLabels;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    // Stored form, in this order; an input read from data is no longer
    // cached and must be pushed at the next generation.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        if (transfer.IsReading())
            flags = (flags & ~uint32_t(kSubstanceInputCached)) | kSubstanceInputMustPush;
    }
};

// One computed output: the kit's record (pixel data of every level, level 0
// first, allocated through the system's OnMalloc under the Substance label).
typedef ProceduralKit::OutputRecord SubstanceOutputRecord;

// The kit handle shared by the materials of one packing batch.
struct SubstanceHandleRecord
{
    void* linkedData = nullptr; // owned unless the materials have 0x80
    size_t linkedSize = 0;      // 0 when the data is the archive's stored block
    ProceduralKit::Handle* handle = nullptr;
    int referenceCount = 0;
};

// One image input's answer to the kit (owned by its material).
struct SubstanceTextureInput
{
    Texture2D* source = nullptr;
    Image* image = nullptr;
    ProceduralKit::ImageRequest request{};
    uint16_t* wideBuffer = nullptr;
};

// An ordered map kept as a sorted array: the few entries of a job's inputs
// and outputs, or of the worker's output selection, are found by a short
// search, iterate in key order as a map does, and clearing keeps the storage,
// so a record reused job after job allocates nothing once it has grown.
template <class Key, class Value>
class SubstanceFlatMap
{
public:
    typedef std::pair<Key, Value> value_type;
    typedef typename std::vector<value_type>::iterator iterator;
    typedef typename std::vector<value_type>::const_iterator const_iterator;

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    bool empty() const { return m_Entries.empty(); }
    size_t size() const { return m_Entries.size(); }
    void clear() { m_Entries.clear(); }

    // The entry of key, inserted with a value-initialised value when absent.
    Value& operator[](const Key& key)
    {
        iterator at = LowerBound(key);
        if (at == m_Entries.end() || key < at->first)
            at = m_Entries.insert(at, value_type(key, Value()));
        return at->second;
    }
    iterator find(const Key& key)
    {
        iterator at = LowerBound(key);
        return at != m_Entries.end() && !(key < at->first) ? at : m_Entries.end();
    }
    const_iterator find(const Key& key) const
    {
        const_iterator at = std::lower_bound(m_Entries.begin(), m_Entries.end(), key, KeyLess);
        return at != m_Entries.end() && !(key < at->first) ? at : m_Entries.end();
    }
    size_t count(const Key& key) const { return find(key) != end() ? 1 : 0; }

private:
    static bool KeyLess(const value_type& entry, const Key& key) { return entry.first < key; }
    iterator LowerBound(const Key& key) { return std::lower_bound(m_Entries.begin(), m_Entries.end(), key, KeyLess); }

    std::vector<value_type> m_Entries;
};

// A job's outputs by texture, in pointer order.
typedef SubstanceFlatMap<ProceduralTexture*, SubstanceOutputRecord> SubstanceOutputs;
