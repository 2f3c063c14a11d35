#pragma once

// "D3DCompiler_47.dll" on our layer: shader-library modules, their
// instances, function-linking graphs and the linker, as the function-linking
// generator uses them. The graph records its nodes and links for
// inspection; the layer compiles nothing, so linking always fails (the
// device then writes its programs as bytecode). Absent unless installed.

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"

struct D3D11_PARAMETER_DESC
{
    const char* Name;
    const char* SemanticName;
    uint32_t Type;  // 3 float
    uint32_t Class; // 1 vector
    uint32_t Rows, Columns;
    uint32_t InterpolationMode, Flags, FirstInRegister, FirstInComponent, FirstOutRegister, FirstOutComponent;
};

class ID3DBlob : public ID3D11DeviceChild
{
public:
    const void* GetBufferPointer() const { return m_Bytes.data(); }
    size_t GetBufferSize() const { return m_Bytes.size(); }

private:
    friend class ID3D11Linker;
    friend class ID3D11FunctionLinkingGraph;
    ID3DBlob(D3D11Journal* j, const std::string& text) : ID3D11DeviceChild(j), m_Bytes(text.begin(), text.end()) {}
    std::vector<uint8_t> m_Bytes;
};

class ID3D11ModuleInstance : public ID3D11DeviceChild
{
public:
    HRESULT BindConstantBufferByName(const char* name, uint32_t slot, uint32_t offset);
    HRESULT BindResource(uint32_t source, uint32_t destination, uint32_t count);
    HRESULT BindSampler(uint32_t source, uint32_t destination, uint32_t count);
    const std::string& GetModuleName() const { return m_Module; }

private:
    friend class ID3D11Module;
    friend class ID3D11FunctionLinkingGraph;
    ID3D11ModuleInstance(D3D11Journal* j, const std::string& module) : ID3D11DeviceChild(j), m_Module(module) {}
    std::string m_Module;
};

class ID3D11Module : public ID3D11DeviceChild
{
public:
    HRESULT CreateInstance(const char* nameSpace, ID3D11ModuleInstance** instance);

private:
    friend HRESULT D3DLoadModule(const void* data, size_t size, ID3D11Module** module);
    ID3D11Module(D3D11Journal* j, const std::string& name) : ID3D11DeviceChild(j), m_Name(name) {}
    std::string m_Name;
};

class ID3D11LinkingNode : public ID3D11DeviceChild
{
public:
    int GetIndex() const { return m_Index; }

private:
    friend class ID3D11FunctionLinkingGraph;
    ID3D11LinkingNode(D3D11Journal* j, int index) : ID3D11DeviceChild(j), m_Index(index) {}
    int m_Index;
};

class ID3D11FunctionLinkingGraph : public ID3D11DeviceChild
{
public:
    HRESULT SetInputSignature(const D3D11_PARAMETER_DESC* params, uint32_t count, ID3D11LinkingNode** node);
    HRESULT SetOutputSignature(const D3D11_PARAMETER_DESC* params, uint32_t count, ID3D11LinkingNode** node);
    HRESULT CallFunction(const char* nameSpace, ID3D11Module* module, const char* function, ID3D11LinkingNode** node);
    // Parameter -1 is a function's return value.
    HRESULT PassValue(ID3D11LinkingNode* source, int sourceParam, ID3D11LinkingNode* destination, int destinationParam);
    HRESULT PassValueWithSwizzle(ID3D11LinkingNode* source, int sourceParam, const char* sourceSwizzle,
                                 ID3D11LinkingNode* destination, int destinationParam, const char* destinationSwizzle);
    HRESULT CreateModuleInstance(ID3D11ModuleInstance** instance, ID3DBlob** errors);

    // The recording: node texts ("input", "output", or the function name) and
    // links "from.param->to.param" (with swizzles when given).
    const std::vector<std::string>& GetNodes() const { return m_Nodes; }
    const std::vector<std::string>& GetLinks() const { return m_Links; }

private:
    friend HRESULT D3DCreateFunctionLinkingGraph(uint32_t flags, ID3D11FunctionLinkingGraph** graph);
    using ID3D11DeviceChild::ID3D11DeviceChild;
    std::vector<std::string> m_Nodes, m_Links;
    std::vector<std::vector<std::string>> m_Signatures;
};

class ID3D11Linker : public ID3D11DeviceChild
{
public:
    HRESULT UseLibrary(ID3D11ModuleInstance* instance);
    // The layer links nothing: fails with an error text.
    HRESULT Link(ID3D11ModuleInstance* entry, const char* entryName, const char* target, uint32_t flags,
                 ID3DBlob** shader, ID3DBlob** errors);

private:
    friend HRESULT D3DCreateLinker(ID3D11Linker** linker);
    using ID3D11DeviceChild::ID3D11DeviceChild;
};

// The library's entry points ("D3DCreateLinker", "D3DLoadModule",
// "D3DCreateFunctionLinkingGraph") are found in "D3DCompiler_47.dll" only
// on a system installed with `hasShaderCompiler`.
HRESULT D3DCreateLinker(ID3D11Linker** linker);
HRESULT D3DLoadModule(const void* data, size_t size, ID3D11Module** module);
HRESULT D3DCreateFunctionLinkingGraph(uint32_t flags, ID3D11FunctionLinkingGraph** graph);
typedef HRESULT (*PFN_D3D_CREATE_LINKER)(ID3D11Linker**);
typedef HRESULT (*PFN_D3D_LOAD_MODULE)(const void*, size_t, ID3D11Module**);
typedef HRESULT (*PFN_D3D_CREATE_FUNCTION_LINKING_GRAPH)(uint32_t, ID3D11FunctionLinkingGraph**);
