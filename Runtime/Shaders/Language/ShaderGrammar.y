/*
 * The shader language's grammar (bison, LALR(1)), from the scanner's tokens
 * to the parse tree of ShaderParseTree.h.
 *
 * The parser is bison's own machine: default reductions, a stack of 200
 * entries that doubles when full up to 10,000, "syntax error" and "memory
 * exhausted" reported through ReportParseError, results 0, 1 and 2. There are
 * no error productions: the first token without an action ends the parse.
 *
 * State commands write into the top record of the parser state's stack; a
 * block pushes a copy when it opens and pops it when it closes, so inherited
 * state is a copy of the enclosing block's (see ShaderParserState.h). The
 * order of the reductions matters: the shader's name is set before its
 * properties are read, program slots are per pass, a material, fog or
 * stencil block copies its fields down before it pops.
 *
 * Memory: every text the scanner hands over (identifiers, strings, bracket
 * names) belongs to the parse's temporary-string allocator and is given back
 * by the action that consumes it; lists and records are owned by the stack
 * entry holding them until an action moves them into the tree. When the
 * parse aborts, bison's clean-up pops the stack and the destructors below
 * free what each entry held. A mid-rule action therefore never frees or
 * takes what an earlier symbol of its rule holds (that symbol is still on
 * the stack): it copies or moves the contents, and the rule's final action
 * frees the holder.
 */

%require "3.8"
%define api.prefix {ShaderLang}
%define api.token.prefix {TOK_}
%define parse.error simple
%expect 0
%token-table

%code requires {
#include <string>
#include <vector>

#include "Runtime/Shaders/Language/ShaderParseTree.h"

typedef std::vector<std::string> ShaderParseTextList;
}

%code {
#include "Runtime/Shaders/Language/ShaderGrammarActions.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"

// The parser's stack lives in labelled memory; no alloca.
#define YYSTACK_USE_ALLOCA 0
#define YYMALLOC(size) KAVIO_MALLOC_NULL(kMemShader, size)
#define YYFREE(ptr) KAVIO_FREE(kMemShader, ptr)

static int ShaderLanglex(SHADERLANGSTYPE* value)
{
    int token = NextShaderToken();
    *value = GetShaderTokenValue();
    return token;
}

static void ShaderLangerror(const char* message)
{
    ReportParseError(message);
}
}

%define api.pure full

%union {
    int intValue;
    float floatValue;
    char* text;
    FloatVal value;
    VectorVal* color; // colours are rare: a pointer keeps every stack entry one word
    ShaderParseTextList* texts;
    std::vector<ShaderPropertyDesc>* properties;
    ShaderPropertyDesc* textureOptions;
    ShaderTagMap* tags;
    ShaderChannelBindings* bindings;
    ShaderParseSubShader* subShader;
    ShaderParsePassList* passes;
    ShaderParsePassBase* pass;
    ShaderParseGrabPass* grabPass;
    std::vector<ShaderTextureStage>* stages;
    ShaderTextureStage* stage;
    ShaderParseSubProgramList* subPrograms;
    ShaderParseSubProgram* subProgram;
}

%token <text> ID STRING BRACKETNAME
%token <floatValue> NUMBER
%token PROPERTIES RANGE BIND BINDCHANNELS TAGS LOD SHADER SUBSHADER CATEGORY FALLBACK DEPENDENCY CUSTOMEDITOR
%token ON OFF SEPARATESPECULAR OFFSET NAME ZWRITE ZTEST ALPHATEST FOG STENCIL COLORMASK ALPHATOMASK CULL
%token <intValue> CULLMODE
%token MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS BLEND BLENDOP
%token <intValue> BLENDFACTOR BLENDOPVALUE
%token COLORMATERIAL COLOR LIGHTING PASS GRABPASS USEPASS PROGRAM SUBPROGRAM GPUPROGRAMID
%token SETTEXTURE FLOAT VECTOR MATRIX KEYWORDS CONSTBUFFER BINDCB SETBUFFER
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL
%token <intValue> TEXDIM
%token CONSTANTCOLOR COMBINE COMBINER_ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token <intValue> COMBINERSOURCE TEXGENMODE CHANNEL CMPFUNC COLORMASKBITS COLORMATERIALMODE FOGMODE STENCILOP
%token MODE DENSITY
%token REF READMASK WRITEMASK COMP COMPFRONT COMPBACK STENCIL_PASS FAIL ZFAIL
%token PASSFRONT FAILFRONT ZFAILFRONT PASSBACK FAILBACK ZFAILBACK

