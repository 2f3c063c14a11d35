/*
 * Builds Direct3D 11 vertex and pixel programs for fixed-function state by linking functions of a
 * precompiled shader library instead of compiling source text. Load must succeed first; until then
 * both link functions return an empty program. Each link function turns the state into a graph of
 * library calls, records in the program the constants those calls read, and hands the graph to
 * LinkGraph for the final bytecode. The two must agree on the values passed between the stages, so
 * their signatures are built in the same order and under the same conditions.
 */
#include "Runtime/GfxDevice/D3D11/FunctionLinkingD3D11.h"

#include <cstdio>
#include <string>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

namespace
{
// Takes the pointer by reference and clears it, so a second release does nothing and the variable
// can serve again as an out parameter, as `errors` does in LinkGraph.
template <class T> void ReleaseLinking(T*& o)
{
    if (o != nullptr)
        o->Release();
    o = nullptr;
}

// Adds a constant's place in the buffer unless an equal entry is already there. The table belongs
// to the caller and is not cleared here, so linking twice into the same program does not duplicate
// its entries. The default size of 16 bytes is one four-float vector.
void ListSlot(std::vector<BuiltinConstantSlotD3D11>& table, int param, int offset, int size = 16)
{
    const BuiltinConstantSlotD3D11 slot = {param, offset, size};
    for (const BuiltinConstantSlotD3D11& s : table)
        if (s == slot)
            return;
    table.push_back(slot);
}

// Describes one signature entry as a single-row float vector: type 3 is D3D_SVT_FLOAT and class 1
// is D3D_SVC_VECTOR. Only the name pointers are stored, so the strings must outlive the signature
// call; literals and the static tables below do.
D3D11_PARAMETER_DESC LinkParam(const char* name, const char* semantic, uint32_t columns)
{
    return {name, semantic, 3, 1, 1, columns, 0, 0, 0, 0, 0, 0};
}

// Names for up to eight texture coordinates. Vertex outputs use the "ouv" names and pixel inputs
// the "uv" names; the shared TEXCOORD semantic is what ties the two stages together.
const char* const kUV[8] = {"uv0", "uv1", "uv2", "uv3", "uv4", "uv5", "uv6", "uv7"};
const char* const kOUV[8] = {"ouv0", "ouv1", "ouv2", "ouv3", "ouv4", "ouv5", "ouv6", "ouv7"};
const char* const kTexcoord[8] = {"TEXCOORD0", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3",
                                  "TEXCOORD4", "TEXCOORD5", "TEXCOORD6", "TEXCOORD7"};

// Builds calls and links on one graph.
struct LinkGraphBuilder
{
    // Released by the link functions themselves; the destructor releases only the nodes.
    ID3D11FunctionLinkingGraph* g = nullptr;
    ID3D11Module* module = nullptr;
    std::vector<ID3D11LinkingNode*> nodes;
    // Stays set after the first failed call or link. The link functions can therefore build the
    // whole graph without checking each step, because LinkGraph tests this once at the end.
    bool failed = false;

