/*
 * Stores shader values by property id and keeps each texture property's environment in step with
 * its two companion vectors. Setters find or create an entry in maps sorted by id; vectors live in
 * blocks that never move, because the maps and the environments keep pointers to them, while
 * matrices and arrays share one float buffer. Texture setters change the environment first and
 * write "_ST" last. The final part holds the process-wide global sheet and the default
 * environments, which a clean-up, also registered as a state reset, returns to their initial
 * state.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include <algorithm>
#include <string>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/PropertyLookup.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The getters hand out the addresses of these zeros for absent ids, so one stray write would
// change what every sheet reads as absent.
const float kZeroFloat = 0.0f;
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const uint32_t kZeroBuffer = 0;
// Scale (1, 1) and offset (0, 0) leave texture coordinates unchanged.
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);

// Makes an environment of the sheet a member of its texture's user list.
void JoinTexture(TexEnv& env, Texture* texture)
{
    // An environment copied from another sheet still carries the source's texture and list index.
    // Both are cleared first, so that it joins as a new user instead of passing for the source's
    // entry; with a null texture it simply stays unlinked.
    env.m_Texture = nullptr;
    env.m_TextureUserIndex = -1;
    if (texture)
        texture->AddTexEnvUser(&env);
}
} // namespace

// --- SortedPropertyIDs ---------------------------------------------------------

size_t SortedPropertyIDs::Insert(int id, bool& inserted)
{
    const int* found = std::lower_bound(m_IDs.begin(), m_IDs.end(), id);
    // The position is taken before the insertion, which may move the array and leave `found`
    // dangling. Example: adding 5 to {3, 9} gives position 1, and 9 moves to position 2.
    const size_t i = size_t(found - m_IDs.begin());
    inserted = found == m_IDs.end() || *found != id;
    if (inserted)
    {
        m_IDs.insert(found, id);
        // An insertion shifts the positions of all later ids, so the whole index is rebuilt rather
        // than given one more slot.
        RebuildIndex();
    }
    return i;
}

void SortedPropertyIDs::RebuildIndex()
{
    // The slot count stays a power of two for the mask and at least twice the number of ids: 3 ids
    // need 6 and get 8. At least half the slots are therefore empty, which is what ends the probe
    // loops here and in Find.
    size_t slots = 4;
    while (slots < m_IDs.size() * 2)
        slots *= 2;
    m_Index.resize_uninitialized(slots);
    for (IndexSlot& entry : m_Index)
        entry = IndexSlot{0, -1};
    const uint32_t mask = uint32_t(slots) - 1;
    for (size_t position = 0; position < m_IDs.size(); ++position)
    {
        uint32_t slot = Hash(m_IDs[position]) & mask;
        // Linear probing that wraps at the end. Find walks the same sequence, so the hash and the
        // step must stay alike in both.
        while (m_Index[slot].position >= 0)
            slot = (slot + 1) & mask;
        m_Index[slot] = IndexSlot{m_IDs[position], int(position)};
    }
}

// --- StableVectorStore --------------------------------------------------------

StableVectorStore::~StableVectorStore()
{
    for (Vector4f* block : m_Blocks)
        KAVIO_FREE(kMemShader, block);
}

Vector4f* StableVectorStore::Add(const Vector4f& value)
{
    // True when every block is full, and also for the empty store. With one block and 8 vectors a
    // second block is added, and the new vector takes block 8 / 8 = 1, place 8 % 8 = 0. Only the
    // array of block pointers may move, never a vector.
    if (m_Count == m_Blocks.size() * kBlockSize)
        m_Blocks.push_back(static_cast<Vector4f*>(KAVIO_MALLOC(kMemShader, kBlockSize * sizeof(Vector4f))));
    Vector4f* slot = m_Blocks[m_Count / kBlockSize] + m_Count % kBlockSize;
    ++m_Count;
    *slot = value;
    return slot;
}

// --- PropertySheet -------------------------------------------------------------

PropertySheet::PropertySheet() : m_FloatBuffer(kMemShader) {}

PropertySheet::PropertySheet(const PropertySheet& other)
    : TexEnvOwner(), m_Floats(other.m_Floats), m_Matrices(other.m_Matrices), m_FloatBuffer(other.m_FloatBuffer),
      m_Colors(other.m_Colors), m_Buffers(other.m_Buffers)
{
    // The vector map holds pointers into the other sheet's storage, so it cannot be copied like
    // the other maps; each value gets a place in this sheet's own storage.
    for (size_t i = 0; i < other.m_Vectors.size(); ++i)
        FindOrInsertVector(other.m_Vectors.IDAt(i), *other.m_Vectors.ValueAt(i));
    for (size_t i = 0; i < other.m_TexEnvs.size(); ++i)
    {
        const TexEnvEntry& source = other.m_TexEnvs.ValueAt(i);
        TexEnvEntry& entry = GetOrCreateTexEnvEntry(other.m_TexEnvs.IDAt(i));
        TexEnv& env = *entry.texEnv;
        // The assignment copies everything, including the owner and the pointer to the source's
        // "_ST" vector. The next lines point both at this sheet; without them the copy would refer
        // to the other sheet, even after its destruction.
        env = *source.texEnv;
        env.m_OwnerSheet = this;
        env.m_TextureST = entry.scaleOffset;
        JoinTexture(env, source.texEnv->m_Texture);
        if (source.scaleOffset && entry.scaleOffset)
            *entry.scaleOffset = *source.scaleOffset;
        if (source.texelSize && entry.texelSize)
            *entry.texelSize = *source.texelSize;
    }
}

PropertySheet::~PropertySheet()
{
    for (size_t i = 0; i < m_TexEnvs.size(); ++i)
    {
        TexEnv* env = m_TexEnvs.ValueAt(i).texEnv;
        // Must come before the deletion, since the texture's user list holds a pointer to the
        // environment. The companions need no freeing here: they belong to the vector storage or
        // to the built-in block.
        DetachTexEnvFromTexture(*env);
        KAVIO_DELETE(env, kMemShader);
    }
}

void PropertySheet::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes writes done before other releases visible to the thread that
    // destroys the sheet.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        KAVIO_DELETE(this, kMemShader);
}

Vector4f& PropertySheet::FindOrInsertVector(int id, const Vector4f& initial)
{
    bool inserted = false;
    // The entry starts as null, so storage is used only for a new id. The reference into the map
    // stays valid across Add, which touches only the vector storage.
    Vector4f*& slot = m_Vectors.FindOrInsert(id, nullptr, &inserted);
    if (inserted)
        slot = m_VectorStorage.Add(initial);
    return *slot;
}

void PropertySheet::SetFloat(ShaderPropertyName id, float value)
{
    m_Floats.FindOrInsert(id.m_ID, 0.0f) = value;
}

void PropertySheet::SetVector(ShaderPropertyName id, const Vector4f& value)
{
    FindOrInsertVector(id.m_ID, value) = value;
}

void PropertySheet::SetVectorComponents(ShaderPropertyName id, float x, float y, float z, float w)
{
    SetVector(id, Vector4f(x, y, z, w));
}

void PropertySheet::SetVectorComponent(ShaderPropertyName id, int component, float value)
{
    // Checked before the lookup, so a bad component does not create an entry either.
    if (component < 0 || component > 3)
        return;
    Vector4f& vector = FindOrInsertVector(id.m_ID, kZeroVector);
    (&vector.x)[component] = value;
}

void PropertySheet::SetMatrix(ShaderPropertyName id, int count, const float* values)
{
    count = std::max(count, 0);
    bool inserted = false;
    MatrixEntry& entry = m_Matrices.FindOrInsert(id.m_ID, MatrixEntry{0, 0, 0}, &inserted);
    // Capacity is kept when fewer floats are written. Example: after 16 floats, writing 4 sets the
    // count to 4 in the same place, and 16 still fit there later; writing 20 takes a new place at
    // the end.
    if (inserted || count > entry.capacity)
    {
        // A new place at the end; the old one is left unused.
        entry.offset = int(m_FloatBuffer.size());
        entry.capacity = count;
        const size_t needed = m_FloatBuffer.size() + size_t(count);
        // Growing to at least double keeps repeated additions from copying the buffer each time:
        // with 48 floats in a capacity of 48, adding 16 needs 64 and reserves 96.
        if (needed > m_FloatBuffer.capacity())
            m_FloatBuffer.reserve(std::max(needed, m_FloatBuffer.capacity() * 2));
        m_FloatBuffer.resize_uninitialized(needed);
    }
    entry.count = count;
    // With a count of 0, `values` is not read and may be null.
    if (count)
        std::copy(values, values + count, m_FloatBuffer.begin() + entry.offset);
}

void PropertySheet::SetBuffer(ShaderPropertyName id, uint32_t buffer)
{
    m_Buffers.FindOrInsert(id.m_ID, 0u) = buffer;
}

void PropertySheet::AddColorProperty(ShaderPropertyName id)
{
    bool inserted = false;
    // This only marks the id as a colour and stores no vector for it. Adding it again changes
    // nothing.
    m_Colors.Insert(id.m_ID, inserted);
}

bool PropertySheet::IsColorProperty(ShaderPropertyName id) const
{
    return m_Colors.Find(id.m_ID) >= 0;
}

Vector4f* PropertySheet::GetOrCreateCompanion(const char* name, const char* suffix, const Vector4f& initial)
{
    const std::string companion = std::string(name) + suffix;
    int builtin = 0;
    // A built-in companion is shared by all sheets and lives in the built-in block. It keeps its
    // current value, as `initial` is used only for an entry of this sheet.
    if (IsBuiltinVectorParam(companion.c_str(), &builtin))
        return &GetBuiltinPropertyValues().GetWritableVectorParam(builtin);
    return &FindOrInsertVector(ShaderPropertyName(companion.c_str()).m_ID, initial);
}

PropertySheet::TexEnvEntry& PropertySheet::GetOrCreateTexEnvEntry(int id)
{
    bool inserted = false;
    TexEnvEntry& entry = m_TexEnvs.FindOrInsert(id, TexEnvEntry{nullptr, nullptr, nullptr}, &inserted);
    if (inserted)
    {
        const char* name = ShaderPropertyName(id).GetName();
        // Companions add vectors only: the entry stays where it is.
        Vector4f* scaleOffset = GetOrCreateCompanion(name, "_ST", kDefaultScaleOffset);
        Vector4f* texelSize = GetOrCreateCompanion(name, "_TexelSize", kDefaultTexelSize);
        // The environment gets the address of the "_ST" vector, which is why vectors must never
        // move while the sheet lives.
        TexEnv* env = KAVIO_NEW(TexEnv, kMemShader);
        env->m_OwnerSheet = this;
        env->m_TextureST = scaleOffset;
        entry = TexEnvEntry{env, scaleOffset, texelSize};
    }
    return entry;
}

TexEnv& PropertySheet::GetOrCreateTexEnv(ShaderPropertyName id)
{
    return *GetOrCreateTexEnvEntry(id.m_ID).texEnv;
}

void PropertySheet::SetTexEnvCompanions(ShaderPropertyName id, const Vector4f* scaleOffset,
                                        const Vector4f* texelSize)
{
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id.m_ID);
    if (scaleOffset)
        *entry.scaleOffset = *scaleOffset;
    // Only the vectors are written; the environment's own scale and offset are not changed here.
    if (texelSize)
        *entry.texelSize = *texelSize;
}

void PropertySheet::SetTexture(ShaderPropertyName id, Texture* texture)
{
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id.m_ID);
    TexEnv& env = *entry.texEnv;
    if (texture)
    {
        const int dimension = texture->GetDimension();
        env.SetTexture(texture->GetTextureID(), dimension, texture, entry.scaleOffset);
        *entry.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetGLWidth()),
                                    float(texture->GetGLHeight()));
        // The check comes after the binding, so a mismatch is reported but does not undo it.
        if (env.m_RequiredDimension != kTexDimAny && env.m_RequiredDimension != dimension)
            ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                               GetTextureDimensionName(dimension), GetTextureDimensionName(env.m_RequiredDimension),
                               id.GetName()));
    }
    else
    {
        env.SetTexture(TextureID(), kTexDimNone, nullptr, entry.scaleOffset);
        *entry.texelSize = kDefaultTexelSize;
    }
    // Runs for both branches and after the binding, so "_ST" also matches the environment when the
    // texture is removed.
    env.WriteScaleOffset(entry.scaleOffset);
}

void PropertySheet::SetTextureFromId(ShaderPropertyName id, TextureID texture, int width, int height,
                                     float texelSizeX, float texelSizeY, float uvScaleX, float uvScaleY)
{
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id.m_ID);
    TexEnv& env = *entry.texEnv;
    if (texture.IsValid())
    {
        env.SetTexture(texture, kTexDim2D, nullptr, entry.scaleOffset);
        // Must come before WriteScaleOffset below, so that "_ST" takes the new UV scale into
        // account.
        env.SetUVScale(uvScaleX, uvScaleY);
        *entry.texelSize = Vector4f(texelSizeX, texelSizeY, float(width), float(height));
    }
    else
    {
        env.SetTexture(TextureID(), kTexDimNone, nullptr, entry.scaleOffset);
        *entry.texelSize = kDefaultTexelSize;
    }
    env.WriteScaleOffset(entry.scaleOffset);
}

template <class Change>
void PropertySheet::ChangeTexEnvTransform(int id, Change change)
{
    // A missing property is created, so a scale or offset can be set before any texture is.
    TexEnvEntry& entry = GetOrCreateTexEnvEntry(id);
    change(*entry.texEnv);
    entry.texEnv->WriteScaleOffset(entry.scaleOffset);
}

void PropertySheet::SetTextureWithScaleAndOffset(ShaderPropertyName id, Texture* texture, float scaleX, float scaleY,
                                                 float offsetX, float offsetY)
{
    // The texture is bound first and the transform applied after it, so the "_ST" written last
    // holds the new scale and offset.
    SetTexture(id, texture);
    ChangeTexEnvTransform(id.m_ID, [&](TexEnv& env) {
        env.SetScale(scaleX, scaleY);
        env.SetOffset(offsetX, offsetY);
    });
}

void PropertySheet::SetTextureScale(ShaderPropertyName id, float x, float y)
{
    ChangeTexEnvTransform(id.m_ID, [&](TexEnv& env) { env.SetScale(x, y); });
}

void PropertySheet::SetTextureOffset(ShaderPropertyName id, float x, float y)
{
    ChangeTexEnvTransform(id.m_ID, [&](TexEnv& env) { env.SetOffset(x, y); });
}

void PropertySheet::SetTextureScaleOffsetComponent(ShaderPropertyName id, int index, float value)
{
    ChangeTexEnvTransform(id.m_ID, [&](TexEnv& env) { env.SetScaleOffsetComponent(index, value); });
}

const float* PropertySheet::GetFloat(ShaderPropertyName id) const
{
    const float* value = m_Floats.Find(id.m_ID);
    return value ? value : &kZeroFloat;
}

const Vector4f* PropertySheet::GetVector(ShaderPropertyName id) const
{
    Vector4f* const* value = m_Vectors.Find(id.m_ID);
    return value ? *value : &kZeroVector;
}

const float* PropertySheet::GetMatrix(ShaderPropertyName id, int* outCount) const
{
    const MatrixEntry* entry = m_Matrices.Find(id.m_ID);
    if (outCount)
        *outCount = entry ? entry->count : 0;
    // The pointer goes into the shared float buffer, so a later SetMatrix, even for another id,
    // may leave it dangling. An entry stored with no floats is still found, so check the count
    // before reading.
    return entry ? m_FloatBuffer.begin() + entry->offset : nullptr;
}

const uint32_t* PropertySheet::GetBuffer(ShaderPropertyName id) const
{
    const uint32_t* value = m_Buffers.Find(id.m_ID);
    return value ? value : &kZeroBuffer;
}

bool PropertySheet::HasProperty(ShaderPropertyName id) const
{
    const int i = id.m_ID;
    // The colour marks are left out: an id only passed to AddColorProperty is not a property. The
    // companions stored in this sheet do count, under their own ids.
    return m_Floats.Find(i) || m_Vectors.Find(i) || m_Matrices.Find(i) || m_TexEnvs.Find(i) || m_Buffers.Find(i);
}

int PropertySheet::GetMemorySize() const
{
    // A fixed formula, not a measurement. A sheet with one texture property whose companions are
    // both its own reports 124 + 2 * 20 + 16 = 180. Places left unused in the float buffer are
    // included.
    return int(124 + 8 * m_Floats.size() + 20 * m_Vectors.size() + 12 * m_Matrices.size() + m_FloatBuffer.size() +
               16 * m_TexEnvs.size() + 8 * m_Colors.size() + 8 * m_Buffers.size());
}

void PropertySheet::Lerp(const PropertySheet& a, const PropertySheet& b, float t)
{
    // Each value is read before it is written: a and b may be this sheet, and
    // a new entry may move the floats.
    for (size_t i = 0; i < a.m_Floats.size(); ++i)
    {
        const int id = a.m_Floats.IDAt(i);
        const float* other = b.m_Floats.Find(id);
        // t is not clamped, so values outside 0..1 extrapolate. With t = 0.25, a value of 8 in a
        // and 4 in b give 1 + 6 = 7; if b lacks the id, the result is 0 + 6 = 6. Ids found only in
        // b are skipped.
        const float value = t * (other ? *other : 0.0f) + (1.0f - t) * a.m_Floats.ValueAt(i);
        SetFloat(ShaderPropertyName(id), value);
    }
    for (size_t i = 0; i < a.m_Vectors.size(); ++i)
    {
        const int id = a.m_Vectors.IDAt(i);
        Vector4f* const* other = b.m_Vectors.Find(id);
        const Vector4f& from = *a.m_Vectors.ValueAt(i);
        const Vector4f to = other ? **other : kZeroVector;
        SetVector(ShaderPropertyName(id), to * t + from * (1.0f - t));
    }
}

// --- the shader runtime's globals ----------------------------------------------

namespace
{
// Everything this part keeps for the process, as it is at process start.
struct ShaderPropertyGlobalsState
{
    PropertySheet* globalSheet = nullptr; // one reference held
    TexEnv defaultTexEnvs[kTexDimAny + 1];

    ShaderPropertyGlobalsState() { ResetDefaultTexEnvs(); }
    void ResetDefaultTexEnvs()
    {
        for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
        {
            TexEnv& env = defaultTexEnvs[dimension];
            // Detaching must come before the assignment, which wipes the link to the texture while
            // the texture's user list would still point here.
            DetachTexEnvFromTexture(env);
            env = TexEnv();
            env.m_TextureDimension = dimension;
            env.m_RequiredDimension = dimension;
        }
    }
};
ShaderPropertyGlobalsState s_PropertyGlobalsState;

void ResetShaderPropertyGlobalsState()
{
    CleanupShaderPropertyGlobals();
}
const bool s_PropertyGlobalsStateResetRegistered =
    RegisterStateReset(ResetShaderPropertyGlobalsState, kStateResetSubsystems);
} // namespace

void InitializeShaderPropertyGlobals()
{
    GetGlobalProperties();
    // The global sheet survives a repeated start-up with its values, while the default
    // environments are reset every time.
    s_PropertyGlobalsState.ResetDefaultTexEnvs();
}

void CleanupShaderPropertyGlobals()
{
    if (PropertySheet* sheet = s_PropertyGlobalsState.globalSheet)
    {
        // The pointer is cleared before the release, so FindGlobalProperties already answers null
        // while the sheet is being destroyed. Anyone else holding a reference keeps the sheet
        // alive, but it is no longer the global one.
        s_PropertyGlobalsState.globalSheet = nullptr;
        sheet->Release();
    }
    s_PropertyGlobalsState.ResetDefaultTexEnvs();
}

PropertySheet& GetGlobalProperties()
{
    // A call after the clean-up makes a new, empty sheet, so a reference from before must not be
    // kept across it.
    if (!s_PropertyGlobalsState.globalSheet)
        s_PropertyGlobalsState.globalSheet = KAVIO_NEW(PropertySheet, kMemShader);
    return *s_PropertyGlobalsState.globalSheet;
}

PropertySheet* FindGlobalProperties()
{
    return s_PropertyGlobalsState.globalSheet;
}

const TexEnv& GetDefaultTexEnv(int dimension)
{
    // Guards the array index: -1 or 6 gives the environment of dimension 0.
    if (dimension < 0 || dimension > kTexDimAny)
        dimension = kTexDimNone;
    return s_PropertyGlobalsState.defaultTexEnvs[dimension];
}