%type <properties> properties property_list
%type <texts> attributes keyword_list
%type <textureOptions> texture_options
%type <color> vector_literal color
%type <value> value factor operation colour_mask compare stencil_op cull_mode switch_value
%type <intValue> on_off source scale combiner_op combiner
%type <tags> tag_list
%type <bindings> bindings
%type <subShader> subshader
%type <passes> pass_list
%type <pass> pass
%type <grabPass> grab_settings
%type <stages> texture_stages
%type <stage> texture_stage stage_settings
%type <subPrograms> subprograms
%type <subProgram> subprogram_items

%destructor { FreeText($$); } <text>
%destructor { delete $$; } <color> <texts> <properties> <textureOptions> <tags> <bindings> <subShader> <passes> <pass>
%destructor { delete $$; } <grabPass> <stages> <stage> <subPrograms> <subProgram>

%start shader

%%

/* Shader and top level */

shader
    : SHADER STRING '{' { SetShaderName($2); } properties { MoveProperties($5); } shader_body '}'
        { FreeText($2); delete $5; }
    ;

shader_body
    : %empty
    | shader_body category
    | shader_body subshader { AppendSubShader($2); }
    | shader_body fallback
    | shader_body custom_editor
    ;

category
    : CATEGORY '{' { PushState(); } state_list shader_body '}' { PopState(); }
    ;

subshader
    : SUBSHADER '{' { PushState(); } pass_list '}' { $$ = MakeSubShader($4); PopState(); }
    ;

