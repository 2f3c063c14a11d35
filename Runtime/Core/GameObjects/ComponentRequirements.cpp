/*
 * Answers, by class id, which components a class needs, which it can't sit beside and whether it
 * may occur more than once on an object. The first query or addition builds the tables from the
 * rules below, and they stay until the clean-up frees them. Rules are written with class names and
 * spread to derived classes when they are added, so a query is a single lookup that never climbs
 * the hierarchy. Classes therefore have to be registered before the first use.
 */
#include "Runtime/Core/GameObjects/ComponentRequirements.h"

#include <algorithm>
#include <map>
#include <set>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// The map keys are ids of the classes the rules apply to. Lists in `required` are kept in
// ascending order, those in `conflicting` in the order they were added.
struct RequirementTables
{
    std::map<int, std::vector<int>> required;
    std::map<int, std::vector<int>> conflicting;
    std::set<int> multipleAllowed;
};

// Null means not built. The lists handed out by the lookups live in here, so references to them
// die with the clean-up.
RequirementTables* s_Tables = nullptr;

const std::vector<int>& EmptyList()
{
    static const std::vector<int> s_Empty;
    return s_Empty;
}

void AddToTable(std::map<int, std::vector<int>>& table, const char* className, const char* otherName, bool sorted)
{
    const int classID = Object::StringToClassID(className);
    const int otherID = Object::StringToClassID(otherName);
    // A rule naming an unregistered class is dropped silently. Registering the class later doesn't
    // bring it back until the tables are rebuilt.
    if (classID == -1 || otherID == -1)
        return;
    std::vector<int> classes;
    Object::FindAllDerivedClasses(classID, classes, false);
    // Only the left side of a rule is expanded; otherID is stored as it is, even when it names a
    // base class.
    for (int derived : classes)
    {
        std::vector<int>& list = table[derived];
        if (std::find(list.begin(), list.end(), otherID) != list.end())
            continue;
        list.push_back(otherID);
        // With {20, 54} listed, adding 4 gives {4, 20, 54} when sorted and {20, 54, 4} when not.
        if (sorted)
            std::sort(list.begin(), list.end());
    }
}

void Require(const char* className, const char* required)
{
    AddToTable(s_Tables->required, className, required, true);
}

void Conflict(const char* className, std::initializer_list<const char*> others)
{
    for (const char* other : others)
        AddToTable(s_Tables->conflicting, className, other, false);
}

void FillTables()
{
    Require("Renderer", "Transform");
    Require("MeshFilter", "Transform");
    Conflict("MeshFilter", {"SpriteRenderer"});
    Conflict("MeshRenderer", {"SpriteRenderer"});
    // Conflicts work in one direction, so this repeats the two rules above from the other side.
    Conflict("SpriteRenderer", {"MeshFilter", "MeshRenderer"});
    Require("ParticleAnimator", "Transform");
    Require("EllipsoidParticleEmitter", "Transform");
    Require("WorldParticleCollider", "Transform");
    Require("ParticleSystem", "Transform");
    Require("ParticleSystemRenderer", "Transform");
    Require("Camera", "Transform");
    Require("Light", "Transform");
    Require("SpriteRenderer", "Transform");
    Require("Rigidbody", "Transform");
    Require("Rigidbody2D", "Transform");
    Require("Collider2D", "Transform");
    Require("Joint2D", "Transform");
    Require("Joint2D", "Rigidbody2D");
    Require("GUIElement", "Transform");
    Require("AudioSource", "Transform");
    Require("AudioListener", "Transform");
    Require("AudioReverbZone", "Transform");
    for (const char* filter : {"AudioLowPassFilter", "AudioEchoFilter", "AudioDistortionFilter", "AudioReverbFilter",
                               "AudioHighPassFilter", "AudioChorusFilter"})
        Require(filter, "AudioBehaviour");
    Require("TextMesh", "Transform");
    Require("TextMesh", "MeshRenderer");
    Require("Collider", "Transform");
    Require("Joint", "Rigidbody");
    Require("ConstantForce", "Rigidbody");
    Require("FlareLayer", "Camera");
    Require("GUILayer", "Camera");
    Require("Halo", "Transform");
    Require("Canvas", "RectTransform");
    Require("Cloth", "Transform");
    Require("ClothRenderer", "InteractiveCloth");
    Require("SkinnedCloth", "SkinnedMeshRenderer");

    // Four classes against three, then the reverse: 12 rules each way before derived classes are
    // counted.
    for (const char* physics : {"Rigidbody", "Collider", "Joint", "ConstantForce"})
        Conflict(physics, {"Rigidbody2D", "Collider2D", "Joint2D"});
    for (const char* physics2D : {"Rigidbody2D", "Collider2D", "Joint2D"})
        Conflict(physics2D, {"Rigidbody", "Collider", "Joint", "ConstantForce"});

    // These ids are stored without expansion, so a derived class has to be named itself: listing
    // BoxCollider says nothing about other colliders.
    for (const char* name :
         {"SpringJoint2D", "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D", "WheelJoint2D", "HingeJoint",
          "FixedJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint", "AudioSource", "OffMeshLink", "Skybox",
          "MonoBehaviour", "NetworkView", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
          "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D"})
    {
        const int classID = Object::StringToClassID(name);
        if (classID != -1)
            s_Tables->multipleAllowed.insert(classID);
    }
}

RequirementTables& Tables()
{
    BuildComponentRequirementTables();
    return *s_Tables;
}

const std::vector<int>& Lookup(const std::map<int, std::vector<int>>& table, int classID)
{
    // find, unlike operator[], adds no entry for a class without rules.
    std::map<int, std::vector<int>>::const_iterator found = table.find(classID);
    return found == table.end() ? EmptyList() : found->second;
}
} // namespace

void BuildComponentRequirementTables()
{
    if (s_Tables)
        return;
    // The pointer must be set before filling, because Require and Conflict write through it.
    s_Tables = new RequirementTables();
    FillTables();
}

void CleanupComponentRequirementTables()
{
    delete s_Tables;
    s_Tables = nullptr;
}

// The tables go back to "not built" through the one reset path
// (ResetEngineStateForTests, StartupCallbacks.h): they hold class ids of the
// registry as it was, and the game manager's class clean-up, which also frees
// them, is not run by a reset.
namespace
{
const bool s_ComponentRequirementsStateResetRegistered =
    RegisterStateReset(CleanupComponentRequirementTables, kStateResetGameObjects);
} // namespace

const std::vector<int>& FindRequiredComponents(int classID)
{
    return Lookup(Tables().required, classID);
}

const std::vector<int>& FindConflictingComponents(int classID)
{
    return Lookup(Tables().conflicting, classID);
}

bool IsMultipleAllowed(int classID)
{
    return Tables().multipleAllowed.count(classID) != 0;
}

// Tables() builds first, so the built-in rules are already there. Rules added here are lost at
// clean-up, as a rebuild restores only those in FillTables.
void AddRequiredComponent(const char* className, const char* requiredClassName)
{
    AddToTable(Tables().required, className, requiredClassName, true);
}

void AddConflictingComponents(const char* className, const char* conflictingClassName)
{
    AddToTable(Tables().conflicting, className, conflictingClassName, false);
}
