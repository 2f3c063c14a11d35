/*
 * Reads the physics lines of a game description into plain settings, and later copies those
 * settings onto the made objects. The two halves meet only in the settings structs: the readers
 * store numbers, flags and asset indices and queue class IDs on the game object, and the fillers
 * pick the matching setters by the object's dynamic type. Readers return an empty string on
 * success, else the reason for refusing the line. Assets are kept as indices into the scene's
 * shared assets, so the list handed to the filler must be in that same order.
 */
#include "Tools/DataFolderWriter/WrittenPhysics.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Walks option by option, each branch moving i past the words it used: 'physics gravity 0 -5 0
// ignore 8 9' takes i from 1 to 5 to 8, the word count. A repeated 'gravity' replaces the earlier
// one, while each 'ignore' adds a pair.
std::string PhysicsSettingsStatement(const std::vector<std::string>& w, WrittenPhysicsManagerSettings& settings)
{
    settings.given = true;
    for (size_t i = 1; i < w.size();)
    {
        int first = 0, second = 0;
        if (w[i] == "gravity" && ParseFloatWords(w, i + 1, 3, settings.gravity))
            i += 4;
        else if (w[i] == "ignore" && i + 2 < w.size() && ParseInt(w[i + 1], 0, 31, first) &&
                 ParseInt(w[i + 2], 0, 31, second))
        {
            // The two layers may be equal: 'ignore 8 8' is stored as a pair like any other.
            settings.ignoredLayers.push_back({first, second});
            i += 3;
        }
        else
            return "the physics settings are 'gravity X Y Z' and 'ignore LAYER LAYER' (layers 0 to 31)";
    }
    return std::string();
}

// Reads the options into the object's physics settings and queues the component last, so a refused
// line adds no Rigidbody. A bare 'rigidbody' is accepted and leaves the settings as they were.
std::string RigidbodyStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenPhysicsSettings& physics = object.physics;
    for (size_t i = 1; i < w.size(); ++i)
    {
        if ((w[i] == "mass" || w[i] == "drag") && i + 1 < w.size())
        {
            float& field = w[i] == "mass" ? physics.mass : physics.drag;
            // The increment moves i onto the number, and the || guarantees it has happened before
            // w[i - 1] is read as the option's name. The limits differ: 'drag 0' passes, 'mass 0'
            // is refused.
            if (!ParseFloat(w[++i], field) || (w[i - 1] == "mass" ? field <= 0.0f : field < 0.0f))
                return "a rigid body's mass is a number above 0 and its drag one not below 0";
        }
        else if (w[i] == "kinematic")
            physics.kinematic = true;
        else
            return "a rigid body's options are 'mass X', 'drag X' and 'kinematic'";
    }
    object.components.push_back(int(ClassID::Rigidbody));
    return std::string();
}

std::string ConstantForceStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenPhysicsSettings& physics = object.physics;
    // An option is always four words, its name and three numbers, hence the fixed step. With no
    // options the loop is skipped and the component is still added.
    for (size_t i = 1; i < w.size(); i += 4)
    {
        float* field = w[i] == "force"            ? physics.force
                       : w[i] == "relativeforce"  ? physics.relativeForce
                       : w[i] == "torque"         ? physics.torque
                       : w[i] == "relativetorque" ? physics.relativeTorque
                                                  : nullptr;
        // An unknown word leaves field null, which must be tested first because the parser writes
        // through it.
        if (!field || !ParseFloatWords(w, i + 1, 3, field))
            return "a constant force's options are 'force', 'relativeforce', 'torque' and 'relativetorque', "
                   "each with three numbers";
    }
    object.components.push_back(int(ClassID::ConstantForce));
    return std::string();
}
// The scripting numbering of combine modes, by name.
bool ParseCombine(const std::string& word, int& mode)
{
    // The position in this array is the stored mode, so the order matters: 'minimum' gives 2. An
    // unknown word leaves mode untouched.
    const char* const names[] = {"average", "multiply", "minimum", "maximum"};
    for (int i = 0; i < 4; ++i)
        if (word == names[i])
        {
            mode = i;
            return true;
        }
    return false;
}

