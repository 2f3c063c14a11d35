// The internal calls of the cloth classes: the shared Cloth parameters and
// buffers, the interactive cloth's own and the skinned cloth's coefficients
// (16 bytes each, the managed struct's four floats). Each resolves its receiver
// first (a missing one raises NullReferenceException). `vertices` and
// `normals` copy the whole simulation arrays, the room kept for tearing
// included. Main thread, called by the scripting runtime only.

#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/PhysicsUnit.h"

namespace KavioEnginePhysicsBindings
{
namespace
{
using Scripting::GetReceiver;

// Makes one getter and one setter that resolve the receiver as the named class. The leading `::`
// picks the engine class at global scope. When GetReceiver gives null, the getter answers the
// type's zero value and the setter changes nothing.
#define CLOTH_VALUE(Class, type, name, Getter, Setter)                                                                 \
    type Class##_get_##name(MonoObject* self)                                                                          \
    {                                                                                                                  \
        ::Class* object = GetReceiver<::Class>(self);                                                                  \
        return object ? type(object->Getter()) : type();                                                               \
    }                                                                                                                  \
    void Class##_set_##name(MonoObject* self, type value)                                                              \
    {                                                                                                                  \
        if (::Class* object = GetReceiver<::Class>(self))                                                              \
            object->Setter(value);                                                                                     \
    }
// The first row gives Cloth_get_bendingStiffness and Cloth_set_bendingStiffness. The table at the
// end refers to these generated names, so renaming a row without its two entries there breaks the
// build.
CLOTH_VALUE(Cloth, float, bendingStiffness, GetBendingStiffness, SetBendingStiffness)
CLOTH_VALUE(Cloth, float, stretchingStiffness, GetStretchingStiffness, SetStretchingStiffness)
CLOTH_VALUE(Cloth, float, damping, GetDamping, SetDamping)
CLOTH_VALUE(Cloth, float, thickness, GetThickness, SetThickness)
CLOTH_VALUE(Cloth, bool, useGravity, GetUseGravity, SetUseGravity)
CLOTH_VALUE(Cloth, bool, selfCollision, GetSelfCollision, SetSelfCollision)
CLOTH_VALUE(Cloth, bool, enabled, GetEnabled, SetEnabled)
CLOTH_VALUE(InteractiveCloth, float, friction, GetFriction, SetFriction)
CLOTH_VALUE(InteractiveCloth, float, density, GetDensity, SetDensity)
CLOTH_VALUE(InteractiveCloth, float, pressure, GetPressure, SetPressure)
CLOTH_VALUE(InteractiveCloth, float, collisionResponse, GetCollisionResponse, SetCollisionResponse)
CLOTH_VALUE(InteractiveCloth, float, tearFactor, GetTearFactor, SetTearFactor)
CLOTH_VALUE(InteractiveCloth, float, attachmentTearFactor, GetAttachmentTearFactor, SetAttachmentTearFactor)
CLOTH_VALUE(InteractiveCloth, float, attachmentResponse, GetAttachmentResponse, SetAttachmentResponse)
#undef CLOTH_VALUE

#define CLOTH_VECTOR(name, Getter, Setter)                                                                             \
    void Cloth_INTERNAL_get_##name(MonoObject* self, Vector3f* value)                                                  \
    {                                                                                                                  \
        if (::Cloth* cloth = GetReceiver<::Cloth>(self))                                                               \
            *value = cloth->Getter();                                                                                  \
    }                                                                                                                  \
    void Cloth_INTERNAL_set_##name(MonoObject* self, const Vector3f* value)                                             \
    {                                                                                                                  \
        if (::Cloth* cloth = GetReceiver<::Cloth>(self))                                                               \
            cloth->Setter(*value);                                                                                     \
    }
CLOTH_VECTOR(externalAcceleration, GetExternalAcceleration, SetExternalAcceleration)
CLOTH_VECTOR(randomAcceleration, GetRandomAcceleration, SetRandomAcceleration)
#undef CLOTH_VECTOR

MonoArray* Cloth_get_vertices(MonoObject* self)
{
    ::Cloth* cloth = GetReceiver<::Cloth>(self);
    // Must come before the array is fetched, as the reference below is taken from the cloth
    // itself.
    if (!cloth)
        return nullptr;
    // Held by reference, so the native side makes no extra copy. The script receives an array of
    // its own, and writing to it does not move the cloth.
    const dynamic_array<Vector3f>& vertices = cloth->GetSimulationVertices();
    // The stride equals the size of one vector, which tells the helper that the elements lie back
    // to back.
    return Scripting::StridedToVector3Array(vertices.data(), int(vertices.size()), int(sizeof(Vector3f)));
}

MonoArray* Cloth_get_normals(MonoObject* self)
{
    ::Cloth* cloth = GetReceiver<::Cloth>(self);
    if (!cloth)
        return nullptr;
    // Sized by the normals' own count, not by that of the vertices.
    const dynamic_array<Vector3f>& normals = cloth->GetSimulationNormals();
    return Scripting::StridedToVector3Array(normals.data(), int(normals.size()), int(sizeof(Vector3f)));
}

MonoObject* InteractiveCloth_get_mesh(MonoObject* self)
{
    ::InteractiveCloth* cloth = GetReceiver<::InteractiveCloth>(self);
    // The cloth holds its mesh as a PPtr, so it has to be resolved to an object before a wrapper
    // can be found for it.
    return cloth ? Scripting::ScriptingWrapperFor(cloth->GetMesh().Resolve()) : nullptr;
}

void InteractiveCloth_set_mesh(MonoObject* self, MonoObject* mesh)
{
    // The mesh is handed over as a PPtr built from the argument's reference, while the collider
    // calls below resolve their argument to the object itself.
    if (::InteractiveCloth* cloth = GetReceiver<::InteractiveCloth>(self))
        cloth->SetMesh(PPtr<Mesh>(Scripting::GetReferenceArgument(mesh)));
}

bool InteractiveCloth_get_isTeared(MonoObject* self)
{
    ::InteractiveCloth* cloth = GetReceiver<::InteractiveCloth>(self);
    // The script name and the native name differ; the table needs the script's spelling.
    return cloth ? cloth->IsTorn() : false;
}

void InteractiveCloth_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f* force,
                                                       const Vector3f* position, float radius, int mode)
{
    // Force and position are read only once the receiver is known. The mode is passed as the plain
    // integer the script sent.
    if (::InteractiveCloth* cloth = GetReceiver<::InteractiveCloth>(self))
        cloth->AddForceAtPosition(*force, *position, radius, mode);
}

void InteractiveCloth_AttachToCollider(MonoObject* self, MonoObject* collider, bool tearable, bool twoWay)
{
    // The collider argument is resolved after the receiver, so a missing cloth is reported first.
    // Both flags are passed on unchanged.
    if (::InteractiveCloth* cloth = GetReceiver<::InteractiveCloth>(self))
        cloth->AttachToCollider(Scripting::GetObjectArgument<Collider>(collider), tearable, twoWay);
}

void InteractiveCloth_DetachFromCollider(MonoObject* self, MonoObject* collider)
{
    // Resolves the collider in the same way as the attach call, so the same wrapper leads to the
    // same native object in both.
    if (::InteractiveCloth* cloth = GetReceiver<::InteractiveCloth>(self))
        cloth->DetachFromCollider(Scripting::GetObjectArgument<Collider>(collider));
}

// Finds the managed struct by name on each call, as it is not fetched from the common class table.
// Null when there is no manager, which makes the coefficient getter return null.
MonoClass* CoefficientClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->FindScriptClass("ClothSkinningCoefficient", "KavioEngine", "KavioEngine.dll") : nullptr;
}

