// The internal calls of ParticleSystem and ParticleSystemRenderer.
//
// Particle systems are simulated on the job threads during the frame, so a
// ParticleSystem call that reads or writes the component first makes sure
// its receiver resolves (a missing one raises NullReferenceException at
// once, without waiting), then waits for every particle job in flight
// (ParticleSystem::SyncJobs, which also finishes the updated systems), then
// resolves the receiver again and does its work. The collision-event reads
// use the buffer the system keeps safe for scripts and do not wait; nor do
// the renderer's calls. Main thread.
//
// Particles cross as the 84-byte record and collision events as the
// 40-byte record, arrays by their first element and a count.

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineParticleSystemBindings
{
using Scripting::GetReceiver;

// The job rule: the receiver, or null (raised) without waiting; then the
// jobs; then the receiver again.
ParticleSystem* SyncedReceiver(MonoObject* self)
{
    // The pointer found by this first lookup is deliberately not kept. It only decides whether
    // waiting is worthwhile.
    if (!GetReceiver<ParticleSystem>(self))
        return nullptr;
    // The wait covers every system's jobs, not just those of this receiver, so even a simple
    // property read in a script can stall the main thread until they are done.
    ParticleSystem::SyncJobs();
    // The second lookup may fail as well, so callers have one null check that covers both cases.
    return GetReceiver<ParticleSystem>(self);
}

// The getter is a template argument, not a parameter, so each property becomes a function of its
// own with the plain signature Value(MonoObject*), whose address can stand in the table.
template <class Value, Value (ParticleSystem::*Get)() const>
Value GetValue(MonoObject* self)
{
    ParticleSystem* system = SyncedReceiver(self);
    // Value() is the zero of the type: 0, 0.0f or false for a missing receiver.
    return system ? (system->*Get)() : Value();
}

// Set must have exactly the type void (ParticleSystem::*)(Value). A setter that takes another
// integer type or a const reference does not fit and needs a handwritten function, as the seed and
// the start color have.
template <class Value, void (ParticleSystem::*Set)(Value)>
void SetValue(MonoObject* self, Value value)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        (system->*Set)(value);
}

// The seed is unsigned on the native side and int on the managed side, which GetValue cannot
// bridge, hence the explicit cast.
int get_randomSeed(MonoObject* self)
{
    ParticleSystem* system = SyncedReceiver(self);
    return system ? int(system->GetRandomSeed()) : 0;
}

// The cast keeps the bits: a managed seed of -1 is passed on as 4294967295, and get_randomSeed
// casts in the other direction.
void set_randomSeed(MonoObject* self, int seed)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->SetRandomSeed(uint32_t(seed));
}

// The color is returned through a pointer to the caller's variable. When the receiver is missing,
// nothing is written and the variable keeps what it had.
void INTERNAL_get_startColor(MonoObject* self, ColorRGBA* out)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        *out = system->GetStartColor();
}

// The color is read through the pointer only after the job wait and the second lookup have
// succeeded.
void INTERNAL_set_startColor(MonoObject* self, const ColorRGBA* color)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->SetStartColor(*color);
}

// Gives the address of the first record inside the managed array, so SetParticles and GetParticles
// work on the array's own memory without a copy between. This relies on the managed struct having
// the same layout and size as ParticleSystemParticle.
ParticleSystemParticle* ParticleArray(MonoArray* array, int length)
{
    // An array of length 0 has no element 0 to take the address of, so the result is null; the
    // callers then pass a count of 0 with it.
    return length > 0 ? static_cast<ParticleSystemParticle*>(
                            Scripting::GetArrayElementAddress(array, int(sizeof(ParticleSystemParticle)), 0))
                      : nullptr;
}

// Hands the first particles of the managed array to the system. The size argument is a wish from
// the script and is checked against the real length before use.
void SetParticles(MonoObject* self, MonoArray* particles, int size)
{
    ParticleSystem* system = SyncedReceiver(self);
    if (!system)
        return;
    const int length = Scripting::GetArrayLengthOrZero(particles);
    // A size outside 0 to length means the whole array. With 100 elements, a size of 30 gives 30
    // and 0 gives 0, while -1 and 250 both give 100, so the system is never told to read beyond
    // the array.
    const int count = size >= 0 && size <= length ? size : length;
    system->SetParticles(ParticleArray(particles, length), count);
}

