#pragma once

// The plain records shared by procedural materials, their textures, the
// archive's linking, the output cache and the generation system.

#include <algorithm>
#include <cstdint>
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

struct SubstanceInput
{
    // First what a queued value's look-up and a job's input passes read and
    // write, on two cache lines; the stored order is Transfer's, not this.
    std::string name;
    int type = 1;
    int internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t flags = kSubstanceInputMustPush;
    SubstanceValue value;
    std::set<uint32_t> alteredTexturesUID;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    std::string label;
    std::string group;
    uint32_t internalIdentifier = 0;
    uint32_t workingIdentifier = 0; // not stored
    std::vector<std::string> componentLabels;
    float step = 0;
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
