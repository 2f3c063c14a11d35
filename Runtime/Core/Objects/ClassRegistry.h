#pragma once

// The class table and the class-callback records.
//
// Every engine class is one row of the class table: id, name, base id,
// abstract flag and the module that registers it (the core, or one of the
// seven built-in modules). The table is part of the serialized file format:
// serialized files store these ids.
//
// A class's owner makes it real by handing its callbacks to
// RegisterClassImplementation before RegisterAllClasses runs (engine
// initialisation, or a test). RegisterAllClasses and the built-in modules'
// register-classes functions then store, for every class of the table, the
// owner's callbacks or, where no owner has come forward yet, a placeholder:
// a real registered class with that id, name, base and abstract flag whose
// objects carry no data of their own.
//
// Main thread, during engine initialisation and shutdown.

#include "Runtime/Core/Objects/BaseObject.h"

enum BuiltinModule
{
    kModuleCore = -1,
    // In registration order.
    kModuleNavigation = 0,
    kModuleAnimation,
    kModulePhysics,
    kModuleTerrain,
    kModulePhysics2D,
    kModuleAudio,
    kModuleUICanvas,
    kBuiltinModuleCount
};

struct ClassTableEntry
{
    int classID;
    const char* className;
    int baseClassID; // -1 for Object
    bool isAbstract;
    int module;      // BuiltinModule
};

enum { kClassTableSize = 158 };

int GetClassTableSize();
const ClassTableEntry& GetClassTableEntry(int index);
const ClassTableEntry* FindClassTableEntry(int classID);

// The owner of a class supplies its callbacks; they replace the placeholder
// the next time RegisterAllClasses (or the module) stores the class's record.
void RegisterClassImplementation(int classID, const ClassCallbacks& callbacks);
// Placeholder objects are made by the nearest class up the table's base chain
// that supplies a placeholder factory, so that a placeholder below, say,
// Component is a real C++ Component of that owner's making; without one they
// are EditorExtension or NamedObject objects. The factory must return an
// object whose GetClassID answers `classID`; instanceSize is what the class
// record reports. Set before RegisterAllClasses.
typedef Object* (*PlaceholderFactory)(MemoryLabel label, ObjectCreationMode creationMode, int classID);
void RegisterPlaceholderFactory(int baseClassID, PlaceholderFactory factory, int instanceSize);

// True when the class will be (or was) registered as a placeholder.
bool IsPlaceholderClass(int classID);
void ResetClassImplementationsForTests();

// Stores the callback records of every class of one module, in ascending id
// (the core: every core class except Object, which EditorExtension registers).
void StoreClassCallbacksOfModule(int module);

// Class-callback records. A second record for an id is reported
// ("ClassID: %d is already registered. ClassID's have to be unique", mode
// 0x8011) and replaces the first.
void RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initializeClass,
                            ClassCallback postInitializeClass, ClassCallback cleanupClass);
// The stored record, or null.
const ClassCallbacks* GetClassCallbacks(int classID);

// Stores the core classes' records, then has every module store its own.
void RegisterAllClasses();
void CallInitializeClassCallbacks();
void CallPostInitializeClassCallbacks();
// Runs the clean-up callbacks, then frees the record table.
void CallCleanupClassCallbacks();
