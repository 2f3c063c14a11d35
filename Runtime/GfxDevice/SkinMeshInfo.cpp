#include "Runtime/GfxDevice/SkinMeshInfo.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
SkinMeshJobFunction s_Job = nullptr;
SkinMeshReleaseFunction s_Release = nullptr;

bool s_SkinMeshInfoResetRegistered = RegisterStateReset([] { SetSkinMeshFunctions(nullptr, nullptr); }, 0);
} // namespace

void SetSkinMeshFunctions(SkinMeshJobFunction job, SkinMeshReleaseFunction release)
{
    s_Job = job;
    s_Release = release;
}

void RunSkinMeshJob(SkinMeshInfo& info)
{
    if (s_Job)
        s_Job(info);
}

void ReleaseSkinMeshInfo(SkinMeshInfo& info)
{
    if (s_Release)
        s_Release(info);
}
