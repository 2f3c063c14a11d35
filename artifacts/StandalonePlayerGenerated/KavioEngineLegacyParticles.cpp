// The internal calls of the older particle components: ParticleEmitter
// (settings, emission, clearing, Simulate), ParticleAnimator (settings,
// autodestruct, the colour keys) and ParticleRenderer (settings, the
// texture-sheet tiles).
//
// Instance calls resolve their receiver (a missing one raises
// NullReferenceException and the call returns at once). The emitter's size,
// energy, emission and random angular velocity setters store a negative
// value as 0. Main thread.

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

namespace KavioEngineLegacyParticlesBindings
{
using Scripting::GetReceiver;

// The scripted Emit's record: read through a pointer.
struct EmitArguments
{
    // The order and types of these fields are a contract with the managed caller. Emit3 reads the
    // record in place with no conversion, so moving or resizing a field here would shift all those
    // after it.
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    // Comes in as separate channels and is packed to bytes by Emit3 before the particle is made.
    ColorRGBA color;
    float rotation;
    float angularVelocity;
};

// The field is a template argument, so one body serves many properties while every instantiation
// is a function of its own, with an address the table below can hold.
template <float ParticleEmitter::*Field>
float GetFloat(MonoObject* self)
{
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    return emitter ? emitter->*Field : 0.0f;
}

// Stores the value unchanged, negative ones included. The table uses it for emitterVelocityScale
// and angularVelocity, where the sign is kept.
template <float ParticleEmitter::*Field>
void SetFloat(MonoObject* self, float value)
{
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->*Field = value;
}

template <float ParticleEmitter::*Field>
void SetNonNegative(MonoObject* self, float value)
{
    // A value of -2 is stored as 0, while 3.5 is stored as it is. Each field is limited on its
    // own: setting a minimum does not look at the matching maximum.
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->*Field = value < 0.0f ? 0.0f : value;
}

template <Vector3f ParticleEmitter::*Field>
void GetVector(MonoObject* self, Vector3f* out)
{
    // Vectors are returned through a pointer and not by value. The target is written in both
    // cases, so a missing receiver leaves a zero vector there and not old memory.
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    *out = emitter ? emitter->*Field : Vector3f::zero;
}

template <Vector3f ParticleEmitter::*Field>
void SetVector(MonoObject* self, const Vector3f* value)
{
    // The vector is read through the pointer only after the receiver has been found, and is copied
    // into the emitter, so the caller's memory is not kept.
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->*Field = *value;
}

// The bool counterpart of GetFloat, used by the table for useWorldSpace and rndRotation. A missing
// receiver reads as false.
template <bool ParticleEmitter::*Field>
bool GetBool(MonoObject* self)
{
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    return emitter && emitter->*Field;
}

template <bool ParticleEmitter::*Field>
void SetBool(MonoObject* self, bool value)
{
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->*Field = value;
}

// Goes through GetEmit, and the setter through SetEmit, in place of a member pointer, so any work
// those methods do also applies to calls from scripts.
bool get_emit(MonoObject* self)
{
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    return emitter && emitter->GetEmit();
}

void set_emit(MonoObject* self, bool value)
{
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->SetEmit(value);
}

// Like emit, this setting is reached through the emitter's own methods and therefore does not use
// the bool templates above.
bool get_enabled(MonoObject* self)
{
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    return emitter && emitter->GetEnabled();
}

void set_enabled(MonoObject* self, bool value)
{
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->SetEnabled(value);
}

int get_particleCount(MonoObject* self)
{
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    // The size is converted to int, the type the script property receives. An emitter without
    // particles and a missing receiver both give 0, but the latter also raises.
    return emitter ? int(emitter->GetParticles().size()) : 0;
}

void INTERNAL_CALL_ClearParticles(MonoObject* self)
{
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->ClearParticles();
}

// Emits a number of particles from the emitter's own settings, whereas Emit3 makes one particle
// from values the script supplies. The count is passed on unchecked.
void Emit2(MonoObject* self, int count)
{
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->EmitFromScript(count);
}

void Emit3(MonoObject* self, const EmitArguments* args)
{
    // The receiver is resolved first, so the argument record is not touched when there is no
    // emitter to receive the particle.
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    if (!emitter)
        return;
    // EmitSingle takes a packed colour, so the four channels are converted one by one, in the
    // order red, green, blue, alpha.
    const PackedColorRGBA color(LegacyColorByte(args->color.r), LegacyColorByte(args->color.g),
                                LegacyColorByte(args->color.b), LegacyColorByte(args->color.a));
    emitter->EmitSingle(args->position, args->velocity, args->size, args->energy, color, args->rotation,
                        args->angularVelocity);
}

// Every particle, as the scripts' 60-byte records.
MonoArray* get_particles(MonoObject* self)
{
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    if (!emitter)
        return nullptr;
    // Read once and used both for the array's length and for the copy, so the two cannot disagree.
    const int count = int(emitter->GetParticles().size());
    // An emitter without particles yields an empty array, not null. Null is left for a missing
    // receiver or an array that could not be made.
    MonoArray* array = Scripting::NewArray(Scripting::GetEngineClass("Particle"), count);
    // The copy needs the address of element 0, which an empty array does not have, hence the test
    // of the count. Records are written straight into the array's storage, so ScriptParticle must
    // match the layout of the managed Particle. The result is a snapshot: a script's edits reach
    // the emitter only through set_particles.
    if (array && count > 0)
        emitter->ReadParticles(
            static_cast<ScriptParticle*>(Scripting::GetArrayElementAddress(array, sizeof(ScriptParticle), 0)), 0, count);
    return array;
}

// The particles replaced by the array's (none for a null array).
void set_particles(MonoObject* self, MonoArray* particles)
{
    ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self);
    if (!emitter)
        return;
    // A null array counts as length 0 and raises nothing, in contrast with set_colorAnimation and
    // set_uvTiles.
    const int count = particles ? Scripting::GetArrayLength(particles) : 0;
    // The address of element 0 is requested only when that element exists; otherwise the source
    // stays null and goes together with a count of 0.
    const ScriptParticle* source =
        count > 0 ? static_cast<const ScriptParticle*>(
                        Scripting::GetArrayElementAddress(particles, sizeof(ScriptParticle), 0))
                  : nullptr;
    // Takes the whole set at once. With 3 records passed, the emitter is left with those in place
    // of what it had; with a count of 0 it is left with none.
    emitter->WriteParticles(source, count);
}

