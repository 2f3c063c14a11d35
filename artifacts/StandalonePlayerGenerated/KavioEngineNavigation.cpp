// The internal calls of navigation: NavMeshAgent, the static NavMesh
// queries, NavMeshPath, OffMeshLinkData, OffMeshLink and NavMeshObstacle.
// The navigation module registers them (the module's binding function).
//
// Instance calls resolve their receiver first (a missing one raises
// NullReferenceException with an empty message and the call returns at
// once). A null path given to SetPath, CopyPathTo or either CalculatePath
// raises NullReferenceException "(null)" and never reaches the operation.
// The static queries act on the scene's NavMesh (through NavMeshSettings)
// and answer false with a reset hit without one. Main thread.

#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineNavigationBindings
{
using Scripting::GetReceiver;

// Reads the native path out of the managed wrapper. Unlike GetReceiver it raises nothing, so
// callers must test the result: a wrapper whose DestroyNavMeshPath has run gives null. SetPath,
// CopyPathTo and both CalculatePath calls reject a null wrapper before they hand it over here.
NavMeshPath* PathOf(MonoObject* path)
{
    return static_cast<NavMeshPath*>(Scripting::GetWrapperPointer(path));
}

// Builds the filter for the static queries from the script's signed mask. The cast keeps the bit
// pattern, so -1 turns into 0xFFFFFFFF and has every bit set. Whatever else the filter holds stays
// as its default constructor left it.
QueryFilter FilterWithMask(int mask)
{
    QueryFilter filter;
    filter.SetIncludeMask(uint32_t(mask));
    return filter;
}

// Copies native points into a new managed Vector3 array, and hands over an explicit null source
// when there are none. The stride is the element size, as the vector is tightly packed.
MonoArray* Vector3Array(const std::vector<Vector3f>& points)
{
    return Scripting::StridedToVector3Array(points.empty() ? nullptr : points.data(), int(points.size()), sizeof(Vector3f));
}

// Copies native ints into a new managed int array. An empty vector still gives an array of length
// 0 and not null, so scripts can read its length without a null test.
MonoArray* IntArray(const std::vector<int>& values)
{
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kCommonInt32), int(values.size()));
    // With no values there is no element 0 to take the address of, and data() may be null, which
    // memcpy must not be given even for zero bytes. Otherwise one block is copied: 6 indices move
    // 24 bytes.
    if (!values.empty())
        std::memcpy(Scripting::GetArrayElementAddress(array, sizeof(int), 0), values.data(), values.size() * sizeof(int));
    return array;
}

// ---- NavMeshAgent ---------------------------------------------------------

bool INTERNAL_CALL_SetDestination(MonoObject* self, const Vector3f* target)
{
    // The script's vector is dereferenced after the receiver resolves; && stops the expression
    // before that when the receiver is missing, and the call answers false.
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent && agent->SetDestination(*target);
}
// The property setter runs the same operation as INTERNAL_CALL_SetDestination but drops its bool,
// so a script that needs to know whether the request was accepted has to use the method.
void INTERNAL_set_destination(MonoObject* self, const Vector3f* target)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->SetDestination(*target);
}

// One getter body for the agent's vector properties. The member function is a template argument,
// so each property gets a plain function of its own whose address can go into kEntries. Without a
// receiver the script's vector is left unwritten.
template <Vector3f (NavMeshAgent::*Get)() const>
void GetVector(MonoObject* self, Vector3f* value)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
    {
        // The getter finishes before the script's memory is written, so the out argument receives
        // one complete value.
        const Vector3f result = (agent->*Get)();
        *value = result;
    }
}
// Setter counterpart of GetVector. It fits members that take a const reference and return void;
// SetDestination returns a bool, which is why destination has a hand-written setter.
template <void (NavMeshAgent::*Set)(const Vector3f&)>
void SetVector(MonoObject* self, const Vector3f* value)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        (agent->*Set)(*value);
}
// Getter for plain values of whichever component type T is. V() is the zero of its type, so a
// missing receiver gives 0.0f for a float property and 0 for an int one, on top of the exception
// already raised.
template <class T, typename V, V (T::*Get)() const>
V GetValue(MonoObject* self)
{
    T* object = GetReceiver<T>(self);
    return object ? (object->*Get)() : V();
}
// V has to match the member's parameter type exactly, since Set is a pointer to a member of that
// very signature. A setter that takes another type, such as SetWalkableMask with its uint32_t,
// needs a function of its own with the cast.
template <class T, typename V, void (T::*Set)(V)>
void SetValue(MonoObject* self, V value)
{
    if (T* object = GetReceiver<T>(self))
        (object->*Set)(value);
}
// Bool counterpart of GetValue; a missing receiver reads as false, so a script cannot tell it from
// a real false except by the exception.
template <class T, bool (T::*Get)() const>
bool GetBool(MonoObject* self)
{
    T* object = GetReceiver<T>(self);
    return object && (object->*Get)();
}
template <class T, void (T::*Set)(bool)>
void SetBool(MonoObject* self, bool value)
{
    if (T* object = GetReceiver<T>(self))
        (object->*Set)(value ? true : false);
}

