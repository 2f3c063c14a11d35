#pragma once

// The order in which a parameter set packs its values (GpuProgramParameters::
// PrepareValues), as the OpenGL family's programs read them back.

#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GpuProgram.h"

// Walks the values of a parameter buffer in the order the parameter set
// packs them (its own value parameters, then each constant buffer's, each
// buffer announced to onBuffer before its values): a vector's four floats,
// a matrix's sixteen after its count word. Returns where the texture
// entries start.
template <class OnVector, class OnMatrix, class OnBuffer>
inline const uint8_t* ForEachParameterValue(const GpuProgramParameters& params, const uint8_t* at, OnVector onVector,
                                     OnMatrix onMatrix, OnBuffer onBuffer)
{
    auto walk = [&](const GpuProgramParameters::ValueParameterArray& list) {
        for (const GpuProgramParameters::ValueParameter& p : list)
        {
            if (p.m_RowCount == 1 && p.m_ArraySize == 1)
            {
                float value[4];
                std::memcpy(value, at, sizeof(value));
                onVector(p, value);
                at += GpuProgramParameters::kVectorValueSize;
                continue;
            }
            float matrix[16];
            std::memcpy(matrix, at + 4, sizeof(matrix));
            onMatrix(p, matrix);
            at += GpuProgramParameters::kMatrixValueSize;
        }
    };
    walk(params.GetValueParams());
    for (const GpuProgramParameters::ConstantBuffer& cb : params.GetConstantBuffers())
    {
        onBuffer(cb);
        walk(cb.m_ValueParams);
    }
    return at;
}

template <class OnVector, class OnMatrix>
inline const uint8_t* ForEachParameterValue(const GpuProgramParameters& params, const uint8_t* at, OnVector onVector,
                                     OnMatrix onMatrix)
{
    return ForEachParameterValue(params, at, onVector, onMatrix, [](const GpuProgramParameters::ConstantBuffer&) {});
}
