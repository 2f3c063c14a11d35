#pragma once

// ShaderPropertyName: a shader property name resolved once to a 32-bit id.
//
// Ids: -1 is unresolved. Plain names count up from 0 in the order they are
// first resolved (one process-wide counter, never reset while the process
// lives, so ids are never reused). The built-in vector, camera-matrix and
// texture-environment names of the device carry their index in that group
// with a tag in the two top bits, so a lookup can go straight to the
// device's built-in arrays:
//
//   0x40000000 | index   built-in vector
//   0x80000000 | index   built-in camera matrix
//   0xC0000000 | index   built-in texture environment
//
// The name registry (an ordered map from name to id, names compared byte by
// byte, each name copied into the registry's own storage) is created with
// the built-in name tables on the first resolution and freed by
// CleanupShaderPropertyNames at shader-runtime shutdown.
//
// Threads: main thread only; the registry has no lock. Static initialisers
// may resolve names (they run before any other thread exists).

#include <cstdint>

enum : uint32_t
{
    kShaderPropBuiltinVectorTag = 0x40000000u,
    kShaderPropBuiltinMatrixTag = 0x80000000u,
    kShaderPropBuiltinTexEnvTag = 0xC0000000u,
    kShaderPropTagMask = 0xC0000000u,
    kShaderPropIndexMask = 0x3FFFFFFFu
};

struct ShaderPropertyName
{
    int m_ID = -1;

    constexpr ShaderPropertyName() = default;
    constexpr explicit ShaderPropertyName(int id) : m_ID(id) {}
    // Resolves the name (Init).
    explicit ShaderPropertyName(const char* name) { Init(name); }

    // Resolves a UTF-8 name to its id, registering it when new. A null name
    // leaves the id unresolved.
    void Init(const char* name);
    // The id of the registered name whose ComputePropertyNameHash equals the
    // hash; when several match, the last in name order. -1 when none does
    // or nothing is registered yet.
    void InitFromHash(uint32_t hash);
    // The name text of the id; "<noninit>" for -1 and for ids never handed
    // out. The text lives until CleanupShaderPropertyNames (built-in names:
    // for the process).
    const char* GetName() const;

    int GetID() const { return m_ID; }
    bool IsValid() const { return m_ID != -1; }
    uint32_t GetTag() const { return m_ID == -1 ? 0u : uint32_t(m_ID) & kShaderPropTagMask; }
    // A built-in id: one of the two top bits set (and not -1).
    bool IsBuiltin() const { return GetTag() != 0; }
    bool IsBuiltinVector() const { return GetTag() == kShaderPropBuiltinVectorTag; }
    bool IsBuiltinMatrix() const { return GetTag() == kShaderPropBuiltinMatrixTag; }
    bool IsBuiltinTexEnv() const { return GetTag() == kShaderPropBuiltinTexEnvTag; }
    // The index in the built-in group (meaningful only for built-in ids).
    int GetBuiltinIndex() const { return int(uint32_t(m_ID) & kShaderPropIndexMask); }

    friend bool operator==(ShaderPropertyName a, ShaderPropertyName b) { return a.m_ID == b.m_ID; }
    friend bool operator!=(ShaderPropertyName a, ShaderPropertyName b) { return a.m_ID != b.m_ID; }
    friend bool operator<(ShaderPropertyName a, ShaderPropertyName b) { return a.m_ID < b.m_ID; }
};
static_assert(sizeof(ShaderPropertyName) == 4, "a property name is one 32-bit id");

// CRC-32 of the text's bytes (the zlib function: reflected polynomial
// 0x04C11DB7, all-ones start, final complement) masked to 28 bits.
uint32_t ComputePropertyNameHash(const char* text);

// Frees every registered name, the registry and the built-in name tables.
// Ids already handed out stay reserved: the counter is not reset, and a name
// resolved again later gets a new id.
void CleanupShaderPropertyNames();
