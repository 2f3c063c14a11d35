// The vector kernels on the wide instruction sets, chosen at run time by
// SkinMeshVector.cpp, which also skins the last vertex through stack copies
// as for the SSE2 set:
// - AVX (8-lane float registers, no fused multiply-add): the SSE2 kernels'
//   arithmetic in their order, so both write the same bytes; only the
//   register width differs;
// - AVX2 with FMA: the same steps with every multiply that feeds an add
//   fused into it (the blend a multiply then fused adds, transforms and
//   lengths fused sums): fewer operations than the AVX set's, and one
//   rounding less, so its bytes differ from the others' within the scalar
//   family's tolerances.
// Both compile one copy of the shared steps (SkinMeshVectorLanes.inc,
// SkinMeshVectorWide.inc, SkinMeshVectorLoop.inc) with their own target.
// Every function here carries its set's target; nothing outside this file is
// compiled for it.

#include <cstring>

#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/SkinMeshVectorKernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace SkinAVX
{
namespace
{

#define KAVIO_SKIN_TARGET __attribute__((target("avx")))
#define KAVIO_SKIN_FUSED 0
#include "Runtime/Meshes/SkinMeshVectorLanes.inc"
#include "Runtime/Meshes/SkinMeshVectorWide.inc"
#include "Runtime/Meshes/SkinMeshVectorLoop.inc"
#undef KAVIO_SPLAT
#undef KAVIO_SKIN_STEP
#undef KAVIO_SKIN_TARGET
#undef KAVIO_SKIN_FUSED

} // namespace
} // namespace SkinAVX

namespace SkinAVX2FMA
{
namespace
{

#define KAVIO_SKIN_TARGET __attribute__((target("avx2,fma")))
#define KAVIO_SKIN_FUSED 1
#include "Runtime/Meshes/SkinMeshVectorLanes.inc"
#include "Runtime/Meshes/SkinMeshVectorWide.inc"
#include "Runtime/Meshes/SkinMeshVectorLoop.inc"
#undef KAVIO_SPLAT
#undef KAVIO_SKIN_STEP
#undef KAVIO_SKIN_TARGET
#undef KAVIO_SKIN_FUSED

} // namespace
} // namespace SkinAVX2FMA

SkinVectorKernel GetAvxSkinKernel(int row, SkinKernelChannels channels, bool packed)
{
    return row >= 0 && row < 3 ? SkinAVX::kKernels[packed][row][channels] : nullptr;
}

SkinVectorKernel GetAvx2FmaSkinKernel(int row, SkinKernelChannels channels, bool packed)
{
    return row >= 0 && row < 3 ? SkinAVX2FMA::kKernels[packed][row][channels] : nullptr;
}

#else

SkinVectorKernel GetAvxSkinKernel(int, SkinKernelChannels, bool)
{
    return nullptr;
}

SkinVectorKernel GetAvx2FmaSkinKernel(int, SkinKernelChannels, bool)
{
    return nullptr;
}

#endif
