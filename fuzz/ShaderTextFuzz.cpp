// Drives the shader-language parser (ParseShaderText: scanner, grammar,
// parse tree) and the pass runtime built on it (ParsedShader::CreateFromText:
// sub-shaders, passes, program variants, state resolution, the support
// check) with arbitrary bytes, many parses in one process.
//
// The whole input is the text, so the seeds (the authored corpus of the
// language's tests) parse as written; the renderer kind, which chooses the
// named sub-programs kept, and the Direct3D 11 feature level come from the
// input's length. Besides memory safety the target checks the parse's
// promises: no parse is left running, every text the scanner handed out was
// given back (by the actions, or by the clean-up of an aborted parse), a
// failed parse reported a "Parse error: " entry, and after every failed parse
// a fresh parse starts from the initial state with nothing carried over.
// A parsed form is built on the null device: every sub-shader it keeps has
// no more counted passes than it holds, each of its passes is applied with the shader's default sheet, its
// state is prepared for a second key, its hashes are taken, and the form is
// destroyed (the leak checker sees every pass, variant and state released).

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Shaders/Language/ShaderParserState.h"
#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "fuzz/FuzzSupport.h"

namespace
{
const int kRenderers[] = {kGfxRendererOpenGL,     kGfxRendererD3D9,       kGfxRendererD3D11,
                          kGfxRendererNull,       kGfxRendererOpenGLES20, kGfxRendererOpenGLES30};
const int kRendererCount = int(sizeof(kRenderers) / sizeof(kRenderers[0]));

bool HasParseError(const ShaderErrors& errors)
{
    for (const ShaderError& error : errors.GetErrors())
    {
        if (!error.warning && error.message.compare(0, 13, "Parse error: ") == 0)
            return true;
    }
    return false;
}

void CheckFreshParse()
{
    ShaderErrors errors;
    const char text[] = "Shader \"Fresh\" { SubShader { Pass { } } }";
    std::unique_ptr<ShaderParseResult> tree = ParseShaderText(text, sizeof(text) - 1, kGfxRendererOpenGL, errors);
    FUZZ_CHECK(tree && errors.IsEmpty());
    FUZZ_CHECK(tree->subShaders.size() == 1 && tree->subShaders[0]->passes.size() == 1);
    const ShaderParsePassBase& base = *tree->subShaders[0]->passes[0];
    FUZZ_CHECK(base.kind == ShaderParsePassBase::kPass);
    const ShaderParsePass& pass = static_cast<const ShaderParsePass&>(base);
    const ShaderState& state = pass.state;
    FUZZ_CHECK(state.zTest.val == 4 && state.zTest.ref == -1 && state.cull.val == 2 && state.colorMask.val == 15);
    FUZZ_CHECK(state.tags.empty() && state.name.empty() && state.lod == 0 && state.channels.targetMask == 0);
    for (const auto& slot : pass.programs)
        FUZZ_CHECK(!slot);
    FUZZ_CHECK(ShaderParserState::GetLastLeftoverStringCount() == 0);
}

// Uses every pass of a parsed form the way drawing does, then destroys it.
void ExerciseParsedShader(ParsedShader* parsed)
{
    FUZZ_CHECK(parsed->GetSubShaderCount() > 0);
    const PropertySheet* sheet = parsed->GetDefaultProperties();
    parsed->PrepareStateForKey(1, sheet);
    for (size_t s = 0; s < parsed->GetSubShaderCount(); ++s)
    {
        SubShader& subShader = parsed->GetSubShader(s);
        FUZZ_CHECK(subShader.GetPassCount() >= 0 && size_t(subShader.GetPassCount()) <= subShader.GetPassArraySize());
        for (size_t p = 0; p < subShader.GetPassArraySize(); ++p)
        {
            ShaderPass* pass = subShader.GetPass(p);
            FUZZ_CHECK(pass && pass->GetRefCount() > 0);
            pass->GetChannels(sheet);
            pass->ApplyPass(0, sheet, nullptr);
            pass->ApplyPass(1, sheet, nullptr);
            pass->HashProgramParameters(sheet, ShaderKeywordSet());
        }
    }
    parsed->ReleaseDeviceResources();
    KAVIO_DELETE(parsed, kMemShader);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    SetGfxDevice(CreateNullGfxDevice());
    InitializeShaderPropertyGlobals();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int s_Inputs = 0;
    // The registries only grow with the names inputs make up; start them
    // afresh now and then so a long run does not fill memory with them.
    if (++s_Inputs % 512 == 0)
    {
        CleanupShaderPropertyGlobals();
        ClearShaderTags();
        DestroyKeywordRegistry();
        CleanupShaderPropertyNames();
        InitializeShaderPropertyGlobals();
    }

    // An exact-size heap copy so any read past the end is caught.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    std::memcpy(text.get(), data, size);
    int renderer = kRenderers[size % kRendererCount];
    GetGraphicsCaps().d3d11.featureLevel = (size / kRendererCount) % 2 ? 2 : 3;

    ShaderErrors errors;
    std::unique_ptr<ShaderParseResult> tree;
    ParsedShader* parsed =
        ParsedShader::CreateFromText(text.get(), size, nullptr, false, tree, errors, renderer, nullptr);
    FUZZ_CHECK(!ShaderParserState::IsActive());
    FUZZ_CHECK(ShaderParserState::GetLastLeftoverStringCount() == 0);
    if (tree)
    {
        for (const auto& subShader : tree->subShaders)
        {
            FUZZ_CHECK(!subShader->passes.empty());
            for (const auto& pass : subShader->passes)
                FUZZ_CHECK(pass->kind >= ShaderParsePassBase::kPass && pass->kind <= ShaderParsePassBase::kGrabPass);
        }
        if (parsed)
            ExerciseParsedShader(parsed);
    }
    else
    {
        FUZZ_CHECK(!parsed && HasParseError(errors));
        CheckFreshParse();
    }
    return 0;
}
