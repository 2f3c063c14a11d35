/*
 * Turns a (name, class) pair into one of the engine's own objects. InitializeResources converts
 * the constant table into sorted entries with instance ids; Find searches these and resolves the
 * id it hits. The scripted query maps a managed type to a class id, goes through the same Find,
 * and then checks the scripting class of what came back. All of this shares one process-wide
 * registry, which must be filled before any look-up can succeed, while the row accessors read the
 * constant table and work without it.
 */
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"

// The entry table is fixed: (name, class name, local id) in the order the
// entries are added. Filling computes each instance id through the
// persistent object manager, which allocates it in the remapper without
// opening the built-in resource file; the file opens on the first
// dereference. After filling the table is sorted stably by (name byte-wise,
// class id) so Find is a binary search. "Arial.ttf" is three entries (a
// Material, a Font and a Texture2D): the class id is part of the key.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

// Instance ids are computed from this text together with a local id, so whatever remaps the path
// must use exactly the same string.
const char* const kDefaultResourcesPath = "Library/kavio default resources";

namespace
{
// Entries keep the name pointers without copying, which works because these are string literals.
// The local id selects the object inside the resource file, so changing one here makes the entry
// point at a different object there.
const BuiltinResourceTableRow kResourceTable[] = {
    {"Internal-ErrorShader.shader", "Shader", 17},
    {"Shadow-ScreenBlur.shader", "Shader", 60},
    {"Camera-DepthTexture.shader", "Shader", 61},
    {"Camera-DepthNormalTexture.shader", "Shader", 62},
    {"Internal-PrePassLighting.shader", "Shader", 63},
    {"Internal-PrePassCollectShadows.shader", "Shader", 64},
    {"Internal-CombineDepthNormals.shader", "Shader", 65},
    {"Internal-BlitCopy.shader", "Shader", 66},
    {"Shadow-ScreenBlurRotated.shader", "Shader", 67},
    {"Internal-Clear.shader", "Shader", 68},
    {"Internal-Flare.shader", "Shader", 102},
    {"Internal-Halo.shader", "Shader", 105},
    {"Soft.psd", "Texture2D", 10001},
    {"Internal-GUITextureClip.shader", "Shader", 9000},
    {"Internal-GUITextureClipText.shader", "Shader", 9001},
    {"Internal-GUITexture.shader", "Shader", 9002},
    {"Internal-GUITextureBlit.shader", "Shader", 9003},
    {"Arial.ttf", "Material", 10100},
    {"Font.shader", "Shader", 10101},
    {"Arial.ttf", "Font", 10102},
    {"Arial.ttf", "Texture2D", 10103},
    // The project's own: the plain text material screen texts draw with.
    {"Font.mat", "Material", 10104},
    {"Cube.fbx", "Mesh", 10202},
    {"New-Cylinder.fbx", "Mesh", 10206},
    {"New-Sphere.fbx", "Mesh", 10207},
    {"New-Capsule.fbx", "Mesh", 10208},
    {"New-Plane.fbx", "Mesh", 10209},
    {"Quad.fbx", "Mesh", 10210},
    {"icosphere.fbx", "Mesh", 10211},
    {"icosahedron.fbx", "Mesh", 10212},
    {"pyramid.fbx", "Mesh", 10213},
    {"Sphere.fbx", "Mesh", 10200},
    {"Cylinder.fbx", "Mesh", 10203},
    {"Plane.fbx", "Mesh", 10204},
    {"Capsule.fbx", "Mesh", 10205},
    {"EscToExit_back.png", "Texture2D", 10401},
    {"EscToExit_text.png", "Texture2D", 10402},
    {"WarningSign.psd", "Texture2D", 10411},
    {"Sprites-Default.shader", "Shader", 10753},
    {"Sprites-Default.mat", "Material", 10754},
    {"GameSkin/GameSkin.guiskin", "MonoBehaviour", 11000},
    // The GUI skin's images, local ids 11001 to 11026 in this order.
    {"GameSkin/box.png", "Texture2D", 11001},
    {"GameSkin/button active.png", "Texture2D", 11002},
    {"GameSkin/button hover.png", "Texture2D", 11003},
    {"GameSkin/button on hover.png", "Texture2D", 11004},
    {"GameSkin/button on.png", "Texture2D", 11005},
    {"GameSkin/button.png", "Texture2D", 11006},
    {"GameSkin/horizontal scrollbar thumb.png", "Texture2D", 11007},
    {"GameSkin/horizontal scrollbar.png", "Texture2D", 11008},
    {"GameSkin/horizontalslider.png", "Texture2D", 11009},
    {"GameSkin/slider thumb active.png", "Texture2D", 11010},
    {"GameSkin/slider thumb.png", "Texture2D", 11011},
    {"GameSkin/slidert humb hover.png", "Texture2D", 11012},
    {"GameSkin/toggle active.png", "Texture2D", 11013},
    {"GameSkin/toggle hover.png", "Texture2D", 11014},
    {"GameSkin/toggle on hover.png", "Texture2D", 11015},
    {"GameSkin/toggle on.png", "Texture2D", 11016},
    {"GameSkin/toggle on active.png", "Texture2D", 11017},
    {"GameSkin/toggle.png", "Texture2D", 11018},
    {"GameSkin/vertical scrollbar thumb.png", "Texture2D", 11019},
    {"GameSkin/vertical scrollbar.png", "Texture2D", 11020},
    {"GameSkin/verticalslider.png", "Texture2D", 11021},
    {"GameSkin/window on.png", "Texture2D", 11022},
    {"GameSkin/window.png", "Texture2D", 11023},
    {"GameSkin/textfield.png", "Texture2D", 11024},
    {"GameSkin/textfield on.png", "Texture2D", 11025},
    {"GameSkin/textfield hover.png", "Texture2D", 11026},
    {"DeveloperConsole", "MonoScript", 11998},
    {"UserAuthorizationDialog", "MonoScript", 11999},
    {"Terrain", "MonoScript", 12000},
    {"GUISkin", "MonoScript", 12001},
};
// Holds the table at 71 rows; adding or dropping a row means changing this sum too.
static_assert(sizeof(kResourceTable) / sizeof(kResourceTable[0]) == 45 + 26, "45 named entries and 26 skin images");


// Sorting and searching must use this same order, or the binary search misses entries. Names
// compare byte by byte, so capitals come first: "Sphere.fbx" sorts before "icosphere.fbx". The
// class id decides only between equal names, as with the three "Arial.ttf" rows.
bool EntryLess(const BuiltinResourceEntry& a, const BuiltinResourceEntry& b)
{
    const int byName = std::strcmp(a.name, b.name);
    if (byName != 0)
        return byName < 0;
    return a.classID < b.classID;
}

BuiltinResourceRegistry s_Registry;
} // namespace