fallback
    : FALLBACK STRING { SetFallback($2); }
    | FALLBACK STRING ',' NUMBER { SetFallback($2); }
    | FALLBACK OFF { Root().fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING { AddDependency($2, $4); }
    ;

custom_editor
    : CUSTOMEDITOR STRING { Root().customEditor = TakeText($2); }
    ;

pass_list
    : state_list pass { $$ = new ShaderParsePassList(); AppendPass(*$$, $2); }
    | pass_list state_list pass { $$ = $1; AppendPass(*$$, $3); }
    ;

pass
    : PASS '{' { PushState(); State().ClearPrograms(); } state_list texture_stages '}' { $$ = MakePass($5); }
    | GRABPASS '{' grab_settings '}' { $$ = $3; }
    | USEPASS STRING { $$ = MakeUsePass($2); }
    ;

grab_settings
    : %empty { $$ = new ShaderParseGrabPass(); }
    | grab_settings TAGS '{' tag_list '}' { $$ = $1; $$->tags = std::move(*$4); delete $4; }
    | grab_settings NAME STRING { $$ = $1; $$->name = TakeUpperText($3); }
    | grab_settings STRING { $$ = $1; $$->textureName = TakeText($2); }
    ;

/* Properties */

properties
    : %empty { $$ = nullptr; }
    | PROPERTIES '{' property_list '}' { $$ = $3; }
    ;

property_list
    : %empty { $$ = new std::vector<ShaderPropertyDesc>(); }
    | property_list attributes ID '(' STRING ',' COLOR ')' '=' vector_literal
        { $$ = $1; AddVectorProperty(*$$, $2, $3, $5, ShaderPropertyDesc::kColor, TakeColor($10)); }
    | property_list attributes ID '(' STRING ',' FLOAT ')' '=' vector_literal
        { $$ = $1; AddVectorProperty(*$$, $2, $3, $5, ShaderPropertyDesc::kVector, TakeColor($10)); }
    | property_list attributes ID '(' STRING ',' VECTOR ')' '=' vector_literal
        { $$ = $1; AddVectorProperty(*$$, $2, $3, $5, ShaderPropertyDesc::kVector, TakeColor($10)); }
    | property_list attributes ID '(' STRING ',' FLOAT ')' '=' NUMBER
        { $$ = $1; AddFloatProperty(*$$, $2, $3, $5, $10); }
    | property_list attributes ID '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        { $$ = $1; AddRangeProperty(*$$, $2, $3, $5, $9, $11, $15); }
    | property_list attributes ID '(' STRING ',' TEXDIM ')' '=' STRING
        { $$ = $1; AddTextureProperty(*$$, $2, $3, $5, $7, $10, nullptr); }
    | property_list attributes ID '(' STRING ',' TEXDIM ')' '=' STRING '{' texture_options '}'
        { $$ = $1; AddTextureProperty(*$$, $2, $3, $5, $7, $10, $12); }
    ;

attributes
    : %empty { $$ = new ShaderParseTextList(); }
    | attributes BRACKETNAME { $$ = $1; $$->push_back(TakeText($2)); }
    ;

texture_options
    : %empty { $$ = new ShaderPropertyDesc(); }
    | texture_options TEXDIM { $$ = $1; }
    | texture_options TEXGEN TEXGENMODE { $$ = $1; $$->texGenMode = $3; }
    | texture_options MATRIX BRACKETNAME { $$ = $1; $$->textureMatrixName = TakeText($3); }
    | texture_options LIGHTMAPMODE { $$ = $1; }
    ;

vector_literal
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = new VectorVal(LiteralColor($2, $4, $6, $8)); }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = new VectorVal(LiteralColor($2, $4, $6, 1)); }
    ;

/* State commands */

state_list
    : %empty
    | state_list state
    ;

state
    : LOD NUMBER { State().Top().lod = TruncateNumber($2); }
    | NAME STRING { State().Top().name = TakeUpperText($2); }
    | TAGS '{' tag_list '}' { AddTags(State().Top().tags, $3); }
    | BINDCHANNELS '{' bindings '}' { State().Top().channels.Merge(*$3); delete $3; }
    | MATERIAL '{' material '}' { CloseMaterialBlock(); }
    | FOG '{' fog '}' { CloseFogBlock(); }
    | COLOR color { State().Top().color = TakeColor($2); }
    | LIGHTING on_off { State().Top().lighting = $2 != 0; }
    | ALPHATOMASK switch_value { State().Top().alphaToMask = $2; }
    | ZTEST compare { State().Top().zTest = $2; }
    | ZTEST ON { State().Top().zTest = LiteralVal(4); }
    | ZTEST OFF { State().Top().zTest = LiteralVal(0); }
    | ZWRITE switch_value { State().Top().zWrite = $2; }
    | COLORMATERIAL COLORMATERIALMODE { State().Top().colorMaterial = $2; }
    | COLORMASK colour_mask { State().Top().colorMask = $2; }
    | ALPHATEST compare value { State().Top().alphaTestFunc = $2; State().Top().alphaTestRef = $3; }
    | ALPHATEST ON value { State().Top().alphaTestFunc = LiteralVal(4); State().Top().alphaTestRef = $3; }
    | ALPHATEST OFF { State().Top().alphaTestFunc = LiteralVal(0); }
    | CULL cull_mode { State().Top().cull = $2; }
    | CULL OFF { State().Top().cull = LiteralVal(0); }
    | BLEND factor factor ',' factor factor { SetBlend($2, $3, $5, $6); }
    | BLEND factor factor { SetBlend($2, $3, $2, $3); }
    | BLEND OFF { SetBlend(LiteralVal(1), LiteralVal(0), LiteralVal(1), LiteralVal(0)); }
    | BLENDOP operation ',' operation { State().Top().blendOp = $2; State().Top().blendOpAlpha = $4; }
    | BLENDOP operation { State().Top().blendOp = $2; State().Top().blendOpAlpha = $2; }
    | STENCIL '{' stencil '}' { CloseStencilBlock(); }
    | SEPARATESPECULAR on_off { State().Top().separateSpecular = $2 != 0; }
    | OFFSET value ',' value { State().Top().offsetFactor = $2; State().Top().offsetUnits = $4; }
    | GPUPROGRAMID NUMBER { State().Top().gpuProgramID = TruncateNumber($2); }
    | PROGRAM STRING '{' subprograms '}' { CloseProgram($2, $4); }
    ;

