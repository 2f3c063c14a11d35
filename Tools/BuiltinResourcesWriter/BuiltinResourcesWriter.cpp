#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

#include <cstring>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

const char* const kBuiltinResourcesFileName = "Resources/kavio default resources";
const char* const kBuiltinExtraFileName = "Resources/kavio_builtin_extra";

namespace
{
// A class's name from the class table (a constant table: no class registry
// needs to run).
template <ClassID kID> const char* TableClassName()
{
    return FindClassTableEntry(kID)->className;
}

// The stored form of a NamedObject-derived class: "m_Name" (meta flag 1).
template <ClassID kID> struct NamedAssetForm
{
    static constexpr ClassID kClassID = kID;
    static const char* GetClassStringStatic() { return TableClassName<kID>(); }
    std::string m_Name;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
    }
};

struct GameObjectName
{
    static constexpr ClassID kClassID = ClassID::GameObject;
    static const char* GetClassStringStatic() { return "GameObject"; }
};

// The stored form of a Behaviour-derived class: the owning game object (meta
// flags of Component's field) and the enabled byte, then alignment.
template <ClassID kID> struct BehaviourAssetForm
{
    static constexpr ClassID kClassID = kID;
    static const char* GetClassStringStatic() { return TableClassName<kID>(); }
    PPtr<GameObjectName> m_GameObject;
    UInt8 m_Enabled = 1;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject", TransferMetaFlags(0x10041));
        transfer.Transfer(m_Enabled, "m_Enabled", TransferMetaFlags(0x101));
        transfer.Align();
    }
};

template <class Form> void AddNamed(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    Form form;
    form.m_Name = row.name;
    writer.AddObject(row.localID, form);
}

bool AddEntry(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    const char* name = row.className;
    if (!std::strcmp(name, "Shader"))
        AddNamed<NamedAssetForm<ClassID::Shader>>(writer, row);
    else if (!std::strcmp(name, "Texture2D"))
        AddNamed<NamedAssetForm<ClassID::Texture2D>>(writer, row);
    else if (!std::strcmp(name, "Material"))
        AddNamed<NamedAssetForm<ClassID::Material>>(writer, row);
    else if (!std::strcmp(name, "Font"))
        AddNamed<NamedAssetForm<ClassID::Font>>(writer, row);
    else if (!std::strcmp(name, "Mesh"))
        AddNamed<NamedAssetForm<ClassID::Mesh>>(writer, row);
    else if (!std::strcmp(name, "MonoScript"))
        AddNamed<NamedAssetForm<ClassID::MonoScript>>(writer, row);
    else if (!std::strcmp(name, "MonoBehaviour"))
    {
        BehaviourAssetForm<ClassID::MonoBehaviour> form;
        writer.AddObject(row.localID, form);
    }
    else
        return false;
    return true;
}
} // namespace

bool WriteBuiltinResourceFiles(const std::string& dataFolder)
{
    const std::string folder = dataFolder.empty() ? std::string("Resources") : dataFolder + "/Resources";
    if (!CreateDirectoryIfMissing(folder))
        return false;
    const std::string prefix = dataFolder.empty() ? std::string() : dataFolder + "/";

    SerializedFileWriter resources;
    const int count = GetBuiltinResourceTableSize();
    for (int i = 0; i < count; ++i)
    {
        const BuiltinResourceTableRow& row = GetBuiltinResourceTableRow(i);
        if (!AddEntry(resources, row))
        {
            ErrorString(std::string("WriteBuiltinResourceFiles: no stored form for class ") + row.className);
            return false;
        }
    }
    if (!resources.WriteToFile(prefix + kBuiltinResourcesFileName))
        return false;

    SerializedFileWriter extra;
    return extra.WriteToFile(prefix + kBuiltinExtraFileName);
}
