#pragma once

// PropertySheet: the values shaders read by name — floats, vectors (colours
// are vectors), matrices and float arrays, texture environments with their
// "_ST" and "_TexelSize" companion vectors, and compute buffers — keyed by
// property id (ShaderPropertyName).
//
// Each material owns a sheet, each parsed shader owns a default sheet, and
// one global sheet holds the values set for every shader. Pass set-up looks
// values up in the order material sheet, global sheet, the device's built-in
// values, defaults (PropertyLookup.h).
//
// Contract:
// - Reference-counted: the count starts at 1; Release decrements it
//   atomically and the last release destroys the sheet through its virtual
//   destructor, under kMemShader. Sheets handed to Release are made with
//   KAVIO_NEW(PropertySheet, kMemShader, ...).
// - Getters never fail: absent floats, vectors and buffers read as shared
//   zero values (callers must not write them); absent matrices and texture
//   environments read as null.
// - The sheet owns its texture environments; an environment showing a
//   texture stays in that texture's user list until it is rebound or the
//   sheet is destroyed. Vector values and environments never move while the
//   sheet lives (the companions point at them); float and buffer values may
//   move when an entry is added.
// - A matrix entry keeps its place in the float buffer while new values fit
//   the room it had, else moves to the end; the buffer is never compacted.
// - Main thread only (only the reference count is atomic).

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

class Texture;

// Property ids in ascending order (the order walks see), with a hash index
// from id to position so that a lookup is one or two probes: pass set-up
// looks up every value of every pass this way. The index is rebuilt when an
// id is added, which is rare after a sheet is built.
class SortedPropertyIDs
{
public:
    SortedPropertyIDs() : m_IDs(kMemShader), m_Index(kMemShader) {}

    // The id's position, or -1.
    int Find(int id) const
    {
        if (m_Index.empty())
            return -1;
        const uint32_t mask = uint32_t(m_Index.size()) - 1;
        for (uint32_t slot = Hash(id) & mask;; slot = (slot + 1) & mask)
        {
            const IndexSlot& entry = m_Index[slot];
            if (entry.position < 0 || entry.id == id)
                return entry.position;
        }
    }
    // The position where id is or goes; inserted tells whether it was added.
    size_t Insert(int id, bool& inserted);
    size_t size() const { return m_IDs.size(); }
    int operator[](size_t i) const { return m_IDs[i]; }
    const int* begin() const { return m_IDs.begin(); }
    const int* end() const { return m_IDs.end(); }

private:
    struct IndexSlot
    {
        int id;
        int position; // -1: empty
    };
    // Fibonacci hashing; the index's size is a power of two.
    static uint32_t Hash(int id) { return (uint32_t(id) * 0x9E3779B1u) >> 16; }
    void RebuildIndex();

    dynamic_array<int> m_IDs;
    dynamic_array<IndexSlot> m_Index; // at least twice as many slots as ids
};

// A flat map from property id to a plain value, ordered by id.
template <class V>
class PropertyIDMap
{
public:
    PropertyIDMap() : m_Values(kMemShader) {}

    const V* Find(int id) const
    {
        const int i = m_IDs.Find(id);
        return i < 0 ? nullptr : &m_Values[size_t(i)];
    }
    V* Find(int id)
    {
        const int i = m_IDs.Find(id);
        return i < 0 ? nullptr : &m_Values[size_t(i)];
    }
    // The value of id; a new entry is set to `initial` first.
    V& FindOrInsert(int id, const V& initial, bool* inserted = nullptr)
    {
        bool added = false;
        const size_t i = m_IDs.Insert(id, added);
        if (added)
            m_Values.insert(m_Values.begin() + i, initial);
        if (inserted)
            *inserted = added;
        return m_Values[i];
    }

    size_t size() const { return m_IDs.size(); }
    int IDAt(size_t i) const { return m_IDs[i]; }
    const V& ValueAt(size_t i) const { return m_Values[i]; }
    V& ValueAt(size_t i) { return m_Values[i]; }

private:
    SortedPropertyIDs m_IDs;
    dynamic_array<V> m_Values;
};