    // Adds a call to a function of `from`, or of the default module when none is given. The node
    // is kept in the list for release by the destructor, so callers must not release it.
    ID3D11LinkingNode* Call(const std::string& function, ID3D11Module* from = nullptr)
    {
        ID3D11LinkingNode* n = nullptr;
        if (FAILED(g->CallFunction("", from ? from : module, function.c_str(), &n)) || n == nullptr)
        {
            failed = true;
            return nullptr;
        }
        nodes.push_back(n);
        return n;
    }
    void Pass(ID3D11LinkingNode* from, int fromParam, ID3D11LinkingNode* to, int toParam)
    {
        if (from == nullptr || to == nullptr || FAILED(g->PassValue(from, fromParam, to, toParam)))
            failed = true;
    }
    // The swizzle picks the source components, for example "aaaa" to spread alpha over all four;
    // the destination is always the full "rgba".
    void Pass(ID3D11LinkingNode* from, int fromParam, const char* fromSwizzle, ID3D11LinkingNode* to, int toParam)
    {
        if (from == nullptr || to == nullptr || FAILED(g->PassValueWithSwizzle(from, fromParam, fromSwizzle, to, toParam, "rgba")))
            failed = true;
    }
    // A call fed by the given values, in parameter order.
    ID3D11LinkingNode* Call(const std::string& function, std::initializer_list<std::pair<ID3D11LinkingNode*, int>> args)
    {
        // If the call fails, `n` is null and each Pass below merely marks the graph as failed
        // again.
        ID3D11LinkingNode* n = Call(function);
        int p = 0;
        for (const auto& a : args)
            Pass(a.first, a.second, n, p++);
        return n;
    }
    ~LinkGraphBuilder()
    {
        for (ID3D11LinkingNode* n : nodes)
            n->Release();
    }
};

constexpr int kReturnValue = -1; // a call's return value

// Turns a finished graph into bytecode: the graph becomes a module instance, the libraries holding
// the called functions are attached, and the linker produces the entry point "main" for the
// target. Returns an empty vector on any failure.
std::vector<uint8_t> LinkGraph(LinkGraphBuilder& graph, ID3D11ModuleInstance* library, const std::vector<ID3D11ModuleInstance*>& more,
                               const char* target, const char* moduleMessage, const char* linkMessage)
{
    FunctionLinkingLibraryD3D11& lib = FunctionLinkingLibraryD3D11::Get();
    ID3D11ModuleInstance* instance = nullptr;
    ID3DBlob* errors = nullptr;
    // When the graph has already failed, creation is skipped and `errors` stays null, so the
    // message is logged with empty text.
    if (graph.failed || FAILED(graph.g->CreateModuleInstance(&instance, &errors)) || instance == nullptr)
    {
        PrintToLog(moduleMessage, errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        ReleaseLinking(errors);
        return {};
    }
    // A successful creation may still hand back a message blob. Dropping it here frees the pointer
    // for Link to fill.
    ReleaseLinking(errors);
    ID3D11Linker* linker = nullptr;
    std::vector<uint8_t> out;
    if (SUCCEEDED(lib.createLinker(&linker)) && linker != nullptr)
    {
        // Every library instance whose functions the graph calls must be attached before Link, or
        // those calls cannot be resolved.
        linker->UseLibrary(library);
        for (ID3D11ModuleInstance* m : more)
            linker->UseLibrary(m);
        ID3DBlob* blob = nullptr;
        if (SUCCEEDED(linker->Link(instance, "main", target, 0, &blob, &errors)) && blob != nullptr)
        {
            // The bytes are copied because the blob is released below.
            const uint8_t* p = static_cast<const uint8_t*>(blob->GetBufferPointer());
            out.assign(p, p + blob->GetBufferSize());
        }
        else
        {
            // Built from pointer and size, so the text is terminated whatever the blob ends with.
            const std::string text = errors ? std::string(static_cast<const char*>(errors->GetBufferPointer()),
                                                          errors->GetBufferSize())
                                            : std::string();
            PrintToLog(linkMessage, text.c_str());
        }
        ReleaseLinking(blob);
        ReleaseLinking(errors);
    }
    ReleaseLinking(linker);
    ReleaseLinking(instance);
    return out;
}
} // namespace

FunctionLinkingLibraryD3D11& FunctionLinkingLibraryD3D11::Get()
{
    static FunctionLinkingLibraryD3D11 s_Library;
    return s_Library;
}

// Does its work only once: later calls return the first result, and a failed attempt is not
// repeated until Teardown resets the object. Objects created before a failure stay held until
// Teardown.
bool FunctionLinkingLibraryD3D11::Load(const void* libraryData, size_t librarySize, const void* const moduleData[32],
                                       const size_t moduleSizes[32])
{
    if (attempted)
        return loaded;
    attempted = true;
    handle = LoadD3D11Library("D3DCompiler_47.dll");
    if (handle == nullptr)
        return false;
    // The entry points are looked up at run time, so a machine without the compiler library just
    // gets false here instead of failing to start.
    createLinker = reinterpret_cast<PFN_D3D_CREATE_LINKER>(GetD3D11ProcAddress(handle, "D3DCreateLinker"));
    loadModule = reinterpret_cast<PFN_D3D_LOAD_MODULE>(GetD3D11ProcAddress(handle, "D3DLoadModule"));
    createGraph = reinterpret_cast<PFN_D3D_CREATE_FUNCTION_LINKING_GRAPH>(
        GetD3D11ProcAddress(handle, "D3DCreateFunctionLinkingGraph"));
    if (createLinker == nullptr || loadModule == nullptr || createGraph == nullptr)
        return false;
    HRESULT hr = loadModule(libraryData, librarySize, &library);
    if (FAILED(hr) || library == nullptr)
    {
        std::printf("DX11: Failed to load compiled library: 0x%x\n", unsigned(hr));
        return false;
    }
    // Two instances of the same library are needed because each binds a different constant buffer
    // to slot 0. The chain stops at the first failure, so `hr` holds that step's code for the
    // message.
    if (FAILED(hr = library->CreateInstance("", &vertexInstance)) ||
        FAILED(hr = vertexInstance->BindConstantBufferByName("KavioFFVertex", 0, 0)) ||
        FAILED(hr = library->CreateInstance("", &pixelInstance)) ||
        FAILED(hr = pixelInstance->BindConstantBufferByName("KavioFFPixel", 0, 0)))
    {
        std::printf("DX11: Failed to create compiled library instance: 0x%x\n", unsigned(hr));
        return false;
    }
    // The modules are four kinds of texture load times eight units, at index 8 * kind + unit.
    // Index 19 is kind 2, unit 3, so its texture and sampler go to slot 3.
    for (int i = 0; i < 32; ++i)
    {
        if (FAILED(loadModule(moduleData[i], moduleSizes[i], &textureModules[i])) || textureModules[i] == nullptr ||
            FAILED(textureModules[i]->CreateInstance("", &textureInstances[i])))
            return false;
        textureInstances[i]->BindResource(uint32_t(i % 8), uint32_t(i % 8), 1);
        textureInstances[i]->BindSampler(uint32_t(i % 8), uint32_t(i % 8), 1);
    }
    // Set only after every module is ready, so the link functions never work with a half-filled
    // table.
    loaded = true;
    return true;
}

// Releases the instances before their modules and frees the DLL last, since the code behind these
// objects lives in it. The final assignment also drops the function pointers, which would
// otherwise point into the unloaded DLL.
void FunctionLinkingLibraryD3D11::Teardown()
{
    ReleaseLinking(vertexInstance);
    ReleaseLinking(pixelInstance);
    ReleaseLinking(library);
    for (int i = 0; i < 32; ++i)
    {
        ReleaseLinking(textureInstances[i]);
        ReleaseLinking(textureModules[i]);
    }
    FreeD3D11Library(handle);
    *this = FunctionLinkingLibraryD3D11();
}

namespace
{
// Each unit has four bits naming its coordinate source, unit 0 lowest. With 0xA10, unit 0 reads 0,
// unit 1 reads 1 and unit 2 reads 10.
int LinkNibble(const FixedFunctionStateD3D11& k, int unit)
{
    return int((k.texCoordSources >> (4 * unit)) & 15);
}
// Clamps to 0-8, the size of the per-unit arrays used below.
int LinkUnits(const FixedFunctionStateD3D11& k)
{
    return k.unitCount < 0 ? 0 : k.unitCount > 8 ? 8 : k.unitCount;
}
// Relies on the four material constants having consecutive ids in the order emission, ambient,
// diffuse, specular.
constexpr int kLinkEmission = kShaderVecFFMatEmission, kLinkAmbient = kShaderVecFFMatEmission + 1,
              kLinkDiffuse = kShaderVecFFMatEmission + 2, kLinkSpecular = kShaderVecFFMatEmission + 3;
} // namespace

// Fills `p` with the matrices and constants the program reads, and returns its bytecode, or an
// empty vector on failure.
std::vector<uint8_t> LinkFixedFunctionVertexShader(const FixedFunctionStateD3D11& k, FixedFunctionProgramD3D11& p,
                                                   ConstantBuffersD3D11* buffers, ID3D11FunctionLinkingGraph** outGraph)
{
    const int cbName = ShaderPropertyName("KavioFFVertex").GetID();
    // Done before the library check, so the buffer is requested even when no program can be
    // linked.
    if (buffers != nullptr)
        buffers->Create(cbName, kFFVertexBufferSize);
    FunctionLinkingLibraryD3D11& lib = FunctionLinkingLibraryD3D11::Get();
    if (!lib.loaded)
        return {};
    LinkGraphBuilder graph;
    graph.module = lib.library;
    if (FAILED(lib.createGraph(0, &graph.g)) || graph.g == nullptr)
        return {};
    const int units = LinkUnits(k);
    const bool lights = k.lighting && k.lightCount > 0;
    // Source values 0-7 name a UV set, 8 is a sphere map, 10 the eye position, 11 the reflection
    // vector and 12 the eye normal.
    bool cubeNormal = false, reflection = false, eyeLinear = false;
    for (int i = 0; i < units; ++i)
    {
        const int n = LinkNibble(k, i);
        cubeNormal = cubeNormal || n == 12;
        reflection = reflection || n == 11 || n == 8;
        eyeLinear = eyeLinear || n == 10;
    }
    const bool specular = k.lighting && k.separateSpecular;
    // These flags keep unused inputs and calls out of the program. They must cover each other: the
    // view direction is computed from the eye position, and the reflection from the view direction
    // and the normal, so whatever sets needView must also set needEye.
    const bool needNormal = lights || cubeNormal || reflection;
    const bool needEye = lights || k.fogMode != 0 || eyeLinear || reflection;
    const bool needView = (needNormal && lights && specular) || reflection;
    p.matrices.Reset();
    p.matrices.mat[kShaderMatMVP] = {0, 4, 4, cbName};
    if (needEye || needNormal)
        p.matrices.mat[kShaderMatMV] = {64, 4, 4, cbName};

    // Input signature.
    std::vector<D3D11_PARAMETER_DESC> in = {LinkParam("vertex", "POSITION", 4)};
    // Parameter 0 is always the position. The others get the index at which they were added, and
    // -1 means the input is absent.
    int colorParam = -1, normalParam = -1, uvParam[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    if (!k.noVertexColor)
    {
        colorParam = int(in.size());
        in.push_back(LinkParam("vertexColor", "COLOR", 4));
    }
    if (needNormal)
    {
        normalParam = int(in.size());
        in.push_back(LinkParam("normal", "NORMAL", 3));
    }
    for (int i = 0; i < units; ++i)
    {
        const int n = LinkNibble(k, i);
        // Units that share a UV set share one input: sources 0, 0, 1 declare only uv0 and uv1.
        if (n < 8 && uvParam[n] < 0)
        {
            uvParam[n] = int(in.size());
            in.push_back(LinkParam(kUV[n], kTexcoord[n], 4));
        }
    }
    // The input signature acts as a node whose parameters are the vertex attributes, numbered as
    // in `in`.
    ID3D11LinkingNode* input = nullptr;
    graph.g->SetInputSignature(in.data(), uint32_t(in.size()), &input);
    graph.nodes.push_back(input);

    ID3D11LinkingNode* color;
    // Without a vertex colour, the colour comes from the constant at offset 128.
    if (colorParam < 0)
    {
        color = graph.Call("LoadVertexColorUniform");
        ListSlot(p.vertexConstants, kShaderVecFFColor, 128);
    }
    else
        color = graph.Call("LoadVertexColor", {{input, colorParam}});
    ID3D11LinkingNode *eyePos = nullptr, *eyeNormal = nullptr, *viewDir = nullptr, *refl = nullptr;
    if (needEye)
        eyePos = graph.Call("LoadEyePos", {{input, 0}});
    if (needNormal)
        eyeNormal = graph.Call("LoadEyeNormal", {{input, normalParam}});
    // The lighting functions take a view direction in either case, so lighting without specular
    // passes a zero in its place.
    if (needView)
        viewDir = graph.Call("LoadViewDir", {{eyePos, kReturnValue}});
    else if (lights)
        viewDir = graph.Call("LoadZero");
    if (reflection)
        refl = graph.Call("LoadEyeRefl", {{viewDir, kReturnValue}, {eyeNormal, kReturnValue}});
    ID3D11LinkingNode* specularNode = nullptr;
    if (k.lighting)
    {
        ListSlot(p.vertexConstants, kShaderVecLightModelAmbient, 144);
        ListSlot(p.vertexConstants, kLinkDiffuse, 672);
        ListSlot(p.vertexConstants, kLinkAmbient, 688);
        ListSlot(p.vertexConstants, kLinkSpecular, 704);
        ListSlot(p.vertexConstants, kLinkEmission, 720);
        // colorMaterial 2 takes ambient and diffuse from the vertex colour and 1 takes emission
        // from it; whatever is not replaced comes from the material constants.
        ID3D11LinkingNode* ambient = k.colorMaterial == 2 ? color : graph.Call("LoadAmbientColor");
        ID3D11LinkingNode* diffuse = k.colorMaterial == 2 ? color : graph.Call("LoadDiffuseColor");
        ID3D11LinkingNode* emission = k.colorMaterial == 1 ? color : graph.Call("LoadEmissionColor");
        ID3D11LinkingNode* amb = graph.Call("InitLightColor", {{emission, kReturnValue}, {ambient, kReturnValue}});
        // The starting value for the specular sum, and also the final one when no light is active.
        specularNode = graph.Call("LoadZero");
        if (lights)
        {
            // The cap keeps the name's suffix a single digit and the offsets inside their blocks.
            // Each block holds eight 16-byte entries, so a ninth position, at 288 + 128 = 416,
            // would land on the first attenuation.
            const int count = k.lightCount > 8 ? 8 : k.lightCount;
            for (int i = 0; i < count; ++i)
            {
                ListSlot(p.vertexConstants, kShaderVecLightPosition0 + i, 288 + 16 * i);
                ListSlot(p.vertexConstants, kShaderVecLightAtten0 + i, 416 + 16 * i);
                ListSlot(p.vertexConstants, kShaderVecLightColor0 + i, 160 + 16 * i);
                ListSlot(p.vertexConstants, kShaderVecSpotDirection0 + i, 544 + 16 * i);
            }
            // The library has one function per light count: three lights with specular call
            // "ComputeSpotLightSpec3".
            const std::string name = std::string(specular ? "ComputeSpotLightSpec" : "ComputeSpotLight") +
                                     char('0' + count);
            ID3D11LinkingNode* lit = graph.Call(name, {{eyePos, kReturnValue}, {eyeNormal, kReturnValue}, {viewDir, kReturnValue},
                                                       {diffuse, kReturnValue}, {specularNode, kReturnValue}, {amb, kReturnValue}});
            amb = lit;
            // The specular colour comes back through the call's fifth parameter.
            specularNode = graph.Call("Load3", {{lit, 4}});
        }
        color = graph.Call("LoadLightingColor", {{amb, kReturnValue}, {diffuse, kReturnValue}});
        if (specular)
            specularNode = graph.Call("ModulateSpec", {{specularNode, kReturnValue}});
    }
    color = graph.Call("Saturate4", {{color, kReturnValue}});
    if (specular)
        specularNode = graph.Call("Saturate3", {{specularNode, kReturnValue}});
    ID3D11LinkingNode* uv[8] = {};
    for (int i = 0; i < units; ++i)
    {
        const int n = LinkNibble(k, i);
        // Sources not handled below, such as 9, use the untransformed vertex position.
        std::pair<ID3D11LinkingNode*, int> source = {input, 0};
        if (n < 8)
            source = {input, uvParam[n]};
        else if (n == 10)
            source = {graph.Call("Float3to4", {{eyePos, kReturnValue}}), kReturnValue};
        else if (n == 12)
            source = {graph.Call("Float3to4", {{eyeNormal, kReturnValue}}), kReturnValue};
        else if (n == 11)
            source = {graph.Call("Float3to4", {{refl, kReturnValue}}), kReturnValue};
        else if (n == 8)
            source = {graph.Call("UVSphereMap", {{refl, kReturnValue}}), kReturnValue};
        // Unit 3's matrix starts at 736 + 192 = 928 and ends at 992, where the fog parameters
        // begin.
        if (i < 4)
            p.matrices.mat[kShaderMatTexture0 + i] = {736 + 64 * i, 4, 4, cbName};
        uv[i] = graph.Call("MultiplyUV" + std::to_string(i), {source});
    }
    // Outputs.
    std::vector<D3D11_PARAMETER_DESC> out = {LinkParam("ocolor", "COLOR0", 4)};
    if (specular)
        out.push_back(LinkParam("ospec", "COLOR1", 3));
    for (int i = 0; i < units; ++i)
        out.push_back(LinkParam(kOUV[i], kTexcoord[i], 4));
    ID3D11LinkingNode* fog = nullptr;
    // Fog is dropped once eight outputs are taken, as with colour, specular and six units. The
    // pixel side counts the same entries with the same limit, so both stages keep or drop fog
    // together.
    if (k.fogMode != 0 && out.size() < 8)
    {
        ListSlot(p.vertexConstants, kShaderVecFFFogParams, 992);
        fog = graph.Call(k.fogMode == 1 ? "FogLinear" : k.fogMode == 2 ? "FogExp" : "FogExp2", {{eyePos, kReturnValue}});
        out.push_back(LinkParam("ofog", "FOG0", 1));
    }
    ID3D11LinkingNode* position = graph.Call("TransformVertex", {{input, 0}});
    // The position comes last, so the outputs before it line up one to one with the pixel inputs,
    // which do not declare it.
    out.push_back(LinkParam("overtex", "SV_POSITION", 4));
    ID3D11LinkingNode* output = nullptr;
    graph.g->SetOutputSignature(out.data(), uint32_t(out.size()), &output);
    graph.nodes.push_back(output);
    // Values are passed by position, so this order must repeat exactly the one in which `out` was
    // filled.
    int o = 0;
    graph.Pass(color, kReturnValue, output, o++);
    if (specular)
        graph.Pass(specularNode, kReturnValue, output, o++);
    for (int i = 0; i < units; ++i)
        graph.Pass(uv[i], kReturnValue, output, o++);
    if (fog != nullptr)
        graph.Pass(fog, kReturnValue, output, o++);
    graph.Pass(position, kReturnValue, output, o++);
    std::vector<uint8_t> blob = LinkGraph(graph, lib.vertexInstance, {}, "vs_4_0",
                                          "DX11: Failed to create FF VS module: %s\n", "\nDX11: Failed to link FF VS: %s\n");
    // The caller gets its own reference and must release it. It is handed out even when linking
    // failed, but not on the early returns above, which leave the pointer untouched.
    if (outGraph != nullptr)
    {
        graph.g->AddRef();
        *outGraph = graph.g;
    }
    graph.g->Release();
    return blob;
}

namespace
{
// One combiner; answers whether it read the constant colour and its node.
bool LinkCombiner(LinkGraphBuilder& graph, int unit, uint32_t word, int channels, ID3D11LinkingNode* input,
                  ID3D11LinkingNode* previous, ID3D11LinkingNode* texture, ID3D11LinkingNode*& result)
{
    // The word holds the scale in bits 24-31, the first argument's source and operand in bits
    // 16-19, the operation in bits 8-15 and the second argument in bits 0-3. For example,
    // 0x00010100 is CombModulate of the texture and the previous colour.
    int op = int((word >> 8) & 0xFF);
    int sources[3] = {int((word >> 16) & 3), int(word & 3), 0};
    int operands[3] = {int((word >> 18) & 3), int((word >> 2) & 3), 0};
    // With bit 7 set, the operation byte also encodes a third argument. For 0xA9, the low bits
    // give source 1 (the texture), the operand works out as (8 | 4) >> 2 = 3, one minus alpha, and
    // bits 5-6 give index 1, CombMulAdd. The forced 4 makes this operand always 1 or 3, so it
    // reads alpha.
    if (op & 0x80)
    {
        sources[2] = op & 3;
        operands[2] = (((op & 0x18) | 4) >> 2) & 3;
        static const int kThree[4] = {5, 8, 10, 9};
        op = kThree[(op >> 5) & 3];
    }
    else
        op &= 7;
    result = nullptr;
    // A dot product has no separate alpha form. The null result tells the caller to keep the
    // colour combiner's output whole.
    if ((op == 6 || op == 7) && channels == 2)
        return false;
    static const char* const kNames[11] = {"CombReplace", "CombModulate", "CombAdd", "CombAddSigned",
                                           "CombSubtract", "CombLerp", "CombDot3", "CombDot3rgba",
                                           "CombMulAdd", "CombMulSub", "CombMulAddSigned"};
    // Argument counts, indexed by operation in step with kNames.
    static const int kArgs[11] = {1, 2, 2, 2, 2, 3, 2, 2, 3, 3, 3};
    bool constant = false;
    std::pair<ID3D11LinkingNode*, int> args[3];
    for (int a = 0; a < kArgs[op]; ++a)
    {
        std::pair<ID3D11LinkingNode*, int> s;
        switch (sources[a])
        {
        // The first unit has no previous result and starts from the vertex colour.
        case 0: s = previous ? std::make_pair(previous, kReturnValue) : std::make_pair(input, 0); break;
        case 1: s = {texture, kReturnValue}; break;
        case 2:
            s = {graph.Call("LoadConstantColor" + std::to_string(unit)), kReturnValue};
            constant = true;
            break;
        default: s = {input, 0}; break;
        }
        // A swizzle cannot invert a value, so operands 2 and 3 go through an extra OneMinus4 call;
        // bit 0 chooses alpha over colour. The swizzle is applied on the way in, which is why the
        // loop below passes these arguments on unchanged.
        if (operands[a] >= 2)
        {
            ID3D11LinkingNode* one = graph.Call("OneMinus4");
            graph.Pass(s.first, s.second, (operands[a] & 1) ? "aaaa" : "rgba", one, 0);
            s = {one, kReturnValue};
            args[a] = s;
            continue;
        }
        args[a] = s;
    }
    ID3D11LinkingNode* call = graph.Call(kNames[op]);
    for (int a = 0; a < kArgs[op]; ++a)
    {
        // The third argument is read as alpha even when its operand is 0, as happens for operation
        // 5 without bit 7.
        const bool alpha = operands[a] == 1 || (a == 2);
        if (operands[a] >= 2)
            graph.Pass(args[a].first, args[a].second, call, a);
        else
            graph.Pass(args[a].first, args[a].second, alpha ? "aaaa" : "rgba", call, a);
    }
    result = call;
    const int scale = int(word >> 24);
    // Only 2 and 4 add a scaling call; other values leave the result as it is.
    if (scale == 2 || scale == 4)
        result = graph.Call(scale == 2 ? "Scale2" : "Scale4", {{call, kReturnValue}});
    return constant;
}
} // namespace

// Pixel counterpart of the vertex link: starts from the interpolated colour, runs one combiner per
// unit, then applies alpha test, specular and fog in that order.
std::vector<uint8_t> LinkFixedFunctionPixelShader(const FixedFunctionStateD3D11& k, FixedFunctionProgramD3D11& p,
                                                  ConstantBuffersD3D11* buffers, ID3D11FunctionLinkingGraph** outGraph)
{
    const int cbName = ShaderPropertyName("KavioFFPixel").GetID();
    if (buffers != nullptr)
        buffers->Create(cbName, kFFPixelBufferSize);
    FunctionLinkingLibraryD3D11& lib = FunctionLinkingLibraryD3D11::Get();
    if (!lib.loaded)
        return {};
    LinkGraphBuilder graph;
    graph.module = lib.library;
    if (FAILED(lib.createGraph(0, &graph.g)) || graph.g == nullptr)
        return {};
    const int units = LinkUnits(k);
    const bool specular = k.lighting && k.separateSpecular;
    std::vector<D3D11_PARAMETER_DESC> in = {LinkParam("icolor", "COLOR0", 4)};
    const int specParam = specular ? int(in.size()) : -1;
    if (specular)
        in.push_back(LinkParam("ispec", "COLOR1", 3));
    // Index of the first texture coordinate: 1, or 2 when specular sits in between.
    const int uvFirst = int(in.size());
    for (int i = 0; i < units; ++i)
        in.push_back(LinkParam(kUV[i], kTexcoord[i], 4));
    int fogParam = -1;
    if (k.fogMode != 0 && in.size() < 8)
    {
        fogParam = int(in.size());
        in.push_back(LinkParam("ifog", "FOG0", 1));
    }
    ID3D11LinkingNode* input = nullptr;
    graph.g->SetInputSignature(in.data(), uint32_t(in.size()), &input);
    graph.nodes.push_back(input);
    std::vector<ID3D11ModuleInstance*> textureLibraries;
    ID3D11LinkingNode* color = nullptr;
    // Without units there is no combiner result, so the input colour is wrapped in a call to give
    // the later steps a node with a return value.
    if (units == 0)
        color = graph.Call("LoadVertexColor", {{input, 0}});
    for (int i = 0; i < units; ++i)
    {
        const uint32_t bit = 1u << i;
        // When a unit is flagged in several masks, volume wins over cube and cube over projective.
        // A cube map on unit 2 uses entry 8 * 3 + 2 = 26.
        const int kind = (k.volumeUnits & bit) ? 2 : (k.cubeUnits & bit) ? 3 : (k.projectiveUnits & bit) ? 1 : 0;
        // The call is resolved against the module while the linker needs its instance, so both
        // must come from the same index.
        textureLibraries.push_back(lib.textureInstances[8 * kind + i]);
        ID3D11LinkingNode* texture = graph.Call("LoadTex" + std::to_string(i), lib.textureModules[8 * kind + i]);
        graph.Pass(input, uvFirst + i, texture, 0);
        const uint32_t colorWord = uint32_t(k.colorCombiners[i]), alphaWord = uint32_t(k.alphaCombiners[i]);
        ID3D11LinkingNode* result = nullptr;
        bool constant;
        // Equal words need just one combiner for all four channels; otherwise colour and alpha are
        // computed apart and merged.
        if (colorWord == alphaWord)
            constant = LinkCombiner(graph, i, colorWord, 0, input, color, texture, result);
        else
        {
            ID3D11LinkingNode* alpha = nullptr;
            constant = LinkCombiner(graph, i, colorWord, 1, input, color, texture, result);
            // The call stands before `||` so that it always runs. The other way round, a constant
            // in the colour combiner would skip the alpha combiner.
            constant = LinkCombiner(graph, i, alphaWord, 2, input, color, texture, alpha) || constant;
            if (alpha != nullptr)
                result = graph.Call("CombineAlpha", {{result, kReturnValue}, {alpha, kReturnValue}});
        }
        if (constant)
            ListSlot(p.pixelConstants, kShaderVecFFTextureEnvColor0 + i, 16 * i);
        // Becomes the "previous" source of the next unit.
        color = result;
    }
    // Values outside 1-7 add no test. The test sees the combiners' result, before specular and fog
    // are added.
    if (k.alphaTest >= 1 && k.alphaTest <= 7)
    {
        ListSlot(p.pixelConstants, kShaderVecFFAlphaTestRef, 128, 4);
        static const char* const kTests[8] = {"", "AlphaTestNever", "AlphaTestLess", "AlphaTestEqual", "AlphaTestLEqual",
                                              "AlphaTestGreater", "AlphaTestNotEqual", "AlphaTestGEqual"};
        color = graph.Call(kTests[k.alphaTest], {{color, kReturnValue}});
    }
    if (specParam >= 0)
        color = graph.Call("AddSpec", {{color, kReturnValue}, {input, specParam}});
    if (fogParam >= 0)
    {
        ListSlot(p.pixelConstants, kShaderVecFFFogColor, 144);
        color = graph.Call("ApplyFog", {{color, kReturnValue}, {input, fogParam}});
    }
    const D3D11_PARAMETER_DESC outParam = LinkParam("ocolor", "SV_Target", 4);
    ID3D11LinkingNode* output = nullptr;
    graph.g->SetOutputSignature(&outParam, 1, &output);
    graph.nodes.push_back(output);
    graph.Pass(color, kReturnValue, output, 0);
    std::vector<uint8_t> blob = LinkGraph(graph, lib.pixelInstance, textureLibraries, "ps_4_0",
                                          "DX11: Failed to create FF PS module: %s\n", "\nDX11: Failed to link FF PS: %s\n");
    if (outGraph != nullptr)
    {
        graph.g->AddRef();
        *outGraph = graph.g;
    }
    graph.g->Release();
    return blob;
}
