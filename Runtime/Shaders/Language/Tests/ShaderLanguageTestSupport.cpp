/*
 * Turns what the scanner, the parser and the error list produce into plain text, so that a test
 * can compare it with an expected string. ScanText drives the scanner's begin, next and end calls
 * over one text, formats each token and hands its text back to the parser state; ScanToStrings
 * keeps just the formatted values. The tree dump descends from the shader to sub-shaders, passes
 * and sub-programs, with helpers appending indented lines to one output string. Render state is
 * compared field by field with a fresh initial state, so that differences alone are printed. The
 * wording, spacing and line order are what expected strings match, so changing them here changes
 * the outcome of tests.
 */
#include "Runtime/Shaders/Language/Tests/ShaderLanguageTestSupport.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Shaders/Language/ShaderParserState.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
std::string Number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", double(value));
    return buffer;
}

// Upper-case digits without padding, so 26 gives "0x1A". The longest result has 18 characters,
// which fits the buffer with its terminator.
std::string Hex(uint64_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "0x%" PRIX64, value);
    return buffer;
}

// Padded to eight digits, so 255 gives "0x000000FF" and words line up whatever their size.
std::string Word(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%08X", value);
    return buffer;
}

// Kinds whose value is a string that ScanText prints and then releases. A text kind left out of
// this test would print without its text, and its string would never reach FreeString.
bool IsTextToken(int code)
{
    return code == TOK_ID || code == TOK_STRING || code == TOK_BRACKETNAME;
}

// Tokens that carry an int value.
bool IsValueToken(int code)
{
    // A kind not listed here prints as its bare name, as COMBINER_ONE does. A new token with an
    // int value needs a case, or token tests compare its name and never see its number.
    switch (code)
    {
        case TOK_CULLMODE:
        case TOK_BLENDFACTOR:
        case TOK_BLENDOPVALUE:
        case TOK_TEXDIM:
        case TOK_COMBINERSOURCE:
        case TOK_TEXGENMODE:
        case TOK_CHANNEL:
        case TOK_CMPFUNC:
        case TOK_COLORMASKBITS:
        case TOK_COLORMATERIALMODE:
        case TOK_FOGMODE:
        case TOK_STENCILOP:
            return true;
        default:
            return false;
    }
}
} // namespace

// The scan functions take no handle, so the scan belongs to the process and one must end before
// another begins. The parser state is built before the scan and outlives it, because strings are
// released to it and counted on it at the end. The closing 0 is not added to the list. If the
// guard runs out, the tokens gathered so far are returned and the comparison in the test shows the
// trouble.
std::vector<ScannedToken> ScanText(const std::string& text, ShaderErrors& errors)
{
    std::vector<ScannedToken> tokens;
    ShaderParserState state(errors, kGfxRendererOpenGL);
    BeginShaderScan(text.data(), text.size());
    // A scanner that never ends would hang the test; no text here has this many.
    for (int guard = 0; guard < 100000; ++guard)
    {
        int code = NextShaderToken();
        if (code == 0)
            break;
        // Value and line describe the token just read, so both are fetched before the next call
        // moves the scanner on.
        const ShaderTokenValue& value = GetShaderTokenValue();
        ScannedToken token{code, "", GetShaderScanLine()};
        // Codes below 256 are single characters. Visible ones print quoted, so code 45 gives '-';
        // the blank, control characters and everything from 127 up print as numbers, so a vertical
        // tab gives "char 11". From 256 on the scanner's own name is used.
        if (code < 256)
            token.value = code > ' ' && code < 127 ? std::string("'") + char(code) + "'" : "char " + std::to_string(code);
        else
            token.value = GetShaderTokenName(code);
        if (IsTextToken(code))
        {
            token.value += " ";
            token.value += value.text;
            // Released once its text has been appended; swapping the two would read a string
            // already given back.
            state.FreeString(value.text);
        }
        else if (code == TOK_NUMBER)
            token.value += " " + Number(value.floatValue);
        else if (IsValueToken(code))
            token.value += " " + std::to_string(value.intValue);
        tokens.push_back(token);
    }
    EndShaderScan();
    // Each string released above must bring the count back to zero, so every scanning test also
    // checks for leaks. EXPECT is needed here: a failing ASSERT returns without a value, which
    // does not compile in a function returning a vector.
    EXPECT_EQ(0, state.GetLiveStringCount());
    return tokens;
}

std::vector<std::string> ScanToStrings(const std::string& text, ShaderErrors& errors)
{
    std::vector<std::string> result;
    // The vector returned by ScanText is bound by the range-for and lives until the loop ends, so
    // the references into it stay valid.
    for (const ScannedToken& token : ScanText(text, errors))
        result.push_back(token.value);
    return result;
}

