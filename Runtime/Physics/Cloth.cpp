/*
 * Keeps a cloth component's settings in step with a cloth of the physics kit and carries the
 * simulated mesh back to the arrays used for rendering. Creation runs from SetupMeshData, which
 * welds and sizes the arrays, through SetupClothDescription, which hands the kit their addresses,
 * to CreateCloth. From then on the kit writes vertices, indices and counts into the component's
 * own memory, so those arrays must not be resized while the cloth lives. ProcessSimulationResults
 * compares the kit's counts with the processed ones to find what tearing added. Setters store and
 * push a value at once, while accelerations wait for the next fixed update.
 */
#include "Runtime/Physics/Cloth.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"

namespace
{
const float kWakeCounter = 0.39999998f;
const char* const kAtLeastZero = "value must be greater than or equal to 0";
const char* const kAboveZero = "value must be greater than 0";
const char* const kAtMostOne = "value must be smaller than or equal to 1";
// The simulation's indices are 16-bit: no more vertices than they can name.
const size_t kMaxSimulationVertices = 65536;

// One generator serves all cloths, so the numbers a cloth draws depend on how many draws the
// others made before it.
XorshiftRandom s_Random(1);

// The low 23 bits are scaled by their largest value, so both ends can occur: 0 gives 0.0 and
// 8388607 gives 1.0.
float Random01()
{
    return float(s_Random.Next() & 0x7FFFFFu) * (1.0f / 8388607.0f);
}

// A value checked against [0, 1] (or (0, 1] when zero is refused): the
// message reported and the value replaced by the nearest end.
float CheckUnit(float value, bool zeroAllowed)
{
    // The negated comparison refuses NaN along with zero and negative values when zero is not
    // allowed.
    if (zeroAllowed ? value < 0.0f : !(value > 0.0f))
    {
        ErrorString(zeroAllowed ? kAtLeastZero : kAboveZero);
        return 0.0f;
    }
    if (value > 1.0f)
    {
        ErrorString(kAtMostOne);
        return 1.0f;
    }
    return value;
}

float CheckAtLeastZero(float value)
{
    if (value < 0.0f)
    {
        ErrorString(kAtLeastZero);
        return 0.0f;
    }
    return value;
}

float CheckAboveZero(float value)
{
    // Negated for the same reason as in CheckUnit: NaN fails the comparison and is refused too.
    if (!(value > 0.0f))
    {
        ErrorString(kAboveZero);
        return 0.0f;
    }
    return value;
}

PhysicsKit::Vec3 ClothToKit(const Vector3f& v)
{
    return PhysicsKit::Vec3 {v.x, v.y, v.z};
}

// The base class has to be registered before a class that names it as its parent. Cloth passes no
// producer function, unlike InteractiveCloth below.
void RegisterClass_Cloth()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Cloth), int(ClassID::Behaviour), "Cloth", int(sizeof(Cloth)), nullptr, true);
}

void InitializeClass_Cloth()
{
    GetGlobalCallbacks().arrays[0].Register(&Cloth::SeedRandom);
}

// Takes out the same function from the same callback array that InitializeClass_Cloth put it in;
// the two must be changed together.
void CleanupClass_Cloth()
{
    GetGlobalCallbacks().arrays[0].Unregister(&Cloth::SeedRandom);
}

void RegisterClass_InteractiveCloth()
{
    EnsureClassRegistered(int(ClassID::Cloth));
    Object::RegisterClass(int(ClassID::InteractiveCloth), int(ClassID::Cloth), "InteractiveCloth",
                          int(sizeof(InteractiveCloth)), ProduceObjectOfClass<InteractiveCloth>, false);
}
} // namespace

// Cloth ---------------------------------------------------------------------------

Cloth::Cloth(MemoryLabel label, ObjectCreationMode creationMode)
    : Behaviour(label, creationMode), m_ExternalAcceleration(Vector3f::zero), m_RandomAcceleration(Vector3f::zero)
{
}

Cloth::~Cloth()
{
    // The derived classes release their kit cloth first; the base's part is
    // all that is left here.
    Cloth::Release();
}

// The names and the order of the calls define the stored data. Align follows the two flags so that
// the vectors after them start on an aligned offset again.
template <class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    transfer.Align();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
}

// Changes the fields only. A kit cloth that already exists receives them when AwakeAfterLoad runs
// the setters.
void Cloth::Reset()
{
    Behaviour::Reset();
    m_BendingStiffness = 0.0f;
    m_StretchingStiffness = 1.0f;
    m_Damping = 0.0f;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_ExternalAcceleration = Vector3f::zero;
    m_RandomAcceleration = Vector3f::zero;
}

// Restores the seed the generator is constructed with, so the sequence starts over from the same
// point. It is static because the generator belongs to no single cloth.
void Cloth::SeedRandom()
{
    s_Random.Seed(1);
}

XorshiftRandom& Cloth::GetRandom()
{
    return s_Random;
}

// Reads the kit's flags, changes the given bits and writes all of them back, so the other flags
// survive. The argument may hold several bits at once, as in InteractiveCloth::Pause.
void Cloth::SetKitFlag(uint32_t flag, bool on)
{
    if (!m_KitCloth)
        return;
    const uint32_t flags = m_KitCloth->GetFlags();
    m_KitCloth->SetFlags(on ? flags | flag : flags & ~flag);
}

