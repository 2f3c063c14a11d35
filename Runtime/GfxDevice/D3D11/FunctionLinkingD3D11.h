#pragma once

// The preferred generator of fixed-function programs: each shader is a
// function-linking graph of calls into a precompiled shader library and 32
// texture modules, linked by "D3DCompiler_47.dll" into a "vs_4_0" or
// "ps_4_0" program. The player carries no library (none can be made with
// the tools this engine is built with), so the library stays unavailable
// and the bytecode generator writes the programs; the graphs are built all
// the same when a library is loaded.
//
// Device thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "PlatformLayers/Direct3D11/D3DCompiler.h"
#include "Runtime/GfxDevice/D3D11/FixedFunctionD3D11.h"

struct FunctionLinkingLibraryD3D11
{
    PFN_D3D_CREATE_LINKER createLinker = nullptr;
    PFN_D3D_LOAD_MODULE loadModule = nullptr;
    PFN_D3D_CREATE_FUNCTION_LINKING_GRAPH createGraph = nullptr;
    D3D11Library* handle = nullptr;
    bool attempted = false;
    bool loaded = false;
    ID3D11Module* library = nullptr;
    ID3D11ModuleInstance* vertexInstance = nullptr;
    ID3D11ModuleInstance* pixelInstance = nullptr;
    ID3D11Module* textureModules[32] = {};
    ID3D11ModuleInstance* textureInstances[32] = {};

    static FunctionLinkingLibraryD3D11& Get();
    // Once per process: the compiler library, then the main library and the
    // 32 texture modules (index 8 x kind + unit).
    bool Load(const void* libraryData, size_t librarySize, const void* const moduleData[32],
              const size_t moduleSizes[32]);
    bool IsAvailable() const { return loaded; }
    void Teardown();
};

// Null (empty) on failure. `graph`, when given, receives the graph built
// (with a reference) whatever the link's outcome.
std::vector<uint8_t> LinkFixedFunctionVertexShader(const FixedFunctionStateD3D11& key,
                                                   FixedFunctionProgramD3D11& program, ConstantBuffersD3D11* buffers,
                                                   ID3D11FunctionLinkingGraph** graph = nullptr);
std::vector<uint8_t> LinkFixedFunctionPixelShader(const FixedFunctionStateD3D11& key,
                                                  FixedFunctionProgramD3D11& program, ConstantBuffersD3D11* buffers,
                                                  ID3D11FunctionLinkingGraph** graph = nullptr);