// Reads the kind from the second word, then options that are not matched against it: a 'radius' on
// a box is accepted and stored, but FillWrittenPhysics reads only the fields of the component's
// own class. The scene may be null, in which case the options naming an asset are refused.
std::string ColliderStatement(const std::vector<std::string>& w, GameObjectDescription& object,
                              const SceneDescription* scene)
{
    WrittenColliderSettings& collider = object.physics.collider;
    // The kind is stored only at the end of a successful read, so a non-empty one means this
    // object already has its collider.
    if (!collider.kind.empty())
        return "a game object has one 'collider'";
    // With no second word this is empty and falls through to class ID 0 below, which stands for
    // 'no such kind'.
    const std::string& kind = w.size() > 1 ? w[1] : std::string();
    const int classID = kind == "box"       ? int(ClassID::BoxCollider)
                        : kind == "sphere"  ? int(ClassID::SphereCollider)
                        : kind == "capsule" ? int(ClassID::CapsuleCollider)
                        : kind == "mesh"    ? int(ClassID::MeshCollider)
                                            : 0;
    if (!classID)
        return "a collider is 'box', 'sphere', 'capsule' or 'mesh'";
    // Options start at the third word, so 'mesh' can be both kind and option: in 'collider mesh
    // mesh Rock convex' the first is the kind, the second names the asset Rock.
    for (size_t i = 2; i < w.size();)
    {
        int asset = -1;
        if (w[i] == "size" && ParseFloatWords(w, i + 1, 3, collider.size))
            i += 4;
        else if (w[i] == "center" && ParseFloatWords(w, i + 1, 3, collider.center))
            i += 4;
        else if ((w[i] == "radius" || w[i] == "height") && i + 1 < w.size() &&
                 ParseFloat(w[i + 1], w[i] == "radius" ? collider.radius : collider.height))
            i += 2;
        else if (w[i] == "direction" && i + 1 < w.size() && ParseInt(w[i + 1], 0, 2, collider.direction))
            i += 2;
        else if (w[i] == "trigger")
        {
            collider.trigger = true;
            ++i;
        }
        else if (w[i] == "convex")
        {
            collider.convex = true;
            ++i;
        }
        else if ((w[i] == "material" || w[i] == "mesh") && i + 1 < w.size() && scene &&
                 (asset = FindSceneAsset(*scene, w[i + 1])) >= 0)
        {
            // The name was found, so a wrong class gets its own message here; a name not found
            // never enters this branch and ends in the general one.
            const int wanted = w[i] == "material" ? int(ClassID::PhysicMaterial) : int(ClassID::Mesh);
            if (scene->sharedAssets[size_t(asset)].classID != wanted)
                return "a collider's '" + w[i] + "' names an earlier " +
                       (w[i] == "material" ? std::string("PhysicMaterial") : std::string("Mesh")) + " asset";
            (w[i] == "material" ? collider.material : collider.mesh) = asset;
            i += 2;
        }
        else
            return "a collider's options are 'size X Y Z', 'radius R', 'height H', 'direction N', 'center X Y Z', "
                   "'mesh ASSET', 'convex', 'trigger' and 'material ASSET' (assets given before)";
    }
    collider.kind = kind;
    object.components.push_back(classID);
    return std::string();
}

// Collects the options in any order, then insists on a mesh, the one option a cloth can't go
// without. Only then is the cloth marked as given and its component queued.
std::string ClothStatement(const std::vector<std::string>& w, GameObjectDescription& object, SceneDescription* scene)
{
    WrittenClothSettings& cloth = object.physics.cloth;
    for (size_t i = 1; i < w.size();)
    {
        int asset = -1;
        // Maps the word to the field it sets; null means it is not one of the numeric options, and
        // the later branches try it.
        float* value = w[i] == "bending"      ? &cloth.bending
                       : w[i] == "damping"    ? &cloth.damping
                       : w[i] == "thickness"  ? &cloth.thickness
                       : w[i] == "tearfactor" ? &cloth.tearFactor
                                              : nullptr;
        if (value && i + 1 < w.size() && ParseFloat(w[i + 1], *value))
            i += 2;
        else if (w[i] == "attach")
        {
            cloth.attach = true;
            ++i;
        }
        else if (w[i] == "mesh" && i + 1 < w.size() && scene && (asset = FindSceneAsset(*scene, w[i + 1])) >= 0 &&
                 scene->sharedAssets[size_t(asset)].classID == int(ClassID::Mesh))
        {
            cloth.mesh = asset;
            i += 2;
        }
        else
            return "a cloth's options are 'mesh ASSET' (a Mesh given before), 'bending X', 'damping X', "
                   "'thickness X', 'tearfactor X' and 'attach'";
    }
    if (cloth.mesh < 0)
        return "a cloth needs 'mesh ASSET'";
    cloth.given = true;
    object.components.push_back(int(ClassID::InteractiveCloth));
    return std::string();
}