tag_list
    : %empty { $$ = new ShaderTagMap(); }
    | tag_list ID '=' ID { $$ = $1; SetTag(*$$, $2, $4); }
    | tag_list STRING '=' STRING { $$ = $1; SetTag(*$$, $2, $4); }
    ;

bindings
    : BIND STRING ',' CHANNEL { $$ = new ShaderChannelBindings(); AddChannelBinding(*$$, $2, $4); }
    | bindings BIND STRING ',' CHANNEL { $$ = $1; AddChannelBinding(*$$, $3, $5); }
    ;

material
    : %empty { PushState(); }
    | material AMBIENT color { State().Top().matAmbient = TakeColor($3); }
    | material DIFFUSE color { State().Top().matDiffuse = TakeColor($3); }
    | material SPECULAR color { State().Top().matSpecular = TakeColor($3); }
    | material EMISSION color { State().Top().matEmission = TakeColor($3); }
    | material SHININESS value { State().Top().shininess = $3; }
    ;

fog
    : %empty { PushState(); }
    | fog COLOR color { State().Top().fogColor = TakeColor($3); }
    | fog MODE FOGMODE { State().Top().fogMode = $3; }
    | fog DENSITY value { State().Top().fogDensity = $3; }
    | fog RANGE value ',' value { State().Top().fogStart = $3; State().Top().fogEnd = $5; }
    ;

stencil
    : %empty { PushState(); }
    | stencil REF value { State().Top().stencilRef = $3; }
    | stencil READMASK value { State().Top().stencilReadMask = $3; }
    | stencil WRITEMASK value { State().Top().stencilWriteMask = $3; }
    | stencil COMP compare { State().Top().stencil.comp = $3; }
    | stencil STENCIL_PASS stencil_op { State().Top().stencil.pass = $3; }
    | stencil FAIL stencil_op { State().Top().stencil.fail = $3; }
    | stencil ZFAIL stencil_op { State().Top().stencil.zFail = $3; }
    | stencil COMPFRONT compare { State().Top().stencilFront.comp = $3; }
    | stencil PASSFRONT stencil_op { State().Top().stencilFront.pass = $3; }
    | stencil FAILFRONT stencil_op { State().Top().stencilFront.fail = $3; }
    | stencil ZFAILFRONT stencil_op { State().Top().stencilFront.zFail = $3; }
    | stencil COMPBACK compare { State().Top().stencilBack.comp = $3; }
    | stencil PASSBACK stencil_op { State().Top().stencilBack.pass = $3; }
    | stencil FAILBACK stencil_op { State().Top().stencilBack.fail = $3; }
    | stencil ZFAILBACK stencil_op { State().Top().stencilBack.zFail = $3; }
    ;

/* Values */

value
    : NUMBER { $$ = LiteralVal($1); }
    | BRACKETNAME { $$ = PropertyVal($1); }
    ;

factor
    : BRACKETNAME { $$ = PropertyVal($1); }
    | BLENDFACTOR { $$ = LiteralVal(float($1)); }
    ;