// The field and the changed mark are touched only when the value differs, but the kit is updated
// on every call. AwakeAfterLoad depends on this: it passes the field's own value, which never
// counts as a change yet still has to reach the kit.
void Cloth::SetBendingStiffness(float value)
{
    value = CheckUnit(value, true);
    if (value != m_BendingStiffness)
    {
        m_BendingStiffness = value;
        // The mark makes the next ApplyAcceleration wake the cloth; a sleeping cloth would not
        // show the new setting otherwise.
        m_ParametersChanged = true;
    }
    if (!m_KitCloth)
        return;
    // Zero switches the feature off through its flag and leaves the kit's old coefficient in
    // place, where it has no effect until the flag returns. SetDamping works the same way.
    if (value > 0.0f)
    {
        m_KitCloth->SetBendingStiffness(value);
        SetKitFlag(kClothFlagBending, true);
    }
    else
        SetKitFlag(kClothFlagBending, false);
}

void Cloth::SetStretchingStiffness(float value)
{
    // Zero is refused here because stretching has no flag that could switch it off, unlike bending
    // and damping.
    value = CheckUnit(value, false);
    if (value != m_StretchingStiffness)
    {
        m_StretchingStiffness = value;
        m_ParametersChanged = true;
    }
    if (m_KitCloth)
        m_KitCloth->SetStretchingStiffness(value);
}

void Cloth::SetDamping(float value)
{
    value = CheckUnit(value, true);
    if (value != m_Damping)
    {
        m_Damping = value;
        m_ParametersChanged = true;
    }
    if (!m_KitCloth)
        return;
    if (value > 0.0f)
    {
        m_KitCloth->SetDampingCoefficient(value);
        SetKitFlag(kClothFlagDamping, true);
    }
    else
        SetKitFlag(kClothFlagDamping, false);
}

// One setting drives two kit values, the thickness against other objects and the one against the
// cloth itself. SetupClothDescription fills both from the same field as well.
void Cloth::SetThickness(float value)
{
    value = CheckAboveZero(value);
    if (value != m_Thickness)
    {
        m_Thickness = value;
        m_ParametersChanged = true;
    }
    if (m_KitCloth)
    {
        m_KitCloth->SetThickness(value);
        m_KitCloth->SetSelfCollisionThickness(value);
    }
}

void Cloth::SetUseGravity(bool value)
{
    if (value != m_UseGravity)
    {
        m_UseGravity = value;
        m_ParametersChanged = true;
    }
    SetKitFlag(kClothFlagGravity, value);
}

void Cloth::SetSelfCollision(bool value)
{
    if (value != m_SelfCollision)
    {
        m_SelfCollision = value;
        m_ParametersChanged = true;
    }
    SetKitFlag(kClothFlagSelfCollision, value);
}

// Nothing goes to the kit from here. ApplyAcceleration adds this vector to the random part and
// sends the sum at each fixed update.
void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    if (value != m_ExternalAcceleration)
    {
        m_ExternalAcceleration = value;
        m_ParametersChanged = true;
    }
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    if (value != m_RandomAcceleration)
    {
        m_RandomAcceleration = value;
        m_ParametersChanged = true;
    }
}

// Sends the constant acceleration plus a fresh random offset, then wakes the cloth if a setting
// changed since the last call.
void Cloth::ApplyAcceleration()
{
    if (!m_KitCloth)
        return;
    // Three draws, for z, y and x in that order.
    const Vector3f& e = m_RandomAcceleration;
    // Maps a draw from 0..1 onto the range from e to -e. With e.z = 2 a draw of 0 gives 2, 0.25
    // gives 1 and 1 gives -2. Changing the order of the draws changes the result for a given seed.
    const float z = e.z + (-e.z - e.z) * Random01();
    const float y = e.y + (-e.y - e.y) * Random01();
    const float x = e.x + (-e.x - e.x) * Random01();
    m_KitCloth->SetExternalAcceleration(ClothToKit(m_ExternalAcceleration + Vector3f(x, y, z)));
    // A new acceleration alone does not wake a sleeping cloth, or the random part would keep every
    // cloth awake. A cloth paused by the engine stays asleep even after a change.
    if (m_ParametersChanged && !m_PausedByEngine)
        m_KitCloth->WakeUp(kWakeCounter);
    // Cleared for a paused cloth too; the request is not lost, because Resume wakes the cloth
    // itself.
    m_ParametersChanged = false;
}

void Cloth::FixedUpdate()
{
    ApplyAcceleration();
}

// Being disabled is one reason to pause among several, all summed in m_PauseCount. If a cloth is
// both suspended and disabled the count is 2; enabling it leaves 1 and it stays paused, and ending
// the suspension brings 0 and resumes it.
void Cloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Behaviour::SetEnabled(enabled);
    if (enabled)
    {
        // m_DisabledCounted remembers whether the disabled state is part of the count, so it is
        // added once and taken away once, whether it was counted here or in AwakeAfterLoad.
        if (m_DisabledCounted)
        {
            --m_PauseCount;
            m_DisabledCounted = false;
        }
    }
    else if (!m_DisabledCounted)
    {
        ++m_PauseCount;
        m_DisabledCounted = true;
    }
    if (m_KitCloth)
    {
        if (m_PauseCount != 0)
            Pause();
        else
            Resume();
    }
}

