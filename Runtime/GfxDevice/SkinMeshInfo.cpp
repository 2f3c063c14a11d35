#include "Runtime/GfxDevice/SkinMeshInfo.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct SkinMeshInfoState
{
    SkinMeshJobFunction job = nullptr;
    SkinMeshReleaseFunction release = nullptr;
};
SkinMeshInfoState s_SkinMeshInfoState;

void ResetSkinMeshInfoState()
{
    s_SkinMeshInfoState = SkinMeshInfoState();
}
const bool s_SkinMeshInfoStateResetRegistered = RegisterStateReset(ResetSkinMeshInfoState, kStateResetGraphicsDevice);
} // namespace

void SetSkinMeshFunctions(SkinMeshJobFunction job, SkinMeshReleaseFunction release)
{
    s_SkinMeshInfoState.job = job;
    s_SkinMeshInfoState.release = release;
}

void RunSkinMeshJob(SkinMeshInfo& info)
{
    if (s_SkinMeshInfoState.job)
        s_SkinMeshInfoState.job(info);
}

void ReleaseSkinMeshInfo(SkinMeshInfo& info)
{
    if (s_SkinMeshInfoState.release)
        s_SkinMeshInfoState.release(info);
}
