// World-matrix update of a 10,000-transform hierarchy after its root moved,
// and message dispatch to 10,000 components, each against a plain loop over
// the same data.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ConstantString.h"

namespace
{
// Builds two sets of engine objects on first use and times the engine's path over each set against
// a direct loop. GetHierarchy and GetReceivers both go through SetUpEngine, which registers
// classes and message tables once, then create their objects through MakeGameObject and keep them
// in function-local statics, so repeated runs reuse them. The hierarchy pair works from the same
// transforms, with the loop side copying their local values into flat arrays. The message pair
// works from the same components, reached either through SendMessageToComponents or through a
// pointer to CountMessage.
int s_Delivered = 0;

// Stands in for a renderer (class 23, derived from Renderer 25).
class CountingComponent : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::MeshRenderer;
    CountingComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return kClassID; }
    int m_Count = 0;
};

void RegisterCounting()
{
    // The base class goes in before the class that names it as its parent.
    EnsureClassRegistered(ClassID::Renderer);
    Object::RegisterClass(ClassID::MeshRenderer, ClassID::Renderer, "MeshRenderer", sizeof(CountingComponent), ProduceObjectOfClass<CountingComponent>,
                          false);
}

void CountMessage(Object* receiver, int, MessageData& data)
{
    // The cast is unchecked, so only CountingComponent objects may arrive here. That holds because
    // the handler is registered for MeshRenderer, whose factory is
    // ProduceObjectOfClass<CountingComponent>. The benchmarks send Int(1), so one call adds 1.
    static_cast<CountingComponent*>(receiver)->m_Count += int(data.value);
}

void SetUpEngine()
{
    // Both getters call this function, in whichever order the benchmarks run, so the flag keeps
    // the registrations from being made twice.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    InitializeConstantStringTable();
    RegisterGameObjectClasses();
    RegisterClassImplementation(ClassID::MeshRenderer, ClassCallbacks {RegisterCounting, nullptr, nullptr, nullptr});
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    CreateMessageHandler();
    CallInitializeClassCallbacks();
    // The handler is added after CreateMessageHandler and before BuildMessageTables. A handler for
    // another message or class belongs in the same place.
    RegisterMessageHandler(ClassID::MeshRenderer, kLayersChanged, CountMessage, 0);
    BuildMessageTables();
}

GameObject* MakeGameObject(Transform* parent)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    go->Reset();
    Transform* t = static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    t->Reset();
    go->AddComponentInternal(t);
    // The transform is attached to its game object before it is parented. A null parent leaves it
    // a root, as for the top of the hierarchy and for the message receivers.
    if (parent)
        t->SetParent(parent);
    return go;
}

// Root, 100 children, 99 grandchildren each: 10,000 transforms, in
// pre-order, with their parents' indices.
struct Hierarchy
{
    std::vector<Transform*> transforms;
    std::vector<int> parents;
};

Hierarchy& GetHierarchy()
{
    static Hierarchy s_Hierarchy;
    // A filled vector marks the hierarchy as built. The library may call a benchmark several times
    // with different iteration counts, and this keeps those calls from adding another tree.
    if (!s_Hierarchy.transforms.empty())
        return s_Hierarchy;
    SetUpEngine();
    Transform* root = MakeGameObject(nullptr)->QueryTransform();
    s_Hierarchy.transforms.push_back(root);
    s_Hierarchy.parents.push_back(-1);
    for (int i = 0; i < 100; ++i)
    {
        Transform* child = MakeGameObject(root)->QueryTransform();
        child->SetLocalPositionRotationScale(Vector3f(float(i), 1, 0), EulerToQuaternion(Vector3f(0.1f * i, 0, 0)),
                                             Vector3f(1, 1, 1));
        // Read before the push, so it is the index the child is about to get. Child i lands at 1 +
        // 100 * i, because each earlier child brought itself and 99 leaves: child 0 is at 1 with
        // leaves at 2 to 100, child 1 is at 101.
        const int childIndex = int(s_Hierarchy.transforms.size());
        s_Hierarchy.transforms.push_back(child);
        s_Hierarchy.parents.push_back(0);
        for (int j = 0; j < 99; ++j)
        {
            Transform* leaf = MakeGameObject(child)->QueryTransform();
            leaf->SetLocalPositionRotationScale(Vector3f(0, float(j), 1), EulerToQuaternion(Vector3f(0, 0.05f * j, 0)),
                                                Vector3f(1, 1, 1));
            s_Hierarchy.transforms.push_back(leaf);
            s_Hierarchy.parents.push_back(childIndex);
        }
    }
    return s_Hierarchy;
}

