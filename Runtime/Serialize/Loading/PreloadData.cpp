/*
 * Compiles the header's one Transfer template for each of six transfer backends, so reading,
 * writing and reference remapping all visit the name and then the asset list in the same order. It
 * also supplies the callback that enters the class, with its size and factory, in the class
 * registry.
 */
#include "Runtime/Serialize/Loading/PreloadData.h"

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// The six bodies look alike, but each argument type selects its own Transfer instantiation.
void PreloadData::VirtualRedirectTransfer(SafeBinaryRead& transfer)
{
    Transfer(transfer);
}
void PreloadData::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer)
{
    Transfer(transfer);
}
void PreloadData::VirtualRedirectTransfer(ProxyTransfer& transfer)
{
    Transfer(transfer);
}
void PreloadData::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Transfer(transfer);
}
void PreloadData::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer)
{
    Transfer(transfer);
}
void PreloadData::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer)
{
    Transfer(transfer);
}

namespace
{
void RegisterClass_PreloadData()
{
    // The base comes first because the registration below names it as parent by class id.
    EnsureClassRegistered(NamedObject::kClassID);
    Object::RegisterClass(PreloadData::kClassID, NamedObject::kClassID, "PreloadData", sizeof(PreloadData),
                          ProduceObjectOfClass<PreloadData>, false);
}
} // namespace

void RegisterPreloadDataClass()
{
    RegisterClassImplementation(PreloadData::kClassID,
                                ClassCallbacks{RegisterClass_PreloadData, nullptr, nullptr, nullptr});
}
