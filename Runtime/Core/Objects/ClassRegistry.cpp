#include "Runtime/Core/Objects/ClassRegistry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "Runtime/Core/Objects/ObjectRegistryInternal.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

// The class map and name map are ordered maps: iteration in ascending class
// id is part of the contract (FindAllDerivedClasses, the callback runners),
// and neither map is on a per-frame path. Derivation queries never touch them:
// they test one bit of the table built by InitializeClassRegistry.

namespace
{
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<int, ClassInfo*> ClassMap;
typedef std::map<const char*, int, CStringLess> NameMap;

// Everything this file keeps for the process, as it is at process start
// (the derivation table is Object's own static member, which the header's
// inline derivation test reads). Constant-initialised: classes' callbacks may
// be stored from any static initialiser.
//
// The object registry's reset (Object::ResetForTests) forgets all of it and
// makes the maps anew, as the start-up callback does; CallCleanupClassCallbacks
// runs and forgets the callbacks table stored since.
struct ClassRegistryState
{
    ClassMap* classMap = nullptr;
    // The class map's records by id: every object a file produces looks its
    // class up, and registered ids are 0-kMaxClassID.
    ClassInfo* classByID[kMaxClassID + 1] = {};
    NameMap* nameMap = nullptr;
    std::vector<ClassCallbacks>* classCallbacks = nullptr;
};
constinit ClassRegistryState s_ClassRegistryState;

const std::string& EmptyString()
{
    static const std::string s_Empty;
    return s_Empty;
}

void EnsureMaps()
{
    // Normally made by the registry's start-up callback; made here for code
    // that registers classes without the start-up pass (tools, tests).
    if (!s_ClassRegistryState.classMap)
        ObjectRegistryInternal::CreateClassRegistry();
}
} // namespace

uint32_t* Object::ms_DerivationTable = nullptr;

void ObjectRegistryInternal::CreateClassRegistry()
{
    if (!s_ClassRegistryState.classMap)
        s_ClassRegistryState.classMap = new ClassMap();
    if (!s_ClassRegistryState.nameMap)
        s_ClassRegistryState.nameMap = new NameMap();
    if (!Object::ms_DerivationTable)
    {
        Object::ms_DerivationTable = static_cast<uint32_t*>(
            KAVIO_MALLOC(kMemBaseObject, sizeof(uint32_t) * kDerivationTableWords));
        std::memset(Object::ms_DerivationTable, 0, sizeof(uint32_t) * kDerivationTableWords);
    }
}

void ObjectRegistryInternal::DestroyClassRegistry()
{
    if (s_ClassRegistryState.classMap)
    {
        for (ClassMap::value_type& entry : *s_ClassRegistryState.classMap)
            KAVIO_DELETE(entry.second, kMemBaseObject);
    }
    delete s_ClassRegistryState.nameMap;
    s_ClassRegistryState.nameMap = nullptr;
    std::fill(std::begin(s_ClassRegistryState.classByID), std::end(s_ClassRegistryState.classByID), nullptr);
    delete s_ClassRegistryState.classMap;
    s_ClassRegistryState.classMap = nullptr;
    KAVIO_FREE(kMemBaseObject, Object::ms_DerivationTable);
    Object::ms_DerivationTable = nullptr;
    delete s_ClassRegistryState.classCallbacks;
    s_ClassRegistryState.classCallbacks = nullptr;
}

void Object::RegisterClass(int classID, int baseClassID, const std::string& name, int instanceSize,
                           ObjectFactoryFunction factory, bool isAbstract)
{
    // The derivation table has one row per id 0-235: anything else cannot be
    // a class.
    if (classID < 0 || classID > kMaxClassID)
    {
        ErrorString(Format("Class '%s' has class id %d, outside 0-%d; it is not registered", name.c_str(), classID,
                           int(kMaxClassID)));
        return;
    }
    EnsureMaps();
    if (s_ClassRegistryState.classMap->count(classID))
        return;
    ClassMap::const_iterator base = s_ClassRegistryState.classMap->find(baseClassID);
    ClassInfo* info = KAVIO_NEW(ClassInfo, kMemBaseObject);
    info->base = base == s_ClassRegistryState.classMap->end() ? nullptr : base->second;
    info->factory = factory;
    info->classID = classID;
    info->className = name;
    info->instanceSize = instanceSize;
    info->isAbstract = isAbstract;
    (*s_ClassRegistryState.classMap)[classID] = info;
    s_ClassRegistryState.classByID[classID] = info;
    // Keyed by the record's own text, which never moves.
    (*s_ClassRegistryState.nameMap)[info->className.c_str()] = classID;
}

const ClassInfo* Object::ClassIDToClassInfo(int classID)
{
    return unsigned(classID) <= unsigned(kMaxClassID) ? s_ClassRegistryState.classByID[classID] : nullptr;
}

const std::string& Object::ClassIDToString(int classID)
{
    const ClassInfo* info = ClassIDToClassInfo(classID);
    return info ? info->className : EmptyString();
}

int Object::StringToClassID(const char* name)
{
    if (!s_ClassRegistryState.nameMap || !name)
        return -1;
    NameMap::const_iterator found = s_ClassRegistryState.nameMap->find(name);
    return found == s_ClassRegistryState.nameMap->end() ? -1 : found->second;
}

