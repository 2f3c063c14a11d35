/*
 * Gives motions a list of dependents: users link in through AddUser, NotifyUsers sends them a
 * message, and the destructor clears the list.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/Core/Objects/ClassRegistry.h"

Motion::Motion(MemoryLabel label, ObjectCreationMode creationMode)
    : NamedObject(label, creationMode), m_UserList(kMemAnimation)
{
}

Motion::~Motion()
{
    m_UserList.Clear();
}

void Motion::AddUser(BackReferenceList& dependencies)
{
    m_UserList.Link(dependencies);
}

void Motion::NotifyUsers(const MessageIdentifier& message)
{
    m_UserList.SendMessageToAll(message);
}

void RegisterClass_Motion()
{
    // The parent class goes first because the registration below refers to it by id.
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::Motion), int(ClassID::NamedObject), "Motion", sizeof(Motion),
                          ProduceAbstractClass, true);
}