MonoArray* SkinnedCloth_get_coefficients(MonoObject* self)
{
    ::SkinnedCloth* cloth = GetReceiver<::SkinnedCloth>(self);
    // Looked up after the receiver, so a missing cloth is reported before the class matters.
    MonoClass* klass = CoefficientClass();
    if (!cloth || !klass)
        return nullptr;
    const std::vector<ClothConstrainCoefficients>& coefficients = cloth->GetCoefficients();
    // One element for each native coefficient; the setter expects exactly this length back, so a
    // script can read the array, edit it and assign it again.
    MonoArray* array = Scripting::NewArray(klass, int(coefficients.size()));
    // A failed allocation skips the loop and yields null. The elements hold only floats and no
    // references, so a raw copy is enough and no write barrier is needed. At 16 bytes each,
    // element 3 starts at byte 48.
    for (size_t i = 0; i < coefficients.size() && array; ++i)
        std::memcpy(Scripting::GetArrayElementAddress(array, int(sizeof(ClothConstrainCoefficients)), int(i)),
                    &coefficients[i], sizeof(ClothConstrainCoefficients));
    return array;
}

void SkinnedCloth_set_coefficients(MonoObject* self, MonoArray* array)
{
    ::SkinnedCloth* cloth = GetReceiver<::SkinnedCloth>(self);
    if (!cloth)
        return;
    const int count = Scripting::GetArrayLengthOrZero(array);
    // SetCoefficients below receives a bare pointer with no count, so this comparison is what
    // keeps it from reading past the end. For a cloth with 100 coefficients an array of 99 or of
    // 101 is refused.
    if (size_t(count) != cloth->GetCoefficients().size())
    {
        // The mismatch is reported to the log and the call returns, leaving the cloth with its
        // former coefficients in full.
        ErrorString("Number of coefficients must match number of vertices!");
        return;
    }
    // Gathers the values in native memory first, so the cloth is given a plain contiguous block
    // and not a pointer into the collector's heap.
    std::vector<ClothConstrainCoefficients> coefficients(static_cast<size_t>(count));
    // The mirror of the getter's copy, with the same 16-byte stride and source and destination
    // swapped.
    for (int i = 0; i < count; ++i)
        std::memcpy(&coefficients[size_t(i)],
                    Scripting::GetArrayElementAddress(array, int(sizeof(ClothConstrainCoefficients)), i),
                    sizeof(ClothConstrainCoefficients));
    // The pointer is good only during this call, as the vector is destroyed on return.
    cloth->SetCoefficients(coefficients.data());
}