// A missing receiver gives 0, which is also what a distance of nothing left to travel looks like;
// the raised exception is what tells the two apart.
float get_remainingDistance(MonoObject* self)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent ? agent->GetRemainingDistance() : 0.0f;
}
void ActivateCurrentOffMeshLink(MonoObject* self, bool activated)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->ActivateCurrentOffMeshLink(activated);
}
// The link data goes back to the script by value, so the native struct's layout has to agree with
// the managed one. GetNextOffMeshLinkDataInternal follows the same pattern for the link after this
// one.
OffMeshLinkData GetCurrentOffMeshLinkDataInternal(MonoObject* self)
{
    // The empty braces clear the struct first, so a missing receiver returns zeros and not
    // leftover stack bytes.
    OffMeshLinkData data {};
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->GetCurrentOffMeshLinkData(data);
    return data;
}
OffMeshLinkData GetNextOffMeshLinkDataInternal(MonoObject* self)
{
    OffMeshLinkData data {};
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->GetNextOffMeshLinkData(data);
    return data;
}
void CompleteOffMeshLink(MonoObject* self)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->CompleteOffMeshLink();
}
// Falls back to kPathInvalid and not to 0, so the answer without an agent does not depend on how
// the status values are numbered. Path_get_status uses the same fallback.
int get_pathStatus(MonoObject* self)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent ? agent->GetPathStatus() : NavMeshPath::kPathInvalid;
}
bool INTERNAL_CALL_Warp(MonoObject* self, const Vector3f* position)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent && agent->Warp(*position);
}
void INTERNAL_CALL_Move(MonoObject* self, const Vector3f* offset)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->Move(*offset);
}
void Stop(MonoObject* self, bool stopUpdates)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->Stop(stopUpdates);
}
void Resume(MonoObject* self)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->Resume();
}
void ResetPath(MonoObject* self)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->ResetPath();
}
// The path is tested before the receiver: a null path raises "(null)" even
// for an agent that is not on the mesh.
bool SetPath(MonoObject* self, MonoObject* path)
{
    // RaiseIfNull answers true once it has raised, so this one test both reports the null path and
    // leaves before GetReceiver could raise a second exception.
    if (Scripting::RaiseIfNull(path))
        return false;
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    NavMeshPath* native = PathOf(path);
    // A managed path can exist without its native half, so the native pointer gets its own test.
    // The || stops at a missing agent, whose exception is already raised, and RaiseIfNull does not
    // add another.
    if (!agent || Scripting::RaiseIfNull(native))
        return false;
    return agent->SetPath(*native);
}
// Copies in the other direction from SetPath: the agent's current path goes into the script's path
// object, which must already have its native half because nothing is created here. The checks run
// in the same order as in SetPath.
void CopyPathTo(MonoObject* self, MonoObject* path)
{
    if (Scripting::RaiseIfNull(path))
        return;
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    NavMeshPath* native = PathOf(path);
    if (agent && !Scripting::RaiseIfNull(native))
        agent->CopyPathTo(*native);
}
// Without a receiver the hit stays as the script passed it. That differs from the static query of
// the same name, which resets the hit when there is no mesh.
bool FindClosestEdge(MonoObject* self, NavMeshHit* hit)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent && agent->DistanceToEdge(*hit);
}
bool Agent_INTERNAL_CALL_Raycast(MonoObject* self, const Vector3f* target, NavMeshHit* hit)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent && agent->Raycast(*target, *hit);
}
// Here the receiver is tested before the path, the reverse of SetPath: with both missing, the
// script gets the receiver's exception and not the "(null)" one.
bool Agent_INTERNAL_CALL_CalculatePathInternal(MonoObject* self, const Vector3f* target, MonoObject* path)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    if (!agent || Scripting::RaiseIfNull(path))
        return false;
    NavMeshPath* native = PathOf(path);
    if (Scripting::RaiseIfNull(native))
        return false;
    // The operation answers with a number and the script gets a bool: a result of 3 becomes true,
    // 0 or less becomes false. The path itself is filled in through the native reference.
    return agent->CalculatePolygonPath(*target, *native) > 0;
}
bool SamplePathPosition(MonoObject* self, int passableMask, float maxDistance, NavMeshHit* hit)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent && agent->SamplePathPosition(uint32_t(passableMask), maxDistance, *hit);
}
// The Agent_ and Mesh_ prefixes keep the calls that both classes have apart. Sharing one name
// would make them overloads, and taking such an address for the table would be ambiguous.
void Agent_SetLayerCost(MonoObject* self, int layer, float cost)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->SetLayerCost(unsigned(layer), cost);
}
float Agent_GetLayerCost(MonoObject* self, int layer)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent ? agent->GetLayerCost(unsigned(layer)) : 0.0f;
}
// The mask is unsigned natively and a signed int in the script. The casts here and in the setter
// keep the bits, so a mask with its top bit set reads as a negative number and returns unchanged.
int get_walkableMask(MonoObject* self)
{
    NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self);
    return agent ? int(agent->GetWalkableMask()) : 0;
}
void set_walkableMask(MonoObject* self, int mask)
{
    if (NavMeshAgent* agent = GetReceiver<NavMeshAgent>(self))
        agent->SetWalkableMask(uint32_t(mask));
}

