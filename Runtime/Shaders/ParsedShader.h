#pragma once

// The runtime model of a shader, built from its parse tree: a ParsedShader
// holds its SubShaders in order of preference (the text's, then its
// fallback's), each holding its ShaderPasses. Building resolves what a pass
// needs at run time (ShaderPass.h), borrows the passes of "UsePass"
// references, appends the fallback's sub-shaders, then checks every
// sub-shader against the current device: unsupported passes are removed or
// make their sub-shader unusable, unusable sub-shaders are dropped, and a
// shader left without one yields no parsed form.
//
// Shaders named by other shaders are found through the shader objects
// (ShaderObjectsHooks.h); until those are installed none is found. Problems
// found while parsing and building are collected in the caller's error set;
// a pass or sub-shader the device cannot run is reported as two plain log
// lines ("WARNING: Shader ", then the reason).
//
// Ownership: a ParsedShader owns its sub-shaders and its default property
// sheet (a reference); a sub-shader holds one reference on each pass of its
// array. Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Shaders/Language/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderPass.h"

class PropertySheet;
class Shader;
class ShaderErrors;
struct ShaderDependencies;

class SubShader
{
public:
    SubShader();
    // Releases every pass of the array.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // Null when a "UsePass" entry borrowed no pass.
    static SubShader* CreateFromParseTree(const ShaderParseSubShader& node, ShaderDependencies* dependencies,
                                          bool baked, ShaderErrors& errors, Shader* shader);
    // A new sub-shader sharing the passes (each retained), with the same
    // pass count, tags, channel union, level of detail, shadow casting and
    // shadow pass indices; the rest as new.
    SubShader* CopyForFallback() const;
    // Checks every pass against the device (see the .cpp); false: the
    // sub-shader cannot run.
    bool CheckPasses(const PropertySheet* defaultSheet);
    // The pass goes in front (one reference taken), pass count + 1.
    void InsertDefaultPass(ShaderPass* pass);
    // Appends the pass (taking over the caller's reference), pass count + 1.
    void AppendPass(ShaderPass* pass);
    // The union of the passes' channels.
    void ComputeChannelUnion(const PropertySheet* defaultSheet);
    // What the sub-shader derives from its passes' light modes and its tags:
    // the rendering path mask, the forward-add flags, the shadow pass
    // indices, the can-cast-shadows flag (only ever cleared) and its own
    // render queue ("Undefined Queue: '...'" logged for a value that is no
    // queue). Runs at every selection of the active sub-shader.
    void ComputeTagInfo();
    // The first of the counted passes whose light mode is the one given
    // (ShaderLightMode); -1 when none.
    int FindPassWithLightMode(int lightMode) const;

    // The passes rendering code iterates: the first GetPassCount of the
    // array (an unsupported shadow pass stays in the array but is not
    // counted).
    int GetPassCount() const { return m_PassCount; }
    size_t GetPassArraySize() const { return m_Passes.size(); }
    ShaderPass* GetPass(size_t i) const { return m_Passes[i]; }
    const ShaderPassTagMap& GetTags() const { return m_Tags; }
    int GetLOD() const { return m_LOD; }
    uint32_t GetChannelUnion() const { return m_ChannelUnion; }
    const dynamic_array<int>& GetPropertyIDs() const { return m_PropertyIDs; }
    bool NeedsDefaultPass() const { return m_NeedsDefaultPass; }
    bool CanCastShadows() const { return m_CanCastShadows; }
    int GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    int GetRenderingPathMask() const { return m_RenderingPathMask; }
    int GetOwnRenderQueue() const { return m_OwnRenderQueue; }
    bool HasForwardAddPass() const { return m_HasForwardAddPass; }
    bool ForwardAddShadows() const { return m_ForwardAddShadows; }

private:
    void RemovePass(size_t i);

    dynamic_array<ShaderPass*> m_Passes;
    int m_PassCount = 0;
    ShaderPassTagMap m_Tags;
    uint32_t m_ChannelUnion = 0;
    dynamic_array<int> m_PropertyIDs;
    int m_LOD = 0;
    // Filled by the tag information of the shader objects' step.
    int m_RenderingPathMask = 0;
    bool m_HasForwardAddPass = false;
    bool m_ForwardAddShadows = false;
    bool m_NeedsDefaultPass = false;
    bool m_CanCastShadows = true;
    int m_ShadowCasterPass = -1;
    int m_ShadowCollectorPass = -1;
    int m_OwnRenderQueue = -1;
};

// Rendering paths, by bit of a sub-shader's path mask.
enum ShaderRenderingPathBit : int
{
    kRenderingPathVertexLit = 1,
    kRenderingPathVertexLitLightmaps = 2,
    kRenderingPathForward = 4,
    kRenderingPathDeferredLighting = 8
};