// Applies to the last shared asset read, so the line must come before the next asset is added. It
// needs no open game object.
std::string PhysicMaterialStatement(const std::vector<std::string>& w, SceneDescription* scene)
{
    if (!scene || scene->sharedAssets.empty() || scene->sharedAssets.back().classID != int(ClassID::PhysicMaterial))
        return "'physicmaterial' follows an 'asset PhysicMaterial' line";
    WrittenPhysicMaterialSettings& material = scene->sharedAssets.back().physicMaterial;
    material.given = true;
    // Takes name and value in pairs and stops before a name left without a value, which the check
    // after the loop catches.
    for (size_t i = 1; i + 1 < w.size(); i += 2)
    {
        float* value = w[i] == "dynamicfriction" ? &material.dynamicFriction
                       : w[i] == "staticfriction" ? &material.staticFriction
                       : w[i] == "bounciness"     ? &material.bounciness
                                                  : nullptr;
        int* mode = w[i] == "frictioncombine" ? &material.frictionCombine
                    : w[i] == "bouncecombine" ? &material.bounceCombine
                                              : nullptr;
        // At most one of value and mode is set, and both are null for an unknown word, so the null
        // tests both guard the parsers and reject the word.
        if (!(value && ParseFloat(w[i + 1], *value)) && !(mode && ParseCombine(w[i + 1], *mode)))
            return "a physic material's values are 'dynamicfriction X', 'staticfriction X', 'bounciness X', "
                   "'frictioncombine MODE' and 'bouncecombine MODE' (average, multiply, minimum, maximum)";
    }
    // The keyword plus whole pairs is an odd count. 'physicmaterial bounciness 0.5 staticfriction'
    // has four words: the loop reads one pair, and the leftover name is refused here.
    if (w.size() % 2 == 0)
        return "each of a physic material's values takes one word";
    return std::string();
}
} // namespace

// Must stay in step with ReadPhysicsStatement, whose last line takes any word it has not tested
// for as a constant force.
bool IsPhysicsStatement(const std::string& keyword)
{
    return keyword == "physics" || keyword == "rigidbody" || keyword == "constantforce" || keyword == "collider" ||
           keyword == "physicmaterial" || keyword == "cloth";
}

// Expects at least the keyword in w, one that IsPhysicsStatement accepts. The game's and the
// asset's statements are handled before the null test on object, as neither needs one; everything
// after it may dereference object.
std::string ReadPhysicsStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                 WrittenPhysicsManagerSettings& settings, bool gameStatement, SceneDescription* scene)
{
    if (w[0] == "physics")
    {
        if (!gameStatement)
            return "'physics' belongs to the game, before the first scene";
        return PhysicsSettingsStatement(w, settings);
    }
    if (w[0] == "physicmaterial")
        return PhysicMaterialStatement(w, scene);
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    if (w[0] == "collider")
        return ColliderStatement(w, *object, scene);
    if (w[0] == "cloth")
        return ClothStatement(w, *object, scene);
    return w[0] == "rigidbody" ? RigidbodyStatement(w, *object) : ConstantForceStatement(w, *object);
}

// Leaves other classes alone, as well as materials that had no 'physicmaterial' line. Otherwise
// all five values are written, including those the line did not name.
void FillWrittenPhysicMaterial(Object& asset, const WrittenPhysicMaterialSettings& settings)
{
    PhysicMaterial* material = dynamic_cast<PhysicMaterial*>(&asset);
    if (!material || !settings.given)
        return;
    material->SetDynamicFriction(settings.dynamicFriction);
    material->SetStaticFriction(settings.staticFriction);
    material->SetBounciness(settings.bounciness);
    material->SetFrictionCombine(settings.frictionCombine);
    material->SetBounceCombine(settings.bounceCombine);
}

