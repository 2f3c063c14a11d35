/*
 * Builds the parse tree from the grammar's reductions: the functions add finished pieces to the
 * root, to a list still being filled or to the render state on top of the parser's stack. Inner
 * pieces come first. Closed programs wait in the parser state by type until MakePass moves them
 * into a pass, the passes gather in a list that MakeSubShader takes over, and AppendSubShader
 * hands the result to the root. Pushes and pops of the state must pair up, and MakePass and the
 * functions closing material, fog and stencil blocks do their own pop.
 */
#include "Runtime/Shaders/Language/ShaderGrammarActions.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/ParseShaderText.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubProgramFilter.h"

// Texts

void FreeText(char* text)
{
    State().FreeString(text);
}

// The copy is made before the text goes back to the allocator, so the result outlives it. The
// pointer must not be null and must not be used afterwards.
std::string TakeText(char* text)
{
    std::string result(text);
    FreeText(text);
    return result;
}

std::string TakeUpperText(char* text)
{
    return ToUpper(TakeText(text));
}

// Converting a float outside the int range is undefined in C++, so the limits are handled before
// the cast: 3.9 gives 3, -3.9 gives -3 and 1e20 gives INT_MAX.
int TruncateNumber(float number)
{
    // Only NaN differs from itself; it would also slip through both range tests below.
    if (!(number == number))
        return 0;
    // The bound is 2^31 because a float cannot hold INT_MAX exactly; the largest float below it,
    // 2147483520, still converts.
    if (number >= 2147483648.0f)
        return INT_MAX;
    if (number <= -2147483648.0f)
        return INT_MIN;
    return int(number);
}

// Values

int32_t PropertyID(char* name)
{
    // The id must be looked up before the text is freed.
    int32_t id = ShaderPropertyName(name).GetID();
    FreeText(name);
    return id;
}

FloatVal PropertyVal(char* name)
{
    return FloatVal{0, PropertyID(name)};
}

VectorVal PropertyColor(char* name)
{
    // The four components keep ref -1; the property is named only by the colour's own ref.
    VectorVal color = LiteralColor(0, 0, 0, 0);
    color.ref = PropertyID(name);
    return color;
}

VectorVal TakeColor(VectorVal* color)
{
    std::unique_ptr<VectorVal> owned(color);
    return *owned;
}

// Top level

void SetShaderName(const char* name)
{
    Root().name = name;
    SetLastParsedShaderName(name);
}

void MoveProperties(std::vector<ShaderPropertyDesc>* properties)
{
    if (properties)
        Root().properties = std::move(*properties);
}

void AppendSubShader(ShaderParseSubShader* subShader)
{
    Root().subShaders.emplace_back(subShader);
}

void SetFallback(char* name)
{
    Root().fallback = TakeText(name);
}

void AddDependency(char* name, char* shaderName)
{
    // Taken in a statement of its own, the first text is surely freed before the second; the order
    // in which call arguments are evaluated is not fixed.
    std::string first = TakeText(name);
    Root().dependencies.emplace_back(std::move(first), TakeText(shaderName));
}

void PushState()
{
    State().PushState();
}

void PopState()
{
    State().PopState();
}

// Tags and LOD are copied from the top state, so this has to run while the sub-shader's own state
// is still there. Unlike MakePass it does not pop it.
ShaderParseSubShader* MakeSubShader(ShaderParsePassList* passes)
{
    std::unique_ptr<ShaderParsePassList> owned(passes);
    ShaderParseSubShader* subShader = new ShaderParseSubShader();
    subShader->passes = std::move(*owned);
    subShader->tags = State().Top().tags;
    subShader->lod = State().Top().lod;
    return subShader;
}

void AppendPass(ShaderParsePassList& passes, ShaderParsePassBase* pass)
{
    passes.emplace_back(pass);
}

ShaderParsePassBase* MakePass(std::vector<ShaderTextureStage>* stages)
{
    std::unique_ptr<std::vector<ShaderTextureStage>> owned(stages);
    ShaderParsePass* pass = new ShaderParsePass();
    // The state is copied whole before the pop below discards it, so later commands cannot change
    // a finished pass.
    pass->state = State().Top();
    pass->stages = std::move(*owned);
    for (int type = 0; type < kShaderTypeCount; ++type)
        pass->programs[type] = std::move(State().programs[type]);
    // Leaves no program behind for the next pass, where CloseProgram would take it for a
    // duplicate.
    State().ClearPrograms();
    State().PopState();
    return pass;
}

ShaderParsePassBase* MakeUsePass(char* name)
{
    ShaderParseUsePass* pass = new ShaderParseUsePass();
    pass->name = TakeText(name);
    return pass;
}

// Properties