int Object::StringToClassID(const std::string& name)
{
    return StringToClassID(name.c_str());
}

const std::string& Object::GetClassName() const
{
    return ClassIDToString(GetCachedClassID());
}

int Object::GetSuperClassID(int classID)
{
    const ClassInfo* info = ClassIDToClassInfo(classID);
    return info && info->base ? info->base->classID : 0;
}

void Object::FindAllDerivedClasses(int baseClassID, std::vector<int>& result, bool onlyNonAbstract)
{
    if (!s_ClassRegistryState.classMap)
        return;
    for (const ClassMap::value_type& entry : *s_ClassRegistryState.classMap)
    {
        if (IsClassDerivedFrom(entry.first, baseClassID) && !(onlyNonAbstract && entry.second->isAbstract))
            result.push_back(entry.first);
    }
}

void Object::GetAllRegisteredClassIDs(std::vector<int>& result)
{
    if (!s_ClassRegistryState.classMap)
        return;
    for (const ClassMap::value_type& entry : *s_ClassRegistryState.classMap)
        result.push_back(entry.first);
}

void Object::InitializeClassRegistry()
{
    EnsureMaps();
    // Register functions may store nothing new, but iterate by index: the
    // vector may not be resized by a register function, yet be defensive.
    for (size_t id = 0; s_ClassRegistryState.classCallbacks && id < s_ClassRegistryState.classCallbacks->size(); ++id)
    {
        ClassCallback registerClass = (*s_ClassRegistryState.classCallbacks)[id].registerClass;
        if (registerClass)
            registerClass();
    }

    std::memset(ms_DerivationTable, 0, sizeof(uint32_t) * kDerivationTableWords);
    for (int derived = 0; derived < kDerivationTableDimension; ++derived)
    {
        const ClassInfo* derivedInfo = ClassIDToClassInfo(derived);
        if (!derivedInfo)
            continue;
        for (const ClassInfo* walk = derivedInfo; walk; walk = walk->base)
        {
            const unsigned bit = unsigned(derived) * kDerivationTableDimension + unsigned(walk->classID);
            ms_DerivationTable[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

void RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initializeClass,
                            ClassCallback postInitializeClass, ClassCallback cleanupClass)
{
    if (classID < 0 || classID > kMaxClassID)
    {
        ErrorString(Format("Class callbacks for class id %d refused: ids run from 0 to %d", classID, int(kMaxClassID)));
        return;
    }
    if (!s_ClassRegistryState.classCallbacks)
        s_ClassRegistryState.classCallbacks = new std::vector<ClassCallbacks>();
    if (int(s_ClassRegistryState.classCallbacks->size()) <= classID)
        s_ClassRegistryState.classCallbacks->resize(classID + 1, ClassCallbacks {});
    ClassCallbacks& entry = (*s_ClassRegistryState.classCallbacks)[classID];
    if (entry.registerClass || entry.initializeClass || entry.postInitializeClass || entry.cleanupClass)
    {
        LogMessage(Format("ClassID: %d is already registered. ClassID's have to be unique", classID), 0, "", __LINE__,
                   kModeSevereErrorOutOfMemory);
    }
    entry = ClassCallbacks {registerClass, initializeClass, postInitializeClass, cleanupClass};
}

const ClassCallbacks* GetClassCallbacks(int classID)
{
    const std::vector<ClassCallbacks>* callbacks = s_ClassRegistryState.classCallbacks;
    if (!callbacks || classID < 0 || classID >= int(callbacks->size()))
        return nullptr;
    return &(*callbacks)[classID];
}

namespace
{
void RunCallbacks(ClassCallback ClassCallbacks::*which)
{
    for (size_t id = 0; s_ClassRegistryState.classCallbacks && id < s_ClassRegistryState.classCallbacks->size(); ++id)
    {
        ClassCallback callback = (*s_ClassRegistryState.classCallbacks)[id].*which;
        if (callback)
            callback();
    }
}
} // namespace

void CallInitializeClassCallbacks()
{
    RunCallbacks(&ClassCallbacks::initializeClass);
}

void CallPostInitializeClassCallbacks()
{
    RunCallbacks(&ClassCallbacks::postInitializeClass);
}

void CallCleanupClassCallbacks()
{
    RunCallbacks(&ClassCallbacks::cleanupClass);
    delete s_ClassRegistryState.classCallbacks;
    s_ClassRegistryState.classCallbacks = nullptr;
}

void RegisterClass_Object()
{
    Object::RegisterClass(ClassID::Object, ClassID::Undefined, "Object", sizeof(Object), nullptr, true);
}

void RegisterClass_EditorExtension()
{
    if (!Object::ClassIDToClassInfo(ClassID::Object))
        RegisterClass_Object();
    Object::RegisterClass(EditorExtension::kClassID, ClassID::Object, "EditorExtension", sizeof(EditorExtension),
                          ProduceObjectOfClass<EditorExtension>, false);
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_ClassRegistryStateResetRegistered = RegisterStateReset(CallCleanupClassCallbacks, kStateResetObjects + 8);
} // namespace