operation
    : BRACKETNAME { $$ = PropertyVal($1); }
    | BLENDOPVALUE { $$ = LiteralVal(float($1)); }
    ;

colour_mask
    : BRACKETNAME { $$ = PropertyVal($1); }
    | COLORMASKBITS { $$ = LiteralVal(float($1)); }
    | OFF { $$ = LiteralVal(0); }
    ;

compare
    : BRACKETNAME { $$ = PropertyVal($1); }
    | CMPFUNC { $$ = LiteralVal(float($1)); }
    ;

stencil_op
    : BRACKETNAME { $$ = PropertyVal($1); }
    | STENCILOP { $$ = LiteralVal(float($1)); }
    ;

cull_mode
    : BRACKETNAME { $$ = PropertyVal($1); }
    | CULLMODE { $$ = LiteralVal(float($1)); }
    ;

switch_value
    : BRACKETNAME { $$ = PropertyVal($1); }
    | ON { $$ = LiteralVal(1); }
    | OFF { $$ = LiteralVal(0); }
    ;

on_off
    : ON { $$ = 1; }
    | OFF { $$ = 0; }
    ;

color
    : '(' value ',' value ',' value ',' value ')' { $$ = new VectorVal{{$2, $4, $6, $8}, -1}; }
    | '(' value ',' value ',' value ')' { $$ = new VectorVal{{$2, $4, $6, LiteralVal(1)}, -1}; }
    | BRACKETNAME { $$ = new VectorVal(PropertyColor($1)); }
    ;

/* Texture stages */

texture_stages
    : %empty { $$ = new std::vector<ShaderTextureStage>(); }
    | texture_stages texture_stage { $$ = $1; $$->push_back(*$2); delete $2; }
    ;

texture_stage
    : SETTEXTURE BRACKETNAME { $$ = new ShaderTextureStage(); $$->texture = PropertyID($2); }
    | SETTEXTURE BRACKETNAME '{' stage_settings '}' { $$ = $4; $$->texture = PropertyID($2); }
    ;

stage_settings
    : %empty { $$ = new ShaderTextureStage(); }
    | stage_settings CONSTANTCOLOR color { $$ = $1; $$->constantColor = TakeColor($3); $$->hasConstantColor = true; }
    | stage_settings COMBINE combiner { $$ = $1; $$->colorCombiner = $$->alphaCombiner = uint32_t($3); }
    | stage_settings COMBINE combiner ',' combiner
        { $$ = $1; $$->colorCombiner = uint32_t($3); $$->alphaCombiner = uint32_t($5) | kCombinerAlphaBits; }
    | stage_settings MATRIX BRACKETNAME { $$ = $1; $$->matrix = PropertyID($3); }
    ;

combiner
    : source combiner_op source scale { $$ = CombinerWord($4, $1, $2, $3); }
    | source scale { $$ = CombinerWord($2, $1, 0, 0); }
    | source '*' source scale { $$ = CombinerWord($4, $1, 1, $3); }
    | source '*' source '+' source scale { $$ = CombinerWord($6, $1, 0xA0 | $3, $5); }
    | source '*' source '+' '-' source scale { $$ = CombinerWord($7, $1, 0xC0 | $3, $6); }
    | source '*' source '-' source scale { $$ = CombinerWord($6, $1, 0xE0 | $3, $5); }
    ;

source
    : COMBINERSOURCE { $$ = $1; }
    | COMBINER_ONE '-' COMBINERSOURCE { $$ = $3 | 8; }
    ;

scale
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

combiner_op
    : '+' { $$ = 2; }
    | '+' '-' { $$ = 3; }
    | '-' { $$ = 4; }
    | DOT3 { $$ = 6; }
    | DOT3RGBA { $$ = 7; }
    | LERP '(' COMBINERSOURCE ')' { $$ = 0x80 | $3; }
    ;

/* Programs */

