#pragma once

// Shader (class 48, base TextAsset): the engine object that owns one
// shader's source text and its parsed, ready-to-render form.
//
// The text (m_Script) is parsed when the object awakens after loading or is
// given a new text; a shader whose text cannot run on the current device
// renders with the shared default form, the parsed form of the built-in
// error shader ("Internal-ErrorShader.shader"), so that every shader always
// has something to render with. GetName answers the name the text declares
// (the quoted name after the keyword that opens the shader), not m_Name.
//
// Other shaders are named by text (a fallback, "UsePass", a dependency) and
// found with FindShaderForReference: a baked shader (m_ShaderIsBaked) looks
// only through its stored dependency list and never changes it; an unbaked
// one asks the ScriptMapper and records every shader it found, once each,
// in the order of first use.
//
// States: "supported" while the parsed form is its own, "unsupported" while
// it uses the default form, "deferred" while its form was dropped (a
// loading-thread read, UnloadAllParsedShaders) and is rebuilt on first use
// by another shader (EnsureParsed) or at its awakening. A shader awakened
// while no device exists is deferred too: whether its passes run can only be
// answered by a device, so it is parsed when the error-shader lookup or
// another shader first needs it.
//
// Stored form: the TextAsset fields, "m_Dependencies" (a vector of
// PPtr<Shader>), "m_ShaderIsBaked" (bool), alignment to 4.
//
// Ownership: a shader owns its parsed form unless it is the default form,
// which belongs to the shader runtime (destroyed at its shutdown). The
// shadow passes point into a parsed form. Main thread only, except the
// loading-thread hook, which touches only its object.

#include <string>
#include <vector>

#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Mono/TextAsset.h"

class ParsedShader;
class PropertySheet;
class ShaderPass;
class Shader;
class VertexChannelBindings;

// A shader's serialized list of the shaders its text names.
struct ShaderDependencies
{
    std::vector<PPtr<Shader>> shaders;
};

class Shader : public TextAsset
{
public:
    static constexpr ClassID kClassID = ClassID::Shader;
    static const char* GetClassStringStatic() { return "Shader"; }
    static const char* GetTypeString() { return "Shader"; }

    // The first construction that finds no default form runs the shader
    // runtime's start-up (once).
    Shader(MemoryLabel label, ObjectCreationMode creationMode);
    // Destroys the parsed form unless it is the default form; a shader that
    // was the cached error or clear shader is forgotten.
    ~Shader() override;

    // Releases the device programs of an own parsed form (the materials'
    // recorded passes that name them are dropped first); true.
    bool ReleaseMainThreadResources() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // After a read on the loading thread: a shader still on the default
    // form drops it and is parsed on first use (deferred).
    void AwakeOnLoadingThread() override;
    // The name the text declares.
    const char* GetName() const override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The text setter of a text asset: SetScript.
    bool SetScriptText(const std::string& text) override { return SetScript(text); }
    bool SetScriptTextChecked(const std::string& text, bool) override { return SetScript(text); }
    // Stores the text, parses it and finds the shadow passes; true when the
    // shader has its own parsed form (not the default form).
    bool SetScript(const std::string& text);

    // --- the parsed form ------------------------------------------------------
    ParsedShader* GetParsedForm() const { return m_Parsed; }
    // True when the parsed form is not the shared default form.
    bool IsSupported() const;
    // When deferred: parses m_Script (keeping the current shader name of an
    // outer parse) and finds the shadow passes.
    void EnsureParsed();
    bool IsParseDeferred() const { return m_ParseDeferred; }
    const std::string& GetShaderName() const { return m_ShaderName; }

    // A new copy of the parsed form's default sheet (the caller owns it);
    // null without a parsed form.
    PropertySheet* MakeProperties() const;
    int GetActiveSubShaderIndex() const;
    int GetMaximumLOD() const;
    // A value other than the parsed form's own maximum is stored there and
    // the active sub-shader is chosen again.
    void SetMaximumLOD(int lod);

