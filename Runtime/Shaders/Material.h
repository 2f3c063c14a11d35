#pragma once

// Material (class 21, base NamedObject): a shader paired with the values of
// its properties and a list of shader keywords.
//
// Two copies of the properties: the saved ones (m_SavedProperties), stored
// with the asset and keeping values the current shader does not declare,
// colours always in gamma space; and a runtime PropertySheet built from the
// shader's declared properties overwritten with the saved values (colours
// converted into the active colour space on the way in). Setters change the
// sheet, and the saved value only when the saved maps already hold the id.
//
// Pass set-up (SetPass) records each applied pass into a display list and
// plays the list again while the global keyword set (with the material's
// keywords merged in) and the fog mode are the ones recorded; any property
// change raises the stale flag, and the next set-up first drops every
// recorded list. Three hashes follow the property values: the state key
// (the floats the shader's render states read) and the two shadow hashes
// (the values the shadow passes' programs read), which the shadow render
// loops group renderers by.
//
// A missing shader never fails an operation: the error shader stands in
// (GetTag answers its default text instead). When neither has a parsed form
// no sheet exists; operations that need it do nothing (getters answer their
// absent values, SetPass answers null).
//
// Stored form ("Material", version 3): the NamedObject fields, "m_Shader"
// (PPtr<Shader>), "m_ShaderKeywords" (vector of string), "m_CustomRenderQueue"
// (int), "m_SavedProperties" ("KavioPropertySheet", version 2: "m_TexEnvs",
// "m_Floats", "m_Colors", maps keyed by "FastPropertyName"). A name stored
// twice keeps its first value.
//
// Main thread only. Display-list and sheet references are released with
// atomic decrements.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Shaders/SerializeShaderPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Textures/Texture.h"

class GfxDisplayList;
class PropertySheet;
class Shader;
class ShaderPass;
class VertexChannelBindings;

// A saved texture property.
struct KavioTexEnv
{
    static const char* GetTypeString() { return "KavioTexEnv"; }
    Vector2f m_Scale = Vector2f(1, 1);
    Vector2f m_Offset = Vector2f(0, 0);
    PPtr<Texture> m_Texture;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The saved properties, by property id.
struct KavioPropertySheet
{
    static const char* GetTypeString() { return "KavioPropertySheet"; }
    std::map<ShaderPropertyName, KavioTexEnv> m_TexEnvs;
    std::map<ShaderPropertyName, float> m_Floats;
    std::map<ShaderPropertyName, ColorRGBA> m_Colors;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }
};

// One recorded pass: the list, what applying the pass returned, and the
// global keyword set and fog mode it was recorded under (the fog mode only
// for pass entries). New entries are all zero.
struct MaterialPassCacheEntry
{
    GfxDisplayList* displayList = nullptr;
    const VertexChannelBindings* channels = nullptr;
    uint64_t keywords = 0;
    int fogMode = 0;
};

// The entries of one sub-shader index: one per pass index, then the shadow
// caster's and the shadow collector's.
struct MaterialPassCacheSet
{
    std::vector<MaterialPassCacheEntry> passes;
    MaterialPassCacheEntry shadowCaster;
    MaterialPassCacheEntry shadowCollector;
};