// Fills the managed array from its start and returns the number that the system reports. Elements
// past the requested count are not touched here.
int GetParticles(MonoObject* self, MonoArray* particles)
{
    ParticleSystem* system = SyncedReceiver(self);
    if (!system)
        return 0;
    const int length = Scripting::GetArrayLengthOrZero(particles);
    // The smaller of room and supply: an array of 50 with 1000 live particles asks for 50, and an
    // array of 1000 with 20 live ones asks for 20. The particle count is steady at this point
    // because SyncedReceiver has already waited for the jobs.
    const int count = std::min(length, system->GetParticleCount());
    return system->GetParticles(ParticleArray(particles, length), count);
}

// Uses GetReceiver directly, without SyncedReceiver, so it can be called often without stalling on
// the simulation.
int get_safeCollisionEventSize(MonoObject* self)
{
    ParticleSystem* system = GetReceiver<ParticleSystem>(self);
    return system ? system->GetSafeCollisionEventSize() : 0;
}

// Copies the collision events that concern one game object into the managed array. Both objects
// are resolved as receivers, so a missing game object raises just as a missing system does.
int GetCollisionEvents(MonoObject* self, MonoObject* gameObject, MonoArray* events)
{
    // The game object is looked up first; if both are missing, it is the one that raises, and the
    // system is not looked up.
    Kavio::GameObject* go = GetReceiver<Kavio::GameObject>(gameObject);
    if (!go)
        return 0;
    ParticleSystem* system = GetReceiver<ParticleSystem>(self);
    if (!system)
        return 0;
    const int length = Scripting::GetArrayLengthOrZero(events);
    // Leaves before the address of element 0 is taken, which an empty array does not have. The
    // script gets 0, the same as when there are no events.
    if (length == 0)
        return 0;
    // The records are written straight into the managed array, so the managed struct and
    // ParticleCollisionEventData must agree in size and field order.
    ParticleCollisionEventData* out = static_cast<ParticleCollisionEventData*>(
        Scripting::GetArrayElementAddress(events, int(sizeof(ParticleCollisionEventData)), 0));
    // The object is matched by its instance ID, and length says how many records the array has
    // room for.
    return system->GetCollisionEvents(go->GetInstanceID(), out, length);
}

// Simulates on the calling thread. The wait in SyncedReceiver comes first, so that no job is still
// updating the same system while it is stepped here.
void Internal_Simulate(MonoObject* self, float time, bool restart)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->Simulate(time, restart);
}

// The argument of Play is fixed here; the managed call has no parameter for it.
void Internal_Play(MonoObject* self)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->Play(true);
}

void Internal_Stop(MonoObject* self)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->Stop();
}

void Internal_Pause(MonoObject* self)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->Pause();
}

// As with Play, the flag is a constant of this binding and cannot be chosen by the script.
void Internal_Clear(MonoObject* self)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->Clear(true);
}

// A missing system counts as not alive: the null test comes first and stops the method call.
bool Internal_IsAlive(MonoObject* self)
{
    ParticleSystem* system = SyncedReceiver(self);
    return system && system->IsAlive();
}

// Emits by number only; Internal_Emit is the variant that takes a fully described particle.
void INTERNAL_CALL_Emit(MonoObject* self, int count)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->Emit(count);
}

// The particle is one record passed by address and is read after the jobs have ended, within this
// call.
void Internal_Emit(MonoObject* self, const ParticleSystemParticle* particle)
{
    if (ParticleSystem* system = SyncedReceiver(self))
        system->EmitParticle(*particle);
}

// A static call without a receiver, so nothing here raises for an unknown ID. The ID is looked up
// among all objects, and what is found is wrapped as it is, without a cast to a collider type.
MonoObject* InstanceIDToCollider(int instanceID)
{
    // An ID of 0 stands for no object, so the lookup is skipped.
    if (instanceID == 0)
        return nullptr;
    return Scripting::ScriptingWrapperFor(ResolveInstanceID(instanceID));
}

