#include "Runtime/Core/Objects/ClassRegistry.h"

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/NamedObject.h"

namespace
{
// Every registered class. Classes whose own subsystem is not built yet are
// registered from here as placeholders (real classes with their id, name,
// base and abstract flag, and an empty transfer) until their owner hands its
// callbacks to RegisterClassImplementation; see ClassRegistry.h.
constexpr ClassTableEntry kClassTable[] = {
    {0, "Object", -1, true, kModuleCore},
    {1, "GameObject", 18, false, kModuleCore},
    {2, "Component", 18, false, kModuleCore},
    {3, "LevelGameManager", 9, true, kModuleCore},
    {4, "Transform", 2, false, kModuleCore},
    {5, "TimeManager", 6, false, kModuleCore},
    {6, "GlobalGameManager", 9, true, kModuleCore},
    {8, "Behaviour", 2, true, kModuleCore},
    {9, "GameManager", 0, true, kModuleCore},
    {11, "AudioManager", 6, false, kModuleAudio},
    {12, "ParticleAnimator", 2, false, kModuleCore},
    {13, "InputManager", 6, false, kModuleCore},
    {15, "EllipsoidParticleEmitter", 88, false, kModuleCore},
    {17, "Pipeline", 2, false, kModuleCore},
    {18, "EditorExtension", 0, false, kModuleCore},
    {19, "Physics2DSettings", 6, false, kModulePhysics2D},
    {20, "Camera", 8, false, kModuleCore},
    {21, "Material", 130, false, kModuleCore},
    {23, "MeshRenderer", 25, false, kModuleCore},
    {25, "Renderer", 2, true, kModuleCore},
    {26, "ParticleRenderer", 25, false, kModuleCore},
    {27, "Texture", 130, true, kModuleCore},
    {28, "Texture2D", 27, false, kModuleCore},
    {29, "SceneSettings", 3, false, kModuleCore},
    {30, "GraphicsSettings", 6, false, kModuleCore},
    {33, "MeshFilter", 2, false, kModuleCore},
    {41, "OcclusionPortal", 2, false, kModuleCore},
    {43, "Mesh", 130, false, kModuleCore},
    {45, "Skybox", 8, false, kModuleCore},
    {47, "QualitySettings", 6, false, kModuleCore},
    {48, "Shader", 49, false, kModuleCore},
    {49, "TextAsset", 130, false, kModuleCore},
    {50, "Rigidbody2D", 2, false, kModulePhysics2D},
    {53, "Collider2D", 8, true, kModulePhysics2D},
    {54, "Rigidbody", 2, false, kModulePhysics},
    {55, "PhysicsManager", 6, false, kModulePhysics},
    {56, "Collider", 2, true, kModulePhysics},
    {57, "Joint", 2, true, kModulePhysics},
    {58, "CircleCollider2D", 53, false, kModulePhysics2D},
    {59, "HingeJoint", 57, false, kModulePhysics},
    {60, "PolygonCollider2D", 69, false, kModulePhysics2D},
    {61, "BoxCollider2D", 53, false, kModulePhysics2D},
    {62, "PhysicsMaterial2D", 130, false, kModulePhysics2D},
    {64, "MeshCollider", 56, false, kModulePhysics},
    {65, "BoxCollider", 56, false, kModulePhysics},
    {68, "EdgeCollider2D", 53, false, kModulePhysics2D},
    {69, "PolygonColliderBase2D", 53, true, kModulePhysics2D},
    {72, "ComputeShader", 130, false, kModuleCore},
    {74, "AnimationClip", 207, false, kModuleAnimation},
    {75, "ConstantForce", 8, false, kModulePhysics},
    {76, "WorldParticleCollider", 2, false, kModuleCore},
    {78, "TagManager", 6, false, kModuleCore},
    {81, "AudioListener", 180, false, kModuleAudio},
    {82, "AudioSource", 180, false, kModuleAudio},
    {83, "AudioClip", 130, false, kModuleAudio},
    {84, "RenderTexture", 27, false, kModuleCore},
    {87, "MeshParticleEmitter", 88, false, kModuleCore},
    {88, "ParticleEmitter", 2, true, kModuleCore},
    {89, "Cubemap", 28, false, kModuleCore},
    {90, "Avatar", 130, false, kModuleAnimation},
    {91, "AnimatorController", 93, false, kModuleAnimation},
    {92, "GUILayer", 8, false, kModuleCore},
    {93, "RuntimeAnimatorController", 130, true, kModuleAnimation},
    {94, "ScriptMapper", 6, false, kModuleCore},
    {95, "Animator", 8, false, kModuleAnimation},
    {96, "TrailRenderer", 25, false, kModuleCore},
    {98, "DelayedCallManager", 6, false, kModuleCore},
    {102, "TextMesh", 2, false, kModuleCore},
    {104, "RenderSettings", 3, false, kModuleCore},
    {108, "Light", 8, false, kModuleCore},
    {109, "CGProgram", 49, false, kModuleCore},
    {111, "Animation", 8, false, kModuleAnimation},
    {114, "MonoBehaviour", 8, false, kModuleCore},
    {115, "MonoScript", 49, false, kModuleCore},
    {116, "MonoManager", 6, false, kModuleCore},
    {117, "Texture3D", 27, false, kModuleCore},
    {119, "Projector", 8, false, kModuleCore},
    {120, "LineRenderer", 25, false, kModuleCore},
    {121, "Flare", 130, false, kModuleCore},
    {122, "Halo", 8, false, kModuleCore},
    {123, "LensFlare", 8, false, kModuleCore},
    {124, "FlareLayer", 8, false, kModuleCore},
    {125, "HaloLayer", 8, false, kModuleCore},
    {126, "NavMeshLayers", 6, false, kModuleNavigation},
    {127, "HaloManager", 3, false, kModuleCore},
    {128, "Font", 130, false, kModuleCore},
    {129, "PlayerSettings", 6, false, kModuleCore},
    {130, "NamedObject", 18, true, kModuleCore},
    {131, "GUITexture", 133, false, kModuleCore},
    {132, "GUIText", 133, false, kModuleCore},
    {133, "GUIElement", 8, true, kModuleCore},
    {134, "PhysicMaterial", 130, false, kModulePhysics},
    {135, "SphereCollider", 56, false, kModulePhysics},
    {136, "CapsuleCollider", 56, false, kModulePhysics},
    {137, "SkinnedMeshRenderer", 25, false, kModuleCore},
    {138, "FixedJoint", 57, false, kModulePhysics},
    {140, "RaycastCollider", 56, false, kModulePhysics},
    {141, "BuildSettings", 6, false, kModuleCore},
    {142, "AssetBundle", 130, false, kModuleCore},
    {143, "CharacterController", 56, false, kModulePhysics},
    {144, "CharacterJoint", 57, false, kModulePhysics},
    {145, "SpringJoint", 57, false, kModulePhysics},
    {146, "WheelCollider", 56, false, kModulePhysics},
    {147, "ResourceManager", 6, false, kModuleCore},
    {148, "NetworkView", 8, false, kModuleCore},
    {149, "NetworkManager", 6, false, kModuleCore},
    {150, "PreloadData", 130, false, kModuleCore},
    {152, "MovieTexture", 27, false, kModuleAudio},
    {153, "ConfigurableJoint", 57, false, kModulePhysics},
    {154, "TerrainCollider", 56, false, kModulePhysics},
    {155, "MasterServerInterface", 6, false, kModuleCore},
    {156, "TerrainData", 130, false, kModuleTerrain},
    {157, "LightmapSettings", 3, false, kModuleCore},
    {158, "WebCamTexture", 27, false, kModuleAudio},
    {160, "InteractiveCloth", 183, false, kModulePhysics},
    {161, "ClothRenderer", 25, false, kModulePhysics},
    {163, "SkinnedCloth", 183, false, kModulePhysics},
    {164, "AudioReverbFilter", 181, false, kModuleAudio},
    {165, "AudioHighPassFilter", 181, false, kModuleAudio},
    {166, "AudioChorusFilter", 181, false, kModuleAudio},
    {167, "AudioReverbZone", 8, false, kModuleAudio},
    {168, "AudioEchoFilter", 181, false, kModuleAudio},
    {169, "AudioLowPassFilter", 181, false, kModuleAudio},
    {170, "AudioDistortionFilter", 181, false, kModuleAudio},
    {171, "SparseTexture", 27, false, kModuleCore},
    {180, "AudioBehaviour", 8, true, kModuleAudio},
    {181, "AudioFilter", 8, true, kModuleAudio},
    {182, "WindZone", 8, false, kModuleCore},
    {183, "Cloth", 8, true, kModulePhysics},
    {184, "SubstanceArchive", 130, false, kModuleCore},
    {185, "ProceduralMaterial", 21, false, kModuleCore},
    {186, "ProceduralTexture", 27, false, kModuleCore},
    {191, "OffMeshLink", 8, false, kModuleNavigation},
    {192, "OcclusionArea", 2, false, kModuleCore},
    {193, "Tree", 2, false, kModuleTerrain},
    {194, "NavMesh", 130, false, kModuleNavigation},
    {195, "NavMeshAgent", 8, false, kModuleNavigation},
    {196, "NavMeshSettings", 3, false, kModuleNavigation},
    {197, "LightProbes", 130, false, kModuleCore},
    {198, "ParticleSystem", 2, false, kModuleCore},
    {199, "ParticleSystemRenderer", 25, false, kModuleCore},
    {205, "LODGroup", 2, false, kModuleCore},
    {207, "Motion", 130, true, kModuleAnimation},
    {208, "NavMeshObstacle", 8, false, kModuleNavigation},
    {212, "SpriteRenderer", 25, false, kModuleCore},
    {213, "Sprite", 130, false, kModuleCore},
    {220, "LightProbeGroup", 8, false, kModuleCore},
    {221, "AnimatorOverrideController", 93, false, kModuleAnimation},
    {222, "UIRenderer", 2, false, kModuleUICanvas},
    {223, "Canvas", 8, false, kModuleUICanvas},
    {224, "RectTransform", 2, false, kModuleUICanvas},
    {229, "AnchoredJoint2D", 230, true, kModulePhysics2D},
    {230, "Joint2D", 8, true, kModulePhysics2D},
    {231, "SpringJoint2D", 229, false, kModulePhysics2D},
    {232, "DistanceJoint2D", 229, false, kModulePhysics2D},
    {233, "HingeJoint2D", 229, false, kModulePhysics2D},
    {234, "SliderJoint2D", 229, false, kModulePhysics2D},
    {235, "WheelJoint2D", 229, false, kModulePhysics2D},
};
static_assert(sizeof(kClassTable) / sizeof(kClassTable[0]) == kClassTableSize, "158 registered classes");

constexpr int FindIndex(int classID)
{
    for (int i = 0; i < kClassTableSize; ++i)
    {
        if (kClassTable[i].classID == classID)
            return i;
    }
    return -1;
}

constexpr bool DerivesFromNamedObject(int index)
{
    for (int id = kClassTable[index].classID; id >= 0;)
    {
        if (id == NamedObject::kClassID)
            return true;
        const int i = FindIndex(id);
        id = i < 0 ? -1 : kClassTable[i].baseClassID;
    }
    return false;
}

constexpr bool TableIsConsistent()
{
    int previous = -1;
    for (const ClassTableEntry& entry : kClassTable)
    {
        if (entry.classID <= previous || entry.classID > kMaxClassID)
            return false;
        if (entry.baseClassID >= 0 && FindIndex(entry.baseClassID) < 0)
            return false;
        previous = entry.classID;
    }
    return true;
}
static_assert(TableIsConsistent(), "ids ascend, stay within 0-235 and name registered bases");

// Objects of a placeholder class: the class id comes from the table, the data
// from the nearest base this layer implements.
template <class TBase>
class PlaceholderObject : public TBase
{
public:
    PlaceholderObject(MemoryLabel label, int creationMode, int classID) : TBase(label, creationMode), m_ClassID(classID) {}
    int GetClassID() const override { return m_ClassID; }

private:
    int m_ClassID;
};

struct PlaceholderMaker
{
    PlaceholderFactory factory;
    int instanceSize;
};
// By base class id; zero-initialised.
PlaceholderMaker s_PlaceholderMakers[kMaxClassID + 1];

// The nearest class up the table's base chain (the class itself excluded)
// whose owner supplied a placeholder factory.
const PlaceholderMaker* FindPlaceholderMaker(int index)
{
    for (int id = kClassTable[index].baseClassID; id >= 0;)
    {
        if (s_PlaceholderMakers[id].factory)
            return &s_PlaceholderMakers[id];
        const int i = FindIndex(id);
        id = i < 0 ? -1 : kClassTable[i].baseClassID;
    }
    return nullptr;
}

template <int kIndex>
Object* ProducePlaceholder(MemoryLabel label, int creationMode)
{
    if (const PlaceholderMaker* maker = FindPlaceholderMaker(kIndex))
        return maker->factory(label, creationMode, kClassTable[kIndex].classID);
    typedef PlaceholderObject<std::conditional_t<DerivesFromNamedObject(kIndex), NamedObject, EditorExtension>> Type;
    void* memory = AllocateWithLabel(sizeof(Type), 16, label, kAllocateOptionNone, "", __LINE__);
    return memory ? new (memory) Type(label, creationMode, kClassTable[kIndex].classID) : nullptr;
}

template <int kIndex>
void RegisterPlaceholderClass()
{
    constexpr const ClassTableEntry& entry = kClassTable[kIndex];
    if (entry.baseClassID >= 0)
        EnsureClassRegistered(entry.baseClassID);
    typedef PlaceholderObject<std::conditional_t<DerivesFromNamedObject(kIndex), NamedObject, EditorExtension>> Type;
    const PlaceholderMaker* maker = FindPlaceholderMaker(kIndex);
    Object::RegisterClass(entry.classID, entry.baseClassID, entry.className,
                          maker ? maker->instanceSize : int(sizeof(Type)),
                          entry.isAbstract ? ProduceAbstractClass : ProducePlaceholder<kIndex>, entry.isAbstract);
}

template <int... kIndices>
constexpr std::array<ClassCallback, kClassTableSize> MakePlaceholderRegisterFunctions(std::integer_sequence<int, kIndices...>)
{
    return {&RegisterPlaceholderClass<kIndices>...};
}
const std::array<ClassCallback, kClassTableSize> kPlaceholderRegisterFunctions =
    MakePlaceholderRegisterFunctions(std::make_integer_sequence<int, kClassTableSize>());

// Owners' callbacks by class id; empty entries mean "placeholder". Survives
// CallCleanupClassCallbacks, so a second engine start sees the same owners.
std::vector<ClassCallbacks>& Implementations()
{
    static std::vector<ClassCallbacks> s_Implementations;
    return s_Implementations;
}

bool HasAnyCallback(const ClassCallbacks& callbacks)
{
    return callbacks.registerClass || callbacks.initializeClass || callbacks.postInitializeClass ||
           callbacks.cleanupClass;
}

// The classes this layer implements itself.
ClassCallbacks OwnCallbacks(int classID)
{
    switch (classID)
    {
    case 0: return ClassCallbacks {RegisterClass_Object, nullptr, nullptr, nullptr};
    case EditorExtension::kClassID: return ClassCallbacks {RegisterClass_EditorExtension, nullptr, nullptr, nullptr};
    case NamedObject::kClassID: return ClassCallbacks {RegisterClass_NamedObject, nullptr, nullptr, nullptr};
    default: return ClassCallbacks {};
    }
}

// What gets stored for a class: its owner's callbacks, this layer's own, or
// the placeholder's register function.
ClassCallbacks CallbacksFor(int index)
{
    const int classID = kClassTable[index].classID;
    std::vector<ClassCallbacks>& implementations = Implementations();
    if (classID < int(implementations.size()) && HasAnyCallback(implementations[classID]))
        return implementations[classID];
    ClassCallbacks own = OwnCallbacks(classID);
    if (HasAnyCallback(own))
        return own;
    return ClassCallbacks {kPlaceholderRegisterFunctions[index], nullptr, nullptr, nullptr};
}
} // namespace