// Calls must come in pairs, one false for each true. Unlike SetEnabled there is no flag that
// absorbs a repeated call, so an extra one leaves the count away from zero and the cloth paused.
void Cloth::SetSuspended(bool suspended)
{
    m_PauseCount += suspended ? 1 : -1;
    if (m_KitCloth)
    {
        if (m_PauseCount != 0)
            Pause();
        else
            Resume();
    }
}

// A cloth that fell asleep by itself is left alone and m_PausedByEngine stays false, so a later
// Resume does not wake it without need. A second call while paused changes nothing, since the
// cloth is asleep already.
void Cloth::Pause()
{
    if (m_KitCloth && !m_KitCloth->IsSleeping())
    {
        m_PausedByEngine = true;
        m_KitCloth->PutToSleep();
    }
}

// Undoes only a sleep that Pause caused. The mark is cleared before the kit is touched and also
// when there is no kit cloth.
void Cloth::Resume()
{
    if (m_PausedByEngine)
    {
        m_PausedByEngine = false;
        if (m_KitCloth)
            m_KitCloth->WakeUp(kWakeCounter);
    }
}

// Brings an existing kit cloth up to date, then decides from the game object whether a kit cloth
// should exist at all, and pauses it last.
void Cloth::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    if (m_KitCloth)
    {
        // Loaded fields have passed no check yet. Running them through their own setters clamps
        // them, reports bad values and pushes them to the kit in one step.
        SetThickness(m_Thickness);
        SetBendingStiffness(m_BendingStiffness);
        SetStretchingStiffness(m_StretchingStiffness);
        SetDamping(m_Damping);
        SetExternalAcceleration(m_ExternalAcceleration);
        SetRandomAcceleration(m_RandomAcceleration);
        SetKitFlag(kClothFlagGravity, m_UseGravity);
        SetKitFlag(kClothFlagSelfCollision, m_SelfCollision);
    }
    Behaviour::AwakeAfterLoad(awakeMode);
    // A component that becomes live disabled counts that as a reason to
    // pause, so that enabling it later resumes the cloth.
    if (!GetEnabled() && !m_DisabledCounted)
    {
        ++m_PauseCount;
        m_DisabledCounted = true;
    }
    GameObject* gameObject = GetGameObjectPtr();
    // An inactive game object keeps no kit cloth. An active one keeps the cloth it has, marked as
    // changed so that the next fixed update wakes it, or gets a new one.
    if (!gameObject || !gameObject->IsActive())
        Release();
    else if (m_KitCloth)
        m_ParametersChanged = true;
    else
        Create();
    // Comes after Create because a new kit cloth knows nothing of reasons to pause that were
    // counted before it was made.
    if (!GetEnabled() || m_PauseCount != 0)
        Pause();
}

// The kit cloth is destroyed here, not paused. The pause count is kept, so the cloth made by a
// later AwakeAfterLoad starts paused if a reason still stands.
void Cloth::Deactivate(DeactivateMode deactivateMode)
{
    Behaviour::Deactivate(deactivateMode);
    Release();
}

// May be called with no kit cloth, when it only sets the counters to zero. The arrays keep their
// memory and contents until SetupMeshData fills them again.
void Cloth::Release()
{
    if (m_KitCloth)
    {
        // The mesh has to be read from the cloth before the cloth is released, and is released
        // after it because the cloth was built on it.
        PhysicsKit::ClothMesh* mesh = m_KitCloth->GetClothMesh();
        if (m_KitScene)
            PhysicsKit::ReleaseCloth(*m_KitScene, *m_KitCloth);
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK(); sdk && mesh)
            PhysicsKit::ReleaseClothMesh(*sdk, *mesh);
        m_KitCloth = nullptr;
        m_KitScene = nullptr;
        m_PausedByEngine = false;
    }
    m_ProcessedVertexCount = 0;
    m_KitVertexCount = 0;
    m_RenderVertexCount = 0;
    m_ProcessedIndexCount = 0;
    m_KitIndexCount = 0;
    m_RenderIndexCount = 0;
    m_KitParentIndexCount = 0;
}

