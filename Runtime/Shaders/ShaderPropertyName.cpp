/*
 * Turns property names into ids and back. Init looks a name up in one process-wide registry; a new
 * name gets a tagged id if it matches a device built-in, otherwise the next number of a counter,
 * and is stored so that later lookups skip the built-in tables. GetName goes the other way,
 * through the device's tables for tagged ids and an id-indexed array for plain ones. The registry
 * and the built-in tables are created and freed together, while the counter survives a clean-up.
 */
#include "Runtime/Shaders/ShaderPropertyName.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include <zlib.h>

#include "Runtime/Core/Memory/StlAllocator.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

namespace
{
const char kNonInitName[] = "<noninit>";

typedef std::basic_string<char, std::char_traits<char>, StlAllocator<char, kMemShader>> NameString;
typedef std::map<NameString, int, std::less<>, StlAllocator<std::pair<const NameString, int>, kMemShader>> NameMap;

struct NameRegistry
{
    NameMap names;
    // Plain id -> its name's text in `names` (map nodes never move); null
    // for ids handed out before the last clean-up.
    EngineVector<const char*, kMemShader> plainNames;
};

// Everything this file keeps for the process, as it is at process start.
struct ShaderPropertyNamesState
{
    NameRegistry* registry = nullptr; // owned; null until the first resolution
    int nextPlainID = 0;
};
// Its initial values are constants, so it is ready before any static initialiser resolves a name.
ShaderPropertyNamesState s_PropertyNamesState;

NameRegistry& GetRegistry()
{
    if (!s_PropertyNamesState.registry)
    {
        // ResolveNewName consults these tables, so Init must call GetRegistry before it.
        InitializeBuiltinShaderParamNames();
        s_PropertyNamesState.registry = KAVIO_NEW(NameRegistry, kMemShader);
    }
    return *s_PropertyNamesState.registry;
}

int ResolveNewName(const char* name)
{
    int index = 0;
    if (IsBuiltinVectorParam(name, &index))
        return int(kShaderPropBuiltinVectorTag | uint32_t(index));
    if (IsBuiltinCameraMatrixParam(name, &index))
        return int(kShaderPropBuiltinMatrixTag | uint32_t(index));
    if (IsBuiltinTexEnvParam(name, &index))
        return int(kShaderPropBuiltinTexEnvTag | uint32_t(index));
    return s_PropertyNamesState.nextPlainID++;
}

void ResetShaderPropertyNamesState()
{
    CleanupShaderPropertyNames();
    // Unlike a clean-up alone, this also puts the counter back to 0, so ids kept from before the
    // reset may come to stand for other names.
    s_PropertyNamesState = ShaderPropertyNamesState();
}
const bool s_PropertyNamesStateResetRegistered = RegisterStateReset(ResetShaderPropertyNamesState, kStateResetSubsystems);
} // namespace

void ShaderPropertyName::Init(const char* name)
{
    if (!name)
    {
        m_ID = -1;
        return;
    }
    NameRegistry& registry = GetRegistry();
    NameMap::const_iterator found = registry.names.find(std::string_view(name));
    if (found != registry.names.end())
    {
        m_ID = found->second;
        return;
    }
    const int id = ResolveNewName(name);
    NameMap::iterator inserted = registry.names.emplace(NameString(name), id).first;
    if (!ShaderPropertyName(id).IsBuiltin())
    {
        // After a clean-up the counter goes on: if the next id is 5, the array grows to 6 entries
        // and 0 to 4 stay null, which GetName reports as kNonInitName.
        if (registry.plainNames.size() <= size_t(id))
            registry.plainNames.resize(size_t(id) + 1, nullptr);
        registry.plainNames[size_t(id)] = inserted->first.c_str();
    }
    m_ID = id;
}

void ShaderPropertyName::InitFromHash(uint32_t hash)
{
    m_ID = -1;
    if (!s_PropertyNamesState.registry)
        return;
    for (const NameMap::value_type& entry : s_PropertyNamesState.registry->names)
        if (ComputePropertyNameHash(entry.first.c_str()) == hash)
            m_ID = entry.second;
}

const char* ShaderPropertyName::GetName() const
{
    if (m_ID == -1)
        return kNonInitName;
    const char* name = nullptr;
    const int index = GetBuiltinIndex();
    switch (GetTag())
    {
    case kShaderPropBuiltinMatrixTag:
        name = GetBuiltinCameraMatrixParamName(index);
        break;
    case kShaderPropBuiltinTexEnvTag:
        name = GetBuiltinTexEnvParamName(index);
        break;
    case kShaderPropBuiltinVectorTag:
        name = GetBuiltinVectorParamName(index);
        break;
    default:
        if (const NameRegistry* registry = s_PropertyNamesState.registry)
            if (size_t(m_ID) < registry->plainNames.size())
                name = registry->plainNames[size_t(m_ID)];
        break;
    }
    return name ? name : kNonInitName;
}

uint32_t ComputePropertyNameHash(const char* text)
{
    const uint32_t crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
    // For the text 123456789 the CRC is 0xCBF43926 and the result 0x0BF43926.
    return crc & 0x0FFFFFFFu;
}

void CleanupShaderPropertyNames()
{
    KAVIO_DELETE(s_PropertyNamesState.registry, kMemShader);
    // Lets the next Init build the registry and the built-in tables again.
    s_PropertyNamesState.registry = nullptr;
    CleanupBuiltinShaderParamNames();
}
