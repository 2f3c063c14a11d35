#pragma once

// The persistent-object hook: how the object registry reaches the persistent
// object manager of the serialization layer without depending on it.
//
// The serialization layer installs one implementation at start-up and removes
// it (null) at shutdown. While none is installed, positive ids that are not in
// memory simply resolve to null and the persistence steps of destruction are
// skipped.
//
// Lock order: the persistent manager's locks come before the object-registry
// lock. The registry therefore never calls this interface while it holds its
// own lock; an implementation may take the registry lock inside any of these
// calls (to produce and register objects).

class Object;

class PersistentObjectLoader
{
public:
    virtual ~PersistentObjectLoader() {}

    // Main thread: reads the object with this positive id from its serialized
    // file and awakens it; null when it cannot be loaded.
    virtual Object* LoadObject(int instanceID) = 0;
    // Any other thread: loads the object and hands it to the main thread for
    // registration; null when it cannot be loaded.
    virtual Object* LoadObjectFromOtherThread(int instanceID) = 0;
    // True when the id is being loaded, or belongs to a loaded file that
    // stores an object of a registered, non-abstract class.
    virtual bool IsInstanceIDLoadable(int instanceID) = 0;
    // Forgets the object's file association before it is destroyed. Mode 1:
    // called by Object::Delete for a persistent object; mode 0: called by
    // Object::DestroyByInstanceID for any id.
    virtual void MakeObjectUnpersistent(int instanceID, int mode) = 0;
    // Reference conversion for serialized data. Reading: (file id, path id)
    // to an instance id. Writing: an instance id to (file id, path id), both 0
    // for id 0 or an object that belongs to no file.
    virtual int ResolveFileReferenceToInstanceID(int fileID, long long pathID) = 0;
    virtual void InstanceIDToFileReference(int instanceID, int& fileID, long long& pathID) = 0;
};

// Installs the hook (null removes it). Main thread, while no other engine
// thread uses the registry.
void SetPersistentObjectLoader(PersistentObjectLoader* loader);
PersistentObjectLoader* GetPersistentObjectLoader();

// For a positive id: the loader's LoadObject (null without a loader or when it
// cannot be loaded). Null for 0 and negative ids.
Object* LoadPersistentObject(int instanceID);

// Reference conversion through the installed loader; without one, every
// reference converts to 0 (no object).
int ResolveFileReferenceToInstanceID(int fileID, long long pathID);
void InstanceIDToFileReference(int instanceID, int& fileID, long long& pathID);