// Meant to be called with each component of a game object and that object's one set of settings;
// the casts choose which part applies, and a component of another class passes through unchanged.
void FillWrittenPhysics(Object& component, const WrittenPhysicsSettings& settings, const std::vector<Object*>& assets)
{
    const WrittenColliderSettings& c = settings.collider;
    // What all collider kinds share is set through the base class; the chain below adds the fields
    // of the concrete kind.
    if (Collider* collider = dynamic_cast<Collider*>(&component))
    {
        if (c.trigger)
            collider->SetIsTrigger(true);
        // A negative index means no material was named. The upper bound keeps an index from
        // reaching past a shorter asset list.
        if (c.material >= 0 && size_t(c.material) < assets.size())
            collider->SetMaterial(PPtr<PhysicMaterial>(assets[size_t(c.material)]->GetInstanceID()));
    }
    const Vector3f center(c.center[0], c.center[1], c.center[2]);
    if (BoxCollider* box = dynamic_cast<BoxCollider*>(&component))
    {
        box->SetSize(Vector3f(c.size[0], c.size[1], c.size[2]));
        box->SetCenter(center);
    }
    else if (SphereCollider* sphere = dynamic_cast<SphereCollider*>(&component))
    {
        sphere->SetRadius(c.radius);
        sphere->SetCenter(center);
    }
    else if (CapsuleCollider* capsule = dynamic_cast<CapsuleCollider*>(&component))
    {
        capsule->SetRadius(c.radius);
        capsule->SetHeight(c.height);
        capsule->SetDirection(c.direction);
        capsule->SetCenter(center);
    }
    else if (MeshCollider* mesh = dynamic_cast<MeshCollider*>(&component))
    {
        mesh->SetConvex(c.convex);
        if (c.mesh >= 0 && size_t(c.mesh) < assets.size())
            mesh->SetSharedMesh(assets[size_t(c.mesh)]->GetInstanceID());
    }
    // The classes as the physics module registers them (placeholders of
    // their ids store nothing).
    if (InteractiveCloth* cloth = dynamic_cast<InteractiveCloth*>(&component))
    {
        const WrittenClothSettings& w = settings.cloth;
        cloth->SetBendingStiffness(w.bending);
        cloth->SetDamping(w.damping);
        cloth->SetThickness(w.thickness);
        cloth->SetTearFactor(w.tearFactor);
        GameObject* gameObject = cloth->GetGameObjectPtr();
        // The attachment goes to a collider on the cloth's own game object, so that collider must
        // already be there when the cloth is filled; without one 'attach' does nothing.
        Collider* collider = gameObject ? gameObject->QueryComponent<Collider>() : nullptr;
        if (w.attach && collider)
        {
            ClothAttachment attachment;
            attachment.m_Collider = PPtr<Collider>(collider->GetInstanceID());
            cloth->GetAttachedColliders().push_back(attachment);
        }
        if (w.mesh >= 0 && size_t(w.mesh) < assets.size())
            cloth->SetMesh(PPtr<Mesh>(assets[size_t(w.mesh)]->GetInstanceID()));
    }
    if (Rigidbody* body = dynamic_cast<Rigidbody*>(&component))
    {
        body->SetMass(settings.mass);
        body->SetDrag(settings.drag);
        body->SetIsKinematic(settings.kinematic);
    }
    else if (ConstantForce* force = dynamic_cast<ConstantForce*>(&component))
    {
        const float* f = settings.force;
        const float* rf = settings.relativeForce;
        const float* t = settings.torque;
        const float* rt = settings.relativeTorque;
        force->SetForce(Vector3f(f[0], f[1], f[2]));
        force->SetRelativeForce(Vector3f(rf[0], rf[1], rf[2]));
        force->SetTorque(Vector3f(t[0], t[1], t[2]));
        force->SetRelativeTorque(Vector3f(rt[0], rt[1], rt[2]));
    }
}

// Does nothing unless the game had a 'physics' line. With one, gravity is set even if the line
// only held 'ignore' pairs, then taking the value the settings started with.
void FillWrittenPhysicsManager(Object& object, const WrittenPhysicsManagerSettings& settings)
{
    PhysicsManager* manager = dynamic_cast<PhysicsManager*>(&object);
    if (!manager || !settings.given)
        return;
    manager->SetGravity(Vector3f(settings.gravity[0], settings.gravity[1], settings.gravity[2]));
    for (const auto& [first, second] : settings.ignoredLayers)
        manager->IgnoreLayerCollision(first, second, true);
}
