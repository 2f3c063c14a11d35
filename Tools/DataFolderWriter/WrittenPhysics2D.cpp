/*
 * Turns the rigidbody2d, collider2d and joint2d statements into settings on a game object
 * description, then copies those settings onto the made components. The statement readers check
 * their words and append both a settings entry and a class ID to the object, one pair per collider
 * or joint line. FillWrittenPhysics2D later finds the entry for a component by its class and its
 * position among components of that class, so both lists must keep the order of the lines. Joints
 * need a last pass, ConnectWrittenJoints2D, after the scene's objects and their Rigidbody2D
 * components exist, because a joint names its partner only by the object's name. Readers and the
 * connecting pass return an empty string on success and otherwise the reason.
 */
#include "Tools/DataFolderWriter/WrittenPhysics2D.h"

#include <map>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Writes directly into the object's one rigidbody block, so values read before a refused word stay
// there; colliders and joints are instead built in a local and stored only when the whole line is
// good.
std::string RigidbodyStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenRigidbody2D& body = object.physics2d.rigidbody;
    // The loop has no step of its own because options take one or two words: in "rigidbody2d mass
    // 2 kinematic", i goes 1, 3, 4.
    for (size_t i = 1; i < w.size();)
    {
        // The four numeric options share one parse through a pointer to their field; null means
        // that the word is none of them and falls to the branches below.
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
            // 0, the default, stands when neither word is given; if both are, the later one wins.
            body.interpolation = w[i] == "interpolate" ? 1 : 2;
            ++i;
        }
        else if (w[i] == "sleep" && i + 1 < w.size() &&
                 (w[i + 1] == "never" || w[i + 1] == "awake" || w[i + 1] == "asleep"))
        {
            // Stored as 0 for never, 1 for awake (also the default) and 2 for asleep, and passed
            // on unchanged to SetSleepMode.
            body.sleepMode = w[i + 1] == "never" ? 0 : w[i + 1] == "awake" ? 1 : 2;
            i += 2;
        }
        else
            return "a 2D rigid body's options are 'mass', 'drag', 'angulardrag' and 'gravityscale' with a number, "
                   "'kinematic', 'fixedangle', 'interpolate', 'extrapolate', 'continuous' and 'sleep' with 'never', "
                   "'awake' or 'asleep'";
    }
    // Reached only when all words were understood, so a refused line adds no component.
    object.components.push_back(int(ClassID::Rigidbody2D));
    return std::string();
}

std::string ColliderStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenCollider2D collider;
    // w[1] exists because ReadPhysics2DStatement refuses a line of fewer than two words before
    // calling here.
    const std::string& kind = w[1];
    if (kind == "box")
        collider.classID = int(ClassID::BoxCollider2D);
    else if (kind == "circle")
        collider.classID = int(ClassID::CircleCollider2D);
    else if (kind == "edge")
        collider.classID = int(ClassID::EdgeCollider2D);
    else if (kind == "polygon")
        collider.classID = int(ClassID::PolygonCollider2D);
    else
        return "a 2D collider is 'box', 'circle', 'edge' or 'polygon'";
    for (size_t i = 2; i < w.size();)
    {
        // Scratch for one or two parsed numbers. A branch whose numbers don't parse is not taken,
        // so "size 2" without its second number ends in the general options message, as does an
        // option of another kind.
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
        else if (w[i] == "points" && kind == "polygon")
        {
            // Each 'points' opens a new path, so a polygon can have several closed outlines on one
            // line. The reference stays valid because no other path is added while this one is
            // filled.
            std::vector<Vector2f>& path = collider.paths.emplace_back();
            size_t j = i + 1;
            // Pairs are taken until one doesn't parse or fewer than two words remain. For
            // "collider2d polygon points 0 0 1 0 0 1 trigger", j goes 3, 5, 7, 9, which gives
            // three points and leaves word 9, "trigger", to the outer loop. A leftover single
            // number is then refused there as an unknown option.
            while (j + 1 < w.size() && ParseFloatWords(w, j, 2, pair))
            {
                path.emplace_back(pair[0], pair[1]);
                j += 2;
            }
            if (path.size() < 3)
                return "a polygon's 'points' are at least three pairs of numbers";
            i = j;
        }
        else if (w[i] == "points" && kind == "edge")
        {
            // An edge has a single chain of points, so a repeated 'points' extends the same list
            // instead of opening a new one as for a polygon.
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
                   "(box), 'radius' with one (circle) and 'points' with pairs (edge, polygon)";
    }
    // The settings and the class ID are appended together; the n-th collider of a class in one
    // list thereby matches the n-th component of that class in the other.
    object.physics2d.colliders.push_back(collider);
    object.components.push_back(collider.classID);
    return std::string();
}
// What each joint kind takes besides the anchors, the connected body and
// collide-connected.
struct JointKind
{
    const char* name;
    int classID;
    const char* options; // blank-separated, with blanks around each
};
// Drives both the check of options and the wording of the error message in JointStatement; a new
// option also needs a branch there that reads it.
const JointKind kJointKinds[] = {
    {"distance", int(ClassID::DistanceJoint2D), " distance maxdistanceonly "},
    {"spring", int(ClassID::SpringJoint2D), " distance frequency damping "},
    {"hinge", int(ClassID::HingeJoint2D), " limits motor "},
    {"slider", int(ClassID::SliderJoint2D), " angle limits motor "},
    {"wheel", int(ClassID::WheelJoint2D), " angle frequency damping motor "},
};

