// The calls of the rendering families, typed from their lists: each one is
// declared in "KavioEngine.dll" and registered by exactly one unit.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
// Class, then its calls separated by blanks.
const std::pair<const char*, const char*> kCalls[] = {
    {"Camera",
     "CopyFrom DoClear GetAllCameras GetScreenHeight GetScreenWidth "
     "INTERNAL_CALL_CalculateObliqueMatrix INTERNAL_CALL_ResetAspect "
     "INTERNAL_CALL_ResetProjectionMatrix INTERNAL_CALL_ResetReplacementShader "
     "INTERNAL_CALL_ResetWorldToCameraMatrix INTERNAL_CALL_ScreenPointToRay "
     "INTERNAL_CALL_ScreenToViewportPoint INTERNAL_CALL_ScreenToWorldPoint "
     "INTERNAL_CALL_ViewportPointToRay INTERNAL_CALL_ViewportToScreenPoint "
     "INTERNAL_CALL_ViewportToWorldPoint INTERNAL_CALL_WorldToScreenPoint "
     "INTERNAL_CALL_WorldToViewportPoint INTERNAL_get_backgroundColor INTERNAL_get_cameraToWorldMatrix "
     "INTERNAL_get_pixelRect INTERNAL_get_projectionMatrix INTERNAL_get_rect INTERNAL_get_velocity "
     "INTERNAL_get_worldToCameraMatrix INTERNAL_set_backgroundColor INTERNAL_set_pixelRect "
     "INTERNAL_set_projectionMatrix INTERNAL_set_rect INTERNAL_set_worldToCameraMatrix "
     "Internal_RenderToCubemapRT Internal_RenderToCubemapTexture IsFiltered Render RenderDontRestore "
     "RenderWithShader SetReplacementShader SetTargetBuffersImpl SetTargetBuffersMRTImpl SetupCurrent "
     "get_actualRenderingPath get_allCameras get_allCamerasCount get_aspect get_clearFlags "
     "get_clearStencilAfterLightingPass get_cullingMask get_current get_depth get_depthTextureMode "
     "get_eventMask get_farClipPlane get_fieldOfView get_hdr get_layerCullDistances "
     "get_layerCullSpherical get_main get_nearClipPlane get_orthographic get_orthographicSize "
     "get_pixelHeight get_pixelWidth get_renderingPath get_stereoConvergence get_stereoEnabled "
     "get_stereoSeparation get_targetTexture get_transparencySortMode get_useOcclusionCulling "
     "set_aspect set_clearFlags set_clearStencilAfterLightingPass set_cullingMask set_depth "
     "set_depthTextureMode set_eventMask set_farClipPlane set_fieldOfView set_hdr "
     "set_layerCullDistances set_layerCullSpherical set_nearClipPlane set_orthographic "
     "set_orthographicSize set_renderingPath set_stereoConvergence set_stereoSeparation "
     "set_targetTexture set_transparencySortMode set_useOcclusionCulling"},
    {"CombineInstance", "InternalGetMesh"},
    {"ComputeBuffer", "CopyCount DestroyBuffer InitBuffer InternalGetData InternalSetData get_count get_stride"},
    {"ComputeShader",
     "Dispatch FindKernel INTERNAL_CALL_SetVector Internal_SetFloats Internal_SetInts SetBuffer "
     "SetFloat SetInt SetTexture"},
    {"Cubemap", "Apply GetPixel GetPixels INTERNAL_CALL_SetPixel Internal_Create SetPixels SmoothEdges get_format"},
    {"Display",
     "ActivateDisplayImpl GetRenderingBuffersImpl GetRenderingExtImpl GetSystemExtImpl "
     "SetRenderingResolutionImpl"},
    {"GL",
     "Begin ClearWithSkybox End INTERNAL_CALL_Color INTERNAL_CALL_GetGPUProjectionMatrix "
     "INTERNAL_CALL_Internal_Clear INTERNAL_CALL_LoadProjectionMatrix INTERNAL_CALL_MultMatrix "
     "INTERNAL_CALL_MultiTexCoord INTERNAL_CALL_TexCoord INTERNAL_CALL_Vertex INTERNAL_CALL_Viewport "
     "INTERNAL_get_modelview INTERNAL_set_modelview InvalidateState IssuePluginEvent LoadIdentity "
     "LoadOrtho LoadPixelMatrix LoadPixelMatrixArgs MultiTexCoord2 MultiTexCoord3 PopMatrix PushMatrix "
     "SetRevertBackfacing TexCoord2 TexCoord3 Vertex3 get_sRGBWrite get_wireframe set_sRGBWrite "
     "set_wireframe"},
    {"GeometryUtility", "INTERNAL_CALL_Internal_ExtractPlanes INTERNAL_CALL_TestPlanesAABB"},
    {"Graphics",
     "ClearRandomWriteTargets DrawProcedural DrawProceduralIndirect GetActiveColorBuffer "
     "GetActiveDepthBuffer INTERNAL_CALL_Internal_DrawMeshNow1 INTERNAL_CALL_Internal_DrawMeshNow2 "
     "Internal_SetRT Internal_SetRTBuffer Internal_SetRTBuffers Internal_SetRandomWriteTargetBuffer "
     "Internal_SetRandomWriteTargetRT SetupVertexLights Internal_DrawMeshTR Internal_DrawMeshMatrix Blit "
     "Internal_BlitMaterial Internal_BlitMultiTap DrawTexture"},
    {"LightmapSettings",
     "get_bakedColorSpace get_lightProbes get_lightmaps get_lightmapsMode set_bakedColorSpace set_lightProbes "
     "set_lightmaps set_lightmapsMode"},
    {"LODGroup",
     "ForceLOD INTERNAL_get_localReferencePoint INTERNAL_set_localReferencePoint RecalculateBounds "
     "SetLODS get_enabled get_lodCount get_size set_enabled set_size"},
    {"Light",
     "GetLights INTERNAL_get_color INTERNAL_set_color get_alreadyLightmapped get_cookie get_cookieSize "
     "get_cullingMask get_flare get_intensity get_pixelLightCount get_range get_renderMode "
     "get_shadowBias get_shadowSoftness get_shadowSoftnessFade get_shadowStrength get_shadows "
     "get_spotAngle get_type set_alreadyLightmapped set_cookie set_cookieSize set_cullingMask "
     "set_flare set_intensity set_pixelLightCount set_range set_renderMode set_shadowBias "
     "set_shadowSoftness set_shadowSoftnessFade set_shadowStrength set_shadows set_spotAngle set_type"},
    {"Material",
     "CopyPropertiesFromMaterial DisableKeyword EnableKeyword GetColor GetFloat GetMatrix GetTag "
     "GetTexture HasProperty INTERNAL_CALL_SetColor INTERNAL_CALL_SetMatrix "
     "INTERNAL_CALL_SetTextureOffset INTERNAL_CALL_SetTextureScale Internal_CreateWithMaterial "
     "Internal_CreateWithShader Internal_CreateWithString Internal_GetTextureOffset "
     "Internal_GetTextureScale Lerp SetBuffer SetFloat SetPass SetTexture get_passCount "
     "get_renderQueue get_shader get_shaderKeywords set_renderQueue set_shader set_shaderKeywords"},
    {"MaterialPropertyBlock",
     "AddFloat AddTexture Clear DestroyBlock GetFloat GetMatrix GetTexture GetVector "
     "INTERNAL_CALL_AddColor INTERNAL_CALL_AddMatrix INTERNAL_CALL_AddVector InitBlock"},
    {"Mesh",
     "Clear CombineMeshes GetBlendShapeIndex GetBlendShapeName GetIndices GetTopology GetTriangleStrip "
     "GetTriangles INTERNAL_get_bounds INTERNAL_set_bounds Internal_Create MarkDynamic Optimize "
     "RecalculateBounds RecalculateNormals SetIndices SetTriangleStrip SetTriangles UploadMeshData "
     "get_bindposes get_blendShapeCount get_boneWeights get_canAccess get_colors get_colors32 "
     "get_isReadable get_normals get_subMeshCount get_tangents get_triangles get_uv get_uv2 "
     "get_vertexCount get_vertices set_bindposes set_boneWeights set_colors set_colors32 set_normals "
     "set_subMeshCount set_tangents set_triangles set_uv set_uv2 set_vertices"},
    {"MeshFilter", "get_mesh get_sharedMesh set_mesh set_sharedMesh"},
    {"QualitySettings",
     "DecreaseLevel GetQualityLevel IncreaseLevel SetQualityLevel get_activeColorSpace "
     "get_anisotropicFiltering get_antiAliasing get_blendWeights get_currentLevel "
     "get_desiredColorSpace get_lodBias get_masterTextureLimit get_maxQueuedFrames get_maximumLODLevel "
     "get_names get_particleRaycastBudget get_pixelLightCount get_shadowCascades get_shadowDistance "
     "get_shadowProjection get_softVegetation get_vSyncCount set_anisotropicFiltering set_antiAliasing "
     "set_blendWeights set_currentLevel set_lodBias set_masterTextureLimit set_maxQueuedFrames "
     "set_maximumLODLevel set_particleRaycastBudget set_pixelLightCount set_shadowCascades "
     "set_shadowDistance set_shadowProjection set_softVegetation set_vSyncCount"},
    {"RenderSettings",
     "INTERNAL_get_ambientLight INTERNAL_get_fogColor INTERNAL_set_ambientLight INTERNAL_set_fogColor "
     "get_flareFadeSpeed get_flareStrength get_fog get_fogDensity get_fogEndDistance get_fogMode "
     "get_fogStartDistance get_haloStrength get_skybox set_flareFadeSpeed set_flareStrength set_fog "
     "set_fogDensity set_fogEndDistance set_fogMode set_fogStartDistance set_haloStrength set_skybox"},
    {"RenderTexture",
     "DiscardContents GetColorBuffer GetDepthBuffer GetTemporary INTERNAL_CALL_Create "
     "INTERNAL_CALL_DiscardContents INTERNAL_CALL_IsCreated INTERNAL_CALL_MarkRestoreExpected "
     "INTERNAL_CALL_Release Internal_CreateRenderTexture Internal_GetHeight Internal_GetTexelOffset "
     "Internal_GetWidth Internal_SetHeight Internal_SetSRGBReadWrite Internal_SetWidth "
     "ReleaseTemporary SetGlobalShaderProperty SupportsStencil get_active get_antiAliasing get_depth "
     "get_enableRandomWrite get_enabled get_format get_generateMips get_isCubemap get_isPowerOfTwo "
     "get_isVolume get_sRGB get_useMipMap get_volumeDepth set_active set_antiAliasing set_depth "
     "set_enableRandomWrite set_enabled set_format set_generateMips set_isCubemap set_isPowerOfTwo "
     "set_isVolume set_useMipMap set_volumeDepth"},
    {"Renderer",
     "GetPropertyBlock INTERNAL_get_lightmapTilingOffset INTERNAL_get_localToWorldMatrix "
     "INTERNAL_get_worldToLocalMatrix INTERNAL_set_lightmapTilingOffset Render SetPropertyBlock "
     "SetSubsetIndex get_bounds get_castShadows get_enabled get_isPartOfStaticBatch get_isVisible "
     "get_lightProbeAnchor get_lightmapIndex get_material get_materials get_receiveShadows "
     "get_sharedMaterial get_sharedMaterials get_sortingLayerID get_sortingLayerName get_sortingOrder "
     "get_staticBatchIndex get_staticBatchRootTransform get_useLightProbes set_castShadows set_enabled "
     "set_lightProbeAnchor set_lightmapIndex set_material set_materials set_receiveShadows "
     "set_sharedMaterial set_sharedMaterials set_sortingLayerID set_sortingLayerName set_sortingOrder "
     "set_staticBatchRootTransform set_useLightProbes"},
    {"Screen",
     "SetResolution get_autorotateToLandscapeLeft get_autorotateToLandscapeRight "
     "get_autorotateToPortrait get_autorotateToPortraitUpsideDown get_currentResolution get_dpi "
     "get_fullScreen get_height get_lockCursor get_orientation get_resolutions get_showCursor "
     "get_sleepTimeout get_width set_autorotateToLandscapeLeft set_autorotateToLandscapeRight "
     "set_autorotateToPortrait set_autorotateToPortraitUpsideDown set_fullScreen set_lockCursor "
     "set_orientation set_showCursor set_sleepTimeout"},
    {"Shader",
     "DisableKeyword EnableKeyword Find FindBuiltin INTERNAL_CALL_SetGlobalColor "
     "INTERNAL_CALL_SetGlobalMatrix PropertyToID SetGlobalBuffer SetGlobalFloat SetGlobalTexGenMode "
     "SetGlobalTexture SetGlobalTextureMatrixName WarmupAllShaders get_globalMaximumLOD get_isSupported get_maximumLOD "
     "get_renderQueue set_globalMaximumLOD set_maximumLOD"},
    {"SkinnedMeshRenderer",
     "BakeMesh GetBlendShapeWeight INTERNAL_get_localBounds INTERNAL_set_localBounds SetBlendShapeWeight get_bones "
     "get_quality get_rootBone get_sharedMesh get_updateWhenOffscreen set_bones set_quality set_rootBone set_sharedMesh "
     "set_updateWhenOffscreen"},
    {"Skybox", "get_material set_material"},
    {"SparseTexture", "Internal_Create UnloadTile UpdateTile UpdateTileRaw get_isCreated get_tileHeight get_tileWidth"},
    {"StaticBatchingUtility", "InternalCombineIndices InternalCombineVertices"},
    {"SystemInfo",
     "SupportsRenderTextureFormat get_deviceModel get_deviceName get_deviceType "
     "get_deviceUniqueIdentifier get_graphicsDeviceID get_graphicsDeviceName get_graphicsDeviceVendor "
     "get_graphicsDeviceVendorID get_graphicsDeviceVersion get_graphicsMemorySize "
     "get_graphicsPixelFillrate get_graphicsShaderLevel get_maxTextureSize get_npotSupport "
     "get_operatingSystem get_processorCount get_processorType get_supportedRenderTargetCount "
     "get_supports3DTextures get_supportsAccelerometer get_supportsComputeShaders "
     "get_supportsGyroscope get_supportsImageEffects get_supportsInstancing "
     "get_supportsLocationService get_supportsRenderTextures get_supportsRenderToCubemap "
     "get_supportsShadows get_supportsSparseTextures get_supportsStencil get_supportsVertexPrograms "
     "get_supportsVibration get_systemMemorySize"},
    {"Texture2D",
     "Apply EncodeToJPG EncodeToPNG GetPixel GetPixelBilinear GetPixels GetPixels32 "
     "INTERNAL_CALL_Compress INTERNAL_CALL_ReadPixels INTERNAL_CALL_SetPixel Internal_Create "
     "Internal_ResizeWH LoadImage LoadRawTextureData PackTextures Resize SetPixels SetPixels32 "
     "UpdateExternalTexture get_format get_mipmapCount"},
    {"Texture3D", "Apply GetPixels Internal_Create SetPixels get_depth get_format"},
    {"Texture",
     "GetNativeTextureID GetNativeTexturePtr Internal_GetHeight Internal_GetTexelSize "
     "Internal_GetWidth SetGlobalAnisotropicFilteringLimits get_anisoLevel get_anisotropicFiltering "
     "get_filterMode get_masterTextureLimit get_mipMapBias get_wrapMode set_anisoLevel "
     "set_anisotropicFiltering set_filterMode set_masterTextureLimit set_mipMapBias set_wrapMode"},
    {"WindZone",
     "get_mode get_radius get_windMain get_windPulseFrequency get_windPulseMagnitude get_windTurbulence "
     "set_mode set_radius set_windMain set_windPulseFrequency set_windPulseMagnitude set_windTurbulence"},
};

