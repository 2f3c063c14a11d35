/*
 * Stores a game object's mesh reference and pushes it to the MeshRenderer beside it. Run-time
 * changes go through SetSharedMesh, which stores the reference and then forwards it. Loading and
 * the component-added message go through AssignMeshToRenderer, which forwards only a differing
 * reference. Because of these two paths, filter and renderer may arrive on the object in either
 * order.
 */
#include "Runtime/Meshes/Renderers/MeshFilter.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode) {}

MeshFilter::~MeshFilter() = default;

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", TransferMetaFlags(0x800));
}

KAVIO_INSTANTIATE_TRANSFER(MeshFilter)
KAVIO_DEFINE_TRANSFER_REDIRECTS(MeshFilter)

void MeshFilter::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    AssignMeshToRenderer();
}

namespace
{
// The game object's renderer of class 23 exactly (a skinned renderer beside
// the filter keeps its own mesh).
MeshRenderer* ExactMeshRenderer(const Kavio::Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    return static_cast<MeshRenderer*>(gameObject->QueryComponentExactClassID(int(ClassID::MeshRenderer)));
}
} // namespace

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored first, so the filter keeps the reference even when no renderer exists yet to receive
    // it.
    m_Mesh = mesh;
    if (MeshRenderer* renderer = ExactMeshRenderer(*this))
        renderer->SetSharedMesh(m_Mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    // Runs on every awake and every added component, so a renderer that already has this reference
    // is left untouched.
    MeshRenderer* renderer = ExactMeshRenderer(*this);
    if (renderer && renderer->GetSharedMeshPPtr() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    // The reference is replaced, and the renderer told, only when the call hands back a mesh other
    // than the stored one.
    Mesh* mesh = InstantiateMeshForOwner(m_Mesh.Resolve(), *this);
    if (PPtr<Mesh>(mesh) != m_Mesh)
        SetSharedMesh(PPtr<Mesh>(mesh));
    return mesh;
}

void MeshFilter::SetMeshObject(Mesh* mesh)
{
    SetSharedMesh(PPtr<Mesh>(mesh));
}

namespace
{
// Covers a renderer added after the filter was loaded: it starts without a mesh and gets it here.
void OnFilterDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

void RegisterClass_MeshFilter()
{
    // The base must be registered first, since RegisterClass names its id.
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::MeshFilter), int(ClassID::Component), "MeshFilter", int(sizeof(MeshFilter)),
                          ProduceObjectOfClass<MeshFilter>, false);
}

void InitializeClass_MeshFilter()
{
    SafeBinaryRead::RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    SafeBinaryRead::RegisterTypeAlias("PPtr<LodMesh>", "PPtr<Mesh>");
    RegisterMessageHandler(int(ClassID::MeshFilter), kDidAddComponent, OnFilterDidAddComponent,
                           kDidAddComponent.parameterKind);
}
} // namespace

void RegisterMeshFilterClass()
{
    RegisterClassImplementation(int(ClassID::MeshFilter),
                                ClassCallbacks {RegisterClass_MeshFilter, InitializeClass_MeshFilter, nullptr, nullptr});
}