// The dump

namespace
{
// Printing the name instead of the id keeps an expected dump independent of the number a name was
// given.
std::string PropertyName(int32_t id)
{
    return "[" + std::string(ShaderPropertyName(id).GetName()) + "]";
}

// A ref of -1 means a literal. The three forms are "4" for a literal, "[_ZTest]" for a property
// with a literal of zero, and "[_ZTest]=4" for a property that still carries a literal, so that a
// leftover number is not hidden behind the name.
std::string Value(const FloatVal& v)
{
    if (v.ref != -1)
        return v.val == 0 ? PropertyName(v.ref) : PropertyName(v.ref) + "=" + Number(v.val);
    return Number(v.val);
}

// A vector may name a property as a whole, and each component may name one too. A plain literal
// prints "(1, 0, 0, 1)", a bracket name prints "[_Color]", and a name with other components prints
// both, as in "[_Color](1, 0, 0, 1)".
std::string Color(const VectorVal& c)
{
    std::string text;
    if (c.ref != -1)
    {
        text = PropertyName(c.ref);
        // Written as a bracket name: four literal zeros.
        bool zeros = true;
        // A component with its own property counts as non-zero even when its literal is 0, since
        // leaving it out would lose that name.
        for (const FloatVal& v : c.val)
            zeros = zeros && v.ref == -1 && v.val == 0;
        if (zeros)
            return text;
    }
    text += "(";
    for (int i = 0; i < 4; ++i)
        text += (i ? ", " : "") + Value(c.val[i]);
    return text + ")";
}

// Compares exactly, without a tolerance. A value that is off in the seventh digit still counts as
// changed, although Number may print it just like the default.
bool Same(const FloatVal& a, const FloatVal& b)
{
    return a.val == b.val && a.ref == b.ref;
}

// The reference of the whole vector counts beside the four components, so naming a property is a
// change even if all the literals match.
bool Same(const VectorVal& a, const VectorVal& b)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!Same(a.val[i], b.val[i]))
            return false;
    }
    return a.ref == b.ref;
}

bool Same(const ShaderStencilOps& a, const ShaderStencilOps& b)
{
    return Same(a.pass, b.pass) && Same(a.fail, b.fail) && Same(a.zFail, b.zFail) && Same(a.comp, b.comp);
}

// Both key and value are ids in the tag registry, so both are looked up there. The registry must
// still hold them: after ClearShaderTags the ids would print as "<unknown tag>". Entries follow
// the map's own order, and an empty map gives "{}".
std::string Tags(const ShaderTagMap& tags)
{
    std::string text = "{";
    bool first = true;
    for (const auto& tag : tags)
    {
        text += first ? "" : " ";
        text += std::string(GetShaderTagName(tag.first)) + "=" + GetShaderTagName(tag.second);
        first = false;
    }
    return text + "}";
}

// Lists pairs by rising target, not in the order they were bound. Source 3 bound to target 4 gives
// "{3->4} sources=0x8". The source mask is printed apart because a merge can leave a bit in it for
// a channel that no pair uses any more.
std::string Channels(const ShaderChannelBindings& channels)
{
    std::string text = "{";
    bool first = true;
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        // The mask decides what is bound; the source entry of an unbound target holds no channel
        // to print.
        if (!(channels.targetMask & (1u << target)))
            continue;
        text += first ? "" : " ";
        text += std::to_string(channels.sources[target]) + "->" + std::to_string(target);
        first = false;
    }
    return text + "} sources=" + Hex(channels.sourceMask);
}

std::string Stencil(const ShaderStencilOps& ops)
{
    return "pass=" + Value(ops.pass) + " fail=" + Value(ops.fail) + " zfail=" + Value(ops.zFail) +
           " comp=" + Value(ops.comp);
}

// Every line ends with a line feed, the last one included, so an expected dump has to end with one
// too.
void Line(std::string& out, const std::string& indent, const std::string& text)
{
    out += indent + text + "\n";
}

// Nothing is escaped. A program source with line feeds runs over several lines of the dump, and
// those after the first carry no indent.
std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

