#pragma once

// The built-in resource registry: the engine's own assets (internal shaders,
// the default font, primitive meshes, the default GUI skin and its images, a
// few script classes) found by (name, class) in the built-in resource file.
//
// The registry exists for the whole process. InitializeResources (graphics
// initialisation) fills the table once: every entry gets its instance id from
// the persistent object manager's GetInstanceIDFromPathAndLocalID of
// "Library/kavio default resources" (the player remaps that path to the real
// file); the file is not opened until an entry is first dereferenced.
// ReleaseResources (shutdown) empties the table again.
//
// Find never reports unknown (name, class) pairs or look-ups made before the
// table is filled: both answer null silently. A known entry whose object
// cannot be loaded, or loads with a class that does not derive from the one
// asked for, logs "The resource <name> could not be loaded from the resource
// file!" and answers null.
//
// Main thread only: Find may load from the file through the persistent
// object manager.

#include <string>
#include <vector>

#include "Runtime/Interfaces/BuiltinResourcesInterface.h"

class Object;

struct BuiltinResourceEntry
{
    const char* name; // constant text of the entry table
    int classID;
    int localID; // the object's id inside the built-in resource file
    int instanceID;
};

// The registry is also the owner's implementation of BuiltinResourcesInterface
// (installed by the engine start-up, for the layers below this one).
class BuiltinResourceRegistry : public BuiltinResourcesInterface
{
public:
    // Fills the table (graphics initialisation). A second call refills it.
    void InitializeResources();
    // Empties the table and the path (shutdown; tests).
    void ReleaseResources();
    bool IsFilled() const { return m_TableFilled; }

    // The object of the entry, loaded when needed; null as described above.
    Object* Find(int classID, const char* name) override;
    template <class T> T* Find(const char* name) { return static_cast<T*>(Find(T::kClassID, name)); }

    // The filled table in (name, class id) order (tests, tools).
    const std::vector<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }
    const std::string& GetFilePath() const { return m_FilePath; }

private:
    std::vector<BuiltinResourceEntry> m_Entries;
    std::string m_FilePath;
    bool m_TableFilled = false;
};

// The process-wide registry.
BuiltinResourceRegistry& GetBuiltinResourceRegistry();

// The registry's Find as a plain function.
Object* FindBuiltinResource(int classID, const char* name);

// The scripted built-in resource query. `managedType` is the scripting
// runtime's System.Type; the scripting host (ScriptingHostInterface) converts
// it to a scripting class. An empty or null path raises "Invalid path" through
// the host and answers null. The class id asked of the registry is the native
// class of the scripting class's name; a name that is no native class is a
// script class, stored as a MonoBehaviour (114). The object's wrapper is
// answered only when the scripting class bound to the object's native class
// is the type or derives from it; otherwise null.
void* GetBuiltinResource(void* managedType, const char* path);

// The fixed entry table in the order the entries are added: (name, class
// name, local id). The built-in resource writer writes one object per row.
struct BuiltinResourceTableRow
{
    const char* name;
    const char* className;
    int localID;
};
int GetBuiltinResourceTableSize();
const BuiltinResourceTableRow& GetBuiltinResourceTableRow(int index);

// The file path the registry uses (also the persistent manager's key).
extern const char* const kDefaultResourcesPath; // "Library/kavio default resources"
