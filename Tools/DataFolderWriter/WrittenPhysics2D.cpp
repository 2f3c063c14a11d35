#include "Tools/DataFolderWriter/WrittenPhysics2D.h"

#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
std::string RigidbodyStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenRigidbody2D& body = object.physics2d.rigidbody;
    for (size_t i = 1; i < w.size();)
    {
        float* number = w[i] == "mass"           ? &body.mass
                        : w[i] == "drag"         ? &body.drag
                        : w[i] == "angulardrag"  ? &body.angularDrag
                        : w[i] == "gravityscale" ? &body.gravityScale
                                                 : nullptr;
        if (number)
        {
            if (!ParseFloatWords(w, i + 1, 1, number))
                return "'" + w[i] + "' needs a number";
            i += 2;
        }
        else if (w[i] == "kinematic" || w[i] == "fixedangle" || w[i] == "continuous")
        {
            (w[i] == "kinematic" ? body.kinematic : w[i] == "fixedangle" ? body.fixedAngle : body.continuous) = true;
            ++i;
        }
        else if (w[i] == "interpolate" || w[i] == "extrapolate")
        {
            body.interpolation = w[i] == "interpolate" ? 1 : 2;
            ++i;
        }
        else if (w[i] == "sleep" && i + 1 < w.size() &&
                 (w[i + 1] == "never" || w[i + 1] == "awake" || w[i + 1] == "asleep"))
        {
            body.sleepMode = w[i + 1] == "never" ? 0 : w[i + 1] == "awake" ? 1 : 2;
            i += 2;
        }
        else
            return "a 2D rigid body's options are 'mass', 'drag', 'angulardrag' and 'gravityscale' with a number, "
                   "'kinematic', 'fixedangle', 'interpolate', 'extrapolate', 'continuous' and 'sleep' with 'never', "
                   "'awake' or 'asleep'";
    }
    object.components.push_back(int(ClassID::Rigidbody2D));
    return std::string();
}

std::string ColliderStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenCollider2D collider;
    const std::string& kind = w[1];
    if (kind == "box")
        collider.classID = int(ClassID::BoxCollider2D);
    else if (kind == "circle")
        collider.classID = int(ClassID::CircleCollider2D);
    else if (kind == "edge")
        collider.classID = int(ClassID::EdgeCollider2D);
    else
        return "a 2D collider is 'box', 'circle' or 'edge'";
    for (size_t i = 2; i < w.size();)
    {
        float pair[2];
        if (w[i] == "trigger")
        {
            collider.trigger = true;
            ++i;
        }
        else if (w[i] == "center" && kind != "edge" && ParseFloatWords(w, i + 1, 2, pair))
        {
            collider.center = Vector2f(pair[0], pair[1]);
            i += 3;
        }
        else if (w[i] == "size" && kind == "box" && ParseFloatWords(w, i + 1, 2, pair))
        {
            collider.size = Vector2f(pair[0], pair[1]);
            i += 3;
        }
        else if (w[i] == "radius" && kind == "circle" && ParseFloatWords(w, i + 1, 1, pair))
        {
            collider.radius = pair[0];
            i += 2;
        }
        else if (w[i] == "points" && kind == "edge")
        {
            size_t j = i + 1;
            while (j + 1 < w.size() && ParseFloatWords(w, j, 2, pair))
            {
                collider.points.emplace_back(pair[0], pair[1]);
                j += 2;
            }
            if (collider.points.size() < 2)
                return "an edge's 'points' are at least two pairs of numbers";
            i = j;
        }
        else
            return "a 2D collider's options are 'trigger', 'center' with two numbers (box and circle), 'size' with two "
                   "(box), 'radius' with one (circle) and 'points' with pairs (edge)";
    }
    object.physics2d.colliders.push_back(collider);
    object.components.push_back(collider.classID);
    return std::string();
}
} // namespace

bool IsPhysics2DStatement(const std::string& keyword)
{
    return keyword == "rigidbody2d" || keyword == "collider2d";
}

std::string ReadPhysics2DStatement(const std::vector<std::string>& w, GameObjectDescription* object)
{
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    if (w[0] == "rigidbody2d")
        return RigidbodyStatement(w, *object);
    return w.size() < 2 ? "'collider2d' needs its kind" : ColliderStatement(w, *object);
}

void FillWrittenPhysics2D(Object& component, const WrittenPhysics2DSettings& settings, int index)
{
    // The classes as the 2D physics module registers them (placeholders of
    // their ids store nothing).
    if (Rigidbody2D* body = dynamic_cast<Rigidbody2D*>(&component))
    {
        const WrittenRigidbody2D& given = settings.rigidbody;
        body->SetMass(given.mass);
        body->SetDrag(given.drag);
        body->SetAngularDrag(given.angularDrag);
        body->SetGravityScale(given.gravityScale);
        body->SetIsKinematic(given.kinematic);
        body->SetFixedAngle(given.fixedAngle);
        body->SetInterpolation(given.interpolation);
        body->SetSleepMode(given.sleepMode);
        body->SetCollisionDetectionMode(given.continuous ? 1 : 0);
        return;
    }
    Collider2D* collider = dynamic_cast<Collider2D*>(&component);
    if (!collider)
        return;
    // The index-th collider line of this class.
    const WrittenCollider2D* given = nullptr;
    int seen = 0;
    for (const WrittenCollider2D& entry : settings.colliders)
        if (entry.classID == component.GetClassID() && seen++ == index)
            given = &entry;
    if (!given)
        return;
    collider->SetIsTrigger(given->trigger);
    if (BoxCollider2D* box = dynamic_cast<BoxCollider2D*>(collider))
    {
        box->SetSize(given->size);
        box->SetCenter(given->center);
    }
    else if (CircleCollider2D* circle = dynamic_cast<CircleCollider2D*>(collider))
    {
        circle->SetRadius(given->radius);
        circle->SetCenter(given->center);
    }
    else if (EdgeCollider2D* edge = dynamic_cast<EdgeCollider2D*>(collider); edge && !given->points.empty())
        edge->SetPoints(given->points.data(), int(given->points.size()));
}
