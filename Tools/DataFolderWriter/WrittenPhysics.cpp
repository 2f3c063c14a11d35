#include "Tools/DataFolderWriter/WrittenPhysics.h"

#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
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
            settings.ignoredLayers.push_back({first, second});
            i += 3;
        }
        else
            return "the physics settings are 'gravity X Y Z' and 'ignore LAYER LAYER' (layers 0 to 31)";
    }
    return std::string();
}

std::string RigidbodyStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenPhysicsSettings& physics = object.physics;
    for (size_t i = 1; i < w.size(); ++i)
    {
        if ((w[i] == "mass" || w[i] == "drag") && i + 1 < w.size())
        {
            float& field = w[i] == "mass" ? physics.mass : physics.drag;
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
    for (size_t i = 1; i < w.size(); i += 4)
    {
        float* field = w[i] == "force"            ? physics.force
                       : w[i] == "relativeforce"  ? physics.relativeForce
                       : w[i] == "torque"         ? physics.torque
                       : w[i] == "relativetorque" ? physics.relativeTorque
                                                  : nullptr;
        if (!field || !ParseFloatWords(w, i + 1, 3, field))
            return "a constant force's options are 'force', 'relativeforce', 'torque' and 'relativetorque', "
                   "each with three numbers";
    }
    object.components.push_back(int(ClassID::ConstantForce));
    return std::string();
}
} // namespace

bool IsPhysicsStatement(const std::string& keyword)
{
    return keyword == "physics" || keyword == "rigidbody" || keyword == "constantforce";
}

std::string ReadPhysicsStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                 WrittenPhysicsManagerSettings& settings, bool gameStatement)
{
    if (w[0] == "physics")
    {
        if (!gameStatement)
            return "'physics' belongs to the game, before the first scene";
        return PhysicsSettingsStatement(w, settings);
    }
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    return w[0] == "rigidbody" ? RigidbodyStatement(w, *object) : ConstantForceStatement(w, *object);
}

void FillWrittenPhysics(Object& component, const WrittenPhysicsSettings& settings)
{
    // The classes as the physics module registers them (placeholders of
    // their ids store nothing).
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

void FillWrittenPhysicsManager(Object& object, const WrittenPhysicsManagerSettings& settings)
{
    PhysicsManager* manager = dynamic_cast<PhysicsManager*>(&object);
    if (!manager || !settings.given)
        return;
    manager->SetGravity(Vector3f(settings.gravity[0], settings.gravity[1], settings.gravity[2]));
    for (const auto& [first, second] : settings.ignoredLayers)
        manager->IgnoreLayerCollision(first, second, true);
}