void Simulate(MonoObject* self, float deltaTime)
{
    // Advances the particles by the step the script gives and not by the frame's own time, which
    // allows several steps within one frame.
    if (ParticleEmitter* emitter = GetReceiver<ParticleEmitter>(self))
        emitter->UpdateParticles(deltaTime);
}

// ---- ParticleAnimator ----------------------------------------------------------

template <auto Field>
auto GetAnimatorField(MonoObject* self)
{
    using T = std::remove_reference_t<decltype(std::declval<ParticleAnimator&>().*Field)>;
    // The result type follows from the field: bool for doesAnimateColor, float for sizeGrow and
    // damping. T() then supplies the matching default, false or 0, for a missing receiver.
    ParticleAnimator* animator = GetReceiver<ParticleAnimator>(self);
    return animator ? animator->*Field : T();
}

// T has to be written out in the table, since taking a function's address gives the compiler no
// argument to deduce it from. It should name the field's own type, because that is also the type
// in which the value arrives from the script.
template <auto Field, class T>
void SetAnimatorField(MonoObject* self, T value)
{
    // Stores the value as given. Unlike the emitter's size and energy setters, there is no lower
    // limit on sizeGrow or damping.
    if (ParticleAnimator* animator = GetReceiver<ParticleAnimator>(self))
        animator->*Field = value;
}

template <Vector3f ParticleAnimator::*Field>
void GetAnimatorVector(MonoObject* self, Vector3f* out)
{
    // As with the emitter's vectors, the output is set in every case, to zero when the animator is
    // missing.
    ParticleAnimator* animator = GetReceiver<ParticleAnimator>(self);
    *out = animator ? animator->*Field : Vector3f::zero;
}

template <Vector3f ParticleAnimator::*Field>
void SetAnimatorVector(MonoObject* self, const Vector3f* value)
{
    if (ParticleAnimator* animator = GetReceiver<ParticleAnimator>(self))
        animator->*Field = *value;
}

// Uses the animator's methods and not GetAnimatorField, so the flag stays under the control of
// GetAutodestruct and SetAutodestruct.
bool get_autodestruct(MonoObject* self)
{
    ParticleAnimator* animator = GetReceiver<ParticleAnimator>(self);
    return animator && animator->GetAutodestruct();
}