int GetClassTableSize()
{
    return kClassTableSize;
}

const ClassTableEntry& GetClassTableEntry(int index)
{
    return kClassTable[index];
}

const ClassTableEntry* FindClassTableEntry(int classID)
{
    const int index = FindIndex(classID);
    return index < 0 ? nullptr : &kClassTable[index];
}

void RegisterClassImplementation(int classID, const ClassCallbacks& callbacks)
{
    if (classID < 0 || classID > kMaxClassID)
        return;
    std::vector<ClassCallbacks>& implementations = Implementations();
    if (int(implementations.size()) <= classID)
        implementations.resize(classID + 1, ClassCallbacks {});
    implementations[classID] = callbacks;
}

void RegisterPlaceholderFactory(int baseClassID, PlaceholderFactory factory, int instanceSize)
{
    if (baseClassID < 0 || baseClassID > kMaxClassID)
        return;
    s_PlaceholderMakers[baseClassID] = PlaceholderMaker {factory, instanceSize};
}

bool IsPlaceholderClass(int classID)
{
    const int index = FindIndex(classID);
    return index >= 0 && CallbacksFor(index).registerClass == kPlaceholderRegisterFunctions[index];
}

void ResetClassImplementationsForTests()
{
    Implementations().clear();
    for (PlaceholderMaker& maker : s_PlaceholderMakers)
        maker = PlaceholderMaker {};
}

void StoreClassCallbacksOfModule(int module)
{
    for (int i = 0; i < kClassTableSize; ++i)
    {
        if (kClassTable[i].module != module || kClassTable[i].classID == 0)
            continue;
        const ClassCallbacks callbacks = CallbacksFor(i);
        RegisterClassCallbacks(kClassTable[i].classID, callbacks.registerClass, callbacks.initializeClass,
                               callbacks.postInitializeClass, callbacks.cleanupClass);
    }
}

void RegisterAllClasses()
{
    StoreClassCallbacksOfModule(kModuleCore);
    RegisterModuleClasses(nullptr);
}

void EnsureClassRegistered(int classID)
{
    if (Object::ClassIDToClassInfo(classID))
        return;
    const ClassCallbacks* stored = GetClassCallbacks(classID);
    if (stored && stored->registerClass)
    {
        stored->registerClass();
        return;
    }
    const int index = FindIndex(classID);
    if (index >= 0)
    {
        const ClassCallbacks callbacks = CallbacksFor(index);
        if (callbacks.registerClass)
            callbacks.registerClass();
    }
}
