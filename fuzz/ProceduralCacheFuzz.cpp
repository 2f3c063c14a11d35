// Reads arbitrary bytes as a procedural output cache file: the availability
// check, the read into a job's outputs, and the upload of what was read to a
// device that reads every byte of the size, format and mips it is given.
//
// The first byte chooses the texture's format (its low two bits) and its mip
// setting; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "fuzz/TextureFuzzSupport.h"

namespace
{
void Names(std::string& company, std::string& product)
{
    company = "Fuzz";
    product = "Procedural";
}

std::string s_Folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTextureFuzzProcess();
    char pattern[] = "/tmp/procedural-cache-fuzzXXXXXX";
    if (!mkdtemp(pattern))
        abort();
    SetCachingRootForTests(pattern);
    SetCachingPlayerNamesSource(Names);
    GetCachingManager().GetCurrentCache()->WaitForScan();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ProceduralMaterialCore material;
    material.m_LoadingBehavior = kProceduralCache;
    ProceduralTexture object(kMemTexture, kCreateObjectFromNonMainThread);
    ProceduralTexture* texture = &object;
    texture->SetSubstanceTextureUID(uint64_t(20) << 32);
    texture->SetFormat(data[0] & 3);
    texture->SetMipmaps(data[0] >> 4);
    texture->ComputeDeviceFormat();
    texture->SetSubstanceMaterial(&material);
    material.m_Textures.push_back(texture);
    std::string folder = material.GetSubstanceCacheFolder();
    CreateDirectoryIfMissing(GetCachingManager().GetCurrentCache()->GetFolder());
    CreateDirectoryIfMissing(folder);
    WriteBytesToFile(data + 1, int(size - 1), folder + "/20.cache");
    material.IsCachedDataAvailable();
    SubstanceOutputs outputs;
    if (material.ReadCachedOutput(texture, outputs, false))
        for (auto& entry : outputs)
            entry.first->UploadSubstanceTexture(entry.second);
    for (auto& entry : outputs)
        FreeSubstanceBlock(entry.second.data);
    texture->SetSubstanceMaterial(nullptr);
    material.m_Textures.clear();
    return 0;
}