// Fills the simulation arrays from the mesh, decides whether rendering needs separate arrays and
// sizes everything for tearing. It returns false, with nothing prepared, when the mesh is absent
// or yields no collision data. tearReserve multiplies the room: 1 leaves none for torn vertices, 2
// doubles it.
bool Cloth::SetupMeshData(bool transformToWorld, bool keepRenderAttributes, int tearReserve)
{
    Mesh* mesh = m_Mesh.Resolve();
    if (!mesh || !ExtractCollisionMeshData(*mesh, m_SimulationVertices, m_SimulationIndices, m_Remap))
        return false;
    const size_t n = m_SimulationVertices.size();
    const size_t m = m_SimulationIndices.size();
    const size_t meshVertices = mesh->GetVertexCount();
    m_ProcessedVertexCount = int(n);
    m_ProcessedIndexCount = int(m);

    // Split where a welded vertex's texture coordinates or colour differ
    // from those of another mesh vertex welded with it: each vertex is
    // compared with the first one welded into the same simulation vertex.
    bool split = false;
    if (!keepRenderAttributes)
    {
        const uint32_t channels = mesh->GetAvailableChannels();
        const StridedData uv = mesh->GetUvBegin(0), uv2 = mesh->GetUvBegin(1), colour = mesh->GetColorBegin();
        dynamic_array<int> firstOf;
        firstOf.resize_initialized(n, -1);
        for (size_t i = 0; i < meshVertices && !split; ++i)
        {
            // m_Remap leads from a mesh vertex to its simulation vertex. If mesh vertices 3 and 9
            // are both welded into 2, firstOf[2] becomes 3 and vertex 9 is then compared with
            // vertex 3.
            const uint16_t welded = m_Remap[i];
            if (firstOf[welded] < 0)
            {
                firstOf[welded] = int(i);
                continue;
            }
            const size_t first = size_t(firstOf[welded]);
            // The raw bytes are compared, two floats here and four colour bytes below, so 0.0 and
            // -0.0 count as different. Differing normals or tangents do not cause a split.
            if ((channels & kTexCoord0Bit) && uv.pointer && std::memcmp(uv.At(i), uv.At(first), 8) != 0)
                split = true;
            if ((channels & kTexCoord1Bit) && uv2.pointer && std::memcmp(uv2.At(i), uv2.At(first), 8) != 0)
                split = true;
            if ((channels & kColorBit) && colour.pointer && std::memcmp(colour.At(i), colour.At(first), 4) != 0)
                split = true;
        }
        if (!split)
            m_Remap.clear();
    }

    // Room for tearing, capped where 16-bit indices end.
    const size_t reserve = size_t(std::max(tearReserve, 1));
    // With a reserve of 2, 1000 vertices get room for 2000, while 40000 get 65536 and not 80000.
    // The index room below needs no such cap, because only the values of the indices are 16-bit
    // and not their number.
    const size_t room = std::min(n * reserve, kMaxSimulationVertices);
    m_SimulationVertices.resize_initialized(room, Vector3f::zero);
    m_SimulationNormals.clear();
    m_SimulationNormals.resize_initialized(room, Vector3f::zero);
    m_SimulationIndices.resize_initialized(m * reserve, 0);
    // Parent indices matter only when vertices can be added. SetupClothDescription takes an empty
    // array as the sign to pass the kit no parent buffer.
    if (reserve >= 2)
    {
        m_ParentIndices.clear();
        m_ParentIndices.resize_initialized(room, 0);
    }
    else
        m_ParentIndices.clear();
    m_RenderOfSimulation.clear();

    if (!split)
    {
        m_RenderVertices.clear();
        m_RenderNormals.clear();
        m_RenderIndices.clear();
        // Without a split the simulation arrays serve as the render arrays too, so the kit's
        // output can be drawn without a copy.
        m_VertexSelector = &m_SimulationVertices;
        m_NormalSelector = &m_SimulationNormals;
        m_IndexSelector = &m_SimulationIndices;
        m_RenderVertexCount = int(n);
        m_RenderIndexCount = int(m);
    }
    else
    {
        m_RenderIndices.clear();
        for (int subMesh = 0; subMesh < mesh->GetSubMeshCount(); ++subMesh)
        {
            const SubMesh& part = mesh->GetSubMesh(subMesh);
            const uint16_t* first = mesh->GetSubMeshIndexPointer(subMesh);
            // Parts without indices or made of something other than triangles add nothing to the
            // render indices.
            if (!first || part.topology != kTopologyTriangles)
                continue;
            m_RenderIndices.insert(m_RenderIndices.end(), first, first + part.indexCount);
        }
        const size_t meshIndices = m_RenderIndices.size();
        // Only capacity is set aside; the size stays at the mesh's own indices because
        // ProcessSimulationResults appends the new ones with push_back.
        m_RenderIndices.reserve(meshIndices + (reserve - 1) * m);
        m_RenderVertices.clear();
        // Each torn simulation vertex becomes one more render vertex behind those of the mesh. A
        // mesh of 24 vertices welded into 8, with a reserve of 2, gets 24 + 8 = 32 places.
        m_RenderVertices.resize_initialized(meshVertices + (reserve - 1) * n, Vector3f::zero);
        m_RenderNormals.clear();
        m_RenderNormals.resize_initialized(meshVertices + (reserve - 1) * n, Vector3f::zero);
        m_VertexSelector = &m_RenderVertices;
        m_NormalSelector = &m_RenderNormals;
        m_IndexSelector = &m_RenderIndices;
        m_RenderVertexCount = int(meshVertices);
        m_RenderIndexCount = int(meshIndices);
        // Each simulation vertex's render vertex, for the triangles tearing
        // adds: the last mesh vertex welded into it.
        m_RenderOfSimulation.resize_initialized(room, 0);
        for (size_t i = 0; i < meshVertices; ++i)
            m_RenderOfSimulation[m_Remap[i]] = uint16_t(i);
    }

    const StridedData normals = mesh->GetNormalBegin();
    if ((mesh->GetAvailableChannels() & kNormalBit) && normals.pointer)
    {
        // Several mesh vertices can write to the same simulation normal; the last one stays.
        if (split)
            for (size_t i = 0; i < meshVertices; ++i)
                std::memcpy(&m_SimulationNormals[m_Remap[i]], normals.At(i), sizeof(Vector3f));
        else
            for (size_t k = 0; k < n && k < meshVertices; ++k)
                std::memcpy(&m_SimulationNormals[k], normals.At(k), sizeof(Vector3f));
    }
    else
        WarningString("Cloth simulation requires normals!");

    if (!keepRenderAttributes)
    {
        // The attribute arrays take the full length of the render vertices, reserve included, so
        // that torn vertices find a place to copy their parent's values to. Only the first count
        // entries come from the mesh.
        const size_t length = m_VertexSelector->size();
        const size_t count = std::min<size_t>(size_t(m_RenderVertexCount), meshVertices);
        const uint32_t channels = mesh->GetAvailableChannels();
        auto copy = [&](auto& out, const StridedData& in, uint32_t bit, auto fill) {
            // An attribute the mesh does not have leaves its array empty, and
            // ProcessSimulationResults skips it by its size.
            out.clear();
            if (!(channels & bit) || !in.pointer)
                return;
            out.resize_initialized(length, fill);
            for (size_t i = 0; i < count; ++i)
                std::memcpy(&out[i], in.At(i), sizeof(out[i]));
        };
        copy(m_UV, mesh->GetUvBegin(0), kTexCoord0Bit, Vector2f(0, 0));
        copy(m_UV2, mesh->GetUvBegin(1), kTexCoord1Bit, Vector2f(0, 0));
        copy(m_Tangents, mesh->GetTangentBegin(), kTangentBit, Vector4f(0, 0, 0, 0));
        m_Colors.clear();
        if (channels & kColorBit)
        {
            dynamic_array<ColorRGBA32> colours;
            colours.resize_initialized(meshVertices, ColorRGBA32());
            mesh->GetColors32(colours.data());
            m_Colors.resize_initialized(length, ColorRGBA32(255, 255, 255, 255));
            for (size_t i = 0; i < count; ++i)
                m_Colors[i] = colours[i];
        }
    }

    if (transformToWorld)
    {
        if (Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryTransform() : nullptr)
        {
            const Matrix4x4f toWorld = transform->GetLocalToWorldMatrix();
            // Only the n real vertices are transformed; the places behind them are reserve that
            // the kit fills later.
            for (size_t i = 0; i < n; ++i)
            {
                m_SimulationVertices[i] = toWorld.MultiplyPoint3(m_SimulationVertices[i]);
                m_SimulationNormals[i] = toWorld.MultiplyVector3(m_SimulationNormals[i]);
            }
            for (Vector4f& tangent : m_Tangents)
            {
                Vector3f direction = toWorld.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z));
                const float length = Magnitude(direction);
                // A zero scale can shrink the tangent to nothing, so a very short one becomes zero
                // and is not divided by its length. The w component is carried over unchanged.
                direction = length < 0.00001f ? Vector3f::zero : direction / length;
                tangent = Vector4f(direction.x, direction.y, direction.z, tangent.w);
            }
        }
        // Starts equal to m_ProcessedVertexCount, so that CheckTear finds no new vertices before
        // the kit has written a count of its own.
        m_KitVertexCount = uint32_t(n);
    }
    return true;
}