void set_autodestruct(MonoObject* self, bool value)
{
    if (ParticleAnimator* animator = GetReceiver<ParticleAnimator>(self))
        animator->SetAutodestruct(value);
}

MonoArray* get_colorAnimation(MonoObject* self)
{
    ParticleAnimator* animator = GetReceiver<ParticleAnimator>(self);
    if (!animator)
        return nullptr;
    // The number of keys is fixed at five, here, in the array made for the script and in the
    // setter's length check. All of these have to change together.
    ColorRGBA keys[5];
    animator->GetColorAnimation(keys);
    MonoArray* array = Scripting::NewArray(Scripting::GetEngineClass("Color"), 5);
    // The array may be null when it could not be made; the loop is then skipped and null is
    // returned. Each key is copied by value, so changing the returned array does not alter the
    // animator.
    if (array)
        for (int i = 0; i < 5; ++i)
            *static_cast<ColorRGBA*>(Scripting::GetArrayElementAddress(array, sizeof(ColorRGBA), i)) = keys[i];
    return array;
}

void set_colorAnimation(MonoObject* self, MonoArray* colors)
{
    // The array is checked before the receiver. A null or wrongly sized array therefore raises its
    // own exception even when the animator is missing as well.
    if (Scripting::RaiseIfNull(colors))
        return;
    // Exactly five are accepted: an array of 4 or of 6 raises and leaves the animator's keys as
    // they were. The loop below relies on this, as it reads elements 0 to 4 without further
    // checks.
    if (Scripting::GetArrayLength(colors) != 5)
    {
        Scripting::RaiseKavioException(" Array needs to contain exactly 5 Colors for colorAnimation.");
        return;
    }
    ParticleAnimator* animator = GetReceiver<ParticleAnimator>(self);
    if (!animator)
        return;
    // The keys are gathered in a local array first, and the animator receives them in a single
    // call.
    ColorRGBA keys[5];
    for (int i = 0; i < 5; ++i)
        keys[i] = *static_cast<const ColorRGBA*>(Scripting::GetArrayElementAddress(colors, sizeof(ColorRGBA), i));
    animator->SetColorAnimation(keys);
}

// The renderer templates take member functions where the emitter's take data members, so reads and
// writes go through the renderer's accessors. The method is part of the instantiation, which gives
// each property its own function address.
template <float (ParticleRenderer::*Get)() const>
float GetRendererFloat(MonoObject* self)
{
    ParticleRenderer* renderer = GetReceiver<ParticleRenderer>(self);
    return renderer ? (renderer->*Get)() : 0.0f;
}

// No limit is applied here; scales, maximum size and cycle count reach the renderer's setter as
// given.
template <void (ParticleRenderer::*Set)(float)>
void SetRendererFloat(MonoObject* self, float value)
{
    if (ParticleRenderer* renderer = GetReceiver<ParticleRenderer>(self))
        (renderer->*Set)(value);
}

// Used for the render mode and for the X and Y tile counts. The mode crosses the boundary as a
// plain integer.
template <int (ParticleRenderer::*Get)() const>
int GetRendererInt(MonoObject* self)
{
    ParticleRenderer* renderer = GetReceiver<ParticleRenderer>(self);
    return renderer ? (renderer->*Get)() : 0;
}

template <void (ParticleRenderer::*Set)(int)>
void SetRendererInt(MonoObject* self, int value)
{
    if (ParticleRenderer* renderer = GetReceiver<ParticleRenderer>(self))
        (renderer->*Set)(value);
}

MonoArray* get_uvTiles(MonoObject* self)
{
    ParticleRenderer* renderer = GetReceiver<ParticleRenderer>(self);
    if (!renderer)
        return nullptr;
    // Held by reference, so no copy of the vector is made. The length of the new array and the
    // loop both rely on the list staying unchanged until the copy is done.
    const std::vector<Rectf>& tiles = renderer->GetUVTiles();
    MonoArray* array = Scripting::NewArray(Scripting::GetEngineClass("Rect"), tiles.size());
    // A null array skips the loop and is returned as null. A renderer without tiles gives an empty
    // array, and the loop body then does not run.
    if (array)
        for (size_t i = 0; i < tiles.size(); ++i)
            *static_cast<Rectf*>(Scripting::GetArrayElementAddress(array, sizeof(Rectf), i)) = tiles[i];
    return array;
}

