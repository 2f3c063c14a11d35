// The recording function-linking graph and the linker that links nothing.

#include "PlatformLayers/Direct3D11/D3DCompiler.h"

namespace
{
// Looked up on each call, so the entry points follow whichever system is installed at that moment.
// Null means none is, and they then fail with their output set to null. Objects made here keep the
// pointer, so the system must outlive them.
D3D11Journal* Journal()
{
    D3D11System* s = GetD3D11System();
    return s ? &s->journal : nullptr;
}
} // namespace

HRESULT D3DCreateLinker(ID3D11Linker** linker)
{
    *linker = nullptr;
    if (Journal() == nullptr)
        return E_INVALIDARG;
    *linker = new ID3D11Linker(Journal());
    return S_OK;
}

// Empty or null data is refused before anything is recorded. The bytes are not parsed, so any
// non-empty block loads.
HRESULT D3DLoadModule(const void* data, size_t size, ID3D11Module** module)
{
    *module = nullptr;
    if (Journal() == nullptr || data == nullptr || size == 0)
        return E_INVALIDARG;
    // The model's modules are named by their bytes (tests give text).
    *module = new ID3D11Module(Journal(), std::string(static_cast<const char*>(data), size));
    // Only the size is recorded here; the name shows up later in the lines of the module's
    // instances.
    Journal()->Add("D3DLoadModule " + std::to_string(size));
    return S_OK;
}

HRESULT D3DCreateFunctionLinkingGraph(uint32_t, ID3D11FunctionLinkingGraph** graph)
{
    *graph = nullptr;
    if (Journal() == nullptr)
        return E_INVALIDARG;
    *graph = new ID3D11FunctionLinkingGraph(Journal());
    return S_OK;
}

// The instance copies the module's name and keeps no link to the module.
HRESULT ID3D11Module::CreateInstance(const char*, ID3D11ModuleInstance** instance)
{
    *instance = new ID3D11ModuleInstance(m_Journal, m_Name);
    return S_OK;
}

// Binding changes no state in the instance; the journal line is its whole effect. The name must
// not be null, since it is appended as a C string.
HRESULT ID3D11ModuleInstance::BindConstantBufferByName(const char* name, uint32_t slot, uint32_t offset)
{
    m_Journal->Add("BindConstantBufferByName " + m_Module + " " + name + " " + std::to_string(slot) + " " +
                   std::to_string(offset));
    return S_OK;
}

HRESULT ID3D11ModuleInstance::BindResource(uint32_t source, uint32_t destination, uint32_t count)
{
    m_Journal->Add("BindResource " + m_Module + " " + std::to_string(source) + " " + std::to_string(destination) +
                   " " + std::to_string(count));
    return S_OK;
}

HRESULT ID3D11ModuleInstance::BindSampler(uint32_t source, uint32_t destination, uint32_t count)
{
    m_Journal->Add("BindSampler " + m_Module + " " + std::to_string(source) + " " + std::to_string(destination) +
                   " " + std::to_string(count));
    return S_OK;
}

namespace
{
// Parameters are joined by single spaces as name:semantic:columns, so a four-column "pos" and a
// two-column "uv" give "pos:POSITION:4 uv:TEXCOORD:2". Both strings of each parameter must be
// non-null.
std::string Signature(const D3D11_PARAMETER_DESC* params, uint32_t count)
{
    std::string s;
    for (uint32_t i = 0; i < count; ++i)
        s += std::string(i ? " " : "") + params[i].Name + ":" + params[i].SemanticName + ":" +
             std::to_string(params[i].Columns);
    return s;
}
} // namespace

// The node takes the list's size before its text is appended, so its index is the text's position
// in GetNodes(). Appending first would shift each index by one. SetOutputSignature and
// CallFunction keep the same order.
HRESULT ID3D11FunctionLinkingGraph::SetInputSignature(const D3D11_PARAMETER_DESC* params, uint32_t count,
                                                      ID3D11LinkingNode** node)
{
    *node = new ID3D11LinkingNode(m_Journal, int(m_Nodes.size()));
    m_Nodes.push_back("input " + Signature(params, count));
    return S_OK;
}