// Tallies one registered binding under its name. ForEachScriptingBinding hands back the pointer
// the test gave it as the last parameter; the middle parameter stays unnamed because the tally
// does not use it.
void CountRegistered(const char* name, const void*, void* counts)
{
    // The map creates a missing entry with the value 0 before the increment, so the first
    // registration of a name gives 1 and a second gives 2. The void pointer carries no type, so
    // this cast and the address passed by the test must be changed together. The key is a
    // std::string built from name, so the map does not depend on how long the caller's characters
    // live.
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}
} // namespace

// Checks the typed lists against two independent sources: the names the managed walk finds
// declared, and the names the native units register. Both are collected first, then each listed
// call is looked up in each of them. The comparison starts from the lists, so a call added to one
// of these classes needs its name in kCalls and a higher total at the end. A renamed call needs
// its entry changed, or the old name fails as undeclared or unregistered.
TEST(RenderRegistration, EveryCallOfTheRenderingFamiliesIsDeclaredAndRegisteredOnce)
{
    // ASSERT_TRUE leaves the test at once when the player is not running. The walk below is a
    // managed call and would have nothing to run on; StartError puts the reason into the report.
    ASSERT_TRUE(IsStarted()) << StartError();
    // The declared names come from managed code, not from the native tables, which keeps the two
    // sources separate: a call declared without a registration and one registered without a
    // declaration fail on different lines below.
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    // This has to come before walk.object is used, since a call that threw has no result worth
    // reading. The exception's message goes into the report.
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    // The cast is not checked at run time. It relies on DeclaredInternalCalls returning an array
    // of strings; if its return type changes, this line and the element cast in the loop below
    // must change with it.
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    // A set is enough here because only presence is asked of the declarations. A name returned
    // twice by the walk collapses into one entry, so the demand for exactly one applies to the
    // registrations alone.
    std::set<std::string> declared;
    // Each managed string is converted to a std::string, so the set holds its own text and the
    // lookups below no longer touch the managed array. An empty array leaves the set empty, and
    // then each listed call is reported as not declared.
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    // A map with counts rather than a set, because a set would hide a name registered by two
    // units.
    std::map<std::string, int> registered;
    // The map must be filled before the lists are read, since the loop below compares against
    // finished counts. The address passed here is what CountRegistered casts back, so registered
    // has to keep the type named there.
    ForEachScriptingBinding(&CountRegistered, &registered);

    // Counts the names read from all the lists together, not the distinct ones: a name typed twice
    // is counted twice.
    int count = 0;
    // className and methods are plain C strings bound to the two halves of a table entry. The
    // order of the entries does not affect the result, only the order of the reported failures.
    for (const auto& [className, methods] : kCalls)
    {
        // The pieces of a list are adjacent literals that the compiler joins without adding
        // anything, so each piece but the last must end with a blank. Without it, "GetScreenWidth"
        // and "INTERNAL_CALL_CalculateObliqueMatrix" would be read as one name, which would then
        // fail both lookups and leave the total one short.
        std::istringstream list(methods);
        // Reading with the stream operator skips any run of blanks and fails at the end of the
        // text, which ends the loop. The increment runs after the body, so count rises once for
        // each name read and not for the final failed read. For "get_material set_material" it
        // rises by 2.
        for (std::string method; list >> method; ++count)
        {
            // Builds the full name in the form both sources use, such as
            // "KavioEngine.Camera::CopyFrom". The first part must be a std::string, because two C
            // strings cannot be joined with a plus sign.
            const std::string name = std::string("KavioEngine.") + className + "::" + method;
            // EXPECT rather than ASSERT lets the loop go on, so one run reports all the names that
            // fail and not just the first.
            EXPECT_TRUE(declared.count(name)) << name << " is not declared";
            // A count of 0 means that no unit registers the call, 2 or more that it was registered
            // repeatedly; the printed value tells the two apart. The lookup adds a missing name to
            // the map with 0, which is why registered cannot be const.
            EXPECT_EQ(registered[name], 1) << name;
        }
    }
    // Guards the lists themselves. The checks above see only names that are present, so a name
    // dropped by mistake would go unnoticed without this total: removing one gives 619, typing one
    // twice gives 621. Adjust the number with each deliberate change to kCalls.
    EXPECT_EQ(count, 620);
}