class Material : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::Material;
    static const char* GetClassStringStatic() { return "Material"; }
    static const char* GetTypeString() { return "Material"; }

    Material(MemoryLabel label, ObjectCreationMode creationMode);
    // Releases the sheet and every recorded list.
    ~Material() override;

    // Rebuilds the keyword mask, releases the sheet, raises the stale flag
    // and builds the properties.
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    // m_CustomRenderQueue -1, no sheet, the saved maps emptied, then (with a
    // shader or the error shader) the keyword mask and the properties
    // rebuilt; the shader and the keywords stay.
    void Reset() override;
    // The runtime sheet's memory size (0 without one).
    int GetRuntimeMemorySize() const override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- creation ----------------------------------------------------------------
    // Through the object registry, reset, awakened as made by code.
    static Material* Create(MemoryLabel label = kMemBaseObject);
    // Named after the shader, using it, properties built.
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    // As CreateMaterial with the other's shader and name; the other's saved
    // properties the new one lacks are merged in before the build.
    static Material* CreateMaterialCopy(const Material& other, int hideFlags);
    // A new Shader of the text, then a material for it.
    static Material* CreateWithShaderText(const std::string& shaderText, int hideFlags);
    // One process-wide material without a shader (it draws with the error
    // shader), hide flags 13, made on first use.
    static Material* GetDefaultMaterial();
    // One process-wide material for the shader named "Diffuse" (the error
    // shader when none), hide flags 13; made again when it was destroyed.
    static Material* GetDefaultDiffuseMaterial();
    // The owner's own copy of the material (the default diffuse material
    // for null): the material itself when it already is that owner's copy,
    // else a new copy named "<name> (Instance)" with the shader, queue,
    // saved properties, keywords, hashes and a copy of the sheet; the pass
    // cache is not copied.
    static Material* CreateInstanceCopy(Material* material, Object* owner);
    // The new object an instance copy starts from, before its Material part
    // is copied: a fresh material here; a class with more fields of its own
    // (the procedural material) makes one of its class with them copied.
    virtual Material* CloneForInstance();

    // Releases the sheet and raises the stale flag (the engine's clean-up at
    // quit calls it on every material still alive).
    void InvalidateProperties();

    // --- shader, queue and tags ---------------------------------------------------
    // The shader m_Shader names, or the error shader.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // Stores the reference only (writers of stored materials).
    void SetShaderReference(PPtr<Shader> shader) { m_Shader = shader; }
    // A shader: stored, the properties built, the pass cache cleared. Null:
    // only m_Shader becomes 0.
    void SetShader(Shader* shader);
    // m_CustomRenderQueue when 0 or more, else the shader's render queue.
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    // The passes of the shader's active sub-shader.
    int GetPassCount() const;
    // Whether the current quality level offers every option that pass of
    // the active sub-shader requires ("RequireOptions"): the only one, soft
    // vegetation, when the level has soft vegetation on. A pass that
    // requires nothing, or one the shader lacks, is never refused.
    bool CheckPassRequiredOptions(int passIndex) const;
    // The tag's value text in the shader (the fallbacks' sub-shaders
    // searched too when asked), else the default text; the default text
    // when m_Shader names no object.
    std::string GetTag(const std::string& tag, bool searchFallbacks, const std::string& defaultValue) const;
    int GetOwnerID() const { return m_OwnerID; }

    // --- properties ---------------------------------------------------------------
    void SetFloat(ShaderPropertyName id, float value);
    float GetFloat(ShaderPropertyName id);
    void SetColor(ShaderPropertyName id, const ColorRGBA& color);
    // Index 0-3; in linear colour space the value is converted whatever
    // the index (alpha included).
    void SetColorComponent(ShaderPropertyName id, int index, float value);
    ColorRGBA GetColor(ShaderPropertyName id);
    void SetMatrix(ShaderPropertyName id, const Matrix4x4f& matrix);
    // The identity unless the sheet holds exactly 16 floats for the id.
    Matrix4x4f GetMatrix(ShaderPropertyName id);
    void SetTexture(ShaderPropertyName id, Texture* texture);
    Texture* GetTexture(ShaderPropertyName id) const;
    void SetTextureOffset(ShaderPropertyName id, const Vector2f& offset);
    void SetTextureScale(ShaderPropertyName id, const Vector2f& scale);
    // Index 0, 1 scale; 2, 3 offset.
    void SetTextureScaleOffsetComponent(ShaderPropertyName id, int index, float value);
    Vector2f GetTextureOffset(ShaderPropertyName id);
    Vector2f GetTextureScale(ShaderPropertyName id);
    void SetBuffer(ShaderPropertyName id, uint32_t buffer);
    bool HasProperty(ShaderPropertyName id);
    // Into this sheet: the lerp of two other materials' sheets (t clamped).
    void Lerp(Material& a, Material& b, float t);

    // The saved properties replaced by a copy of the other's, the sheet by a
    // copy of the other's; stale; all hashes recomputed.
    void CopyPropertiesFromMaterial(Material& other);
    // The sheet from the shader's defaults and the saved values (see the
    // .cpp); no sheet when the shader has no parsed form.
    void BuildProperties();
    // The sheet, built first when there is none; null when none can be.
    PropertySheet* GetProperties();
    const PropertySheet* GetPropertiesIfBuilt() const { return m_Properties; }
    const KavioPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    KavioPropertySheet& GetWritableSavedProperties() { return m_SavedProperties; }

    // --- keywords -----------------------------------------------------------------
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    void SetShaderKeywords(const std::vector<std::string>& names);
    const std::vector<std::string>& GetShaderKeywords() const { return m_ShaderKeywords; }
    ShaderKeywordSet GetKeywordMask() const { return m_KeywordMask; }

    // --- passes (each answers the vertex channel assignment of the applied
    // pass, or null) ---------------------------------------------------------------
    const VertexChannelBindings* SetPass(int passIndex, int subShaderIndex = 0, bool useCache = true);
    // The own shader goes to SetPass with the cache; another shader's pass
    // is applied directly with this material's keywords, sheet and state key.
    const VertexChannelBindings* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    // The sub-shader's shadow pass (its own, else the shader-wide one) with
    // the set's one entry; null when there is none.
    const VertexChannelBindings* SetShadowCasterPass(int subShaderIndex);
    const VertexChannelBindings* SetShadowCollectorPass(int subShaderIndex);
    const VertexChannelBindings* SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex);
    const VertexChannelBindings* SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex);
    uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    uint32_t GetShadowCollectorHash() const { return m_ShadowCollectorHash; }
    uint32_t GetStateKey() const { return m_StateKey; }

    // --- cache and hashes (also called by the shader layer) ------------------------
    // Releases every recorded list and clears the stale flag.
    void ClearPassCache();
    void UpdateAllPropertyHashes();
    // Recomputes the hashes whose property lists hold the id.
    void UpdatePropertyHashes(ShaderPropertyName id);
    bool IsStale() const { return m_PropertiesDirty; }
    const std::vector<MaterialPassCacheSet>& GetPassCache() const { return m_PassCache; }