std::string JointStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    const JointKind* kind = nullptr;
    for (const JointKind& entry : kJointKinds)
        if (w[1] == entry.name)
            kind = &entry;
    if (!kind)
        return "a 2D joint is 'distance', 'spring', 'hinge', 'slider' or 'wheel'";
    WrittenJoint2D joint;
    joint.classID = kind->classID;
    // The blanks around the option make this a whole-word search: without them "distance" would
    // also be found inside "maxdistanceonly".
    const auto takes = [&](const std::string& option)
    { return std::string(kind->options).find(" " + option + " ") != std::string::npos; };
    for (size_t i = 2; i < w.size();)
    {
        float pair[2];
        const std::string& option = w[i];
        if (option == "connected" && i + 1 < w.size())
        {
            // The name is stored unchecked, since the object may be described later in the scene;
            // ConnectWrittenJoints2D looks it up. A 'connected' at the end of the line is refused.
            joint.connected = w[i + 1];
            i += 2;
        }
        else if (option == "collideconnected" || (option == "maxdistanceonly" && takes(option)))
        {
            (option == "collideconnected" ? joint.collideConnected : joint.maxDistanceOnly) = true;
            ++i;
        }
        else if ((option == "anchor" || option == "connectedanchor" || (takes(option) && (option == "limits" ||
                  option == "motor"))) && ParseFloatWords(w, i + 1, 2, pair))
        {
            if (option == "anchor")
                joint.anchor = Vector2f(pair[0], pair[1]);
            else if (option == "connectedanchor")
                joint.connectedAnchor = Vector2f(pair[0], pair[1]);
            else if (option == "limits")
            {
                // The has... flags keep a given 0 apart from an option that was left out, so that
                // FillJoint can leave the class's own default in place.
                joint.hasLimits = true;
                joint.lower = pair[0];
                joint.upper = pair[1];
            }
            else
            {
                joint.hasMotor = true;
                joint.motorSpeed = pair[0];
                joint.motorForce = pair[1];
            }
            i += 3;
        }
        else if (takes(option) && (option == "distance" || option == "frequency" || option == "damping" ||
                                   option == "angle") && ParseFloatWords(w, i + 1, 1, pair))
        {
            // The flag and the value are picked by the same chain of tests, whose last case is
            // 'angle'; both chains must keep the same order.
            bool& given = option == "distance"    ? joint.hasDistance
                          : option == "frequency" ? joint.hasFrequency
                          : option == "damping"   ? joint.hasDamping
                                                  : joint.hasAngle;
            float& value = option == "distance"    ? joint.distance
                           : option == "frequency" ? joint.frequency
                           : option == "damping"   ? joint.damping
                                                   : joint.angle;
            given = true;
            value = pair[0];
            i += 2;
        }
        else
            return "a " + std::string(kind->name) + " joint's options are 'connected' with a game object's name, " +
                   "'anchor' and 'connectedanchor' with two numbers, 'collideconnected'" +
                   (takes("distance") ? ", 'distance' with a number" : "") +
                   (takes("maxdistanceonly") ? ", 'maxdistanceonly'" : "") +
                   (takes("frequency") ? ", 'frequency' and 'damping' with a number" : "") +
                   (takes("angle") ? ", 'angle' with a number" : "") +
                   (takes("limits") ? ", 'limits' with two numbers" : "") +
                   (takes("motor") ? ", 'motor' with a speed and a force" : "");
    }
    object.physics2d.joints.push_back(joint);
    object.components.push_back(joint.classID);
    return std::string();
}

