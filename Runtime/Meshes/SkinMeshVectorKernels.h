#pragma once

// Between the vector kernels' files: the AVX set's table, which the SSE2
// file's dispatch reads (SkinMesh.h has the public side).

#include "Runtime/Meshes/SkinMesh.h"

using SkinVectorKernel = void (*)(const SkinKernelArguments&);

// The AVX kernel of a row (SkinKernelRow) and channels; null in a build
// without them. Call only when the processor has AVX.
SkinVectorKernel GetAvxSkinKernel(int row, SkinKernelChannels channels);
