/*
 * Reads the navigation statements of a game object into its one settings struct, then copies those
 * settings into the components made from them. A statement that parses fully also adds its class
 * number to the object's component list; a refused one adds none, though options read before the
 * bad word stay set. Off-mesh link ends are kept as names while reading and turned into Transforms
 * by ConnectWrittenOffMeshLinks, which needs the scene's objects to exist. The remaining functions
 * give a NavMesh asset its bytes and point the scene's settings at a NavMesh.
 */
#include "Tools/DataFolderWriter/WrittenNavigation.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Walks the words with an index that each branch advances itself: by two for an option with a
// value, by one for a flag.
std::string AgentStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenNavigationSettings& agent = object.navigation;
    for (size_t i = 1; i < w.size();)
    {
        // Picks the field the word names, or null when it is not one of these options, which sends
        // it on to the whole-number options and then the rest.
        float* number = w[i] == "radius"             ? &agent.radius
                        : w[i] == "height"           ? &agent.height
                        : w[i] == "speed"            ? &agent.speed
                        : w[i] == "acceleration"     ? &agent.acceleration
                        : w[i] == "angularspeed"     ? &agent.angularSpeed
                        : w[i] == "stoppingdistance" ? &agent.stoppingDistance
                        : w[i] == "baseoffset"       ? &agent.baseOffset
                                                     : nullptr;
        int* whole = w[i] == "priority" ? &agent.priority : w[i] == "avoidance" ? &agent.avoidance : nullptr;
        if (number)
        {
            if (!ParseFloatWords(w, i + 1, 1, number))
                return "'" + w[i] + "' needs a number";
            i += 2;
        }
        else if (whole)
        {
            // Both whole-number options share this branch, so the upper limit depends on the word:
            // 99 for priority, 4 for avoidance.
            if (i + 1 >= w.size() || !ParseInt(w[i + 1], 0, w[i] == "priority" ? 99 : 4, *whole))
                return "'" + w[i] + "' needs a whole number (priority 0 to 99, avoidance 0 to 4)";
            i += 2;
        }
        else if (w[i] == "walkablemask" && i + 1 < w.size())
        {
            int mask = 0;
            // The full range of a signed int is accepted. The lowest value is written as a
            // subtraction because 2147483648 does not fit an int literal.
            if (!ParseInt(w[i + 1], -2147483647 - 1, 2147483647, mask))
                return "'walkablemask' needs a whole number";
            // The conversion keeps the bit pattern, so -1 sets all 32 bits and 5 sets bits 0 and
            // 2.
            agent.walkableMask = unsigned(mask);
            i += 2;
        }
        else if (w[i] == "nobraking" || w[i] == "norepath" || w[i] == "notraverse")
        {
            (w[i] == "nobraking" ? agent.autoBraking : w[i] == "norepath" ? agent.autoRepath : agent.autoTraverse) = false;
            // These words only switch something off, and take no value.
            ++i;
        }
        else
            return "a navigation agent's options are 'radius', 'height', 'speed', 'acceleration', 'angularspeed', "
                   "'stoppingdistance' and 'baseoffset' with a number, 'priority', 'avoidance' and 'walkablemask' "
                   "with a whole number, 'nobraking', 'norepath' and 'notraverse'";
    }
    // Reached only when every word was understood.
    object.components.push_back(int(ClassID::NavMeshAgent));
    return std::string();
}

// Uses radius and height fields of its own, so an object can carry an agent and an obstacle
// without one statement changing the other's size.
std::string ObstacleStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenNavigationSettings& obstacle = object.navigation;
    for (size_t i = 1; i < w.size();)
    {
        float* number = w[i] == "radius"      ? &obstacle.obstacleRadius
                        : w[i] == "height"    ? &obstacle.obstacleHeight
                        : w[i] == "threshold" ? &obstacle.moveThreshold
                                              : nullptr;
        if (number)
        {
            if (!ParseFloatWords(w, i + 1, 1, number))
                return "'" + w[i] + "' needs a number";
            i += 2;
        }
        else if (w[i] == "carve")
        {
            obstacle.carve = true;
            ++i;
        }
        else
            return "a navigation obstacle's options are 'radius', 'height' and 'threshold' with a number, and 'carve'";
    }
    object.components.push_back(int(ClassID::NavMeshObstacle));
    return std::string();
}

// The end names are stored unchecked, so a link may name an object that is described further down.
std::string LinkStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenNavigationSettings& link = object.navigation;
    for (size_t i = 1; i < w.size();)
    {
        // A "start" or "end" that closes the line has no name to take and falls through to the
        // list of options.
        if ((w[i] == "start" || w[i] == "end") && i + 1 < w.size())
        {
            (w[i] == "start" ? link.linkStart : link.linkEnd) = w[i + 1];
            i += 2;
        }
        else if (w[i] == "layer" && i + 1 < w.size())
        {
            int layer = 0;
            // Layers run from 0 to 31. The number itself is stored, not a bit mask as for the
            // agent's walkable mask.
            if (!ParseInt(w[i + 1], 0, 31, layer))
                return "'layer' needs a navigation layer from 0 to 31";
            link.layer = unsigned(layer);
            i += 2;
        }
        else if (w[i] == "cost")
        {
            if (!ParseFloatWords(w, i + 1, 1, &link.costOverride))
                return "'cost' needs a number";
            i += 2;
        }
        else if (w[i] == "oneway" || w[i] == "deactivated" || w[i] == "autoupdate")
        {
            // "oneway" and "deactivated" clear a setting while "autoupdate" sets one, so they
            // cannot share a single assignment.
            if (w[i] == "oneway")
                link.biDirectional = false;
            else if (w[i] == "deactivated")
                link.activated = false;
            else
                link.autoUpdate = true;
            ++i;
        }
        else
            return "an off-mesh link's options are 'start' and 'end' with a game object's name, 'layer' with a whole "
                   "number, 'cost' with a number, 'oneway', 'deactivated' and 'autoupdate'";
    }
    object.components.push_back(int(ClassID::OffMeshLink));
    return std::string();
}
} // namespace