// The index-th entry of the class's lines.
template <class Entry>
const Entry* NthOfClass(const std::vector<Entry>& entries, int classID, int index)
{
    // Counts matching entries only: with box, circle, box and index 1, the first box raises seen
    // to 1, the circle is passed over, and the second box is returned. An index past the last
    // match gives null.
    int seen = 0;
    for (const Entry& entry : entries)
        if (entry.classID == classID && seen++ == index)
            return &entry;
    return nullptr;
}

// Applies all of a joint line except its connected body. The caller has matched the component to
// the entry by class ID, so it is one of the five kinds in kJointKinds, which the cast to
// AnchoredJoint2D relies on.
void FillJoint(Joint2D& component, const WrittenJoint2D& given)
{
    AnchoredJoint2D& anchored = static_cast<AnchoredJoint2D&>(component);
    anchored.SetAnchor(given.anchor);
    anchored.SetConnectedAnchor(given.connectedAnchor);
    component.SetCollideConnected(given.collideConnected);
    // Filled once for the three kinds that have a motor, and used only where hasMotor is set.
    JointMotor2D motor;
    motor.m_MotorSpeed = given.motorSpeed;
    motor.m_MaximumMotorForce = given.motorForce;
    if (DistanceJoint2D* distance = dynamic_cast<DistanceJoint2D*>(&component))
    {
        // Skipped when not given, so the joint keeps the distance it was made with instead of the
        // 1 that the settings start from.
        if (given.hasDistance)
            distance->SetDistance(given.distance);
        // Needs no flag: an option left out means false, which is written too.
        distance->SetMaxDistanceOnly(given.maxDistanceOnly);
    }
    else if (SpringJoint2D* spring = dynamic_cast<SpringJoint2D*>(&component))
    {
        if (given.hasDistance)
            spring->SetDistance(given.distance);
        if (given.hasFrequency)
            spring->SetFrequency(given.frequency);
        if (given.hasDamping)
            spring->SetDampingRatio(given.damping);
    }
    else if (HingeJoint2D* hinge = dynamic_cast<HingeJoint2D*>(&component))
    {
        if (given.hasLimits)
        {
            JointAngleLimit2D limits;
            limits.m_LowerAngle = given.lower;
            limits.m_UpperAngle = given.upper;
            hinge->SetLimits(limits);
        }
        if (given.hasMotor)
            hinge->SetMotor(motor);
    }
    else if (SliderJoint2D* slider = dynamic_cast<SliderJoint2D*>(&component))
    {
        if (given.hasAngle)
            slider->SetAngle(given.angle);
        if (given.hasLimits)
        {
            JointTranslationLimits2D limits;
            limits.m_LowerTranslation = given.lower;
            limits.m_UpperTranslation = given.upper;
            slider->SetLimits(limits);
        }
        if (given.hasMotor)
            slider->SetMotor(motor);
    }
    else if (WheelJoint2D* wheel = dynamic_cast<WheelJoint2D*>(&component))
    {
        // The suspension is read, changed and written back as a whole, so that fields not given on
        // the line keep their present values.
        JointSuspension2D suspension = wheel->GetSuspension();
        if (given.hasAngle)
            suspension.m_Angle = given.angle;
        if (given.hasFrequency)
            suspension.m_Frequency = given.frequency;
        if (given.hasDamping)
            suspension.m_DampingRatio = given.damping;
        wheel->SetSuspension(suspension);
        if (given.hasMotor)
            wheel->SetMotor(motor);
    }
}
} // namespace

// Callers must test with this first: ReadPhysics2DStatement takes any keyword other than
// rigidbody2d and joint2d for a collider.
bool IsPhysics2DStatement(const std::string& keyword)
{
    return keyword == "rigidbody2d" || keyword == "collider2d" || keyword == "joint2d";
}