namespace
{
// Shared start of the property declarations. The returned reference points into the list and holds
// only until the next property is added.
ShaderPropertyDesc& AddProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                                char* description, int kind)
{
    std::unique_ptr<ShaderParseTextList> owned(attributes);
    ShaderPropertyDesc& desc = list.emplace_back();
    desc.name = TakeText(name);
    desc.description = TakeText(description);
    desc.kind = kind;
    for (std::string& attribute : *owned)
    {
        // The two flag names match in any letter case and become bits; other attributes are kept
        // as texts in their written order.
        if (StrICmp(attribute.c_str(), "HideInInspector") == 0)
            desc.flags |= ShaderPropertyDesc::kHideInInspector;
        else if (StrICmp(attribute.c_str(), "PerRendererData") == 0)
            desc.flags |= ShaderPropertyDesc::kPerRendererData;
        else
            desc.attributes.push_back(std::move(attribute));
    }
    return desc;
}
} // namespace

void AddVectorProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                       char* description, int kind, const VectorVal& value)
{
    ShaderPropertyDesc& desc = AddProperty(list, attributes, name, description, kind);
    // Just the numbers are kept; a default has no room for a property reference.
    for (int i = 0; i < 4; ++i)
        desc.defaults[i] = value.val[i].val;
}

void AddFloatProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                      char* description, float value)
{
    ShaderPropertyDesc& desc = AddProperty(list, attributes, name, description, ShaderPropertyDesc::kFloat);
    desc.defaults[0] = value;
}

void AddRangeProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                      char* description, float minimum, float maximum, float value)
{
    ShaderPropertyDesc& desc = AddProperty(list, attributes, name, description, ShaderPropertyDesc::kRange);
    desc.defaults[0] = value;
    desc.defaults[1] = minimum;
    desc.defaults[2] = maximum;
}

void AddTextureProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                        char* description, int dimension, char* defaultTexture, ShaderPropertyDesc* options)
{
    std::unique_ptr<ShaderPropertyDesc> owned(options);
    ShaderPropertyDesc& desc = AddProperty(list, attributes, name, description, ShaderPropertyDesc::kTexture);
    desc.defaultTextureName = TakeText(defaultTexture);
    desc.textureDimension = dimension;
    // Options may be null, and the descriptor's own defaults then stand. Only these two fields are
    // read from them.
    if (owned)
    {
        desc.texGenMode = owned->texGenMode;
        desc.textureMatrixName = std::move(owned->textureMatrixName);
    }
}

// State commands

void AddTags(ShaderTagMap& tags, ShaderTagMap* list)
{
    std::unique_ptr<ShaderTagMap> owned(list);
    // Inherited and earlier tags win.
    for (const auto& tag : *owned)
        tags.insert(tag);
}

void SetTag(ShaderTagMap& tags, char* name, char* value)
{
    int32_t nameID = GetShaderTagID(name);
    int32_t valueID = GetShaderTagID(value);
    FreeText(name);
    FreeText(value);
    // Assignment lets a repeated name overwrite the earlier value, whereas AddTags keeps what the
    // target map already has.
    tags[nameID] = valueID;
}

void AddChannelBinding(ShaderChannelBindings& bindings, char* sourceName, int target)
{
    int source = ParseVertexChannelName(sourceName);
    FreeText(sourceName);
    if (IsValidChannelBinding(source, target, State().GetErrors(), GetShaderScanLine()))
        bindings.Bind(source, target);
}

// All four factors are written each time, so alpha factors from an earlier command never survive a
// new one.
void SetBlend(const FloatVal& src, const FloatVal& dst, const FloatVal& srcAlpha, const FloatVal& dstAlpha)
{
    ShaderState& state = State().Top();
    state.srcBlend = src;
    state.destBlend = dst;
    state.srcBlendAlpha = srcAlpha;
    state.destBlendAlpha = dstAlpha;
}

namespace
{
// A material, fog or stencil block copies its own fields into the state it
// was opened in, then pops.
template <class CopyDown>
void CloseBlock(CopyDown copyDown)
{
    // Copying must come before the pop, which destroys the block's record. At least two states
    // must be on the stack, and whatever the callback does not copy is lost with the block.
    copyDown(State().Top(), State().BelowTop());
    State().PopState();
}
} // namespace

void CloseMaterialBlock()
{
    CloseBlock([](const ShaderState& block, ShaderState& below) {
        below.matAmbient = block.matAmbient;
        below.matDiffuse = block.matDiffuse;
        below.matSpecular = block.matSpecular;
        below.matEmission = block.matEmission;
        below.shininess = block.shininess;
    });
}

void CloseFogBlock()
{
    CloseBlock([](const ShaderState& block, ShaderState& below) {
        below.fogColor = block.fogColor;
        below.fogMode = block.fogMode;
        below.fogDensity = block.fogDensity;
        below.fogStart = block.fogStart;
        below.fogEnd = block.fogEnd;
    });
}