// ---- NavMesh (static) -----------------------------------------------------

bool Mesh_INTERNAL_CALL_Raycast(const Vector3f* source, const Vector3f* target, NavMeshHit* hit, int passableMask)
{
    // The mesh is looked up afresh on each call and not cached, because it belongs to the scene
    // and may be absent.
    NavMesh* mesh = GetSceneNavMesh();
    if (!mesh)
    {
        // The reset overwrites whatever the script's hit held, so a result from an earlier query
        // cannot be mistaken for this one.
        hit->Reset();
        return false;
    }
    // The native call takes the hit first and then the points, while the script's call has the hit
    // after them. Source and target have the same type, so swapping them would compile without
    // complaint.
    return mesh->Raycast(*hit, *source, *target, FilterWithMask(passableMask));
}
bool Mesh_INTERNAL_CALL_FindClosestEdge(const Vector3f* source, NavMeshHit* hit, int passableMask)
{
    NavMesh* mesh = GetSceneNavMesh();
    if (!mesh)
    {
        hit->Reset();
        return false;
    }
    return mesh->DistanceToEdge(*hit, *source, FilterWithMask(passableMask));
}
bool Mesh_INTERNAL_CALL_SamplePosition(const Vector3f* source, NavMeshHit* hit, float maxDistance, int allowedMask)
{
    NavMesh* mesh = GetSceneNavMesh();
    if (!mesh)
    {
        hit->Reset();
        return false;
    }
    return mesh->SamplePosition(*hit, *source, maxDistance, FilterWithMask(allowedMask));
}
bool Mesh_INTERNAL_CALL_CalculatePathInternal(const Vector3f* source, const Vector3f* target, int passableMask, MonoObject* path)
{
    // Both path tests come before the mesh lookup, so a null path raises even in a scene that has
    // no mesh.
    if (Scripting::RaiseIfNull(path))
        return false;
    NavMeshPath* native = PathOf(path);
    if (Scripting::RaiseIfNull(native))
        return false;
    NavMesh* mesh = GetSceneNavMesh();
    // Without a mesh the answer is false and the native path is not touched, so it still holds its
    // earlier polygons and status. As with the agent's version, a result above zero counts as
    // success.
    return mesh && mesh->CalculatePolygonPath(*native, *source, *target, FilterWithMask(passableMask)) > 0;
}
// Answers -1 when the layer table is absent. 0 would not do as that answer, because it is a valid
// index in a zero-based table.
int GetNavMeshLayerFromName(MonoString* name)
{
    NavMeshLayers* layers = GetNavMeshLayers();
    return layers ? layers->GetNavMeshLayerFromName(Scripting::ToStdString(name)) : -1;
}
void Mesh_SetLayerCost(int layer, float cost)
{
    if (NavMeshLayers* layers = GetNavMeshLayers())
        layers->SetLayerCost(unsigned(layer), cost);
}
float Mesh_GetLayerCost(int layer)
{
    NavMeshLayers* layers = GetNavMeshLayers();
    return layers ? layers->GetLayerCost(unsigned(layer)) : 0.0f;
}
// Returns the mesh as points and triangle indices. Without a mesh it leaves before either out
// argument is written, so both keep what the caller put there; TriangulateInternal stores empty
// arrays in that case.
void Triangulate(MonoArray** vertices, MonoArray** indices)
{
    NavMesh* mesh = GetSceneNavMesh();
    if (!mesh)
        return;
    std::vector<int> areas, triangles;
    std::vector<Vector3f> points;
    // Areas come first, then triangles. Both are int vectors, so exchanging them compiles but
    // would hand area numbers to the script as vertex indices. The areas are collected here
    // because the native call needs a place for them, and are then dropped.
    mesh->Triangulate(areas, triangles, points);
    *vertices = Vector3Array(points);
    *indices = IntArray(triangles);
}
// Same as Triangulate, with the areas delivered as a third array. The three arrays are built
// whether or not there is a mesh, so the script gets arrays of length 0 and not untouched
// arguments.
void TriangulateInternal(MonoArray** vertices, MonoArray** indices, MonoArray** layers)
{
    std::vector<int> areas, triangles;
    std::vector<Vector3f> points;
    if (NavMesh* mesh = GetSceneNavMesh())
        mesh->Triangulate(areas, triangles, points);
    *vertices = Vector3Array(points);
    *indices = IntArray(triangles);
    *layers = IntArray(areas);
}