private:
    void ReleaseProperties();
    void RebuildKeywordMask();
    void AddMissingSavedProperties(const PropertySheet& defaults);
    void ApplySavedProperties(PropertySheet& sheet) const;
    // The cached set-up of one entry (SetPass's steps 3 to 8).
    const VertexChannelBindings* ApplyCached(MaterialPassCacheEntry* entry, Shader& shader, ShaderPass* pass,
                                             bool cacheable, bool compareFog);
    const VertexChannelBindings* ApplyShadowPass(Shader* shader, int subShaderIndex, bool caster);
    MaterialPassCacheSet& GetCacheSet(int subShaderIndex);

    PPtr<Shader> m_Shader;
    PropertySheet* m_Properties = nullptr;
    bool m_PropertiesDirty = true;
    std::vector<MaterialPassCacheSet> m_PassCache;
    int m_CustomRenderQueue = -1;
    int m_OwnerID = 0;
    KavioPropertySheet m_SavedProperties;
    std::vector<std::string> m_ShaderKeywords;
    ShaderKeywordSet m_KeywordMask;
    uint32_t m_ShadowCollectorHash = 0;
    uint32_t m_ShadowCasterHash = 0;
    uint32_t m_StateKey = 0;
};

// Every loaded material's pass cache is cleared (the shader layer, after
// parsed forms went away).
void ClearAllMaterialPassCaches();
// The same for the materials whose shader is the given one (and, for the
// error shader, those that name no shader and draw with it).
void ClearMaterialPassCachesOfShader(int shaderInstanceID, bool alsoWithoutShader);
// Every loaded material recomputes its property hashes.
void UpdateAllMaterialPropertyHashes();

void RegisterClass_Material();
