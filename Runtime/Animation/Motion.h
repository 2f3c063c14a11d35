#pragma once

// Motion (class 207, abstract, base NamedObject): whatever a state of an
// animator controller plays; animation clips are the one concrete kind. A
// motion keeps the dependency lists of its users (controllers, override
// controllers, animators) linked to its own user list, so that one message
// reaches them all when it changes and destroying it unlinks every one.
//
// Stored form: NamedObject's alone. Main thread.

#include "Runtime/Core/Objects/BackReferenceList.h"
#include "Runtime/Core/Objects/NamedObject.h"


class Motion : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::Motion;
    static const char* GetClassStringStatic() { return "Motion"; }
    static const char* GetTypeString() { return "Motion"; }

    Motion(MemoryLabel label, ObjectCreationMode creationMode);
    // Unlinks every user (their lists lose their entries for this motion).
    ~Motion() override;

    int GetClassID() const override { return kClassID; }

    // Links the user's dependency list with this motion's user list, each
    // gaining an entry for the other.
    virtual void AddUser(BackReferenceList& dependencies);
    // Sends the message to every user, last linked first; users may unlink
    // themselves meanwhile.
    void NotifyUsers(const MessageIdentifier& message);
    const BackReferenceList& GetUserList() const { return m_UserList; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
    }

private:
    BackReferenceList m_UserList;
};

void RegisterClass_Motion();