// Cooks the mesh into a memory stream and creates the kit's mesh from that stream. The result is
// null without an SDK or when cooking fails, and Create tests for it.
PhysicsKit::ClothMesh* Cloth::CookClothMesh(bool tearable)
{
    PhysicsKit::ClothMeshDesc desc;
    // The processed counts are used and not the array sizes, because the arrays already contain
    // the empty reserve for tearing.
    desc.numVertices = uint32_t(m_ProcessedVertexCount);
    desc.numTriangles = uint32_t(m_ProcessedIndexCount / 3);
    // A point is three floats, 12 bytes, and a triangle three 16-bit indices, 6 bytes; the strides
    // must follow the element types of the arrays.
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = m_SimulationVertices.data();
    desc.triangles = m_SimulationIndices.data();
    desc.flags = PhysicsKit::kClothMesh16BitIndices | (tearable ? PhysicsKit::kClothMeshTearable : 0u);
    MemoryStream stream(0);
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (!sdk || !PhysicsKit::CookClothMesh(desc, stream))
    {
        ErrorString("Failed cooking cloth");
        return nullptr;
    }
    return PhysicsKit::CreateClothMesh(*sdk, stream);
}

// Fills the part of the description that every cloth shares. The kit keeps the buffer addresses
// given here, so it must run after SetupMeshData has given the arrays their final size.
void Cloth::SetupClothDescription(PhysicsKit::ClothDesc& desc, bool tearable)
{
    PhysicsKit::ClothReceiveBuffers& buffers = desc.meshData;
    buffers.vertices = m_SimulationVertices.data();
    // The limit is the whole array with its reserve, while the kit reports the number in use
    // through numVertices.
    buffers.maxVertices = uint32_t(m_SimulationVertices.size());
    buffers.vertexStrideBytes = 12;
    buffers.normals = m_SimulationNormals.empty() ? nullptr : m_SimulationNormals.data();
    buffers.normalStrideBytes = 12;
    buffers.numVertices = &m_KitVertexCount;
    buffers.indices = m_SimulationIndices.data();
    buffers.maxIndices = uint32_t(m_SimulationIndices.size());
    buffers.indexStrideBytes = 2;
    buffers.numIndices = &m_KitIndexCount;
    if (!m_ParentIndices.empty())
    {
        buffers.parentIndices = m_ParentIndices.data();
        buffers.maxParentIndices = uint32_t(m_ParentIndices.size());
        buffers.parentIndexStrideBytes = 2;
        buffers.numParentIndices = &m_KitParentIndexCount;
    }
    GameObject* gameObject = GetGameObjectPtr();
    desc.collisionGroup = uint16_t(gameObject ? gameObject->GetLayer() : 0);
    // The new mesh belongs to the caller until a cloth is created from the description; Create
    // releases it if that fails.
    desc.clothMesh = CookClothMesh(tearable);
    desc.bendingStiffness = m_BendingStiffness;
    desc.stretchingStiffness = m_StretchingStiffness;
    desc.dampingCoefficient = m_Damping;
    desc.thickness = m_Thickness;
    desc.selfCollisionThickness = m_Thickness;
    desc.userData = this;
    // The four flags ruled by the component's own settings are cleared first and then set from the
    // fields, so a caller's preset cannot win. Other flags the caller set pass through.
    uint32_t flags = desc.flags & ~(kClothFlagBending | kClothFlagDamping | kClothFlagGravity | kClothFlagSelfCollision);
    if (m_BendingStiffness > 0.0f)
        flags |= kClothFlagBending;
    if (m_Damping > 0.0f)
        flags |= kClothFlagDamping;
    if (m_UseGravity)
        flags |= kClothFlagGravity;
    if (m_SelfCollision)
        flags |= kClothFlagSelfCollision;
    desc.flags = flags;
}