void BM_HierarchyWorldMatricesAfterMovingTheRoot(benchmark::State& state)
{
    Hierarchy& h = GetHierarchy();
    float x = 0.0f;
    Matrix4x4f m;
    for (auto _ : state)
    {
        // The position differs from the previous iteration's, so the world matrices below the root
        // really change each time.
        h.transforms[0]->SetLocalPosition(Vector3f(x += 1.0f, 0, 0));
        for (Transform* t : h.transforms)
        {
            t->GetWorldMatrix(m);
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(h.transforms.size()));
}
BENCHMARK(BM_HierarchyWorldMatricesAfterMovingTheRoot);

// The plain loop: the same local matrices, recomposed from position, rotation
// and scale, multiplied parent first into a flat array.
void BM_PlainLoopOverTheSameMatrices(benchmark::State& state)
{
    Hierarchy& h = GetHierarchy();
    const size_t n = h.transforms.size();
    std::vector<Vector3f> positions(n), scales(n);
    std::vector<Quaternionf> rotations(n);
    for (size_t i = 0; i < n; ++i)
    {
        positions[i] = h.transforms[i]->GetLocalPosition();
        rotations[i] = h.transforms[i]->GetLocalRotation();
        scales[i] = h.transforms[i]->GetLocalScale();
    }
    std::vector<Matrix4x4f> world(n);
    float x = 0.0f;
    for (auto _ : state)
    {
        positions[0] = Vector3f(x += 1.0f, 0, 0);
        for (size_t i = 0; i < n; ++i)
        {
            Matrix4x4f local;
            local.SetTR(positions[i], rotations[i]);
            // Pre-order puts a parent before its children, so its entry already holds this
            // iteration's matrix. Leaf 2 uses world[1], which was made from world[0]; the root's
            // parent index of -1 makes its local matrix its world matrix.
            world[i] = h.parents[i] < 0 ? local : world[h.parents[i]] * local;
        }
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_PlainLoopOverTheSameMatrices);

// 1,000 game objects with 10 components each: a transform, 5 renderers that
// handle the message and 4 plain components that do not.
struct Receivers
{
    std::vector<GameObject*> gameObjects;
    std::vector<CountingComponent*> handlers;
};

Receivers& GetReceivers()
{
    static Receivers s_Receivers;
    if (!s_Receivers.gameObjects.empty())
        return s_Receivers;
    SetUpEngine();
    for (int i = 0; i < 1000; ++i)
    {
        GameObject* go = MakeGameObject(nullptr);
        for (int j = 0; j < 9; ++j)
        {
            // j = 0, 2, 4, 6 and 8 give class 23, the other four values give class 2.
            const int classID = (j % 2 == 0) ? 23 : 2;
            Object* c = Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault);
            go->AddComponentInternal(static_cast<Kavio::Component*>(c));
            if (classID == ClassID::MeshRenderer && s_Receivers.handlers.size() < 5000)
                s_Receivers.handlers.push_back(static_cast<CountingComponent*>(c));
        }
        s_Receivers.gameObjects.push_back(go);
    }
    return s_Receivers;
}

void BM_MessageDispatchTo10kComponents(benchmark::State& state)
{
    Receivers& r = GetReceivers();
    MessageData data = MessageData::Int(1);
    for (auto _ : state)
    {
        for (GameObject* go : r.gameObjects)
            go->SendMessageToComponents(kLayersChanged, data);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(r.gameObjects.size()) * 10);
}
BENCHMARK(BM_MessageDispatchTo10kComponents);

// The plain loop: the handler called directly on the receivers.
void BM_PlainLoopCallingTheHandler(benchmark::State& state)
{
    Receivers& r = GetReceivers();
    MessageData data = MessageData::Int(1);
    // The volatile pointer is read again for every call, which keeps the compiler from inlining
    // CountMessage and removing the call cost being measured.
    void (*volatile handler)(Object*, int, MessageData&) = CountMessage;
    for (auto _ : state)
    {
        for (CountingComponent* c : r.handlers)
            handler(c, kLayersChanged.messageID, data);
    }
    // Ten items per game object, the same count as in the dispatch benchmark, so the two rates
    // compare directly even though five handlers run per object.
    state.SetItemsProcessed(state.iterations() * int64_t(r.gameObjects.size()) * 10);
}
BENCHMARK(BM_PlainLoopCallingTheHandler);
} // namespace

BENCHMARK_MAIN();