void BuiltinResourceRegistry::InitializeResources()
{
    // Emptied first so that a second call replaces the entries instead of doubling them.
    m_Entries.clear();
    m_FilePath = kDefaultResourcesPath;
    m_TableFilled = true;
    PersistentObjectManager* persistent = GetPersistentObjectManager();
    m_Entries.reserve(sizeof(kResourceTable) / sizeof(kResourceTable[0]));
    for (const BuiltinResourceTableRow& row : kResourceTable)
    {
        BuiltinResourceEntry entry;
        entry.name = row.name;
        entry.classID = Object::StringToClassID(row.className);
        entry.localID = row.localID;
        // Without a persistent object manager the entries are still added, with instance id 0;
        // calling InitializeResources again once the manager exists computes the ids anew.
        entry.instanceID = persistent ? persistent->GetInstanceIDFromPathAndLocalID(m_FilePath, row.localID) : 0;
        m_Entries.push_back(entry);
    }
    std::stable_sort(m_Entries.begin(), m_Entries.end(), EntryLess);
}

void BuiltinResourceRegistry::ReleaseResources()
{
    // Swapping with a temporary gives the memory back, which clear would keep.
    std::vector<BuiltinResourceEntry>().swap(m_Entries);
    std::string().swap(m_FilePath);
    m_TableFilled = false;
}