// Serves both a sub-program and each of its constant buffers; the indent passed in shows which of
// them owns a parameter. An int parameter _B at index 1 with one component prints "value int 1 _B
// 1".
void DumpValues(std::string& out, const std::string& indent,
                const std::vector<ShaderParseSubProgram::ValueParameter>& values,
                const std::vector<ShaderParseSubProgram::MatrixParameter>& matrices)
{
    // Indexed by the parameter's kind, so the order must follow that enum, and a new kind needs an
    // entry or the lookup runs past the end.
    static const char* const kKinds[] = {"float", "int", "bool"};
    for (const auto& v : values)
    {
        Line(out, indent, std::string("value ") + kKinds[v.kind] + " " + std::to_string(v.index) + " " + v.name + " " +
                              std::to_string(v.componentCount));
    }
    for (const auto& m : matrices)
        Line(out, indent, "matrix " + std::to_string(m.index) + " " + m.name + " " + std::to_string(m.rowCount));
}

// The source line is printed even for an empty source, while a zero mask prints no line. Lists
// keep the order in which the record holds them.
void DumpSubProgram(std::string& out, const std::string& indent, const ShaderParseSubProgram& program)
{
    Line(out, indent, "subprogram");
    std::string inner = indent + "  ";
    Line(out, inner, "source " + Quote(program.source));
    if (program.keywordMask)
        Line(out, inner, "keywords " + Hex(program.keywordMask));
    if (program.channels.targetMask)
        Line(out, inner, "channels " + Channels(program.channels));
    DumpValues(out, inner, program.values, program.matrices);
    for (const auto& t : program.textures)
    {
        Line(out, inner, "texture " + std::to_string(t.index) + " " + t.name + " " + std::to_string(t.dimension) +
                             " sampler " + std::to_string(t.samplerIndex));
    }
    for (const auto& cb : program.constantBuffers)
    {
        Line(out, inner, "cbuffer " + cb.name + " " + std::to_string(cb.size));
        // Indented one step deeper than the buffer's own line, which tells its parameters from
        // those of the sub-program.
        DumpValues(out, inner + "  ", cb.values, cb.matrices);
    }
    for (const auto& b : program.constantBufferBindings)
        Line(out, inner, "bindcb " + b.name + " " + std::to_string(b.index));
    for (const auto& b : program.buffers)
        Line(out, inner, "buffer " + std::to_string(b.index) + " " + b.name);
}

// The kind field tells which derived type the reference really is, and each static_cast relies on
// it. Use passes and grab passes are one line each and return early.
void DumpPass(std::string& out, const std::string& indent, const ShaderParsePassBase& base)
{
    if (base.kind == ShaderParsePassBase::kUsePass)
    {
        Line(out, indent, "usepass " + Quote(static_cast<const ShaderParseUsePass&>(base).name));
        return;
    }
    if (base.kind == ShaderParsePassBase::kGrabPass)
    {
        const ShaderParseGrabPass& grab = static_cast<const ShaderParseGrabPass&>(base);
        std::string text = "grabpass";
        // Each part is printed just when set and carries its label, so a grab pass with a texture
        // name alone cannot be taken for one with a pass name.
        if (!grab.name.empty())
            text += " name=" + Quote(grab.name);
        if (!grab.textureName.empty())
            text += " texture=" + Quote(grab.textureName);
        if (!grab.tags.empty())
            text += " tags=" + Tags(grab.tags);
        Line(out, indent, text);
        return;
    }
    // Whatever was not caught above is taken for an ordinary pass. A new kind has to be handled
    // before this cast, which is unchecked.
    const ShaderParsePass& pass = static_cast<const ShaderParsePass&>(base);
    Line(out, indent, "pass");
    std::string inner = indent + "  ";
    // Gives an empty string when the state equals the initial one, so such a pass shows no state
    // lines.
    out += DumpShaderState(pass.state, inner);
    for (const ShaderTextureStage& stage : pass.stages)
    {
        std::string text = "stage " + PropertyName(stage.texture);
        // Both combiner words are printed as soon as one differs from its default, so the first
        // number is always colour and the second alpha.
        if (stage.colorCombiner != ShaderTextureStage::kDefaultColorCombiner ||
            stage.alphaCombiner != ShaderTextureStage::kDefaultAlphaCombiner)
            text += " combine " + Word(stage.colorCombiner) + " " + Word(stage.alphaCombiner);
        if (stage.matrix != -1)
            text += " matrix " + PropertyName(stage.matrix);
        // The flag decides, not the colour, so a constant colour of four zeros still shows as
        // "constant (0, 0, 0, 0)".
        if (stage.hasConstantColor)
            text += " constant " + Color(stage.constantColor);
        Line(out, inner, text);
    }
    // Indexed by shader type. Too many entries fail to compile, but a type added to the enum
    // without a name here leaves a null pointer, which must not be appended to a string.
    static const char* const kTypes[kShaderTypeCount] = {"", "vp", "fp", "gp", "hp", "dp"};
    for (int type = 0; type < kShaderTypeCount; ++type)
    {
        // A null list means the pass has no program of this type. A list that exists but is empty
        // still prints its "program" line with nothing below it.
        if (!pass.programs[type])
            continue;
        Line(out, inner, std::string("program ") + kTypes[type]);
        for (const ShaderParseSubProgram& program : *pass.programs[type])
            DumpSubProgram(out, inner + "  ", program);
    }
}
} // namespace