void CloseStencilBlock()
{
    CloseBlock([](const ShaderState& block, ShaderState& below) {
        below.stencilRef = block.stencilRef;
        below.stencilReadMask = block.stencilReadMask;
        below.stencilWriteMask = block.stencilWriteMask;
        below.stencil = block.stencil;
        below.stencilFront = block.stencilFront;
        below.stencilBack = block.stencilBack;
    });
}

// Packs one byte per argument, so each must lie in 0..255 or it spills into its neighbour. Scale
// 1, first 1, operation 0, second 0 gives 0x01010000, the default colour combiner. The unsigned
// casts keep the shift by 24 clear of signed overflow.
int CombinerWord(int scale, int first, int operation, int second)
{
    return int(uint32_t(scale) << 24 | uint32_t(first) << 16 | uint32_t(operation) << 8 | uint32_t(second));
}

// Programs

namespace
{
// Indexed by program type. Entry 0 is null and must not reach strcmp, which is why the search
// starts at kShaderVertex.
const char* const kProgramTypeNames[kShaderTypeCount] = {nullptr, "vp", "fp", "gp", "hp", "dp"};

int ProgramType(const char* text)
{
    for (int type = kShaderVertex; type < kShaderTypeCount; ++type)
    {
        if (std::strcmp(text, kProgramTypeNames[type]) == 0)
            return type;
    }
    return kShaderNone;
}
} // namespace

// The flag stays set until EndSubProgram clears it.
void BeginNamedSubProgram(const char* name)
{
    State().skipSubProgram = ShouldSkipSubProgram(State().GetRendererKind(), name);
}

// A null record adds nothing, but the skip flag is still cleared so that the next sub-program
// starts afresh.
void EndSubProgram(ShaderParseSubProgramList& list, ShaderParseSubProgram* record)
{
    std::unique_ptr<ShaderParseSubProgram> owned(record);
    if (owned)
        list.push_back(std::move(*owned));
    State().skipSubProgram = false;
}

void CloseProgram(char* typeText, ShaderParseSubProgramList* list)
{
    // Owning the list from the start frees it on the early return for an unknown type.
    std::unique_ptr<ShaderParseSubProgramList> owned(list);
    std::string typeName = TakeText(typeText);
    int type = ProgramType(typeName.c_str());
    if (type == kShaderNone)
    {
        State().AddError("Shader program had errors");
        return;
    }
    // A second program of one type is reported, and its list then replaces the first.
    if (State().programs[type])
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Shader program of type '%s' already exists", typeName.c_str());
        State().AddError(message);
    }
    State().programs[type] = std::move(owned);
}

void SetProgramSource(ShaderParseSubProgram* record, char* source)
{
    if (record)
        record->source = source;
    // Freed outside the test, because a skipped sub-program's text has been allocated all the
    // same.
    FreeText(source);
}

void AddProgramBinding(ShaderParseSubProgram* record, char* sourceName, int target)
{
    if (record)
        record->channels.Bind(ParseVertexChannelName(sourceName), target);
    FreeText(sourceName);
}

void AddProgramValue(ShaderParseSubProgram* record, ShaderParseSubProgram::ValueKind kind, float index, char* name,
                     float componentCount)
{
    // Index and count arrive as floats from the number token and are cut to ints here; the name
    // goes last, unlike in this function's own parameters.
    if (record)
        record->AddValue(kind, TruncateNumber(index), TruncateNumber(componentCount), name);
    FreeText(name);
}

void AddProgramMatrix(ShaderParseSubProgram* record, float index, char* name, float rowCount)
{
    if (record)
        record->AddMatrix(TruncateNumber(index), TruncateNumber(rowCount), name);
    FreeText(name);
}

void AddProgramTexture(ShaderParseSubProgram* record, int index, char* name, int dimension, int sampler)
{
    if (record)
        record->AddTexture(index, name, dimension, sampler);
    FreeText(name);
}

void SetProgramKeywords(ShaderParseSubProgram* record, ShaderParseTextList* keywords)
{
    std::unique_ptr<ShaderParseTextList> owned(keywords);
    // Assigns the mask rather than adding to it, so a later keyword list replaces an earlier one.
    if (record)
        record->keywordMask = ShaderKeywordSet::FromNames(*owned).GetMask();
}

void AddProgramConstantBuffer(ShaderParseSubProgram* record, char* name, float size)
{
    if (record)
        record->AddConstantBuffer(name, TruncateNumber(size));
    FreeText(name);
}

void AddProgramConstantBufferBinding(ShaderParseSubProgram* record, char* name, float index)
{
    if (record)
        record->AddConstantBufferBinding(name, TruncateNumber(index));
    FreeText(name);
}

void AddProgramBuffer(ShaderParseSubProgram* record, float index, char* name)
{
    if (record)
        record->AddBuffer(TruncateNumber(index), name);
    FreeText(name);
}