void set_uvTiles(MonoObject* self, MonoArray* tiles)
{
    // A null array raises here, while an empty one is accepted and passed on as no tiles. A script
    // that wants to clear the tiles has to pass an empty array.
    if (Scripting::RaiseIfNull(tiles))
        return;
    ParticleRenderer* renderer = GetReceiver<ParticleRenderer>(self);
    if (!renderer)
        return;
    const size_t count = Scripting::GetArrayLength(tiles);
    // With a count of 0 there is no first element to point at, so a null pointer accompanies the
    // zero. Otherwise the renderer gets a pointer into the managed array's own storage, along with
    // the number of rectangles.
    renderer->SetUVTiles(count ? static_cast<const Rectf*>(Scripting::GetArrayElementAddress(tiles, sizeof(Rectf), 0))
                               : nullptr,
                         int(count));
}

// Takes a function's address and erases its type, so a signature that differs from the managed one
// is not caught by the compiler. An argument that contains a comma needs a second pair of
// parentheses, as in FN((SetAnimatorField<..., bool>)); without them the preprocessor would see
// two arguments.
#define FN(f) reinterpret_cast<const void*>(&f)
// Paired with kFunctions by position alone: index 2 is get_minSize here and GetFloat on minSize
// there. A new call has to be inserted at the same place in both lists, before the closing
// nullptr.
const char* const kNames[] = {
    "KavioEngine.ParticleEmitter::get_emit",
    "KavioEngine.ParticleEmitter::set_emit",
    "KavioEngine.ParticleEmitter::get_minSize",
    "KavioEngine.ParticleEmitter::set_minSize",
    "KavioEngine.ParticleEmitter::get_maxSize",
    "KavioEngine.ParticleEmitter::set_maxSize",
    "KavioEngine.ParticleEmitter::get_minEnergy",
    "KavioEngine.ParticleEmitter::set_minEnergy",
    "KavioEngine.ParticleEmitter::get_maxEnergy",
    "KavioEngine.ParticleEmitter::set_maxEnergy",
    "KavioEngine.ParticleEmitter::get_minEmission",
    "KavioEngine.ParticleEmitter::set_minEmission",
    "KavioEngine.ParticleEmitter::get_maxEmission",
    "KavioEngine.ParticleEmitter::set_maxEmission",
    "KavioEngine.ParticleEmitter::get_emitterVelocityScale",
    "KavioEngine.ParticleEmitter::set_emitterVelocityScale",
    "KavioEngine.ParticleEmitter::INTERNAL_get_worldVelocity",
    "KavioEngine.ParticleEmitter::INTERNAL_set_worldVelocity",
    "KavioEngine.ParticleEmitter::INTERNAL_get_localVelocity",
    "KavioEngine.ParticleEmitter::INTERNAL_set_localVelocity",
    "KavioEngine.ParticleEmitter::INTERNAL_get_rndVelocity",
    "KavioEngine.ParticleEmitter::INTERNAL_set_rndVelocity",
    "KavioEngine.ParticleEmitter::get_useWorldSpace",
    "KavioEngine.ParticleEmitter::set_useWorldSpace",
    "KavioEngine.ParticleEmitter::get_rndRotation",
    "KavioEngine.ParticleEmitter::set_rndRotation",
    "KavioEngine.ParticleEmitter::get_angularVelocity",
    "KavioEngine.ParticleEmitter::set_angularVelocity",
    "KavioEngine.ParticleEmitter::get_rndAngularVelocity",
    "KavioEngine.ParticleEmitter::set_rndAngularVelocity",
    "KavioEngine.ParticleEmitter::get_particleCount",
    "KavioEngine.ParticleEmitter::INTERNAL_CALL_ClearParticles",
    "KavioEngine.ParticleEmitter::Emit2",
    "KavioEngine.ParticleEmitter::Emit3",
    "KavioEngine.ParticleEmitter::Simulate",
    "KavioEngine.ParticleEmitter::get_particles",
    "KavioEngine.ParticleEmitter::set_particles",
    "KavioEngine.ParticleEmitter::get_enabled",
    "KavioEngine.ParticleEmitter::set_enabled",
    "KavioEngine.ParticleAnimator::get_doesAnimateColor",
    "KavioEngine.ParticleAnimator::set_doesAnimateColor",
    "KavioEngine.ParticleAnimator::INTERNAL_get_worldRotationAxis",
    "KavioEngine.ParticleAnimator::INTERNAL_set_worldRotationAxis",
    "KavioEngine.ParticleAnimator::INTERNAL_get_localRotationAxis",
    "KavioEngine.ParticleAnimator::INTERNAL_set_localRotationAxis",
    "KavioEngine.ParticleAnimator::get_sizeGrow",
    "KavioEngine.ParticleAnimator::set_sizeGrow",
    "KavioEngine.ParticleAnimator::INTERNAL_get_rndForce",
    "KavioEngine.ParticleAnimator::INTERNAL_set_rndForce",
    "KavioEngine.ParticleAnimator::INTERNAL_get_force",
    "KavioEngine.ParticleAnimator::INTERNAL_set_force",
    "KavioEngine.ParticleAnimator::get_damping",
    "KavioEngine.ParticleAnimator::set_damping",
    "KavioEngine.ParticleAnimator::get_autodestruct",
    "KavioEngine.ParticleAnimator::set_autodestruct",
    "KavioEngine.ParticleAnimator::get_colorAnimation",
    "KavioEngine.ParticleAnimator::set_colorAnimation",
    "KavioEngine.ParticleRenderer::get_particleRenderMode",
    "KavioEngine.ParticleRenderer::set_particleRenderMode",
    "KavioEngine.ParticleRenderer::get_lengthScale",
    "KavioEngine.ParticleRenderer::set_lengthScale",
    "KavioEngine.ParticleRenderer::get_velocityScale",
    "KavioEngine.ParticleRenderer::set_velocityScale",
    "KavioEngine.ParticleRenderer::get_cameraVelocityScale",
    "KavioEngine.ParticleRenderer::set_cameraVelocityScale",
    "KavioEngine.ParticleRenderer::get_maxParticleSize",
    "KavioEngine.ParticleRenderer::set_maxParticleSize",
    "KavioEngine.ParticleRenderer::get_uvAnimationXTile",
    "KavioEngine.ParticleRenderer::set_uvAnimationXTile",
    "KavioEngine.ParticleRenderer::get_uvAnimationYTile",
    "KavioEngine.ParticleRenderer::set_uvAnimationYTile",
    "KavioEngine.ParticleRenderer::get_uvAnimationCycles",
    "KavioEngine.ParticleRenderer::set_uvAnimationCycles",
    "KavioEngine.ParticleRenderer::get_uvTiles",
    "KavioEngine.ParticleRenderer::set_uvTiles",
    nullptr,
};
// Follows the order of kNames row by row. The choice of template also sets the behaviour:
// SetNonNegative raises negative values to 0, while SetFloat keeps them, so replacing one with the
// other changes what scripts can store.
const void* const kFunctions[] = {
    FN(get_emit),
    FN(set_emit),
    FN(GetFloat<&ParticleEmitter::minSize>),
    FN(SetNonNegative<&ParticleEmitter::minSize>),
    FN(GetFloat<&ParticleEmitter::maxSize>),
    FN(SetNonNegative<&ParticleEmitter::maxSize>),
    FN(GetFloat<&ParticleEmitter::minEnergy>),
    FN(SetNonNegative<&ParticleEmitter::minEnergy>),
    FN(GetFloat<&ParticleEmitter::maxEnergy>),
    FN(SetNonNegative<&ParticleEmitter::maxEnergy>),
    FN(GetFloat<&ParticleEmitter::minEmission>),
    FN(SetNonNegative<&ParticleEmitter::minEmission>),
    FN(GetFloat<&ParticleEmitter::maxEmission>),
    FN(SetNonNegative<&ParticleEmitter::maxEmission>),
    FN(GetFloat<&ParticleEmitter::emitterVelocityScale>),
    FN(SetFloat<&ParticleEmitter::emitterVelocityScale>),
    FN(GetVector<&ParticleEmitter::worldVelocity>),
    FN(SetVector<&ParticleEmitter::worldVelocity>),
    FN(GetVector<&ParticleEmitter::localVelocity>),
    FN(SetVector<&ParticleEmitter::localVelocity>),
    FN(GetVector<&ParticleEmitter::rndVelocity>),
    FN(SetVector<&ParticleEmitter::rndVelocity>),
    FN(GetBool<&ParticleEmitter::useWorldSpace>),
    FN(SetBool<&ParticleEmitter::useWorldSpace>),
    FN(GetBool<&ParticleEmitter::rndRotation>),
    FN(SetBool<&ParticleEmitter::rndRotation>),
    FN(GetFloat<&ParticleEmitter::angularVelocity>),
    FN(SetFloat<&ParticleEmitter::angularVelocity>),
    FN(GetFloat<&ParticleEmitter::rndAngularVelocity>),
    FN(SetNonNegative<&ParticleEmitter::rndAngularVelocity>),
    FN(get_particleCount),
    FN(INTERNAL_CALL_ClearParticles),
    FN(Emit2),
    FN(Emit3),
    FN(Simulate),
    FN(get_particles),
    FN(set_particles),
    FN(get_enabled),
    FN(set_enabled),
    FN((GetAnimatorField<&ParticleAnimator::doesAnimateColor>)),
    FN((SetAnimatorField<&ParticleAnimator::doesAnimateColor, bool>)),
    FN(GetAnimatorVector<&ParticleAnimator::worldRotationAxis>),
    FN(SetAnimatorVector<&ParticleAnimator::worldRotationAxis>),
    FN(GetAnimatorVector<&ParticleAnimator::localRotationAxis>),
    FN(SetAnimatorVector<&ParticleAnimator::localRotationAxis>),
    FN((GetAnimatorField<&ParticleAnimator::sizeGrow>)),
    FN((SetAnimatorField<&ParticleAnimator::sizeGrow, float>)),
    FN(GetAnimatorVector<&ParticleAnimator::rndForce>),
    FN(SetAnimatorVector<&ParticleAnimator::rndForce>),
    FN(GetAnimatorVector<&ParticleAnimator::force>),
    FN(SetAnimatorVector<&ParticleAnimator::force>),
    FN((GetAnimatorField<&ParticleAnimator::damping>)),
    FN((SetAnimatorField<&ParticleAnimator::damping, float>)),
    FN(get_autodestruct),
    FN(set_autodestruct),
    FN(get_colorAnimation),
    FN(set_colorAnimation),
    FN(GetRendererInt<&ParticleRenderer::GetRenderMode>),
    FN(SetRendererInt<&ParticleRenderer::SetRenderMode>),
    FN(GetRendererFloat<&ParticleRenderer::GetLengthScale>),
    FN(SetRendererFloat<&ParticleRenderer::SetLengthScale>),
    FN(GetRendererFloat<&ParticleRenderer::GetVelocityScale>),
    FN(SetRendererFloat<&ParticleRenderer::SetVelocityScale>),
    FN(GetRendererFloat<&ParticleRenderer::GetCameraVelocityScale>),
    FN(SetRendererFloat<&ParticleRenderer::SetCameraVelocityScale>),
    FN(GetRendererFloat<&ParticleRenderer::GetMaxParticleSize>),
    FN(SetRendererFloat<&ParticleRenderer::SetMaxParticleSize>),
    FN(GetRendererInt<&ParticleRenderer::GetUVAnimationXTile>),
    FN(SetRendererInt<&ParticleRenderer::SetUVAnimationXTile>),
    FN(GetRendererInt<&ParticleRenderer::GetUVAnimationYTile>),
    FN(SetRendererInt<&ParticleRenderer::SetUVAnimationYTile>),
    FN(GetRendererFloat<&ParticleRenderer::GetUVAnimationCycles>),
    FN(SetRendererFloat<&ParticleRenderer::SetUVAnimationCycles>),
    FN(get_uvTiles),
    FN(set_uvTiles),
    nullptr,
};
#undef FN
// Compares the two lengths and nothing else. A row added to one list alone fails the build, but
// two rows in a different order would still compile, so the order must be checked by eye.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineLegacyParticlesBindings

void RegisterBindingUnit_KavioEngineLegacyParticles()
{
    // Scripts can reach the calls above once this has run, because the functions are bound through
    // these tables by name and are not called directly here.
    RegisterBindingUnit(KavioEngineLegacyParticlesBindings::kNames, KavioEngineLegacyParticlesBindings::kFunctions);
}
