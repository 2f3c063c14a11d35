// typetree_dump: prints the type tree the running code generates for one of
// the serialization test classes, one node per line (type, name, byte size,
// index, array flag, version, meta flags), indented by depth.
//
//   typetree_dump --list            names of the known classes
//   typetree_dump <class> [--flags N]  the tree of <class>, generated with
//                                   transfer flags N (decimal or 0x hex)
//   typetree_dump --all             every known class in turn
//
// Exit status 0 on success, 1 for an unknown class, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/Tests/SerializeTestClasses.h"

namespace
{
template <class T>
std::string TreeOf(UInt32 flags)
{
    T object;
    TypeTree tree;
    BuildTypeTree(object, tree, flags);
    return TypeTreeToString(tree);
}

struct KnownClass
{
    const char* name;
    std::string (*print)(UInt32 flags);
};

const KnownClass kClasses[] = {
    {"TestAllFields", &TreeOf<TestAllFields>},
    {"TestTreeClass", &TreeOf<TestTreeClass>},
    {"TestInner", &TreeOf<TestInner>},
    {"TestVersion1", &TreeOf<TestVersion1>},
    {"TestVersion2", &TreeOf<TestVersion2>},
};

int Usage()
{
    fprintf(stderr, "usage: typetree_dump --list | --all | <class> [--flags N]\n");
    return 2;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string first = argv[1];
    UInt32 flags = 0;
    for (int i = 2; i < argc; ++i)
    {
        if (strcmp(argv[i], "--flags") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            flags = UInt32(strtoul(argv[++i], &end, 0));
            if (end == nullptr || *end != 0)
                return Usage();
        }
        else
            return Usage();
    }
    if (first == "--list")
    {
        for (const KnownClass& c : kClasses)
            printf("%s\n", c.name);
        return 0;
    }
    bool all = first == "--all";
    bool found = false;
    for (const KnownClass& c : kClasses)
        if (all || first == c.name)
        {
            if (all)
                printf("%s:\n", c.name);
            fputs(c.print(flags).c_str(), stdout);
            found = true;
        }
    if (!found)
    {
        fprintf(stderr, "typetree_dump: unknown class '%s' (try --list)\n", first.c_str());
        return 1;
    }
    return 0;
}