subprograms
    : %empty { $$ = new ShaderParseSubProgramList(); }
    | subprograms SUBPROGRAM STRING '{' { BeginNamedSubProgram($3); } subprogram_items '}'
        { $$ = $1; EndSubProgram(*$$, $6); FreeText($3); }
    | subprograms SUBPROGRAM '{' subprogram_items '}' { $$ = $1; EndSubProgram(*$$, $4); }
    ;

subprogram_items
    : %empty { $$ = State().skipSubProgram ? nullptr : new ShaderParseSubProgram(); }
    | subprogram_items STRING { $$ = $1; SetProgramSource($$, $2); }
    | subprogram_items BIND STRING CHANNEL { $$ = $1; AddProgramBinding($$, $3, $4); }
    | subprogram_items FLOAT NUMBER BRACKETNAME
        { $$ = $1; AddProgramValue($$, ShaderParseSubProgram::kValueFloat, $3, $4, 1); }
    | subprogram_items VECTOR NUMBER BRACKETNAME
        { $$ = $1; AddProgramValue($$, ShaderParseSubProgram::kValueFloat, $3, $4, 4); }
    | subprogram_items VECTOR NUMBER BRACKETNAME NUMBER
        { $$ = $1; AddProgramValue($$, ShaderParseSubProgram::kValueFloat, $3, $4, $5); }
    | subprogram_items SCALARINT NUMBER BRACKETNAME
        { $$ = $1; AddProgramValue($$, ShaderParseSubProgram::kValueInt, $3, $4, 1); }
    | subprogram_items VECTORINT NUMBER BRACKETNAME NUMBER
        { $$ = $1; AddProgramValue($$, ShaderParseSubProgram::kValueInt, $3, $4, $5); }
    | subprogram_items SCALARBOOL NUMBER BRACKETNAME
        { $$ = $1; AddProgramValue($$, ShaderParseSubProgram::kValueBool, $3, $4, 1); }
    | subprogram_items VECTORBOOL NUMBER BRACKETNAME NUMBER
        { $$ = $1; AddProgramValue($$, ShaderParseSubProgram::kValueBool, $3, $4, $5); }
    | subprogram_items MATRIX NUMBER BRACKETNAME { $$ = $1; AddProgramMatrix($$, $3, $4, 4); }
    | subprogram_items MATRIX NUMBER BRACKETNAME NUMBER { $$ = $1; AddProgramMatrix($$, $3, $4, $5); }
    | subprogram_items SETTEXTURE NUMBER BRACKETNAME TEXDIM NUMBER
        { $$ = $1; AddProgramTexture($$, TruncateNumber($3), $4, $5, TruncateNumber($6)); }
    | subprogram_items SETTEXTURE NUMBER BRACKETNAME TEXDIM
        { $$ = $1; AddProgramTexture($$, TruncateNumber($3), $4, $5, TruncateNumber($3)); }
    | subprogram_items SETTEXTURE BRACKETNAME TEXDIM
        { $$ = $1; int index = $$ ? int($$->textures.size()) : 0; AddProgramTexture($$, index, $3, $4, index); }
    | subprogram_items KEYWORDS '{' keyword_list '}' { $$ = $1; SetProgramKeywords($$, $4); }
    | subprogram_items CONSTBUFFER STRING NUMBER { $$ = $1; AddProgramConstantBuffer($$, $3, $4); }
    | subprogram_items BINDCB STRING NUMBER { $$ = $1; AddProgramConstantBufferBinding($$, $3, $4); }
    | subprogram_items SETBUFFER NUMBER BRACKETNAME { $$ = $1; AddProgramBuffer($$, $3, $4); }
    ;

keyword_list
    : %empty { $$ = new ShaderParseTextList(); }
    | keyword_list STRING { $$ = $1; $$->push_back(TakeText($2)); }
    ;

%%

int ParseShader()
{
    return ShaderLangparse();
}

const char* GetShaderTokenName(int token)
{
    return yytname[YYTRANSLATE(token)];
}