// Each field is compared with the initial state and printed when it differs. Setting a field to
// its default therefore leaves no trace, and the lines follow the order of the code below, not
// that of the shader text. A field added to the state stays invisible to tests until it gets a
// comparison here.
std::string DumpShaderState(const ShaderState& s, const std::string& indent)
{
    const ShaderState d = MakeInitialShaderState();
    std::string out;
    if (s.name != d.name)
        Line(out, indent, "name " + Quote(s.name));
    if (!Same(s.zTest, d.zTest))
        Line(out, indent, "ztest " + Value(s.zTest));
    if (!Same(s.zWrite, d.zWrite))
        Line(out, indent, "zwrite " + Value(s.zWrite));
    // Fields that belong together share one line, printed whole if either differs. A changed
    // reference value thus shows beside the function it applies to, even if that is still the
    // default.
    if (!Same(s.alphaTestFunc, d.alphaTestFunc) || !Same(s.alphaTestRef, d.alphaTestRef))
        Line(out, indent, "alphatest " + Value(s.alphaTestFunc) + " " + Value(s.alphaTestRef));
    if (!Same(s.shininess, d.shininess))
        Line(out, indent, "shininess " + Value(s.shininess));
    if (!Same(s.cull, d.cull))
        Line(out, indent, "cull " + Value(s.cull));
    if (!Same(s.offsetFactor, d.offsetFactor) || !Same(s.offsetUnits, d.offsetUnits))
        Line(out, indent, "offset " + Value(s.offsetFactor) + " " + Value(s.offsetUnits));
    // A plain flag, not a FloatVal, so it cannot name a property and prints as a word.
    if (s.lighting != d.lighting)
        Line(out, indent, std::string("lighting ") + (s.lighting ? "on" : "off"));
    if (!Same(s.alphaToMask, d.alphaToMask))
        Line(out, indent, "alphatomask " + Value(s.alphaToMask));
    // All four factors are printed when one of them differs, so that the position of a number
    // tells which factor it is.
    if (!Same(s.srcBlend, d.srcBlend) || !Same(s.destBlend, d.destBlend) || !Same(s.srcBlendAlpha, d.srcBlendAlpha) ||
        !Same(s.destBlendAlpha, d.destBlendAlpha))
    {
        Line(out, indent, "blend " + Value(s.srcBlend) + " " + Value(s.destBlend) + " " + Value(s.srcBlendAlpha) + " " +
                              Value(s.destBlendAlpha));
    }
    if (!Same(s.blendOp, d.blendOp) || !Same(s.blendOpAlpha, d.blendOpAlpha))
        Line(out, indent, "blendop " + Value(s.blendOp) + " " + Value(s.blendOpAlpha));
    if (!Same(s.colorMask, d.colorMask))
        Line(out, indent, "colormask " + Value(s.colorMask));
    if (!Same(s.color, d.color))
        Line(out, indent, "color " + Color(s.color));
    if (!Same(s.matDiffuse, d.matDiffuse))
        Line(out, indent, "diffuse " + Color(s.matDiffuse));
    if (!Same(s.matAmbient, d.matAmbient))
        Line(out, indent, "ambient " + Color(s.matAmbient));
    if (!Same(s.matSpecular, d.matSpecular))
        Line(out, indent, "specular " + Color(s.matSpecular));
    if (!Same(s.matEmission, d.matEmission))
        Line(out, indent, "emission " + Color(s.matEmission));
    if (s.separateSpecular != d.separateSpecular)
        Line(out, indent, std::string("separatespecular ") + (s.separateSpecular ? "on" : "off"));
    // The general, front and back operations are compared apart, so a change to one face prints
    // that face's line alone.
    if (!Same(s.stencil, d.stencil))
        Line(out, indent, "stencil " + Stencil(s.stencil));
    if (!Same(s.stencilFront, d.stencilFront))
        Line(out, indent, "stencilfront " + Stencil(s.stencilFront));
    if (!Same(s.stencilBack, d.stencilBack))
        Line(out, indent, "stencilback " + Stencil(s.stencilBack));
    if (!Same(s.stencilReadMask, d.stencilReadMask) || !Same(s.stencilWriteMask, d.stencilWriteMask) ||
        !Same(s.stencilRef, d.stencilRef))
    {
        Line(out, indent, "stencilmasks read=" + Value(s.stencilReadMask) + " write=" + Value(s.stencilWriteMask) +
                              " ref=" + Value(s.stencilRef));
    }
    if (!Same(s.fogStart, d.fogStart) || !Same(s.fogEnd, d.fogEnd))
        Line(out, indent, "fogrange " + Value(s.fogStart) + " " + Value(s.fogEnd));
    if (!Same(s.fogDensity, d.fogDensity))
        Line(out, indent, "fogdensity " + Value(s.fogDensity));
    if (!Same(s.fogColor, d.fogColor))
        Line(out, indent, "fogcolor " + Color(s.fogColor));
    // Printed as the raw number, which can be negative: the scanner gives -1 for the word Global.
    if (s.fogMode != d.fogMode)
        Line(out, indent, "fogmode " + std::to_string(s.fogMode));
    if (s.gpuProgramID != d.gpuProgramID)
        Line(out, indent, "gpuprogramid " + std::to_string(s.gpuProgramID));
    if (s.colorMaterial != d.colorMaterial)
        Line(out, indent, "colormaterial " + std::to_string(s.colorMaterial));
    if (!(s.channels == d.channels))
        Line(out, indent, "channels " + Channels(s.channels));
    if (s.tags != d.tags)
        Line(out, indent, "tags " + Tags(s.tags));
    if (s.lod != d.lod)
        Line(out, indent, "lod " + std::to_string(s.lod));
    return out;
}

