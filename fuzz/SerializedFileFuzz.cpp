// Opens arbitrary bytes as a serialized file (from memory, at base offset 0)
// and reads every object of its table into StoredProbe objects or the class
// table's placeholders, through the streamed or the by-name reader the file
// chooses. Every object produced is destroyed again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/Tests/SerializedFileTestClasses.h"
#include "fuzz/FuzzSupport.h"

namespace
{
bool SetUpOnce()
{
    StartFuzzProcess();
    ResetRegistryWithStoredProbe();
    SafeBinaryRead::RegisterBuiltinConversions();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An owned copy: the file reads through block pointers into it.
    std::vector<UInt8> bytes(data, data + size);
    SerializedFile file;
    if (!file.OpenFromContiguousMemory(bytes.data(), bytes.size(), 0, 0))
        return 0;
    std::vector<SInt32> ids;
    for (const SerializedObjectInfo& info : file.GetObjects())
        ids.push_back(info.pathID);
    for (SInt32 id : ids)
    {
        Object* object = nullptr;
        const TypeTree* tree = nullptr;
        bool byName = false;
        file.ReadStoredObject(PathID(id), 0, kCreateObjectDefault, false, &tree, &byName, object);
        if (object)
            Object::Delete(object);
    }
    return 0;
}