// ---- NavMeshPath ----------------------------------------------------------

void Path_ctor(MonoObject* self)
{
    // The managed object becomes the owner of this allocation and DestroyNavMeshPath is what frees
    // it. Both must name the same memory label.
    Scripting::SetWrapperPointer(self, KAVIO_NEW(NavMeshPath, kMemNavigation));
}
void DestroyNavMeshPath(MonoObject* self)
{
    if (NavMeshPath* native = PathOf(self))
    {
        KAVIO_DELETE(native, kMemNavigation);
        // Clearing the pointer after the delete makes a second destroy do nothing. A later status
        // read then gives kPathInvalid, and a corner request an empty array, instead of reaching
        // freed memory.
        Scripting::SetWrapperPointer(self, nullptr);
    }
}
void ClearCornersInternal(MonoObject* self)
{
    // Dropping the polygon count is enough to empty the path, as CalculateCornersInternal returns
    // no corners for a count of 0. The status is left as it was.
    if (NavMeshPath* native = PathOf(self))
        native->polygonCount = 0;
}
int Path_get_status(MonoObject* self)
{
    NavMeshPath* native = PathOf(self);
    return native ? native->status : NavMeshPath::kPathInvalid;
}
MonoArray* CalculateCornersInternal(MonoObject* self)
{
    NavMeshPath* native = PathOf(self);
    NavMesh* mesh = GetSceneNavMesh();
    // Three cases share one result: no mesh, no native path, or a path without polygons. Each
    // gives an array of length 0, never null, and keeps the buffer size below from being computed
    // from a count that is not positive.
    if (!mesh || !native || native->polygonCount <= 0)
        return Scripting::StridedToVector3Array(nullptr, 0, sizeof(Vector3f));
    // Room for two more corners than the path has polygons: a path of 3 polygons gets a buffer of
    // 5. The capacity is passed along with the buffer, and both must change together.
    const int capacity = native->polygonCount + 2;
    std::vector<Vector3f> corners(static_cast<size_t>(capacity));
    const int count = mesh->CalculatePathCorners(*native, corners.data(), capacity);
    // Cuts the buffer down to the corners actually written. With 5 slots and 2 corners found, the
    // script gets 2 points and not three extra zero vectors.
    corners.resize(size_t(count));
    return Vector3Array(corners);
}

// ---- OffMeshLinkData, OffMeshLink -----------------------------------------

