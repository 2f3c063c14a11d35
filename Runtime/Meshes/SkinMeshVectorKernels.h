#pragma once

// Between the vector kernels' files: the wide sets' tables, which the SSE2
// file's dispatch reads (SkinMesh.h has the public side).

#include "Runtime/Meshes/SkinMesh.h"

using SkinVectorKernel = void (*)(const SkinKernelArguments&);

// The AVX kernel of a row (SkinKernelRow) and channels; null in a build
// without them. Call only when the processor has AVX. A packed kernel is for
// destinations whose vertices hold only the skinned components (stride 12,
// 24 or 40): it may write 4 bytes into the next vertex before that vertex is
// written, so it runs on all vertices but the last.
SkinVectorKernel GetAvxSkinKernel(int row, SkinKernelChannels channels, bool packed);
// The same for the AVX2 + FMA set; call only when the processor has AVX2 and
// FMA.
SkinVectorKernel GetAvx2FmaSkinKernel(int row, SkinKernelChannels channels, bool packed);