// Vector values that never move: blocks of eight, freed with the store.
class StableVectorStore
{
public:
    StableVectorStore() : m_Blocks(kMemShader) {}
    StableVectorStore(const StableVectorStore&) = delete;
    StableVectorStore& operator=(const StableVectorStore&) = delete;
    ~StableVectorStore();

    Vector4f* Add(const Vector4f& value);

private:
    enum { kBlockSize = 8 };
    dynamic_array<Vector4f*> m_Blocks;
    size_t m_Count = 0;
};

class PropertySheet : public TexEnvOwner
{
public:
    // A texture property: its environment (owned by the sheet) and its two
    // companion vectors (entries of this sheet, or the device's built-in
    // vectors when the companion name is built-in).
    struct TexEnvEntry
    {
        TexEnv* texEnv;
        Vector4f* scaleOffset; // N + "_ST"
        Vector4f* texelSize;   // N + "_TexelSize"
    };
    // A matrix or float array in the float buffer.
    struct MatrixEntry
    {
        int offset;   // first float in the buffer
        int count;    // floats last written
        int capacity; // floats the place has room for
    };

    PropertySheet();
    // A deep copy with reference count 1 and no owner cache; the copied
    // environments join their textures' user lists.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    // Frees every environment (leaving its texture's user list).
    virtual ~PropertySheet();

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // --- values --------------------------------------------------------------
    void SetFloat(ShaderPropertyName id, float value);
    void SetVector(ShaderPropertyName id, const Vector4f& value);
    void SetVectorComponents(ShaderPropertyName id, float x, float y, float z, float w);
    // An absent vector is made (0, 0, 0, 0) with that component set;
    // components outside 0..3 change nothing.
    void SetVectorComponent(ShaderPropertyName id, int component, float value);
    // count floats (16 for a matrix); a negative count stores none.
    void SetMatrix(ShaderPropertyName id, int count, const float* values);
    void SetBuffer(ShaderPropertyName id, uint32_t buffer);
    void AddColorProperty(ShaderPropertyName id);
    bool IsColorProperty(ShaderPropertyName id) const;

    // --- textures ------------------------------------------------------------
    // Binds a texture object (null: none). "_TexelSize" follows the texture,
    // "_ST" its scale, offset and UV scale. A texture whose dimension the
    // property does not accept is bound all the same, with two errors (the
    // environment's, then "Error assigning %s texture to %s texture property
    // '%s': Dimensions must match").
    void SetTexture(ShaderPropertyName id, Texture* texture);
    // A raw texture id (render targets) as a 2D texture; a null id leaves
    // dimension 0 and "_TexelSize" (1, 1, 1, 1).
    void SetTextureFromId(ShaderPropertyName id, TextureID texture, int width, int height, float texelSizeX,
                          float texelSizeY, float uvScaleX, float uvScaleY);
    void SetTextureWithScaleAndOffset(ShaderPropertyName id, Texture* texture, float scaleX, float scaleY,
                                      float offsetX, float offsetY);
    void SetTextureScale(ShaderPropertyName id, float x, float y);
    void SetTextureOffset(ShaderPropertyName id, float x, float y);
    // Index 0, 1 scale; 2, 3 offset.
    void SetTextureScaleOffsetComponent(ShaderPropertyName id, int index, float value);
    // The environment of id, made (default TexEnv owned by the sheet, with its
    // companions) when absent.
    TexEnv& GetOrCreateTexEnv(ShaderPropertyName id);
    // Makes the entry and copies the given companion values (null: keep).
    void SetTexEnvCompanions(ShaderPropertyName id, const Vector4f* scaleOffset, const Vector4f* texelSize);