std::string ReadPhysics2DStatement(const std::vector<std::string>& w, GameObjectDescription* object)
{
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    // Handled before the word count is checked, because a bare "rigidbody2d" is complete while the
    // other two need their kind in w[1].
    if (w[0] == "rigidbody2d")
        return RigidbodyStatement(w, *object);
    if (w.size() < 2)
        return "'" + w[0] + "' needs its kind";
    return w[0] == "joint2d" ? JointStatement(w, *object) : ColliderStatement(w, *object);
}

void FillWrittenPhysics2D(Object& component, const WrittenPhysics2DSettings& settings, int index)
{
    // The classes as the 2D physics module registers them (placeholders of
    // their ids store nothing).
    if (Rigidbody2D* body = dynamic_cast<Rigidbody2D*>(&component))
    {
        // All fields are written whether or not the line gave them; the defaults in
        // WrittenRigidbody2D fill in for the rest and so decide the stored values.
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
    if (Joint2D* joint = dynamic_cast<Joint2D*>(&component))
    {
        // The connected body is left alone here, since the object it names may not be made yet.
        if (const WrittenJoint2D* given = NthOfClass(settings.joints, component.GetClassID(), index))
            FillJoint(*joint, *given);
        return;
    }
    // Components that are neither body, joint nor collider leave here untouched.
    Collider2D* collider = dynamic_cast<Collider2D*>(&component);
    if (!collider)
        return;
    // The index-th collider line of this class.
    const WrittenCollider2D* given = NthOfClass(settings.colliders, component.GetClassID(), index);
    // A collider without a line of its own keeps its class's defaults.
    if (!given)
        return;
    // Common to the four kinds, so it is set before the branches on geometry. Boxes and circles
    // then always get their values, while an edge without points or a polygon without paths keeps
    // the class's default shape.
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
    else if (PolygonCollider2D* polygon = dynamic_cast<PolygonCollider2D*>(collider); polygon && !given->paths.empty())
    {
        // The number of paths is set first, then each is filled by its index.
        polygon->SetPathCount(int(given->paths.size()));
        for (size_t p = 0; p < given->paths.size(); ++p)
        {
            // SetPath takes the engine's own path container, so the points are copied over from
            // the std::vector.
            Polygon2D::Path path(kMemDefault);
            path.assign(given->paths[p].data(), given->paths[p].data() + given->paths[p].size());
            polygon->SetPath(int(p), path);
        }
    }
}

// Walks the components in order and repeats the matching by class and position that
// FillWrittenPhysics2D gets through its index.
std::string ConnectWrittenJoints2D(Kavio::GameObject& gameObject, const WrittenPhysics2DSettings& settings,
                                   const std::vector<Kavio::GameObject*>& sceneObjects)
{
    // One counter per joint class, starting at 0: for hinge, spring, hinge the indices are 0, 0,
    // 1.
    std::map<int, int> madeOfClass;
    for (int c = 0; c < gameObject.GetComponentCount(); ++c)
    {
        Joint2D* joint = dynamic_cast<Joint2D*>(gameObject.GetComponentPtrAtIndex(c));
        if (!joint)
            continue;
        // The counter goes up for each joint, also for one that connects to the world, or later
        // joints of the class would get the wrong line.
        const WrittenJoint2D* given = NthOfClass(settings.joints, joint->GetClassID(), madeOfClass[joint->GetClassID()]++);
        if (!given || given->connected.empty())
            continue;
        // The search does not stop at the first match: when objects share the name, the last of
        // them decides, even if it has no Rigidbody2D and so leaves body null.
        Rigidbody2D* body = nullptr;
        for (Kavio::GameObject* other : sceneObjects)
            if (other && given->connected == other->GetName())
                body = static_cast<Rigidbody2D*>(other->QueryComponentByClassID(int(ClassID::Rigidbody2D)));
        // The first joint that can't be connected ends the pass; joints handled before it stay
        // connected.
        if (!body)
            return "the 2D joint of '" + std::string(gameObject.GetName()) + "' connects to '" + given->connected +
                   "', which is no game object of the scene with a rigidbody2d";
        joint->SetConnectedBody(PPtr<Rigidbody2D>(body));
    }
    return std::string();
}