// Depth is shown by indent: the shader at 0, properties and sub-shaders at 2, passes at 4 and what
// a pass holds at 6. The groups come in a fixed order whatever their order in the text.
std::string DumpParseTree(const ShaderParseResult& tree)
{
    // Indexed by the property's kind, so it must keep the order of that enum and grow with it.
    static const char* const kKinds[] = {"color", "vector", "float", "range", "texture"};
    std::string out;
    Line(out, "", "shader " + Quote(tree.name));
    for (const ShaderPropertyDesc& p : tree.properties)
    {
        std::string text = "property " + p.name + " " + Quote(p.description) + " " + kKinds[p.kind];
        if (p.kind == ShaderPropertyDesc::kTexture)
        {
            text += " " + std::to_string(p.textureDimension) + " " + Quote(p.defaultTextureName);
            if (p.texGenMode)
                text += " texgen " + std::to_string(p.texGenMode);
            if (!p.textureMatrixName.empty())
                text += " matrix " + p.textureMatrixName;
        }
        else
        {
            // All four slots are printed whatever the kind, so a float property also shows what
            // its other three slots hold.
            text += " (" + Number(p.defaults[0]) + ", " + Number(p.defaults[1]) + ", " + Number(p.defaults[2]) + ", " +
                    Number(p.defaults[3]) + ")";
            // Dimension is printed for a non-texture property just when it departs from
            // kTexDimAny, which makes a stray value visible.
            if (p.textureDimension != kTexDimAny)
                text += " dimension " + std::to_string(p.textureDimension);
        }
        if (p.flags)
            text += " flags " + std::to_string(p.flags);
        for (const std::string& attribute : p.attributes)
            text += " [" + attribute + "]";
        Line(out, "  ", text);
    }
    for (const auto& subShader : tree.subShaders)
    {
        std::string text = "subshader";
        // A level of 0 prints nothing, so a sub-shader that states 0 looks the same as one that
        // states none.
        if (subShader->lod)
            text += " lod " + std::to_string(subShader->lod);
        if (!subShader->tags.empty())
            text += " tags " + Tags(subShader->tags);
        Line(out, "  ", text);
        for (const auto& pass : subShader->passes)
            DumpPass(out, "    ", *pass);
    }
    if (!tree.fallback.empty())
        Line(out, "  ", "fallback " + Quote(tree.fallback));
    // Kept apart from the name, so three cases can be told apart: a named fallback, one switched
    // off, and none given. The two checks are independent, and both lines appear if both are set.
    if (tree.fallbackOff)
        Line(out, "  ", "fallback off");
    if (!tree.customEditor.empty())
        Line(out, "  ", "customeditor " + Quote(tree.customEditor));
    for (const auto& dependency : tree.dependencies)
        Line(out, "  ", "dependency " + Quote(dependency.first) + " " + Quote(dependency.second));
    return out;
}

// Records come in the list's own order, which is errors before warnings, then line, then message.
// Expected strings follow that order and not the order of the Add calls.
std::string DumpErrors(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderError& error : errors.GetErrors())
        out += std::string(error.warning ? "warning: " : "") + error.message + " @" + std::to_string(error.line) + "\n";
    return out;
}
