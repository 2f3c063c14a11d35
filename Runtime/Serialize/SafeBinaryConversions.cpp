#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

// The three process-wide tables of the tolerant reader. Filled at start-up
// (built-ins when the persistent object manager is created, renames by the
// classes' own initialisation), emptied by ClearConversions (also this file's
// state reset), read without a lock while loading.

namespace
{
typedef std::pair<std::string, std::string> NamePair;

// Everything this file keeps for the process, as it is at process start.
struct SafeBinaryConversionsState
{
    std::map<NamePair, ConversionFunction> conversions;
    std::multimap<std::string, std::string> aliases;
    std::map<NamePair, std::set<std::string>> renames;
};

// Made on first use, whichever initialiser registers first.
SafeBinaryConversionsState& GetConversionsState()
{
    static SafeBinaryConversionsState s_State;
    return s_State;
}

std::map<NamePair, ConversionFunction>& ConversionTable()
{
    return GetConversionsState().conversions;
}

std::multimap<std::string, std::string>& AliasTable()
{
    return GetConversionsState().aliases;
}

std::map<NamePair, std::set<std::string>>& RenameTable()
{
    return GetConversionsState().renames;
}

// Reads the stored value as S and stores it as D. static_cast gives exactly
// the designed rules: narrowing keeps the low bits, widening sign-extends
// signed sources and zero-extends unsigned ones and bool, a conversion to bool
// tests for non-zero, int to float takes the value, double to float rounds.
template <class S, class D>
bool Convert(void* data, SafeBinaryRead& read)
{
    S stored{};
    read.TransferBasicData(stored);
    D value = static_cast<D>(stored);
    memcpy(data, &value, sizeof(D));
    return true;
}

template <class S, class... D>
void RegisterFrom(const char* storedName, std::pair<const char*, D*>... targets)
{
    (SafeBinaryRead::RegisterConversion(storedName, targets.first, &Convert<S, D>), ...);
}

template <class D>
std::pair<const char*, D*> To(const char* name)
{
    return std::pair<const char*, D*>(name, nullptr);
}

template <class S>
void RegisterIntegerSource(const char* storedName)
{
    RegisterFrom<S>(storedName, To<SInt32>("int"), To<UInt32>("unsigned int"), To<UInt16>("UInt16"), To<SInt16>("SInt16"),
                    To<UInt8>("UInt8"), To<SInt8>("SInt8"), To<UInt64>("UInt64"), To<SInt64>("SInt64"));
}
}

const std::set<std::string>* FindFieldRenames(const char* typeName, const char* fieldName)
{
    auto& table = RenameTable();
    if (table.empty() || typeName == nullptr)
        return nullptr;
    auto it = table.find(NamePair(typeName, fieldName));
    return it == table.end() ? nullptr : &it->second;
}

void SafeBinaryRead::RegisterConversion(const char* storedType, const char* expectedType, ConversionFunction routine)
{
    ConversionTable()[NamePair(storedType, expectedType)] = routine;
}

void SafeBinaryRead::RegisterTypeAlias(const char* oldType, const char* newType)
{
    auto range = AliasTable().equal_range(oldType);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == newType)
            return;
    AliasTable().emplace(oldType, newType);
}

void SafeBinaryRead::RegisterFieldRename(const char* className, const char* oldName, const char* newName)
{
    RenameTable()[NamePair(className, newName)].insert(oldName);
}

ConversionFunction SafeBinaryRead::FindConversion(const char* storedType, const char* expectedType)
{
    auto& table = ConversionTable();
    auto it = table.find(NamePair(storedType, expectedType));
    return it == table.end() ? nullptr : it->second;
}

bool SafeBinaryRead::IsTypeAlias(const char* storedType, const char* expectedType)
{
    auto& table = AliasTable();
    if (table.empty())
        return false;
    auto range = table.equal_range(storedType);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == expectedType)
            return true;
    return false;
}

void SafeBinaryRead::ClearConversions()
{
    GetConversionsState() = SafeBinaryConversionsState();
}

namespace
{
const bool s_SafeBinaryConversionsStateResetRegistered =
    RegisterStateReset(SafeBinaryRead::ClearConversions, kStateResetSerialize);
} // namespace

void SafeBinaryRead::RegisterBuiltinConversions()
{
    RegisterFrom<float>("float", To<double>("double"));
    RegisterFrom<double>("double", To<float>("float"));
    RegisterFrom<SInt32>("int", To<float>("float"));

    // "UInt64" to every integer width and bool; the integer sources among
    // themselves, to the 64-bit types, and to bool. No conversion from a stored
    // "SInt64", none from floating point to integers.
    RegisterFrom<UInt64>("UInt64", To<UInt64>("UInt64"), To<SInt64>("SInt64"), To<SInt32>("int"),
                         To<UInt32>("unsigned int"), To<UInt16>("UInt16"), To<SInt16>("SInt16"), To<UInt8>("UInt8"),
                         To<SInt8>("SInt8"), To<bool>("bool"));
    RegisterIntegerSource<SInt32>("int");
    RegisterIntegerSource<UInt32>("unsigned int");
    RegisterIntegerSource<UInt16>("UInt16");
    RegisterIntegerSource<SInt16>("SInt16");
    RegisterIntegerSource<UInt8>("UInt8");
    RegisterIntegerSource<SInt8>("SInt8");
    RegisterIntegerSource<bool>("bool");
    RegisterFrom<SInt32>("int", To<bool>("bool"));
    RegisterFrom<UInt32>("unsigned int", To<bool>("bool"));
    RegisterFrom<UInt16>("UInt16", To<bool>("bool"));
    RegisterFrom<SInt16>("SInt16", To<bool>("bool"));
    RegisterFrom<UInt8>("UInt8", To<bool>("bool"));
    RegisterFrom<SInt8>("SInt8", To<bool>("bool"));
    RegisterFrom<bool>("bool", To<bool>("bool"));

    static const char* const kAliases[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"tricky_vector", "vector"},
        {"TypelessData", "dynamic_array"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
        {"GUIStyle", "vector"},
        {"Generic Mono", "GUIStyle"},
        {"Generic Mono", "RectOffset"},
        {"Generic Mono", "GUIStyleState"},
        {"PPtr<$Texture2D>", "PPtr<Texture2D>"},
        {"PPtr<$Font>", "PPtr<Font>"},
        {"PPtr<AvatarBodyMask>", "PPtr<AvatarMask>"},
        {"PPtr<AnimationSet>", "PPtr<AnimatorOverrideController>"},
        {"AvatarSkeletonMaskElement", "TransformMaskElement"},
        {"HumanLayerConstant", "LayerConstant"},
        {"PPtr<AnimatorController>", "PPtr<RuntimeAnimatorController>"},
    };
    for (const auto& alias : kAliases)
        RegisterTypeAlias(alias[0], alias[1]);
}