// Gives vertices and triangles added by tearing their render data, then, for split data, copies
// the simulated positions and normals to the render arrays.
void Cloth::ProcessSimulationResults()
{
    const bool split = IsRenderDataSplit();
    if (int(m_KitVertexCount) > m_ProcessedVertexCount)
    {
        const int k = int(m_KitVertexCount) - m_ProcessedVertexCount;
        size_t start = size_t(m_ProcessedVertexCount);
        if (split)
        {
            // Read before the loop grows m_Remap. With 24 mesh vertices welded into 8 and a kit
            // count of 10, k is 2 and start is 24: simulation vertices 8 and 9 become render
            // vertices 24 and 25.
            start = m_Remap.size();
            for (int j = 0; j < k; ++j)
            {
                const int simulation = m_ProcessedVertexCount + j;
                m_Remap.push_back(uint16_t(simulation));
                if (size_t(simulation) < m_RenderOfSimulation.size())
                    m_RenderOfSimulation[size_t(simulation)] = uint16_t(start + size_t(j));
            }
        }
        // Runs after the mapping loop, so that a parent which is itself new already has a render
        // vertex. Going upwards means such a parent, when it has the lower index, has its
        // attributes before its child copies them.
        for (int j = 0; j < k; ++j)
        {
            const size_t simulation = size_t(m_ProcessedVertexCount + j);
            const size_t render = start + size_t(j);
            const uint16_t parent = simulation < m_ParentIndices.size() ? m_ParentIndices[simulation] : 0;
            // Parents are simulation vertices, but with split data the attributes are stored by
            // render vertex, so the parent is translated first.
            const size_t from = split && parent < m_RenderOfSimulation.size() ? m_RenderOfSimulation[parent] : parent;
            if (render < m_UV.size() && from < m_UV.size())
                m_UV[render] = m_UV[from];
            if (render < m_UV2.size() && from < m_UV2.size())
                m_UV2[render] = m_UV2[from];
            if (render < m_Colors.size() && from < m_Colors.size())
                m_Colors[render] = m_Colors[from];
            if (render < m_Tangents.size() && from < m_Tangents.size())
                m_Tangents[render] = m_Tangents[from];
        }
        m_RenderVertexCount += k;
        m_ProcessedVertexCount = int(m_KitVertexCount);
    }
    if (!split)
    {
        // The kit has already written the new triangles into the array that is drawn, so only the
        // counts have to follow.
        if (int(m_KitIndexCount) > m_ProcessedIndexCount)
            m_ProcessedIndexCount = m_RenderIndexCount = int(m_KitIndexCount);
        return;
    }
    // Mesh vertices welded together all receive the same simulated position, which keeps texture
    // seams closed.
    for (size_t i = 0; i < m_Remap.size() && i < m_RenderVertices.size(); ++i)
    {
        m_RenderVertices[i] = m_SimulationVertices[m_Remap[i]];
        m_RenderNormals[i] = m_SimulationNormals[m_Remap[i]];
    }
    if (int(m_KitIndexCount) > m_ProcessedIndexCount)
    {
        // The kit's new triangles name simulation vertices: each becomes the
        // render vertex last made for it.
        for (int i = m_ProcessedIndexCount; i < int(m_KitIndexCount); ++i)
        {
            // A new index is looked up in the table that the vertex step above has just extended:
            // in the example there, simulation vertex 8 is written as render vertex 24.
            const uint16_t simulation = m_SimulationIndices[size_t(i)];
            m_RenderIndices.push_back(simulation < m_RenderOfSimulation.size() ? m_RenderOfSimulation[simulation] : 0);
        }
        const int added = int(m_KitIndexCount) - m_ProcessedIndexCount;
        m_ProcessedIndexCount += added;
        m_RenderIndexCount += added;
    }
}

// ClothAttachment and InteractiveCloth -------------------------------------------

template <class TransferFunction>
void ClothAttachment::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Collider, "m_Collider");
    transfer.Transfer(m_TwoWayInteraction, "m_TwoWayInteraction");
    transfer.Transfer(m_Tearable, "m_Tearable");
}