    // --- reading -------------------------------------------------------------
    const float* GetFloat(ShaderPropertyName id) const;
    const Vector4f* GetVector(ShaderPropertyName id) const;
    // Null when absent; outCount (may be null) gets the floats stored.
    const float* GetMatrix(ShaderPropertyName id, int* outCount) const;
    const uint32_t* GetBuffer(ShaderPropertyName id) const;
    const TexEnv* GetTexEnv(ShaderPropertyName id) const
    {
        const TexEnvEntry* entry = m_TexEnvs.Find(id.m_ID);
        return entry ? entry->texEnv : nullptr;
    }
    TexEnv* GetTexEnv(ShaderPropertyName id)
    {
        TexEnvEntry* entry = m_TexEnvs.Find(id.m_ID);
        return entry ? entry->texEnv : nullptr;
    }
    const TexEnvEntry* GetTexEnvEntry(ShaderPropertyName id) const { return m_TexEnvs.Find(id.m_ID); }
    // In the floats, vectors, matrices, texture environments or buffers.
    bool HasProperty(ShaderPropertyName id) const;

    // Bytes reported for memory statistics: 124 + 8 per float + 20 per vector
    // + 12 per matrix entry + 1 per float in the float buffer + 16 per
    // texture environment + 8 per colour id + 8 per buffer.
    int GetMemorySize() const;

    // Into this sheet, for every float and vector of a: t * (b's value, 0
    // when b lacks it) + (1 - t) * a's value. Textures and matrices are not
    // touched. a or b may be this sheet.
    void Lerp(const PropertySheet& a, const PropertySheet& b, float t);

    // The contents, ordered by id (for the material layer's walks).
    const PropertyIDMap<float>& GetFloats() const { return m_Floats; }
    const PropertyIDMap<Vector4f*>& GetVectors() const { return m_Vectors; }
    const PropertyIDMap<MatrixEntry>& GetMatrices() const { return m_Matrices; }
    const dynamic_array<float>& GetFloatBuffer() const { return m_FloatBuffer; }
    const PropertyIDMap<TexEnvEntry>& GetTexEnvs() const { return m_TexEnvs; }
    const SortedPropertyIDs& GetColorProperties() const { return m_Colors; }
    const PropertyIDMap<uint32_t>& GetBuffers() const { return m_Buffers; }

private:
    Vector4f& FindOrInsertVector(int id, const Vector4f& initial);
    // The companion vector named name + suffix: a built-in vector, or an
    // entry of this sheet made with `initial` when absent.
    Vector4f* GetOrCreateCompanion(const char* name, const char* suffix, const Vector4f& initial);
    TexEnvEntry& GetOrCreateTexEnvEntry(int id);
    // Applies a change of scale or offset, then rewrites "_ST".
    template <class Change>
    void ChangeTexEnvTransform(int id, Change change);

    std::atomic<int> m_RefCount{1};
    PropertyIDMap<float> m_Floats;
    PropertyIDMap<Vector4f*> m_Vectors; // into m_VectorStorage
    StableVectorStore m_VectorStorage;
    PropertyIDMap<MatrixEntry> m_Matrices;
    dynamic_array<float> m_FloatBuffer;
    PropertyIDMap<TexEnvEntry> m_TexEnvs;
    SortedPropertyIDs m_Colors;
    PropertyIDMap<uint32_t> m_Buffers;
};

// --- the shader runtime's globals ------------------------------------------
//
// The global sheet and the six default texture environments, one per
// dimension 0..5 (a default TexEnv whose dimension and required dimension
// both equal its index), are made at shader-runtime start-up and freed at its
// shutdown.

// Makes the global sheet (once) and puts the default environments in their
// initial state.
void InitializeShaderPropertyGlobals();
// Releases the global sheet and resets the default environments.
void CleanupShaderPropertyGlobals();
// The global sheet; made here when start-up has not run yet.
PropertySheet& GetGlobalProperties();
// The global sheet, or null before start-up (the lookups' form: no creation).
PropertySheet* FindGlobalProperties();
// The default environment of a dimension (0..5; others give dimension 0's).
const TexEnv& GetDefaultTexEnv(int dimension);
