#pragma once

// The shader assembler: Direct3D 9 shader-assembly text ("vs_1_1" to
// "vs_3_0", "ps_1_1" to "ps_3_0") to the published token format the
// device's CreateVertexShader / CreatePixelShader take, or a readable error
// text naming the line. Any thread; no state.

#include <cstddef>
#include <cstdint>

#include "PlatformLayers/Direct3D/D3D9.h"

class ID3DXBuffer
{
public:
    virtual void* GetBufferPointer() = 0;
    virtual size_t GetBufferSize() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~ID3DXBuffer() = default;
};

enum : uint32_t
{
    D3DXSHADER_SKIPVALIDATION = 0x00000002,
};

// Text of the given length (the text stops at a zero byte too); defines and
// include handler must be null. On success *outShader holds the tokens; on
// failure D3DERR_INVALIDCALL and *outErrors (when asked for) the message.
HRESULT D3DXAssembleShader(const char* text, uint32_t length, const void* defines, void* include, uint32_t flags,
                           ID3DXBuffer** outShader, ID3DXBuffer** outErrors);