// --- ParticleSystemRenderer: no job wait ----------------------------------------------------------

template <class Value, Value (ParticleSystemRenderer::*Get)() const>
Value GetRendererValue(MonoObject* self)
{
    // The counterpart of GetValue for the renderer: a single lookup is enough, since there is no
    // wait during which the object could change.
    ParticleSystemRenderer* renderer = GetReceiver<ParticleSystemRenderer>(self);
    return renderer ? (renderer->*Get)() : Value();
}

// The same exact match between Value and the setter's parameter applies here as in SetValue.
template <class Value, void (ParticleSystemRenderer::*Set)(Value)>
void SetRendererValue(MonoObject* self, Value value)
{
    if (ParticleSystemRenderer* renderer = GetReceiver<ParticleSystemRenderer>(self))
        (renderer->*Set)(value);
}

MonoObject* get_mesh(MonoObject* self)
{
    ParticleSystemRenderer* renderer = GetReceiver<ParticleSystemRenderer>(self);
    if (!renderer)
        return nullptr;
    // Only slot 0 of the renderer's meshes is reachable from here. The stored reference may point
    // to a mesh that is gone, so it is resolved on each call, and null is returned when nothing is
    // found.
    Object* mesh = ResolveInstanceID(renderer->GetMeshPPtr(0).GetInstanceID());
    return mesh ? Scripting::ScriptingWrapperFor(mesh) : nullptr;
}

void set_mesh(MonoObject* self, MonoObject* mesh)
{
    ParticleSystemRenderer* renderer = GetReceiver<ParticleSystemRenderer>(self);
    if (!renderer)
        return;
    // Stores a reference to the mesh in slot 0 and does not resolve it; get_mesh does that when
    // asked.
    renderer->SetMeshPPtr(0, PPtr<Mesh>(Scripting::GetReferenceArgument(mesh)));
    // Has to follow SetMeshPPtr: the cached mesh is refreshed from the stored reference, and in
    // the other order it would still belong to the previous mesh.
    renderer->UpdateCachedMesh();
}

// These four macros write one table entry each: they instantiate the matching template for a
// property and erase its type. T must be the exact type used by the native method, or the member
// pointer does not match and the build stops.
#define KAVIO_PS_GET(T, Name) reinterpret_cast<const void*>(&GetValue<T, &ParticleSystem::Name>)
#define KAVIO_PS_SET(T, Name) reinterpret_cast<const void*>(&SetValue<T, &ParticleSystem::Name>)
#define KAVIO_PSR_GET(T, Name) reinterpret_cast<const void*>(&GetRendererValue<T, &ParticleSystemRenderer::Name>)
#define KAVIO_PSR_SET(T, Name) reinterpret_cast<const void*>(&SetRendererValue<T, &ParticleSystemRenderer::Name>)

