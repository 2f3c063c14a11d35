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
