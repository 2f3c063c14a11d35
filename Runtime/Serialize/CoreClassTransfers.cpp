/*
 * Builds the redirect table for NamedObject and registers it under that class's kClassID, in a
 * place where the headers of the transfer kinds can be included.
 */
#include "Runtime/Serialize/CoreClassTransfers.h"

#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/TransferRedirects.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

void InstallCoreClassTransfers()
{
    const TransferRedirects named = MakeTransferRedirects<NamedObject>();
    SetClassTransferRedirects(NamedObject::kClassID, &named);
}
