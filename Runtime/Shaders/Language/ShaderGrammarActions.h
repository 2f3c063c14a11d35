#pragma once

// What the grammar's reductions do (private to ShaderGrammar.y). Each takes
// ownership of the texts and lists handed to it: texts go back to the
// temporary-string allocator, lists are moved into the tree and deleted.
// A sub-program record may be null: the body of a sub-program for another API
// is parsed and its items discarded.

#include <cstdint>

#include "Runtime/Shaders/Language/ShaderParseTree.h"
#include "Runtime/Shaders/Language/ShaderParserState.h"

typedef std::vector<std::string> ShaderParseTextList;

inline ShaderParserState& State() { return ShaderParserState::Current(); }
inline ShaderParseResult& Root() { return State().Root(); }

// Texts
void FreeText(char* text);
std::string TakeText(char* text);
std::string TakeUpperText(char* text);
// A number written where an int is meant, truncated toward zero and held to
// the int range (a text may write any number of digits).
int TruncateNumber(float number);

// Values
int32_t PropertyID(char* name);
FloatVal PropertyVal(char* name);
VectorVal PropertyColor(char* name);
VectorVal TakeColor(VectorVal* color);

// Top level
void SetShaderName(const char* name);
void MoveProperties(std::vector<ShaderPropertyDesc>* properties);
void AppendSubShader(ShaderParseSubShader* subShader);
void SetFallback(char* name);
void AddDependency(char* name, char* shaderName);
void PushState();
void PopState();
ShaderParseSubShader* MakeSubShader(ShaderParsePassList* passes);
void AppendPass(ShaderParsePassList& passes, ShaderParsePassBase* pass);
ShaderParsePassBase* MakePass(std::vector<ShaderTextureStage>* stages);
ShaderParsePassBase* MakeUsePass(char* name);

// Properties
void AddVectorProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                       char* description, int kind, const VectorVal& value);
void AddFloatProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                      char* description, float value);
void AddRangeProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                      char* description, float minimum, float maximum, float value);
void AddTextureProperty(std::vector<ShaderPropertyDesc>& list, ShaderParseTextList* attributes, char* name,
                        char* description, int dimension, char* defaultTexture, ShaderPropertyDesc* options);

// State commands
void AddTags(ShaderTagMap& tags, ShaderTagMap* list);
void SetTag(ShaderTagMap& tags, char* name, char* value);
void AddChannelBinding(ShaderChannelBindings& bindings, char* sourceName, int target);
void SetBlend(const FloatVal& src, const FloatVal& dst, const FloatVal& srcAlpha, const FloatVal& dstAlpha);
void CloseMaterialBlock();
void CloseFogBlock();
void CloseStencilBlock();

// Texture stages: the alpha bits forced into the first and last source bytes
// of a separate alpha combiner.
const uint32_t kCombinerAlphaBits = 0x00040004;
int CombinerWord(int scale, int first, int operation, int second);

// Programs
void BeginNamedSubProgram(const char* name);
void EndSubProgram(ShaderParseSubProgramList& list, ShaderParseSubProgram* record);
void CloseProgram(char* type, ShaderParseSubProgramList* list);
void SetProgramSource(ShaderParseSubProgram* record, char* source);
void AddProgramBinding(ShaderParseSubProgram* record, char* sourceName, int target);
void AddProgramValue(ShaderParseSubProgram* record, ShaderParseSubProgram::ValueKind kind, float index, char* name,
                     float componentCount);
void AddProgramMatrix(ShaderParseSubProgram* record, float index, char* name, float rowCount);
void AddProgramTexture(ShaderParseSubProgram* record, int index, char* name, int dimension, int sampler);
void SetProgramKeywords(ShaderParseSubProgram* record, ShaderParseTextList* keywords);
void AddProgramConstantBuffer(ShaderParseSubProgram* record, char* name, float size);
void AddProgramConstantBufferBinding(ShaderParseSubProgram* record, char* name, float index);
void AddProgramBuffer(ShaderParseSubProgram* record, float index, char* name);

// The parser (generated): 0 success, 1 syntax error, 2 memory exhausted.
int ParseShader();