MonoObject* GetOffMeshLinkInternal(int instanceID)
{
    // An ID of 0 stands for no link and skips the lookup.
    Object* object = instanceID ? ResolveInstanceID(instanceID) : nullptr;
    // An ID can resolve to an object of another class, so the class is tested before a wrapper is
    // returned; anything other than an OffMeshLink gives null.
    return object && object->IsDerivedFrom(int(ClassID::OffMeshLink)) ? Scripting::ScriptingWrapperFor(object) : nullptr;
}
int get_navMeshLayer(MonoObject* self)
{
    OffMeshLink* link = GetReceiver<OffMeshLink>(self);
    return link ? int(link->GetNavMeshLayer()) : 0;
}
void set_navMeshLayer(MonoObject* self, int layer)
{
    if (OffMeshLink* link = GetReceiver<OffMeshLink>(self))
        link->SetNavMeshLayer(unsigned(layer));
}
void UpdatePositions(MonoObject* self)
{
    if (OffMeshLink* link = GetReceiver<OffMeshLink>(self))
        link->UpdatePositions();
}
// Shared by startTransform and endTransform. The link stores a PPtr, which is resolved at each
// read, so the script gets the transform's wrapper and not the stored reference.
template <PPtr<Transform> (OffMeshLink::*Get)() const>
MonoObject* GetEnd(MonoObject* self)
{
    OffMeshLink* link = GetReceiver<OffMeshLink>(self);
    return link ? Scripting::ScriptingWrapperFor((link->*Get)().Resolve()) : nullptr;
}
// Takes the matching getter along with the setter so that it can compare before it writes. The two
// template arguments must name the same end of the link.
template <PPtr<Transform> (OffMeshLink::*Get)() const, void (OffMeshLink::*Set)(PPtr<Transform>)>
void SetEnd(MonoObject* self, MonoObject* transform)
{
    OffMeshLink* link = GetReceiver<OffMeshLink>(self);
    if (!link)
        return;
    Transform* given = Scripting::GetObjectArgument<Transform>(transform);
    // Assigning the transform that is already there skips the setter. The comparison is between
    // resolved pointers, so a null argument on an end that resolves to null also counts as no
    // change.
    if ((link->*Get)().Resolve() != given)
        (link->*Set)(PPtr<Transform>(given));
}

// ---- NavMeshObstacle ------------------------------------------------------

void Obstacle_INTERNAL_get_velocity(MonoObject* self, Vector3f* value)
{
    if (NavMeshObstacle* obstacle = GetReceiver<NavMeshObstacle>(self))
    {
        // Written by hand because GetVector is tied to NavMeshAgent; the behaviour is the same,
        // including the unwritten value when the receiver is missing.
        const Vector3f velocity = obstacle->GetVelocity();
        *value = velocity;
    }
}
void Obstacle_INTERNAL_set_velocity(MonoObject* self, const Vector3f* value)
{
    if (NavMeshObstacle* obstacle = GetReceiver<NavMeshObstacle>(self))
        obstacle->SetVelocity(*value);
}