InteractiveCloth::InteractiveCloth(MemoryLabel label, ObjectCreationMode creationMode)
    : Cloth(label, creationMode), m_FixedUpdateNode(this)
{
}

// The node leaves the update list first, so that no fixed update can reach an object being
// destroyed. The base destructor calls Release again, which then finds no kit cloth.
InteractiveCloth::~InteractiveCloth()
{
    m_FixedUpdateNode.RemoveFromList();
    Cloth::Release();
}

template <class TransferFunction>
void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Cloth::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}

KAVIO_INSTANTIATE_TRANSFER(InteractiveCloth)
KAVIO_DEFINE_TRANSFER_REDIRECTS(InteractiveCloth)

void InteractiveCloth::Reset()
{
    Cloth::Reset();
    m_Friction = 0.5f;
    m_Density = 1.0f;
    m_Pressure = 0.0f;
    m_CollisionResponse = 0.0f;
    m_TearFactor = 0.0f;
    m_AttachmentTearFactor = 0.5f;
    m_AttachmentResponse = 0.2f;
    m_AttachedColliders.clear();
}

// Membership in this manager is what brings the FixedUpdate calls, and with them the acceleration,
// the wake-ups and the tear check.
void InteractiveCloth::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, 0);
}

void InteractiveCloth::RemoveFromManager()
{
    BehaviourManager::RemoveBehaviour(m_FixedUpdateNode);
}

// Begins by releasing, so it also serves to rebuild a live cloth when a setting needs one. Each
// early return leaves the component without a kit cloth, a state the setters allow for.
void InteractiveCloth::Create()
{
    Cloth::Release();
    // Noted before the mesh is resolved, so even a mesh that cannot be found counts as the one in
    // use and SetMesh does not try it again.
    m_MeshInUse = m_Mesh.GetInstanceID();
    if (!m_Mesh.Resolve())
        return;
    m_IsTorn = false;
    // Room for torn vertices is set aside only when the cloth can tear, which is why SetTearFactor
    // rebuilds when tearing is switched on or off.
    if (!SetupMeshData(true, false, m_TearFactor > 0.0f ? 2 : 1))
        return;
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    PhysicsKit::ClothDesc desc;
    desc.flags = kClothFlagGravity;
    SetupClothDescription(desc, true);
    desc.density = m_Density;
    desc.pressure = m_Pressure;
    desc.friction = m_Friction;
    // The field holds the amount above 1: a stored 0.5 reaches the kit as 1.5. Zero means no
    // tearing and leaves the description's own value.
    if (m_TearFactor > 0.0f)
        desc.tearFactor = m_TearFactor + 1.0f;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1.0f;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    if (m_Pressure > 0.0f)
        desc.flags |= kClothFlagPressure;
    if (m_CollisionResponse > 0.0f)
        desc.flags |= kClothFlagCollisionTwoWay;
    if (m_TearFactor > 0.0f)
        desc.flags |= kClothFlagTearable;
    if (!desc.clothMesh)
        return;
    m_KitCloth = PhysicsKit::CreateCloth(*scene, desc);
    if (!m_KitCloth)
    {
        // Release finds the mesh through the cloth, so without a cloth the mesh must be given back
        // here or it would leak.
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
            PhysicsKit::ReleaseClothMesh(*sdk, *desc.clothMesh);
        return;
    }
    // Release needs the scene the cloth was created in.
    m_KitScene = scene;
    for (const ClothAttachment& attachment : m_AttachedColliders)
    {
        Collider* collider = attachment.m_Collider.Resolve();
        PhysicsKit::Shape* shape = collider ? collider->GetOrCreateShape() : nullptr;
        if (!shape)
            continue;
        // Bit 1 asks for two-way interaction and bit 2 allows the attachment to tear, so both
        // together give 3. AttachToCollider builds the same value.
        m_KitCloth->AttachToShape(*shape, (attachment.m_TwoWayInteraction ? 1u : 0u) | (attachment.m_Tearable ? 2u : 0u));
        m_ParametersChanged = true;
    }
}

void InteractiveCloth::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    if (m_KitCloth)
    {
        // A different mesh needs a new kit cloth. The setters that follow cope with Create having
        // left none.
        if (m_Mesh.GetInstanceID() != m_MeshInUse)
            Create();
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    // Runs last and makes the kit cloth when there is none yet; Create then reads the fields
    // directly.
    Cloth::AwakeAfterLoad(awakeMode);
}

void InteractiveCloth::SetMesh(PPtr<Mesh> mesh)
{
    if (mesh.GetInstanceID() == m_MeshInUse)
        return;
    m_Mesh = mesh;
    Create();
}

// Stores the value and marks a change only if it differs. The arguments are evaluated more than
// once, so they must be plain names, and the uses carry no semicolon because the macro expands to
// a complete if block.
#define CLOTH_STORE(field, value)                                                                                      \
    if ((value) != (field))                                                                                            \
    {                                                                                                                  \
        (field) = (value);                                                                                             \
        m_ParametersChanged = true;                                                                                    \
    }

void InteractiveCloth::SetFriction(float value)
{
    value = CheckUnit(value, true);
    CLOTH_STORE(m_Friction, value)
    if (m_KitCloth)
        m_KitCloth->SetFriction(value);
}