// The first 50 names belong to ParticleSystem and the last 12 to the renderer. Each is bound to
// the function at the same index in kFunctions, so a new call must be inserted at the same place
// in both lists.
const char* const kNames[] = {
    "KavioEngine.ParticleSystem::get_startDelay",
    "KavioEngine.ParticleSystem::set_startDelay",
    "KavioEngine.ParticleSystem::get_duration",
    "KavioEngine.ParticleSystem::get_time",
    "KavioEngine.ParticleSystem::set_time",
    "KavioEngine.ParticleSystem::get_playbackSpeed",
    "KavioEngine.ParticleSystem::set_playbackSpeed",
    "KavioEngine.ParticleSystem::get_loop",
    "KavioEngine.ParticleSystem::set_loop",
    "KavioEngine.ParticleSystem::get_playOnAwake",
    "KavioEngine.ParticleSystem::set_playOnAwake",
    "KavioEngine.ParticleSystem::get_simulationSpace",
    "KavioEngine.ParticleSystem::set_simulationSpace",
    "KavioEngine.ParticleSystem::get_randomSeed",
    "KavioEngine.ParticleSystem::set_randomSeed",
    "KavioEngine.ParticleSystem::get_maxParticles",
    "KavioEngine.ParticleSystem::set_maxParticles",
    "KavioEngine.ParticleSystem::get_isPlaying",
    "KavioEngine.ParticleSystem::get_isStopped",
    "KavioEngine.ParticleSystem::get_isPaused",
    "KavioEngine.ParticleSystem::get_particleCount",
    "KavioEngine.ParticleSystem::get_enableEmission",
    "KavioEngine.ParticleSystem::set_enableEmission",
    "KavioEngine.ParticleSystem::get_emissionRate",
    "KavioEngine.ParticleSystem::set_emissionRate",
    "KavioEngine.ParticleSystem::get_startSpeed",
    "KavioEngine.ParticleSystem::set_startSpeed",
    "KavioEngine.ParticleSystem::get_startSize",
    "KavioEngine.ParticleSystem::set_startSize",
    "KavioEngine.ParticleSystem::get_startRotation",
    "KavioEngine.ParticleSystem::set_startRotation",
    "KavioEngine.ParticleSystem::get_startLifetime",
    "KavioEngine.ParticleSystem::set_startLifetime",
    "KavioEngine.ParticleSystem::get_gravityModifier",
    "KavioEngine.ParticleSystem::set_gravityModifier",
    "KavioEngine.ParticleSystem::INTERNAL_get_startColor",
    "KavioEngine.ParticleSystem::INTERNAL_set_startColor",
    "KavioEngine.ParticleSystem::SetParticles",
    "KavioEngine.ParticleSystem::GetParticles",
    "KavioEngine.ParticleSystem::get_safeCollisionEventSize",
    "KavioEngine.ParticleSystem::GetCollisionEvents",
    "KavioEngine.ParticleSystem::Internal_Simulate",
    "KavioEngine.ParticleSystem::Internal_Play",
    "KavioEngine.ParticleSystem::Internal_Stop",
    "KavioEngine.ParticleSystem::Internal_Pause",
    "KavioEngine.ParticleSystem::Internal_Clear",
    "KavioEngine.ParticleSystem::Internal_IsAlive",
    "KavioEngine.ParticleSystem::INTERNAL_CALL_Emit",
    "KavioEngine.ParticleSystem::Internal_Emit",
    "KavioEngine.ParticleSystem::InstanceIDToCollider",
    "KavioEngine.ParticleSystemRenderer::get_renderMode",
    "KavioEngine.ParticleSystemRenderer::set_renderMode",
    "KavioEngine.ParticleSystemRenderer::get_lengthScale",
    "KavioEngine.ParticleSystemRenderer::set_lengthScale",
    "KavioEngine.ParticleSystemRenderer::get_velocityScale",
    "KavioEngine.ParticleSystemRenderer::set_velocityScale",
    "KavioEngine.ParticleSystemRenderer::get_cameraVelocityScale",
    "KavioEngine.ParticleSystemRenderer::set_cameraVelocityScale",
    "KavioEngine.ParticleSystemRenderer::get_maxParticleSize",
    "KavioEngine.ParticleSystemRenderer::set_maxParticleSize",
    "KavioEngine.ParticleSystemRenderer::get_mesh",
    "KavioEngine.ParticleSystemRenderer::set_mesh",
    nullptr,
};