// Shares the numbering with inputs and calls: after one input and one function, the output is node
// 2.
HRESULT ID3D11FunctionLinkingGraph::SetOutputSignature(const D3D11_PARAMETER_DESC* params, uint32_t count,
                                                       ID3D11LinkingNode** node)
{
    *node = new ID3D11LinkingNode(m_Journal, int(m_Nodes.size()));
    m_Nodes.push_back("output " + Signature(params, count));
    return S_OK;
}

// A null function name adds no node, so the indices stay without gaps. The module is not looked
// at; the text is the bare function name.
HRESULT ID3D11FunctionLinkingGraph::CallFunction(const char*, ID3D11Module*, const char* function,
                                                 ID3D11LinkingNode** node)
{
    *node = nullptr;
    if (function == nullptr)
        return E_INVALIDARG;
    *node = new ID3D11LinkingNode(m_Journal, int(m_Nodes.size()));
    m_Nodes.push_back(function);
    return S_OK;
}

// Node 0's parameter 1 passed to node 2's parameter 0 is recorded as "0.1->2.0", and a return
// value from node 1 as "1.-1->2.0". Parameter numbers are not checked against the signatures.
HRESULT ID3D11FunctionLinkingGraph::PassValue(ID3D11LinkingNode* source, int sourceParam,
                                              ID3D11LinkingNode* destination, int destinationParam)
{
    if (source == nullptr || destination == nullptr)
        return E_INVALIDARG;
    m_Links.push_back(std::to_string(source->GetIndex()) + "." + std::to_string(sourceParam) + "->" +
                      std::to_string(destination->GetIndex()) + "." + std::to_string(destinationParam));
    return S_OK;
}

// The swizzles follow the parameter numbers, as in "0.0.xyz->1.0.xyz". Both must be non-null
// strings.
HRESULT ID3D11FunctionLinkingGraph::PassValueWithSwizzle(ID3D11LinkingNode* source, int sourceParam,
                                                         const char* sourceSwizzle, ID3D11LinkingNode* destination,
                                                         int destinationParam, const char* destinationSwizzle)
{
    if (source == nullptr || destination == nullptr)
        return E_INVALIDARG;
    m_Links.push_back(std::to_string(source->GetIndex()) + "." + std::to_string(sourceParam) + "." + sourceSwizzle +
                      "->" + std::to_string(destination->GetIndex()) + "." + std::to_string(destinationParam) + "." +
                      destinationSwizzle);
    return S_OK;
}

// Succeeds whatever the graph holds, even nothing. The instance is named "graph", which is how
// UseLibrary and the bind calls show it in the journal.
HRESULT ID3D11FunctionLinkingGraph::CreateModuleInstance(ID3D11ModuleInstance** instance, ID3DBlob** errors)
{
    if (errors != nullptr)
        *errors = nullptr;
    *instance = new ID3D11ModuleInstance(m_Journal, "graph");
    return S_OK;
}

// A null instance is recorded as "null" and then refused. The linker keeps no list of its
// libraries.
HRESULT ID3D11Linker::UseLibrary(ID3D11ModuleInstance* instance)
{
    m_Journal->Add("UseLibrary " + (instance ? instance->GetModuleName() : std::string("null")));
    return instance ? S_OK : E_INVALIDARG;
}

// The attempt is recorded before it fails, so the entry name and target can be inspected; both
// must be non-null.
HRESULT ID3D11Linker::Link(ID3D11ModuleInstance*, const char* entryName, const char* target, uint32_t,
                           ID3DBlob** shader, ID3DBlob** errors)
{
    m_Journal->Add(std::string("Link ") + entryName + " " + target);
    *shader = nullptr;
    // The caller owns this blob and has to release it. Its bytes carry no terminating zero, so
    // read it by GetBufferSize().
    if (errors != nullptr)
        *errors = new ID3DBlob(m_Journal, "the layer links no graphs");
    return E_FAIL;
}
