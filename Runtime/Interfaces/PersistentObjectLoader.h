#pragma once

// Owner: the persistent object manager (loading). How the object registry
// reaches it without depending on the serialization layer. Null: no
// persistent manager, so positive ids that are not in memory resolve to null,
// no id is loadable and nothing has a file association to forget. Stored
// references are converted through the same owner's FileReferenceInterface.
//
// The persistent manager installs itself when it is created and restores the
// null loader when it is destroyed (main thread, while no other engine thread
// uses the registry).
//
// Lock order: the persistent manager's locks come before the object-registry
// lock. The registry therefore never calls this interface while it holds its
// own lock; an implementation may take the registry lock inside any of these
// calls (to produce and register objects).

class Object;

// What MakeObjectUnpersistent does beyond forgetting the object's place in
// its file.
enum class UnpersistMode : int
{
    // Forgets only (an object deleted by id, a manager of a cleared table).
    kUnpersistForget = 0,
    // Also records the object as destroyed in its file (a persistent object
    // destroyed, a destroyed hierarchy).
    kUnpersistRecordDestroyed = 1
};
using enum UnpersistMode;

class PersistentObjectLoader
{
public:
    virtual ~PersistentObjectLoader() = default;

    // Main thread: reads the object with this positive id from its serialized
    // file and awakens it; null when it cannot be loaded.
    virtual Object* LoadObject(int /*instanceID*/) { return nullptr; }
    // Any other thread: loads the object and hands it to the main thread for
    // registration; null when it cannot be loaded.
    virtual Object* LoadObjectFromOtherThread(int /*instanceID*/) { return nullptr; }
    // True when the id is being loaded, or belongs to a loaded file that
    // stores an object of a registered, non-abstract class.
    virtual bool IsInstanceIDLoadable(int /*instanceID*/) { return false; }
    // Forgets the object's file association before it is destroyed.
    // kUnpersistRecordDestroyed: called by Object::Delete for a persistent
    // object; kUnpersistForget: called by Object::DestroyByInstanceID for any id.
    virtual void MakeObjectUnpersistent(int /*instanceID*/, UnpersistMode /*mode*/) {}
};

// The installed loader, or the null one; null restores the null one.
PersistentObjectLoader& GetPersistentObjectLoader();
void SetPersistentObjectLoader(PersistentObjectLoader* loader);