float SkinnedCloth_get_worldVelocityScale(MonoObject* self)
{
    ::SkinnedCloth* cloth = GetReceiver<::SkinnedCloth>(self);
    // A missing receiver gives 0, the same answer as a scale that is really 0.
    return cloth ? cloth->GetWorldVelocityScale() : 0.0f;
}

void SkinnedCloth_set_worldVelocityScale(MonoObject* self, float value)
{
    // The scale goes to the cloth as given, without a range check in this layer.
    if (::SkinnedCloth* cloth = GetReceiver<::SkinnedCloth>(self))
        cloth->SetWorldVelocityScale(value);
}

float SkinnedCloth_get_worldAccelerationScale(MonoObject* self)
{
    ::SkinnedCloth* cloth = GetReceiver<::SkinnedCloth>(self);
    return cloth ? cloth->GetWorldAccelerationScale() : 0.0f;
}

void SkinnedCloth_set_worldAccelerationScale(MonoObject* self, float value)
{
    // Set apart from the velocity scale, so changing one leaves the other call's value alone.
    if (::SkinnedCloth* cloth = GetReceiver<::SkinnedCloth>(self))
        cloth->SetWorldAccelerationScale(value);
}

void SkinnedCloth_SetEnabledFading(MonoObject* self, bool enabled, float fadeTime)
{
    // State and fade time are passed in one call, unlike the plain `enabled` setter made by the
    // macro above, which carries no time.
    if (::SkinnedCloth* cloth = GetReceiver<::SkinnedCloth>(self))
        cloth->SetEnabledFading(enabled, fadeTime);
}

bool ClothRenderer_get_pauseWhenNotVisible(MonoObject* self)
{
    ::ClothRenderer* renderer = GetReceiver<::ClothRenderer>(self);
    return renderer ? renderer->GetPauseWhenNotVisible() : false;
}

// Stored only: the next visibility change uses it.
void ClothRenderer_set_pauseWhenNotVisible(MonoObject* self, bool pause)
{
    if (::ClothRenderer* renderer = GetReceiver<::ClothRenderer>(self))
        renderer->SetPauseWhenNotVisible(pause);
}