    // Applies that pass of that sub-shader with the key and sheet; the
    // vertex channel assignment to draw with, or null.
    const VertexChannelBindings* SetPass(int subShaderIndex, int passIndex, int stateKey, const PropertySheet* sheet);
    // False for a grab pass and for a pass whose render state reads
    // per-material values; a pass that does not exist is not cacheable.
    bool IsPassStateCacheable(int subShaderIndex, int passIndex) const;

    // Shadow passes: the sub-shader's own, else the shader-wide one (which
    // may lie in another sub-shader, a fallback's copy included). A
    // sub-shader that cannot cast shadows has no caster.
    ShaderPass* GetShadowCasterPass(int subShaderIndex) const;
    ShaderPass* GetShadowCollectorPass(int subShaderIndex) const;
    // Re-selects the active sub-shader and finds the shader-wide shadow
    // passes (both null without a parsed form).
    void ComputeShadowPasses();

    // The first sub-shader whose tags map the tag to exactly that value;
    // -1 when none.
    int FindSubShaderWithTagValue(int tagID, int valueID) const;
    // The shader a dependency entry of that name names, found by the
    // referencing rules; null when none.
    Shader* GetDependency(const std::string& name);

    ShaderDependencies& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    void SetBaked(bool baked) { m_ShaderIsBaked = baked; }

    // --- process-wide shader state --------------------------------------------
    // The built-in error shader, loaded once (BuiltinResourcesInterface, class
    // 48, "Internal-ErrorShader.shader") and cached; when found its parsed
    // form becomes the default form (the first one found stays the default
    // form for the process: shaders on it keep pointing at it). GetDefault
    // is the same object.
    static Shader* GetErrorShader();
    static Shader* GetDefault() { return GetErrorShader(); }
    // The built-in "Internal-Clear.shader", loaded once and cached.
    static Shader* GetClearShader();
    // The shared default form; null until the error shader was first loaded.
    static ParsedShader* GetDefaultParsedForm();

    static int GetGlobalMaximumLOD();
    // A new value is stored and every loaded shader re-selects at once.
    static void SetGlobalMaximumLOD(int lod);

    // The shader goes back to the default form at the next release.
    static void ScheduleParsedShaderRelease(Shader* shader);
    // Called after camera rendering and at frame end: every scheduled
    // shader still loaded and supported gets the default form; then every
    // material's cached passes are cleared.
    static void ReleasePendingParsedShaders();
    // Every loaded shader into the list; the own parsed forms are dropped
    // (deferred); every material's cached passes are cleared.
    static void UnloadAllParsedShaders(std::vector<Shader*>& outShaders);
    // Parses every shader of the list but the error shader again; then
    // every material recomputes its property hashes.
    static void ReparseAllShaders(const std::vector<Shader*>& shaders);
    // After the device was recreated.
    static void ReloadAllShaders();

private:
    // The parse of the text (see the .cpp).
    void Parse(const char* text, size_t length);
    // Drops the own parsed form, if any (the materials' cached passes that
    // name it go first); the parsed form is then null.
    void DestroyOwnParsedForm();
    void SetDefaultForm();
    // At the runtime's shutdown: a shader on the default form is left
    // without a parsed form.
    void ForgetDefaultForm();
    friend void CleanupShaderRuntime();

    ParsedShader* m_Parsed = nullptr;
    ShaderPass* m_ShadowCasterPass = nullptr;
    ShaderPass* m_ShadowCollectorPass = nullptr;
    std::string m_ShaderName;
    ShaderDependencies m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_ParseDeferred = false;
};

// The shader the text of a shader names: in a baked shader's dependency list
// (each candidate parsed on demand; the legacy replacement of the name is
// compared too), else through the ScriptMapper, whose result an unbaked
// shader appends to its list unless it is there. The current shader name is
// kept across the lookup. Null when none.
Shader* FindShaderForReference(const char* name, ShaderDependencies* dependencies, bool baked);

// The shader runtime's shutdown (the Shader class's clean-up): the default
// form is destroyed, the error shader forgets it; the global sheet, the
// default texture environments, the property-name, tag and keyword
// registries and the current shader name are freed or emptied. The next
// shader construction starts the runtime again.
void CleanupShaderRuntime();