// A queue name at the start of the text (upper-cased first: "BACKGROUND"
// 1000, "GEOMETRY" 2000, "ALPHATEST" 2450, "TRANSPARENT" 3000, "OVERLAY"
// 4000), alone or followed by a decimal number as strtol reads it (leading
// white space, a sign, digits) that is added ("Geometry+1" gives 2001). False
// leaves `queue` unchanged. A sum beyond the int range saturates.
bool ParseRenderQueue(const char* text, int& queue);

class ParsedShader
{
public:
    enum { kRenderingPathCount = 4 };
    enum { kDefaultRenderQueue = 2000 };

    // The global maximum level of detail every shader without its own
    // maximum selects under (2147483647 until set). Setting it here only
    // stores it: Shader::SetGlobalMaximumLOD re-selects every shader.
    static int GetGlobalMaximumLOD();
    static void StoreGlobalMaximumLOD(int lod);

    ParsedShader();
    // Releases the default sheet and destroys every sub-shader.
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    // Parses the text for the renderer kind (ParseShaderText) after dropping
    // the error set's non-kept records; the tree goes to outTree (null when
    // the parse failed). Null when there is no tree, the error set has
    // errors, or no sub-shader can run.
    static ParsedShader* CreateFromText(const char* text, size_t length, ShaderDependencies* dependencies, bool baked,
                                        std::unique_ptr<ShaderParseResult>& outTree, ShaderErrors& errors,
                                        int renderer, Shader* shader);
    // Builds; null (with the warning "No subshaders can run on this
    // graphics card" unless the tree says Fallback Off) when no sub-shader
    // is left.
    static ParsedShader* CreateChecked(const ShaderParseResult& tree, ShaderDependencies* dependencies, bool baked,
                                       ShaderErrors& errors, Shader* shader);
    // Builds, checks and prunes; never null.
    static ParsedShader* CreateFromParseTree(const ShaderParseResult& tree, ShaderDependencies* dependencies,
                                             bool baked, ShaderErrors& errors, Shader* shader);

    // Copies of the fallback shader's sub-shaders (passes shared).
    void AppendFallback(ShaderDependencies* dependencies, bool baked);
    // Reports missing dependencies, drops the sub-shaders that cannot run,
    // then computes the channel unions and the state property lists.
    void ResolveDependenciesAndPrune(ShaderDependencies* dependencies, bool baked);
    // Every pass's device objects.
    void ReleaseDeviceResources();
    // Every pass's device states for the key.
    void PrepareStateForKey(int stateKey, const PropertySheet* sheet);

    size_t GetSubShaderCount() const { return m_SubShaders.size(); }
    SubShader& GetSubShader(size_t i) const { return *m_SubShaders[i]; }
    // Recomputes every sub-shader's tag information, then chooses the
    // active sub-shader (the first whose level of detail fits under the
    // maximum; 0 when none fits), the sub-shader of each rendering path,
    // the render queue ("Undefined Queue: '...'" logged for a "Queue" value
    // that is no queue; 2000 then) and the ignore-projector flag.
    void SelectActiveSubShader();
    // -1: the global maximum. A new value re-selects.
    void SetMaximumLOD(int lod);
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[size_t(m_ActiveSubShader)]; }
    int GetRenderQueue() const { return m_RenderQueue; }
    // The sub-shader's own queue when it has one, else the shader's.
    int GetRenderQueue(int subShaderIndex) const;
    // The value id of the tag in the active sub-shader, or (activeOnly
    // false) in the first sub-shader that has it; -1 when none.
    int32_t GetTag(int32_t tagID, bool activeOnly) const;
    // The shader name of the first dependency entry of exactly that name;
    // null when none.
    const std::string* FindDependencyShaderName(const char* name) const;
    // The first counted pass of the light mode, scanning the sub-shaders in
    // order; null when none.
    ShaderPass* FindPassWithLightMode(int lightMode) const;
    int GetPathSubShader(int path) const { return m_PathSubShaders[path]; }
    int GetMaximumLOD() const { return m_MaximumLOD; }
    bool IgnoresProjector() const { return m_IgnoreProjector; }
    const dynamic_array<int>& GetStateProperties() const { return m_StateProperties; }
    PropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    const std::string& GetFallbackName() const { return m_FallbackName; }
    const std::string& GetCustomEditorName() const { return m_CustomEditorName; }
    const std::vector<std::pair<std::string, std::string>>& GetDependencies() const { return m_Dependencies; }

private:
    void BuildDefaultProperties(const ShaderParseResult& tree);

    std::vector<SubShader*> m_SubShaders;
    int m_PathSubShaders[kRenderingPathCount] = {-1, -1, -1, -1};
    int m_ActiveSubShader = 0;
    int m_RenderQueue = 2000;
    int m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    dynamic_array<int> m_StateProperties;
    PropertySheet* m_DefaultProperties = nullptr;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies; // (name, shader name)
};
