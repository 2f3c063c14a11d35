/*
 * Builds the managed collision object a script receives out of a native contact record. The
 * installed converter takes a message argument whose value is the address of a Collision2DData,
 * has SeenByReceiver turn it into the receiver's view, and copies that view into a new Mono
 * object. The record is only read, and its sideA must already be set for the current receiver.
 */
#include "Runtime/Physics2D/Collision2DScripting.h"

#include <cstring>

#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MessageArguments.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ContactListener2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The managed ContactPoint2D: point, normal, the two colliders' instance ids.
struct ManagedContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    int collider;
    int otherCollider;
};
// Contacts are copied byte for byte into the managed array, so a size change here would shift the
// elements after the first.
static_assert(sizeof(ManagedContactPoint2D) == 24, "ContactPoint2D is six 4-byte words");

// A field name the class lacks is skipped without an error. Mono takes the object pointer itself
// for a reference field but the address of the value for a value type, hence rigidbody beside
// &velocity below.
void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, name))
        KAVIO_RUNTIME.mono_field_set_value(object, field, value);
}

int InstanceIDOf(const Object* object)
{
    return object ? object->GetInstanceID() : 0;
}

MonoObject* ConvertMessageArgument(const MessageData& data)
{
    return ConvertCollision2D(*reinterpret_cast<const Collision2DData*>(data.value));
}
} // namespace

MonoObject* ConvertCollision2D(const Collision2DData& record)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return nullptr;
    MonoClass* collisionClass = manager->GetCommonClasses().GetClass(kCommonCollision2D);
    MonoClass* contactClass = manager->GetCommonClasses().GetClass(kCommonContactPoint2D);
    if (!collisionClass || !contactClass)
        return nullptr;

    const Collision2DView view = SeenByReceiver(record);

    MonoObject* collision = KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), collisionClass);
    if (!collision)
        return nullptr;
    MonoObject* rigidbody = Scripting::ScriptingWrapperFor(view.rigidbody);
    MonoObject* collider = Scripting::ScriptingWrapperFor(view.collider);
    SetField(collision, collisionClass, "m_Rigidbody", rigidbody);
    SetField(collision, collisionClass, "m_Collider", collider);
    Vector2f velocity = view.relativeVelocity;
    SetField(collision, collisionClass, "m_RelativeVelocity", &velocity);

    const int count = view.pointCount;
    MonoArray* contacts = Scripting::NewArray(contactClass, count);
    // Without an array the loop is skipped and m_Contacts is set to null.
    for (int i = 0; i < count && contacts; ++i)
    {
        ManagedContactPoint2D contact;
        contact.point = view.points[i];
        contact.normal = view.normal;
        contact.collider = InstanceIDOf(view.collider);
        contact.otherCollider = InstanceIDOf(view.ownCollider);
        // A plain copy will do because the struct has no object references, which would need the
        // collector's write barrier.
        std::memcpy(Scripting::GetArrayElementAddress(contacts, int(sizeof(contact)), i), &contact, sizeof(contact));
    }
    SetField(collision, collisionClass, "m_Contacts", contacts);
    return collision;
}

void InstallCollision2DConversion()
{
    SetManagedMessageArgumentConverter(kMessageCollision2D, ConvertMessageArgument);
}

void RemoveCollision2DConversion()
{
    // A converter installed by other code since then is left in place.
    if (GetManagedMessageArgumentConverter(kMessageCollision2D) == ConvertMessageArgument)
        SetManagedMessageArgumentConverter(kMessageCollision2D, nullptr);
}