// One row of the binding table. Name and function sit side by side so that a call is added or
// removed in one place, and the two cannot drift apart.
struct Entry
{
    // Full managed name, in the form namespace, dot, class, two colons, method. It has to match
    // the script side's declaration letter for letter to be found.
    const char* name;
    // The signature is lost in the cast to a plain pointer, so nothing checks that parameters and
    // return type agree with the managed declaration; a change to one needs the same change to the
    // other.
    const void* function;
};
// Joins the namespace prefix to the name at compile time. Template instances must be passed in
// parentheses: the preprocessor would otherwise split GetValue<NavMeshAgent, float, ...> at its
// commas into extra macro arguments.
#define KAVIO_NAV_ENTRY(name, function) {"KavioEngine." name, reinterpret_cast<const void*>(&function)}
// Rows may stand in any order, since each one carries its own pair. Read-only properties, such as
// steeringTarget or hasPath, simply have no set row.
const Entry kEntries[] = {
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_CALL_SetDestination", INTERNAL_CALL_SetDestination),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_get_destination", (GetVector<&NavMeshAgent::GetDestination>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_set_destination", INTERNAL_set_destination),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_stoppingDistance", (GetValue<NavMeshAgent, float, &NavMeshAgent::GetStoppingDistance>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_stoppingDistance", (SetValue<NavMeshAgent, float, &NavMeshAgent::SetStoppingDistance>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_get_velocity", (GetVector<&NavMeshAgent::GetVelocity>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_set_velocity", (SetVector<&NavMeshAgent::SetVelocity>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_get_nextPosition", (GetVector<&NavMeshAgent::GetNextPosition>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_set_nextPosition", (SetVector<&NavMeshAgent::SetNextPosition>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_get_steeringTarget", (GetVector<&NavMeshAgent::GetSteeringTarget>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_get_desiredVelocity", (GetVector<&NavMeshAgent::GetDesiredVelocity>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_get_pathEndPosition", (GetVector<&NavMeshAgent::GetPathEndPosition>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_remainingDistance", get_remainingDistance),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_baseOffset", (GetValue<NavMeshAgent, float, &NavMeshAgent::GetBaseOffset>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_baseOffset", (SetValue<NavMeshAgent, float, &NavMeshAgent::SetBaseOffset>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_isOnOffMeshLink", (GetBool<NavMeshAgent, &NavMeshAgent::IsOnOffMeshLink>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::ActivateCurrentOffMeshLink", ActivateCurrentOffMeshLink),
    KAVIO_NAV_ENTRY("NavMeshAgent::GetCurrentOffMeshLinkDataInternal", GetCurrentOffMeshLinkDataInternal),
    KAVIO_NAV_ENTRY("NavMeshAgent::GetNextOffMeshLinkDataInternal", GetNextOffMeshLinkDataInternal),
    KAVIO_NAV_ENTRY("NavMeshAgent::CompleteOffMeshLink", CompleteOffMeshLink),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_autoTraverseOffMeshLink", (GetBool<NavMeshAgent, &NavMeshAgent::GetAutoTraverseOffMeshLink>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_autoTraverseOffMeshLink", (SetBool<NavMeshAgent, &NavMeshAgent::SetAutoTraverseOffMeshLink>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_autoBraking", (GetBool<NavMeshAgent, &NavMeshAgent::GetAutoBraking>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_autoBraking", (SetBool<NavMeshAgent, &NavMeshAgent::SetAutoBraking>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_autoRepath", (GetBool<NavMeshAgent, &NavMeshAgent::GetAutoRepath>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_autoRepath", (SetBool<NavMeshAgent, &NavMeshAgent::SetAutoRepath>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_hasPath", (GetBool<NavMeshAgent, &NavMeshAgent::HasPath>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_pathPending", (GetBool<NavMeshAgent, &NavMeshAgent::IsPathPending>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_isPathStale", (GetBool<NavMeshAgent, &NavMeshAgent::IsPathStale>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_pathStatus", get_pathStatus),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_CALL_Warp", INTERNAL_CALL_Warp),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_CALL_Move", INTERNAL_CALL_Move),
    KAVIO_NAV_ENTRY("NavMeshAgent::Stop", Stop),
    KAVIO_NAV_ENTRY("NavMeshAgent::Resume", Resume),
    KAVIO_NAV_ENTRY("NavMeshAgent::ResetPath", ResetPath),
    KAVIO_NAV_ENTRY("NavMeshAgent::SetPath", SetPath),
    KAVIO_NAV_ENTRY("NavMeshAgent::CopyPathTo", CopyPathTo),
    KAVIO_NAV_ENTRY("NavMeshAgent::FindClosestEdge", FindClosestEdge),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_CALL_Raycast", Agent_INTERNAL_CALL_Raycast),
    KAVIO_NAV_ENTRY("NavMeshAgent::INTERNAL_CALL_CalculatePathInternal", Agent_INTERNAL_CALL_CalculatePathInternal),
    KAVIO_NAV_ENTRY("NavMeshAgent::SamplePathPosition", SamplePathPosition),
    KAVIO_NAV_ENTRY("NavMeshAgent::SetLayerCost", Agent_SetLayerCost),
    KAVIO_NAV_ENTRY("NavMeshAgent::GetLayerCost", Agent_GetLayerCost),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_walkableMask", get_walkableMask),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_walkableMask", set_walkableMask),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_speed", (GetValue<NavMeshAgent, float, &NavMeshAgent::GetSpeed>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_speed", (SetValue<NavMeshAgent, float, &NavMeshAgent::SetSpeed>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_angularSpeed", (GetValue<NavMeshAgent, float, &NavMeshAgent::GetAngularSpeed>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_angularSpeed", (SetValue<NavMeshAgent, float, &NavMeshAgent::SetAngularSpeed>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_acceleration", (GetValue<NavMeshAgent, float, &NavMeshAgent::GetAcceleration>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_acceleration", (SetValue<NavMeshAgent, float, &NavMeshAgent::SetAcceleration>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_updatePosition", (GetBool<NavMeshAgent, &NavMeshAgent::GetUpdatePosition>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_updatePosition", (SetBool<NavMeshAgent, &NavMeshAgent::SetUpdatePosition>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_updateRotation", (GetBool<NavMeshAgent, &NavMeshAgent::GetUpdateRotation>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_updateRotation", (SetBool<NavMeshAgent, &NavMeshAgent::SetUpdateRotation>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_radius", (GetValue<NavMeshAgent, float, &NavMeshAgent::GetRadius>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_radius", (SetValue<NavMeshAgent, float, &NavMeshAgent::SetRadius>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_height", (GetValue<NavMeshAgent, float, &NavMeshAgent::GetHeight>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_height", (SetValue<NavMeshAgent, float, &NavMeshAgent::SetHeight>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_obstacleAvoidanceType", (GetValue<NavMeshAgent, int, &NavMeshAgent::GetObstacleAvoidanceType>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_obstacleAvoidanceType", (SetValue<NavMeshAgent, int, &NavMeshAgent::SetObstacleAvoidanceType>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::get_avoidancePriority", (GetValue<NavMeshAgent, int, &NavMeshAgent::GetAvoidancePriority>)),
    KAVIO_NAV_ENTRY("NavMeshAgent::set_avoidancePriority", (SetValue<NavMeshAgent, int, &NavMeshAgent::SetAvoidancePriority>)),

    KAVIO_NAV_ENTRY("NavMesh::INTERNAL_CALL_Raycast", Mesh_INTERNAL_CALL_Raycast),
    KAVIO_NAV_ENTRY("NavMesh::INTERNAL_CALL_FindClosestEdge", Mesh_INTERNAL_CALL_FindClosestEdge),
    KAVIO_NAV_ENTRY("NavMesh::INTERNAL_CALL_SamplePosition", Mesh_INTERNAL_CALL_SamplePosition),
    KAVIO_NAV_ENTRY("NavMesh::INTERNAL_CALL_CalculatePathInternal", Mesh_INTERNAL_CALL_CalculatePathInternal),
    KAVIO_NAV_ENTRY("NavMesh::GetNavMeshLayerFromName", GetNavMeshLayerFromName),
    KAVIO_NAV_ENTRY("NavMesh::SetLayerCost", Mesh_SetLayerCost),
    KAVIO_NAV_ENTRY("NavMesh::GetLayerCost", Mesh_GetLayerCost),
    KAVIO_NAV_ENTRY("NavMesh::Triangulate", Triangulate),
    KAVIO_NAV_ENTRY("NavMesh::TriangulateInternal", TriangulateInternal),

    KAVIO_NAV_ENTRY("NavMeshPath::.ctor", Path_ctor),
    KAVIO_NAV_ENTRY("NavMeshPath::DestroyNavMeshPath", DestroyNavMeshPath),
    KAVIO_NAV_ENTRY("NavMeshPath::ClearCornersInternal", ClearCornersInternal),
    KAVIO_NAV_ENTRY("NavMeshPath::get_status", Path_get_status),
    KAVIO_NAV_ENTRY("NavMeshPath::CalculateCornersInternal", CalculateCornersInternal),

    KAVIO_NAV_ENTRY("OffMeshLinkData::GetOffMeshLinkInternal", GetOffMeshLinkInternal),
    KAVIO_NAV_ENTRY("OffMeshLink::get_activated", (GetBool<OffMeshLink, &OffMeshLink::GetActivated>)),
    KAVIO_NAV_ENTRY("OffMeshLink::set_activated", (SetBool<OffMeshLink, &OffMeshLink::SetActivated>)),
    KAVIO_NAV_ENTRY("OffMeshLink::get_occupied", (GetBool<OffMeshLink, &OffMeshLink::GetOccupied>)),
    KAVIO_NAV_ENTRY("OffMeshLink::get_costOverride", (GetValue<OffMeshLink, float, &OffMeshLink::GetCostOverride>)),
    KAVIO_NAV_ENTRY("OffMeshLink::set_costOverride", (SetValue<OffMeshLink, float, &OffMeshLink::SetCostOverride>)),
    KAVIO_NAV_ENTRY("OffMeshLink::get_biDirectional", (GetBool<OffMeshLink, &OffMeshLink::GetBiDirectional>)),
    KAVIO_NAV_ENTRY("OffMeshLink::set_biDirectional", (SetBool<OffMeshLink, &OffMeshLink::SetBiDirectional>)),
    KAVIO_NAV_ENTRY("OffMeshLink::UpdatePositions", UpdatePositions),
    KAVIO_NAV_ENTRY("OffMeshLink::get_navMeshLayer", get_navMeshLayer),
    KAVIO_NAV_ENTRY("OffMeshLink::set_navMeshLayer", set_navMeshLayer),
    KAVIO_NAV_ENTRY("OffMeshLink::get_autoUpdatePositions", (GetBool<OffMeshLink, &OffMeshLink::GetAutoUpdatePositions>)),
    KAVIO_NAV_ENTRY("OffMeshLink::set_autoUpdatePositions", (SetBool<OffMeshLink, &OffMeshLink::SetAutoUpdatePositions>)),
    KAVIO_NAV_ENTRY("OffMeshLink::get_startTransform", (GetEnd<&OffMeshLink::GetStartTransform>)),
    KAVIO_NAV_ENTRY("OffMeshLink::set_startTransform", (SetEnd<&OffMeshLink::GetStartTransform, &OffMeshLink::SetStartTransform>)),
    KAVIO_NAV_ENTRY("OffMeshLink::get_endTransform", (GetEnd<&OffMeshLink::GetEndTransform>)),
    KAVIO_NAV_ENTRY("OffMeshLink::set_endTransform", (SetEnd<&OffMeshLink::GetEndTransform, &OffMeshLink::SetEndTransform>)),

    KAVIO_NAV_ENTRY("NavMeshObstacle::get_height", (GetValue<NavMeshObstacle, float, &NavMeshObstacle::GetHeight>)),
    KAVIO_NAV_ENTRY("NavMeshObstacle::set_height", (SetValue<NavMeshObstacle, float, &NavMeshObstacle::SetHeight>)),
    KAVIO_NAV_ENTRY("NavMeshObstacle::get_radius", (GetValue<NavMeshObstacle, float, &NavMeshObstacle::GetRadius>)),
    KAVIO_NAV_ENTRY("NavMeshObstacle::set_radius", (SetValue<NavMeshObstacle, float, &NavMeshObstacle::SetRadius>)),
    KAVIO_NAV_ENTRY("NavMeshObstacle::INTERNAL_get_velocity", Obstacle_INTERNAL_get_velocity),
    KAVIO_NAV_ENTRY("NavMeshObstacle::INTERNAL_set_velocity", Obstacle_INTERNAL_set_velocity),
    KAVIO_NAV_ENTRY("NavMeshObstacle::get_carving", (GetBool<NavMeshObstacle, &NavMeshObstacle::GetCarving>)),
    KAVIO_NAV_ENTRY("NavMeshObstacle::set_carving", (SetBool<NavMeshObstacle, &NavMeshObstacle::SetCarving>)),
    KAVIO_NAV_ENTRY("NavMeshObstacle::get_carvingMoveThreshold", (GetValue<NavMeshObstacle, float, &NavMeshObstacle::GetCarvingMoveThreshold>)),
    KAVIO_NAV_ENTRY("NavMeshObstacle::set_carvingMoveThreshold", (SetValue<NavMeshObstacle, float, &NavMeshObstacle::SetCarvingMoveThreshold>)),
};
#undef KAVIO_NAV_ENTRY
// Derived from the table itself, so new rows need no count to be updated.
constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

// The null-terminated tables the registration walks.
struct Tables
{
    // Holds one slot more than there are rows, for the terminator. Position i here belongs to
    // position i in functions.
    const char* names[kEntryCount + 1];
    const void* functions[kEntryCount + 1];
    // Splits the rows into two parallel arrays: row 0 fills names[0] and functions[0], and so on
    // to the last row.
    Tables()
    {
        for (size_t i = 0; i < kEntryCount; ++i)
        {
            names[i] = kEntries[i].name;
            functions[i] = kEntries[i].function;
        }
        // The terminators go in the extra slot, one past the last row. Without them a walk that
        // stops at null would run off the end of the arrays.
        names[kEntryCount] = nullptr;
        functions[kEntryCount] = nullptr;
    }
};
} // namespace KavioEngineNavigationBindings

void RegisterBindingUnit_KavioEngineNavigation()
{
    // Being a function-local static, the tables are built on the first call and live until the
    // program ends, so the pointers passed on stay valid after this function returns.
    static const KavioEngineNavigationBindings::Tables s_Tables;
    RegisterBindingUnit(s_Tables.names, s_Tables.functions);
}