Object* BuiltinResourceRegistry::Find(int classID, const char* name)
{
    if (!name || m_Entries.empty())
        return nullptr;
    // The two zeros are placeholders: EntryLess looks at the name and class id only.
    BuiltinResourceEntry key{name, classID, 0, 0};
    std::vector<BuiltinResourceEntry>::const_iterator found =
        std::lower_bound(m_Entries.begin(), m_Entries.end(), key, EntryLess);
    // The search gives the first entry not less than the key, which need not be a match, so both
    // parts are compared again. Asking for the Mesh "Cube" lands on "Cube.fbx", and the name test
    // turns it down.
    if (found == m_Entries.end() || found->classID != classID || std::strcmp(found->name, name) != 0)
        return nullptr;

    Object* object = ResolveInstanceID(found->instanceID);
    // The class test also protects the typed Find template, which casts the result statically to
    // the requested class.
    if (object && object->IsDerivedFrom(classID))
        return object;
    ErrorString(std::string("The resource ") + name + " could not be loaded from the resource file!");
    return nullptr;
}

int GetBuiltinResourceTableSize()
{
    return int(sizeof(kResourceTable) / sizeof(kResourceTable[0]));
}

const BuiltinResourceTableRow& GetBuiltinResourceTableRow(int index)
{
    // An index out of range answers row 0 rather than failing: 71 gives
    // "Internal-ErrorShader.shader", just as 0 does. Loops must therefore stop at
    // GetBuiltinResourceTableSize and cannot wait for an end marker.
    if (index < 0 || index >= GetBuiltinResourceTableSize())
        index = 0;
    return kResourceTable[index];
}

BuiltinResourceRegistry& GetBuiltinResourceRegistry()
{
    return s_Registry;
}

Object* FindBuiltinResource(int classID, const char* name)
{
    return s_Registry.Find(classID, name);
}

void* GetBuiltinResource(void* managedType, const char* path)
{
    ScriptingHostInterface& host = GetScriptingHostInterface();
    // Only a bad path raises an exception; a type without a scripting class, an unknown name and a
    // class mismatch all answer null.
    if (!path || path[0] == '\0')
    {
        host.RaiseKavioException("Invalid path");
        return nullptr;
    }
    ScriptingClass* klass = host.GetClassFromSystemType(managedType);
    if (!klass)
        return nullptr;
    int classID = Object::StringToClassID(host.GetClassName(klass));
    // All script types share this one id, so the look-up cannot tell them apart. A request for any
    // of them with "GameSkin/GameSkin.guiskin" finds the same object, and the subclass test below
    // decides whether it fits.
    if (classID < 0)
        classID = ClassID::MonoBehaviour;
    Object* object = s_Registry.Find(classID, path);
    if (!object)
        return nullptr;
    // A script behaviour answers with its script's class; other objects with
    // the class bound to their native class.
    ScriptingClass* objectClass = nullptr;
    if (object->IsDerivedFrom(ClassID::MonoBehaviour))
    {
        if (Kavio::Component* behaviour = dynamic_cast<Kavio::Component*>(object))
            objectClass = host.GetScriptClassOfBehaviour(behaviour);
    }
    // Also reached by a behaviour that yielded no script class; it is then judged by its native
    // class.
    if (!objectClass)
        objectClass = host.GetScriptingClassForClassID(object->GetClassID());
    // The object's class has to be the requested type or derive from it, so asking for a base type
    // is accepted while asking for a more derived one is refused.
    if (!objectClass || !host.IsSubclassOf(objectClass, klass))
        return nullptr;
    return host.ScriptingWrapperFor(object);
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// The constant exists for its initialiser, which registers the reset during static initialisation.
// After a reset, Find answers null until InitializeResources runs again.
const bool s_BuiltinResourceManagerStateResetRegistered = RegisterStateReset([] { GetBuiltinResourceRegistry().ReleaseResources(); }, kStateResetLoading);
} // namespace
