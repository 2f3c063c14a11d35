#pragma once

// MeshFilter (class 33, base Component): names the Mesh asset of a game
// object and hands the reference to the object's MeshRenderer (exact class
// 23) whenever it is awakened, its reference changes, or a component is
// added to the game object. The filter is the only place the reference is
// stored ("m_Mesh"; older data's "m_LodMesh" and "PPtr<LodMesh>" are read
// into it).

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Objects/PPtr.h"

class Mesh;

class MeshFilter : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::MeshFilter;
    static const char* GetClassStringStatic() { return "MeshFilter"; }
    static const char* GetTypeString() { return "MeshFilter"; }

    MeshFilter(MemoryLabel label, ObjectCreationMode creationMode);
    ~MeshFilter() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetMeshPPtr() const { return m_Mesh; }
    void AssignMeshToRenderer();
    // The scripted "mesh" getter: this filter's own copy of its mesh.
    Mesh* GetInstantiatedMesh();
    void SetMeshObject(Mesh* mesh);

private:
    PPtr<Mesh> m_Mesh;
};

void RegisterMeshFilterClass();
