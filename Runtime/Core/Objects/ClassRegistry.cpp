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

ClassMap* s_ClassMap = nullptr;
// The class map's records by id: every object a file produces looks its
// class up, and registered ids are 0-kMaxClassID.
ClassInfo* s_ClassByID[kMaxClassID + 1] = {};
NameMap* s_NameMap = nullptr;
std::vector<ClassCallbacks>* s_ClassCallbacks = nullptr;

const std::string& EmptyString()
{
    static const std::string s_Empty;
    return s_Empty;
}

void EnsureMaps()
{
    // Normally made by the registry's start-up callback; made here for code
    // that registers classes without the start-up pass (tools, tests).
    if (!s_ClassMap)
        ObjectRegistryInternal::CreateClassRegistry();
}
} // namespace

uint32_t* Object::ms_DerivationTable = nullptr;

void ObjectRegistryInternal::CreateClassRegistry()
{
    if (!s_ClassMap)
        s_ClassMap = new ClassMap();
    if (!s_NameMap)
        s_NameMap = new NameMap();
    if (!Object::ms_DerivationTable)
    {
        Object::ms_DerivationTable = static_cast<uint32_t*>(
            KAVIO_MALLOC(kMemBaseObject, sizeof(uint32_t) * kDerivationTableWords));
        std::memset(Object::ms_DerivationTable, 0, sizeof(uint32_t) * kDerivationTableWords);
    }
}

void ObjectRegistryInternal::DestroyClassRegistry()
{
    if (s_ClassMap)
    {
        for (ClassMap::value_type& entry : *s_ClassMap)
            KAVIO_DELETE(entry.second, kMemBaseObject);
    }
    delete s_NameMap;
    s_NameMap = nullptr;
    std::fill(std::begin(s_ClassByID), std::end(s_ClassByID), nullptr);
    delete s_ClassMap;
    s_ClassMap = nullptr;
    KAVIO_FREE(kMemBaseObject, Object::ms_DerivationTable);
    Object::ms_DerivationTable = nullptr;
    delete s_ClassCallbacks;
    s_ClassCallbacks = nullptr;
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
    if (s_ClassMap->count(classID))
        return;
    ClassMap::const_iterator base = s_ClassMap->find(baseClassID);
    ClassInfo* info = KAVIO_NEW(ClassInfo, kMemBaseObject);
    info->base = base == s_ClassMap->end() ? nullptr : base->second;
    info->factory = factory;
    info->classID = classID;
    info->className = name;
    info->instanceSize = instanceSize;
    info->isAbstract = isAbstract;
    (*s_ClassMap)[classID] = info;
    s_ClassByID[classID] = info;
    // Keyed by the record's own text, which never moves.
    (*s_NameMap)[info->className.c_str()] = classID;
}

const ClassInfo* Object::ClassIDToClassInfo(int classID)
{
    return unsigned(classID) <= unsigned(kMaxClassID) ? s_ClassByID[classID] : nullptr;
}

const std::string& Object::ClassIDToString(int classID)
{
    const ClassInfo* info = ClassIDToClassInfo(classID);
    return info ? info->className : EmptyString();
}

int Object::StringToClassID(const char* name)
{
    if (!s_NameMap || !name)
        return -1;
    NameMap::const_iterator found = s_NameMap->find(name);
    return found == s_NameMap->end() ? -1 : found->second;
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
    if (!s_ClassMap)
        return;
    for (const ClassMap::value_type& entry : *s_ClassMap)
    {
        if (IsClassDerivedFrom(entry.first, baseClassID) && !(onlyNonAbstract && entry.second->isAbstract))
            result.push_back(entry.first);
    }
}

void Object::GetAllRegisteredClassIDs(std::vector<int>& result)
{
    if (!s_ClassMap)
        return;
    for (const ClassMap::value_type& entry : *s_ClassMap)
        result.push_back(entry.first);
}

void Object::InitializeClassRegistry()
{
    EnsureMaps();
    // Register functions may store nothing new, but iterate by index: the
    // vector may not be resized by a register function, yet be defensive.
    for (size_t id = 0; s_ClassCallbacks && id < s_ClassCallbacks->size(); ++id)
    {
        ClassCallback registerClass = (*s_ClassCallbacks)[id].registerClass;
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
    if (!s_ClassCallbacks)
        s_ClassCallbacks = new std::vector<ClassCallbacks>();
    if (int(s_ClassCallbacks->size()) <= classID)
        s_ClassCallbacks->resize(classID + 1, ClassCallbacks {});
    ClassCallbacks& entry = (*s_ClassCallbacks)[classID];
    if (entry.registerClass || entry.initializeClass || entry.postInitializeClass || entry.cleanupClass)
    {
        LogMessage(Format("ClassID: %d is already registered. ClassID's have to be unique", classID), 0, "", __LINE__,
                   kModeSevereErrorOutOfMemory);
    }
    entry = ClassCallbacks {registerClass, initializeClass, postInitializeClass, cleanupClass};
}

const ClassCallbacks* GetClassCallbacks(int classID)
{
    if (!s_ClassCallbacks || classID < 0 || classID >= int(s_ClassCallbacks->size()))
        return nullptr;
    return &(*s_ClassCallbacks)[classID];
}

namespace
{
void RunCallbacks(ClassCallback ClassCallbacks::*which)
{
    for (size_t id = 0; s_ClassCallbacks && id < s_ClassCallbacks->size(); ++id)
    {
        ClassCallback callback = (*s_ClassCallbacks)[id].*which;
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
    delete s_ClassCallbacks;
    s_ClassCallbacks = nullptr;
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