void InteractiveCloth::SetDensity(float value)
{
    value = CheckAboveZero(value);
    // The field must be stored before the comparison below, because Create reads the density from
    // it.
    CLOTH_STORE(m_Density, value)
    // The kit has no density setter: a new density makes a new cloth.
    if (m_KitCloth && m_KitCloth->GetDensity() != m_Density)
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    value = CheckAtLeastZero(value);
    CLOTH_STORE(m_Pressure, value)
    if (!m_KitCloth)
        return;
    // A torn cloth keeps its pressure off whatever value is set. The value is still stored, and
    // Create applies it when it builds an untorn cloth.
    if (value > 0.0f && !m_IsTorn)
    {
        m_KitCloth->SetPressure(value);
        SetKitFlag(kClothFlagPressure, true);
    }
    else
        SetKitFlag(kClothFlagPressure, false);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    value = CheckAtLeastZero(value);
    CLOTH_STORE(m_CollisionResponse, value)
    if (!m_KitCloth)
        return;
    if (value > 0.0f)
    {
        m_KitCloth->SetCollisionResponseCoefficient(value);
        SetKitFlag(kClothFlagCollisionTwoWay, true);
    }
    else
        SetKitFlag(kClothFlagCollisionTwoWay, false);
}

void InteractiveCloth::SetTearFactor(float value)
{
    value = CheckAtLeastZero(value);
    CLOTH_STORE(m_TearFactor, value)
    if (!m_KitCloth)
        return;
    // Tearing needs a tearable cloth mesh and room for the torn vertices.
    if ((m_TearFactor > 0.0f) != ((m_KitCloth->GetFlags() & kClothFlagTearable) != 0))
        Create();
    else if (m_TearFactor > 0.0f)
        m_KitCloth->SetTearFactor(m_TearFactor + 1.0f);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    value = CheckAtLeastZero(value);
    CLOTH_STORE(m_AttachmentTearFactor, value)
    if (m_KitCloth && value > 0.0f)
        m_KitCloth->SetAttachmentTearFactor(value + 1.0f);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    value = CheckUnit(value, true);
    CLOTH_STORE(m_AttachmentResponse, value)
    if (m_KitCloth)
        m_KitCloth->SetAttachmentResponseCoefficient(value);
}
#undef CLOTH_STORE

// More kit vertices than processed ones mean the cloth has torn since the last processing. The
// torn state then lasts until Create builds a new cloth.
void InteractiveCloth::CheckTear()
{
    if (m_KitCloth && int(m_KitVertexCount) > m_ProcessedVertexCount)
    {
        m_IsTorn = true;
        SetKitFlag(kClothFlagPressure, false);
    }
}

void InteractiveCloth::FixedUpdate()
{
    Cloth::FixedUpdate();
    CheckTear();
}

void InteractiveCloth::ProcessSimulationResults()
{
    // Must come first, because the base method raises m_ProcessedVertexCount to the kit's count
    // and the tear could no longer be seen.
    CheckTear();
    Cloth::ProcessSimulationResults();
}

void InteractiveCloth::Pause()
{
    Cloth::Pause();
    // Set even when the cloth was already asleep, so a paused cloth takes no part in collisions in
    // either case.
    SetKitFlag(kClothFlagStatic | kClothFlagDisableCollision, true);
}

void InteractiveCloth::Resume()
{
    Cloth::Resume();
    SetKitFlag(kClothFlagStatic | kClothFlagDisableCollision, false);
}

void InteractiveCloth::AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int mode)
{
    if (!m_KitCloth)
        return;
    // A cloth paused by the engine receives the force but is not woken by it.
    if (!m_PausedByEngine)
        m_KitCloth->WakeUp(kWakeCounter);
    // The kit takes the position before the force, the reverse of this method's own order.
    m_KitCloth->AddDirectedForceAtPos(ClothToKit(position), ClothToKit(force), radius, mode);
}

// The attachment exists in the kit cloth alone. It is not added to m_AttachedColliders, so Create
// does not repeat it when the cloth is rebuilt.
void InteractiveCloth::AttachToCollider(Collider* collider, bool tearable, bool twoWay)
{
    if (!collider || !m_KitCloth)
        return;
    if (PhysicsKit::Shape* shape = collider->GetOrCreateShape())
    {
        m_KitCloth->AttachToShape(*shape, (twoWay ? 1u : 0u) | (tearable ? 2u : 0u));
        m_ParametersChanged = true;
    }
}

void InteractiveCloth::DetachFromCollider(Collider* collider)
{
    if (!collider || !m_KitCloth)
        return;
    GameObject* gameObject = collider->GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return;
    // Only an existing shape is asked for, since a collider without one cannot have been attached.
    if (PhysicsKit::Shape* shape = collider->GetShape())
    {
        m_KitCloth->DetachFromShape(*shape);
        m_ParametersChanged = true;
    }
}

void RegisterClothClasses()
{
    // Only the base class brings callbacks to set up and clean up, because the shared random seed
    // belongs to it.
    RegisterClassImplementation(int(ClassID::Cloth),
                                ClassCallbacks {RegisterClass_Cloth, InitializeClass_Cloth, nullptr, CleanupClass_Cloth});
    RegisterClassImplementation(int(ClassID::InteractiveCloth),
                                ClassCallbacks {RegisterClass_InteractiveCloth, nullptr, nullptr, nullptr});
}