// Has to accept the same keywords that ReadNavigationStatement tells apart: a keyword added only
// here would be read as an off-mesh link.
bool IsNavigationStatement(const std::string& keyword)
{
    return keyword == "navmeshagent" || keyword == "navmeshobstacle" || keyword == "offmeshlink";
}

// Expects at least one word, and a keyword IsNavigationStatement accepts, since the last return
// takes whatever is left. A null object means no game object is there to own the component, and
// gives a message.
std::string ReadNavigationStatement(const std::vector<std::string>& w, GameObjectDescription* object)
{
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    if (w[0] == "navmeshagent")
        return AgentStatement(w, *object);
    if (w[0] == "navmeshobstacle")
        return ObstacleStatement(w, *object);
    return LinkStatement(w, *object);
}

// The component's real class decides which fields are used; an object of any other class is left
// alone. The settings hold the fields of all three kinds, so the same struct can be passed for
// each component of a game object.
void FillWrittenNavigation(Object& component, const WrittenNavigationSettings& given)
{
    if (NavMeshAgent* agent = dynamic_cast<NavMeshAgent*>(&component))
    {
        agent->SetRadius(given.radius);
        agent->SetHeight(given.height);
        agent->SetSpeed(given.speed);
        agent->SetAcceleration(given.acceleration);
        agent->SetAngularSpeed(given.angularSpeed);
        agent->SetStoppingDistance(given.stoppingDistance);
        agent->SetBaseOffset(given.baseOffset);
        agent->SetAvoidancePriority(given.priority);
        agent->SetObstacleAvoidanceType(given.avoidance);
        agent->SetWalkableMask(given.walkableMask);
        agent->SetAutoBraking(given.autoBraking);
        agent->SetAutoRepath(given.autoRepath);
        agent->SetAutoTraverseOffMeshLink(given.autoTraverse);
        return;
    }
    if (NavMeshObstacle* obstacle = dynamic_cast<NavMeshObstacle*>(&component))
    {
        obstacle->SetRadius(given.obstacleRadius);
        obstacle->SetHeight(given.obstacleHeight);
        obstacle->SetCarvingMoveThreshold(given.moveThreshold);
        obstacle->SetCarving(given.carve);
        return;
    }
    // The link's start and end are not set here, as they need the other objects of the scene.
    if (OffMeshLink* link = dynamic_cast<OffMeshLink*>(&component))
    {
        link->SetNavMeshLayer(given.layer);
        link->SetCostOverride(given.costOverride);
        link->SetBiDirectional(given.biDirectional);
        link->SetActivated(given.activated);
        link->SetAutoUpdatePositions(given.autoUpdate);
    }
}

// The bytes are passed on as they are, without being checked here. An asset that is no NavMesh is
// ignored.
void FillWrittenNavMeshAsset(Object& asset, const std::string& fileBytes)
{
    if (NavMesh* mesh = dynamic_cast<NavMesh*>(&asset))
        mesh->SetMeshData(reinterpret_cast<const UInt8*>(fileBytes.data()), fileBytes.size());
}

void FillWrittenNavMeshSettings(Object& manager, const std::vector<Object*>& assets)
{
    NavMeshSettings* settings = dynamic_cast<NavMeshSettings*>(&manager);
    if (!settings)
        return;
    // The first NavMesh in the list is used and later ones are ignored. Empty slots are skipped
    // too, since dynamic_cast of a null pointer gives null. With no NavMesh in the list the
    // settings keep what they had.
    for (Object* asset : assets)
        if (NavMesh* mesh = dynamic_cast<NavMesh*>(asset))
        {
            settings->SetNavMesh(PPtr<NavMesh>(mesh));
            return;
        }
}

// Returns an empty string when the object has no link or its named ends were found, else the
// reason. Start is handled before end, so a bad end name is reported with the start already
// connected.
std::string ConnectWrittenOffMeshLinks(Kavio::GameObject& gameObject, const WrittenNavigationSettings& given,
                                       const std::vector<Kavio::GameObject*>& sceneObjects)
{
    // The lookup by class number is what makes the unchecked cast valid; a null result stays null.
    OffMeshLink* link = static_cast<OffMeshLink*>(gameObject.QueryComponentByClassID(int(ClassID::OffMeshLink)));
    if (!link)
        return std::string();
    for (const std::string* name : {&given.linkStart, &given.linkEnd})
    {
        // An end without a name is allowed and stays unconnected.
        if (name->empty())
            continue;
        Transform* transform = nullptr;
        // The search does not stop at a match, so of several objects with the same name the last
        // in the list counts.
        for (Kavio::GameObject* other : sceneObjects)
            if (other && *name == other->GetName())
                transform = other->QueryTransform();
        if (!transform)
            return "the off-mesh link of '" + std::string(gameObject.GetName()) + "' names '" + *name +
                   "', which is no game object of the scene";
        // Compares addresses, not text: when both ends name the same object, the first pass still
        // sets the start and the second the end.
        if (name == &given.linkStart)
            link->SetStartTransform(PPtr<Transform>(transform));
        else
            link->SetEndTransform(PPtr<Transform>(transform));
    }
    return std::string();
}