// The native names differ from the managed ones in places: duration is read by GetLengthInSec, and
// maxParticles goes through GetMaxNumParticles and SetMaxNumParticles. Compare the entries by
// position, not by name. Properties such as duration, particleCount and isPlaying have a getter
// only.
const void* const kFunctions[] = {
    KAVIO_PS_GET(float, GetStartDelay),
    KAVIO_PS_SET(float, SetStartDelay),
    KAVIO_PS_GET(float, GetLengthInSec),
    KAVIO_PS_GET(float, GetTime),
    KAVIO_PS_SET(float, SetTime),
    KAVIO_PS_GET(float, GetPlaybackSpeed),
    KAVIO_PS_SET(float, SetPlaybackSpeed),
    KAVIO_PS_GET(bool, GetLoop),
    KAVIO_PS_SET(bool, SetLoop),
    KAVIO_PS_GET(bool, GetPlayOnAwake),
    KAVIO_PS_SET(bool, SetPlayOnAwake),
    KAVIO_PS_GET(int, GetSimulationSpace),
    KAVIO_PS_SET(int, SetSimulationSpace),
    reinterpret_cast<const void*>(&get_randomSeed),
    reinterpret_cast<const void*>(&set_randomSeed),
    KAVIO_PS_GET(int, GetMaxNumParticles),
    KAVIO_PS_SET(int, SetMaxNumParticles),
    KAVIO_PS_GET(bool, IsPlaying),
    KAVIO_PS_GET(bool, IsStopped),
    KAVIO_PS_GET(bool, IsPaused),
    KAVIO_PS_GET(int, GetParticleCount),
    KAVIO_PS_GET(bool, GetEnableEmission),
    KAVIO_PS_SET(bool, SetEnableEmission),
    KAVIO_PS_GET(float, GetEmissionRate),
    KAVIO_PS_SET(float, SetEmissionRate),
    KAVIO_PS_GET(float, GetStartSpeed),
    KAVIO_PS_SET(float, SetStartSpeed),
    KAVIO_PS_GET(float, GetStartSize),
    KAVIO_PS_SET(float, SetStartSize),
    KAVIO_PS_GET(float, GetStartRotation),
    KAVIO_PS_SET(float, SetStartRotation),
    KAVIO_PS_GET(float, GetStartLifetime),
    KAVIO_PS_SET(float, SetStartLifetime),
    KAVIO_PS_GET(float, GetGravityModifier),
    KAVIO_PS_SET(float, SetGravityModifier),
    reinterpret_cast<const void*>(&INTERNAL_get_startColor),
    reinterpret_cast<const void*>(&INTERNAL_set_startColor),
    reinterpret_cast<const void*>(&SetParticles),
    reinterpret_cast<const void*>(&GetParticles),
    reinterpret_cast<const void*>(&get_safeCollisionEventSize),
    reinterpret_cast<const void*>(&GetCollisionEvents),
    reinterpret_cast<const void*>(&Internal_Simulate),
    reinterpret_cast<const void*>(&Internal_Play),
    reinterpret_cast<const void*>(&Internal_Stop),
    reinterpret_cast<const void*>(&Internal_Pause),
    reinterpret_cast<const void*>(&Internal_Clear),
    reinterpret_cast<const void*>(&Internal_IsAlive),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Emit),
    reinterpret_cast<const void*>(&Internal_Emit),
    reinterpret_cast<const void*>(&InstanceIDToCollider),
    KAVIO_PSR_GET(int, GetRenderMode),
    KAVIO_PSR_SET(int, SetRenderMode),
    KAVIO_PSR_GET(float, GetLengthScale),
    KAVIO_PSR_SET(float, SetLengthScale),
    KAVIO_PSR_GET(float, GetVelocityScale),
    KAVIO_PSR_SET(float, SetVelocityScale),
    KAVIO_PSR_GET(float, GetCameraVelocityScale),
    KAVIO_PSR_SET(float, SetCameraVelocityScale),
    KAVIO_PSR_GET(float, GetMaxParticleSize),
    KAVIO_PSR_SET(float, SetMaxParticleSize),
    reinterpret_cast<const void*>(&get_mesh),
    reinterpret_cast<const void*>(&set_mesh),
    nullptr,
};

#undef KAVIO_PS_GET
#undef KAVIO_PS_SET
#undef KAVIO_PSR_GET
#undef KAVIO_PSR_SET

// Both lists include their closing null, so the comparison also fails when just one of them loses
// it. It says nothing about the order.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
// The added 1 is the closing null. Adding or removing a call means changing the 62 too, which
// guards against an entry dropped from both lists at once.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 62 + 1, "the unit's 62 calls");
} // namespace KavioEngineParticleSystemBindings

// The one symbol of this unit outside its namespace. Until it has run, the managed particle calls
// have no native functions behind them from here.
void RegisterBindingUnit_KavioEngineParticleSystem()
{
    RegisterBindingUnit(KavioEngineParticleSystemBindings::kNames, KavioEngineParticleSystemBindings::kFunctions);
}
