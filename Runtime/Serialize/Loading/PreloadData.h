#pragma once

// PreloadData (class 150, "PreloadData", base NamedObject): the stored list
// of assets a shared-assets file wants loaded before its scene. The scene
// load reads the object of local id 1 of the shared-assets file; when it is
// a PreloadData, the instance ids of m_Assets are loaded first.
//
// Serialized form: the NamedObject part ("m_Name"), then "m_Assets", a
// "vector" of PPtr<Object> (an int32 count and the references).
//
// The class is made real by RegisterPreloadDataClass, which engine
// initialisation (and tests) call before the classes are registered.

#include <vector>

#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class PreloadData : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::PreloadData;
    static const char* GetClassStringStatic() { return "PreloadData"; }
    static const char* GetTypeString() { return "PreloadData"; }

    PreloadData(MemoryLabel label, ObjectCreationMode creationMode) : NamedObject(label, creationMode) {}
    int GetClassID() const override { return kClassID; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
    }

    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    std::vector<PPtr<Object>> m_Assets;
};

void RegisterPreloadDataClass();
