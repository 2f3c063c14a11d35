// Reads arbitrary bytes as one of the 2D physics classes' stored forms and
// puts what was read to work. The first byte chooses: bit 0 the byte order;
// bits 1-3 the class (PolygonCollider2D, DistanceJoint2D, SpringJoint2D,
// HingeJoint2D, SliderJoint2D, WheelJoint2D, Rigidbody2D with a box,
// EdgeCollider2D); bit 4 the tolerant reader against the class's type tree
// instead of the streamed one, bit 5 with that tree at its older version (a
// slider's class version 1, a wheel's suspension of version 1 with its axis
// vector); bit 6 puts a collider on a rigid body. The object is then checked,
// given a game object (joints with a rigid body) and awakened, so that polygons tessellate whatever paths came in and joints
// are made from whatever values; the world steps once and is queried.
// Whatever comes in: the consistency rules hold, every made shape is one the
// library accepts, and the engine's heaps stay whole.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct Physics2DStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterPhysics2DModule();
    }
};

TypeTree* FindChild(TypeTree& tree, const char* name)
{
    for (TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

template <class T>
T* ReadAs(const std::vector<UInt8>& bytes, bool swap, bool safe, bool older)
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    FUZZ_CHECK(object);
    if (!safe)
    {
        MemoryStreamReader provider(bytes);
        if (swap)
        {
            StreamedBinaryRead<true> reader(kTransferSwapEndian);
            reader.Init(provider, 0, bytes.size());
            object->VirtualRedirectTransfer(reader);
        }
        else
        {
            StreamedBinaryRead<false> reader(0);
            reader.Init(provider, 0, bytes.size());
            object->VirtualRedirectTransfer(reader);
        }
        return object;
    }
    TypeTree tree;
    BuildTypeTree(*object, tree);
    if (older)
    {
        tree.m_Version = 1;
        if (TypeTree* suspension = FindChild(tree, "m_Suspension"))
        {
            suspension->m_Version = 1;
            suspension->m_ByteSize = 16;
            if (TypeTree* angle = FindChild(*suspension, "m_Angle"))
                if (const TypeTree* anchor = FindChild(tree, "m_Anchor"))
                {
                    *angle = *anchor;
                    angle->m_Name = "m_LocalAxis";
                    angle->m_Father = suspension;
                }
        }
    }
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(swap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, bytes.size(), tree);
    if (reader.EnterField("Base", tree.m_Type.c_str(), nullptr) != 0)
    {
        object->VirtualRedirectTransfer(reader);
        reader.LeaveField();
    }
    return object;
}

bool Within(float value, float lower, float upper)
{
    return value >= lower && value <= upper;
}

void CheckJoint(Joint2D& joint)
{
    AnchoredJoint2D& anchored = static_cast<AnchoredJoint2D&>(joint);
    FUZZ_CHECK(std::isfinite(anchored.GetAnchor().x) && std::isfinite(anchored.GetAnchor().y));
    FUZZ_CHECK(std::isfinite(anchored.GetConnectedAnchor().x) && std::isfinite(anchored.GetConnectedAnchor().y));
    if (DistanceJoint2D* distance = dynamic_cast<DistanceJoint2D*>(&joint))
        FUZZ_CHECK(Within(distance->GetDistance(), 0.005f, 1000000.0f));
    else if (SpringJoint2D* spring = dynamic_cast<SpringJoint2D*>(&joint))
        FUZZ_CHECK(Within(spring->GetDistance(), 0.005f, 1000000.0f) && Within(spring->GetDampingRatio(), 0.0f, 1.0f) &&
                   Within(spring->GetFrequency(), 0.0f, 1000000.0f));
    else if (HingeJoint2D* hinge = dynamic_cast<HingeJoint2D*>(&joint))
        FUZZ_CHECK(Within(hinge->GetMotor().m_MaximumMotorForce, 0.0f, 1000000.0f) &&
                   Within(hinge->GetLimits().m_LowerAngle, -1000000.0f, 1000000.0f));
    else if (SliderJoint2D* slider = dynamic_cast<SliderJoint2D*>(&joint))
        FUZZ_CHECK(Within(slider->GetAngle(), -1000000.0f, 1000000.0f) &&
                   Within(slider->GetLimits().m_UpperTranslation, -1000000.0f, 1000000.0f));
    else if (WheelJoint2D* wheel = dynamic_cast<WheelJoint2D*>(&joint))
        FUZZ_CHECK(Within(wheel->GetSuspension().m_Angle, -1000000.0f, 1000000.0f) &&
                   Within(wheel->GetMotor().m_MaximumMotorForce, 0.0f, 1000000.0f));
}

// Every polygon the module made is one the library's Set accepts: 3 to 8
// corners, a finite area.
void CheckShapes(const Collider2D& collider)
{
    for (int i = 0; i < collider.GetShapeCount(); ++i)
    {
        const b2Shape* shape = collider.GetShape(i)->GetShape();
        if (shape->GetType() != b2Shape::e_polygon)
            continue;
        const b2PolygonShape& polygon = *static_cast<const b2PolygonShape*>(shape);
        FUZZ_CHECK(polygon.m_count >= 3 && polygon.m_count <= b2_maxPolygonVertices);
        b2MassData mass;
        polygon.ComputeMass(&mass, 1.0f);
        FUZZ_CHECK(std::isfinite(mass.mass) && mass.mass > 0.0f);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    Physics2DStartup startup;
    RunClassStartup(startup);
    SafeBinaryRead::RegisterBuiltinConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::vector<UInt8> bytes(data + 1, data + size);
    const bool swap = (mode & 1) != 0;
    const bool safe = (mode & 0x10) != 0;
    const bool older = (mode & 0x20) != 0;
    Object* object = nullptr;
    switch ((mode >> 1) & 7)
    {
        case 0: object = ReadAs<PolygonCollider2D>(bytes, swap, safe, older); break;
        case 1: object = ReadAs<DistanceJoint2D>(bytes, swap, safe, older); break;
        case 2: object = ReadAs<SpringJoint2D>(bytes, swap, safe, older); break;
        case 3: object = ReadAs<HingeJoint2D>(bytes, swap, safe, older); break;
        case 4: object = ReadAs<SliderJoint2D>(bytes, swap, safe, older); break;
        case 5: object = ReadAs<WheelJoint2D>(bytes, swap, safe, older); break;
        case 6: object = ReadAs<Rigidbody2D>(bytes, swap, safe, older); break;
        default: object = ReadAs<EdgeCollider2D>(bytes, swap, safe, older); break;
    }
    const int classID = object->GetClassID();
    object->CheckConsistency();

    Kavio::GameObject* go = CreateGameObject("Fuzzed", "Transform", nullptr);
    // Joints need a rigid body of their own; colliders go on one or stand
    // still in the world.
    if (dynamic_cast<Joint2D*>(object) || (dynamic_cast<Collider2D*>(object) && (mode & 0x40)))
        AddComponent(*go, int(ClassID::Rigidbody2D));
    Kavio::GameObject* other = nullptr;
    if (Joint2D* joint = dynamic_cast<Joint2D*>(object))
    {
        CheckJoint(*joint);
        // The wheel needs a body to join; the others take the world.
        other = CreateGameObject("Other", "Transform", nullptr);
        Rigidbody2D* otherBody = static_cast<Rigidbody2D*>(AddComponent(*other, int(ClassID::Rigidbody2D)));
        AddComponent(*other, int(ClassID::CircleCollider2D));
        joint->SetConnectedBody(PPtr<Rigidbody2D>(classID == int(ClassID::WheelJoint2D) ? otherBody : nullptr));
    }
    go->AddComponentInternal(static_cast<Kavio::Component*>(object));
    object->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    if (classID == int(ClassID::Rigidbody2D))
        AddComponent(*go, int(ClassID::BoxCollider2D));
    if (Collider2D* collider = dynamic_cast<Collider2D*>(object))
        CheckShapes(*collider);
    if (Joint2D* joint = dynamic_cast<Joint2D*>(object))
        joint->GetReactionForce(0.02f);

    GetPhysics2DWorld()->Step(0.02f, 8, 3);
    std::vector<RaycastHit2D> hits;
    GetPhysics2DManager()->RaycastAll(Vector2f(-5.0f, 0.0f), Vector2f(1.0f, 0.1f), INFINITY, -1, -INFINITY, INFINITY,
                                      hits);
    std::vector<Collider2D*> found;
    GetPhysics2DManager()->OverlapCircleAll(Vector2f(0.0f, 0.0f), 2.0f, -1, -INFINITY, INFINITY, found);

    DestroyGameObjectHierarchy(*go);
    if (other)
        DestroyGameObjectHierarchy(*other);
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
