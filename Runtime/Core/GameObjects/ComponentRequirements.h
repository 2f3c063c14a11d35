#pragma once

// The three component rule tables: the components a class needs on its game
// object, the classes it may not share a game object with, and the classes
// of which one game object may hold several. Each requirement and conflict
// applies to the named class and every registered class derived from it; a
// requirement is met, and a conflict raised, by a component of the named
// class or a derived one. The multiple-allowed set holds exact class ids.
//
// The tables are built from class names on first use, after the classes are
// registered, and then only read. Main thread.

#include <vector>

void BuildComponentRequirementTables();
// Frees the tables; the next query builds them again (class-registry
// clean-up, tests).
void CleanupComponentRequirementTables();

// Ascending, without duplicates; empty when none.
const std::vector<int>& FindRequiredComponents(int classID);
const std::vector<int>& FindConflictingComponents(int classID);
bool IsMultipleAllowed(int classID);

// Table entry points, also for modules with rules of their own. Pairs in which
// a name is not a registered class are ignored.
void AddRequiredComponent(const char* className, const char* requiredClassName);
void AddConflictingComponents(const char* className, const char* conflictingClassName);
