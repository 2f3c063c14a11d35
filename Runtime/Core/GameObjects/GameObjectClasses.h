#pragma once

// Hands the real classes of this folder (GameObject, Component, Transform,
// Behaviour, TagManager) to the class table, replacing their placeholders.
// Component classes of the table whose owners have not come forward yet get
// component-shaped placeholders (a Component, or a Behaviour for classes
// derived from Behaviour, with the table's id, name and base) so that game
// objects can hold them. Owners registering later replace these in turn.
//
// Call before RegisterAllClasses (engine initialisation, tests). Main thread.
void RegisterGameObjectClasses();

#include "Runtime/Core/Objects/ClassStartup.h"

// This folder's steps of the class start-up order (ClassStartup.h): the game
// object and game manager classes come forward; the message handler numbers
// the messages and the manager table learns its classes once the registry is
// built; the message tables are built once every class registered its
// handlers.
class GameObjectClassStartup : public ClassStartup
{
public:
    void RegisterClassOwners() override;
    void AfterClassRegistry() override;
    void AfterInitializeClasses() override;
};
