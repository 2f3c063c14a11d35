// serialized_file_writer: writes a serialized file of named objects (classes
// derived from NamedObject, whose stored form is their "m_Name").
//
//   serialized_file_writer --out PATH [--format N] [--big-endian] [--target N]
//                          [--version TEXT] [--no-type-trees] [--long-ids]
//                          [--external PATH]... --object PATHID:CLASSID:NAME...
//
// Exit status 0 on success, 1 when the file cannot be written, 2 for bad
// arguments.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The stored form of a NamedObject: its name with meta flag 1.
struct NamedObjectData
{
    static constexpr ClassID kClassID = ClassID::NamedObject;
    static const char* GetClassStringStatic() { return "NamedObject"; }
    std::string m_Name;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
    }
};

int Usage()
{
    fprintf(stderr, "usage: serialized_file_writer --out PATH [--format N] [--big-endian] [--target N] "
                    "[--version TEXT] [--no-type-trees] [--long-ids] [--external PATH]... "
                    "--object PATHID:CLASSID:NAME...\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    // Class names come from the class table; no owner comes forward.
    ClassStartup startup;
    RunClassStartup(startup);

    SerializedFileWriterSettings settings;
    std::string out;
    struct Named
    {
        long long pathID;
        int classID;
        std::string name;
    };
    std::vector<Named> objects;
    std::vector<std::string> externals;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--format" && hasValue)
            settings.format = atoi(argv[++i]);
        else if (arg == "--target" && hasValue)
            settings.buildTarget = atoi(argv[++i]);
        else if (arg == "--version" && hasValue)
            settings.engineVersion = argv[++i];
        else if (arg == "--big-endian")
            settings.bigEndian = true;
        else if (arg == "--no-type-trees")
            settings.typeTrees = false;
        else if (arg == "--long-ids")
            settings.longIDs = true;
        else if (arg == "--external" && hasValue)
            externals.push_back(argv[++i]);
        else if (arg == "--object" && hasValue)
        {
            Named named;
            char name[256] = {0};
            if (sscanf(argv[++i], "%lld:%d:%255[^\n]", &named.pathID, &named.classID, name) != 3)
                return Usage();
            named.name = name;
            objects.push_back(named);
        }
        else
            return Usage();
    }
    if (out.empty() || settings.format < 2 || settings.format > 9)
        return Usage();

    SerializedFileWriter writer(settings);
    for (const std::string& path : externals)
        writer.AddExternal(path);
    for (const Named& named : objects)
    {
        if (!Object::IsClassDerivedFrom(named.classID, NamedObjectData::kClassID))
        {
            fprintf(stderr, "class %d is not a named object class\n", named.classID);
            return 2;
        }
        NamedObjectData data;
        data.m_Name = named.name;
        writer.AddObject(SInt32(named.pathID), data, named.classID);
    }
    if (!writer.WriteToFile(out))
    {
        fprintf(stderr, "could not write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
