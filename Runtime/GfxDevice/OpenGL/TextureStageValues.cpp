/*
 * Packs the stages' constant colours and texture binding records into one scratch block, on the
 * stack or the heap by size, then passes both arrays to the device in a single call.
 */
#include "Runtime/GfxDevice/OpenGL/TextureStageValues.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"

void SetTextureCombinersFromStages(GfxThreadableDevice& device, void* apiCombiner, const ShaderLabTexEnv* stages,
                                   int stageCount, int bindingCount, const PropertySheet* props)
{
    // This clamp must come first: std::clamp needs its upper bound to be no less than 0.
    stageCount = std::max(stageCount, 0);
    bindingCount = std::clamp(bindingCount, 0, stageCount);
    const size_t bindingBytes = size_t(bindingCount) * GpuProgramParameters::kTextureValueSize;
    const size_t colorBytes = size_t(stageCount) * sizeof(Vector4f);
    const size_t needed = bindingBytes + colorBytes;

    enum { kStackBytes = 2000 };
    alignas(16) uint8_t onStack[kStackBytes];
    std::vector<Vector4f> onHeap;
    uint8_t* memory = onStack;
    if (needed >= kStackBytes)
    {
        // Rounds up to whole Vector4f elements, so the block is never shorter than needed and
        // keeps that type's alignment.
        onHeap.resize((needed + sizeof(Vector4f) - 1) / sizeof(Vector4f));
        memory = reinterpret_cast<uint8_t*>(onHeap.data());
    }
    // Colours first: they want the 16-byte alignment.
    Vector4f* colors = reinterpret_cast<Vector4f*>(memory);
    uint8_t* bindings = memory + colorBytes;
    for (int i = 0; i < stageCount; ++i)
    {
        if (i < bindingCount)
            PrepareTextureStageBinding(stages[i], i, props, bindings + size_t(i) * GpuProgramParameters::kTextureValueSize);
        colors[i] = EvaluateTextureStageColor(stages[i], props);
    }
    // Both arrays die when this function returns, so the pointers hold only during this call.
    device.SetTextureCombinersOnRenderThread(apiCombiner, bindings, colors);
}