// Builds the script's name and the function's address from the same two words: CALL(Cloth,
// get_damping) gives "KavioEngine.Cloth::get_damping" and the address of Cloth_get_damping. The
// cast drops the signature, so the compiler cannot notice when a function's parameters no longer
// agree with the managed declaration.
#define CALL(Class, method) {"KavioEngine." #Class "::" #method, reinterpret_cast<const void*>(&Class##_##method)}
// Name and function stand in one row, so they cannot slip against each other. A new call needs its
// function above and one row here; the count and the arrays below adjust themselves.
const struct
{
    // Points at a string literal, which lives as long as the program and can be handed out without
    // a copy.
    const char* name;
    const void* function;
} kClothCalls[] = {
    CALL(Cloth, get_bendingStiffness),
    CALL(Cloth, set_bendingStiffness),
    CALL(Cloth, get_stretchingStiffness),
    CALL(Cloth, set_stretchingStiffness),
    CALL(Cloth, get_damping),
    CALL(Cloth, set_damping),
    CALL(Cloth, get_thickness),
    CALL(Cloth, set_thickness),
    CALL(Cloth, INTERNAL_get_externalAcceleration),
    CALL(Cloth, INTERNAL_set_externalAcceleration),
    CALL(Cloth, INTERNAL_get_randomAcceleration),
    CALL(Cloth, INTERNAL_set_randomAcceleration),
    CALL(Cloth, get_useGravity),
    CALL(Cloth, set_useGravity),
    CALL(Cloth, get_selfCollision),
    CALL(Cloth, set_selfCollision),
    CALL(Cloth, get_enabled),
    CALL(Cloth, set_enabled),
    CALL(Cloth, get_vertices),
    CALL(Cloth, get_normals),
    CALL(InteractiveCloth, get_mesh),
    CALL(InteractiveCloth, set_mesh),
    CALL(InteractiveCloth, get_friction),
    CALL(InteractiveCloth, set_friction),
    CALL(InteractiveCloth, get_density),
    CALL(InteractiveCloth, set_density),
    CALL(InteractiveCloth, get_pressure),
    CALL(InteractiveCloth, set_pressure),
    CALL(InteractiveCloth, get_collisionResponse),
    CALL(InteractiveCloth, set_collisionResponse),
    CALL(InteractiveCloth, get_tearFactor),
    CALL(InteractiveCloth, set_tearFactor),
    CALL(InteractiveCloth, get_attachmentTearFactor),
    CALL(InteractiveCloth, set_attachmentTearFactor),
    CALL(InteractiveCloth, get_attachmentResponse),
    CALL(InteractiveCloth, set_attachmentResponse),
    CALL(InteractiveCloth, get_isTeared),
    CALL(InteractiveCloth, INTERNAL_CALL_AddForceAtPosition),
    CALL(InteractiveCloth, AttachToCollider),
    CALL(InteractiveCloth, DetachFromCollider),
    CALL(SkinnedCloth, get_coefficients),
    CALL(SkinnedCloth, set_coefficients),
    CALL(SkinnedCloth, get_worldVelocityScale),
    CALL(SkinnedCloth, set_worldVelocityScale),
    CALL(SkinnedCloth, get_worldAccelerationScale),
    CALL(SkinnedCloth, set_worldAccelerationScale),
    CALL(SkinnedCloth, SetEnabledFading),
    CALL(ClothRenderer, get_pauseWhenNotVisible),
    CALL(ClothRenderer, set_pauseWhenNotVisible),
};
#undef CALL
// Worked out at compile time from the table, which is what allows it to be used as an array size
// below.
constexpr size_t kClothCallCount = sizeof(kClothCalls) / sizeof(kClothCalls[0]);
} // namespace

// Splits the table into the two parallel arrays that the registration takes, then hands them over
// in one call.
void RegisterPhysicsClothCalls()
{
    // Static, so the arrays remain valid after this function returns in case the registry keeps
    // the pointers. The extra slot is for the closing null.
    static const char* names[kClothCallCount + 1];
    static const void* functions[kClothCallCount + 1];
    for (size_t i = 0; i < kClothCallCount; ++i)
    {
        // Both arrays use the same index; entry i of one belongs to entry i of the other.
        names[i] = kClothCalls[i].name;
        functions[i] = kClothCalls[i].function;
    }
    // No count is passed to the registration, so a null entry closes each list. It sits at index
    // kClothCallCount, the extra slot.
    names[kClothCallCount] = nullptr;
    functions[kClothCallCount] = nullptr;
    // Has to come last, when every entry and both closing nulls are in place.
    RegisterBindingUnit(names, functions);
}
} // namespace KavioEnginePhysicsBindings
