#pragma once

// The class start-up order, written once.
//
// Every program that brings the class system up (the engine's start, the
// data-folder writer and the other tools, test fixtures) calls
// RunClassStartup with the ClassStartup of the highest folder it links. Each
// folder that owns classes derives its own from the one of the folder below
// and calls the base in every step, so a folder's steps are written once, in
// that folder. Tests derive from their folder's to add probe classes (after
// the base's owners, so that they replace them) and handlers (before the
// base builds the message tables). The steps, in order:
//
//   1. the constant-string table is made (when it is not yet);
//   2. RegisterClassOwners: the owners hand their classes' callbacks to
//      RegisterClassImplementation, lowest folder first;
//   3. RegisterAllClasses stores the class table's records;
//   4. Object::InitializeClassRegistry runs the register callbacks and builds
//      the derivation table;
//   5. AfterClassRegistry: what needs the built registry (class transfers,
//      the message handler's numbering, the manager table);
//   6. CallInitializeClassCallbacks;
//   7. AfterInitializeClasses: what needs the initialised classes (message
//      tables, once every class registered its handlers).
//
// Main thread, during start-up.

class ClassStartup
{
public:
    virtual ~ClassStartup() = default;
    virtual void RegisterClassOwners() {}
    virtual void AfterClassRegistry() {}
    virtual void AfterInitializeClasses() {}
};

void RunClassStartup(ClassStartup& startup);
