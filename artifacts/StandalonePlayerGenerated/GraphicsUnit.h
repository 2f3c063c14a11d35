#pragma once

// The bodies of the rendering unit (KavioEngineGraphics.cpp holds its
// tables), one file per family of classes, each body named Class_method
// after the managed call it serves. Main thread, called by the scripting
// runtime only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

struct Resolution;

namespace KavioEngineGraphicsBindings
{
using RenderBindings::ManagedRenderBuffer;

// ---- Renderer, SkinnedMeshRenderer, MaterialPropertyBlock (GraphicsUnitRenderer.cpp)
bool Renderer_get_enabled(MonoObject* self);
void Renderer_set_enabled(MonoObject* self, bool enabled);
bool Renderer_get_castShadows(MonoObject* self);
void Renderer_set_castShadows(MonoObject* self, bool value);
bool Renderer_get_receiveShadows(MonoObject* self);
void Renderer_set_receiveShadows(MonoObject* self, bool value);
bool Renderer_get_useLightProbes(MonoObject* self);
void Renderer_set_useLightProbes(MonoObject* self, bool value);
MonoObject* Renderer_get_staticBatchRootTransform(MonoObject* self);
void Renderer_set_staticBatchRootTransform(MonoObject* self, MonoObject* root);
MonoObject* Renderer_get_lightProbeAnchor(MonoObject* self);
void Renderer_set_lightProbeAnchor(MonoObject* self, MonoObject* anchor);
int Renderer_get_staticBatchIndex(MonoObject* self);
bool Renderer_get_isPartOfStaticBatch(MonoObject* self);
void Renderer_SetSubsetIndex(MonoObject* self, int materialIndex, int subsetIndex);
void Renderer_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value);
void Renderer_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value);
MonoObject* Renderer_get_material(MonoObject* self);
MonoArray* Renderer_get_materials(MonoObject* self);
MonoObject* Renderer_get_sharedMaterial(MonoObject* self);
MonoArray* Renderer_get_sharedMaterials(MonoObject* self);
void Renderer_set_sharedMaterial(MonoObject* self, MonoObject* material);
void Renderer_set_sharedMaterials(MonoObject* self, MonoArray* materials);
AABB Renderer_get_bounds(MonoObject* self);
int Renderer_get_lightmapIndex(MonoObject* self);
void Renderer_set_lightmapIndex(MonoObject* self, int index);
void Renderer_INTERNAL_get_lightmapTilingOffset(MonoObject* self, Vector4f* value);
void Renderer_INTERNAL_set_lightmapTilingOffset(MonoObject* self, const Vector4f* value);
bool Renderer_get_isVisible(MonoObject* self);
void Renderer_SetPropertyBlock(MonoObject* self, MonoObject* properties);
void Renderer_GetPropertyBlock(MonoObject* self, MonoObject* destination);
MonoString* Renderer_get_sortingLayerName(MonoObject* self);
void Renderer_set_sortingLayerName(MonoObject* self, MonoString* name);
int Renderer_get_sortingLayerID(MonoObject* self);
void Renderer_set_sortingLayerID(MonoObject* self, int id);
int Renderer_get_sortingOrder(MonoObject* self);
void Renderer_set_sortingOrder(MonoObject* self, int order);
void Renderer_Render(MonoObject* self, int materialIndex);
MonoArray* SkinnedMeshRenderer_get_bones(MonoObject* self);
void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* bones);
MonoObject* SkinnedMeshRenderer_get_rootBone(MonoObject* self);
void SkinnedMeshRenderer_set_rootBone(MonoObject* self, MonoObject* root);
int SkinnedMeshRenderer_get_quality(MonoObject* self);
void SkinnedMeshRenderer_set_quality(MonoObject* self, int quality);
MonoObject* SkinnedMeshRenderer_get_sharedMesh(MonoObject* self);
void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* mesh);
bool SkinnedMeshRenderer_get_updateWhenOffscreen(MonoObject* self);
void SkinnedMeshRenderer_set_updateWhenOffscreen(MonoObject* self, bool update);
void SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, AABB* value);
void SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, const AABB* value);
void SkinnedMeshRenderer_BakeMesh(MonoObject* self, MonoObject* mesh);
float SkinnedMeshRenderer_GetBlendShapeWeight(MonoObject* self, int index);
void SkinnedMeshRenderer_SetBlendShapeWeight(MonoObject* self, int index, float weight);
void MaterialPropertyBlock_InitBlock(MonoObject* self);
void MaterialPropertyBlock_DestroyBlock(MonoObject* self);
void MaterialPropertyBlock_AddFloat(MonoObject* self, int nameID, float value);
void MaterialPropertyBlock_INTERNAL_CALL_AddVector(MonoObject* self, int nameID, const Vector4f* value);
void MaterialPropertyBlock_INTERNAL_CALL_AddColor(MonoObject* self, int nameID, const ColorRGBA* value);
void MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(MonoObject* self, int nameID, const Matrix4x4f* value);
void MaterialPropertyBlock_AddTexture(MonoObject* self, int nameID, MonoObject* value);
float MaterialPropertyBlock_GetFloat(MonoObject* self, int nameID);
Vector4f MaterialPropertyBlock_GetVector(MonoObject* self, int nameID);
Matrix4x4f MaterialPropertyBlock_GetMatrix(MonoObject* self, int nameID);
MonoObject* MaterialPropertyBlock_GetTexture(MonoObject* self, int nameID);
void MaterialPropertyBlock_Clear(MonoObject* self);

// ---- Mesh, MeshFilter, CombineInstance, StaticBatchingUtility (GraphicsUnitMesh.cpp)
void Mesh_Internal_Create(MonoObject* wrapper);
void Mesh_Clear(MonoObject* self, bool keepVertexLayout);
bool Mesh_get_isReadable(MonoObject* self);
int Mesh_get_vertexCount(MonoObject* self);
int Mesh_get_subMeshCount(MonoObject* self);
void Mesh_set_subMeshCount(MonoObject* self, int count);
void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* value);
void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* value);
void Mesh_RecalculateBounds(MonoObject* self);
void Mesh_RecalculateNormals(MonoObject* self);
void Mesh_MarkDynamic(MonoObject* self);
void Mesh_UploadMeshData(MonoObject* self, bool markNoLongerReadable);
MonoArray* Mesh_get_vertices(MonoObject* self);
MonoArray* Mesh_get_normals(MonoObject* self);
MonoArray* Mesh_get_tangents(MonoObject* self);
MonoArray* Mesh_get_uv(MonoObject* self);
MonoArray* Mesh_get_uv2(MonoObject* self);
MonoArray* Mesh_get_colors(MonoObject* self);
MonoArray* Mesh_get_colors32(MonoObject* self);
void Mesh_set_vertices(MonoObject* self, MonoArray* values);
void Mesh_set_normals(MonoObject* self, MonoArray* values);
void Mesh_set_tangents(MonoObject* self, MonoArray* values);
void Mesh_set_uv(MonoObject* self, MonoArray* values);
void Mesh_set_uv2(MonoObject* self, MonoArray* values);
void Mesh_set_colors(MonoObject* self, MonoArray* values);
void Mesh_set_colors32(MonoObject* self, MonoArray* values);
MonoArray* Mesh_get_triangles(MonoObject* self);
void Mesh_set_triangles(MonoObject* self, MonoArray* triangles);
MonoArray* Mesh_GetTriangles(MonoObject* self, int subMesh);
void Mesh_SetTriangles(MonoObject* self, MonoArray* triangles, int subMesh);
MonoArray* Mesh_GetIndices(MonoObject* self, int subMesh);
void Mesh_SetIndices(MonoObject* self, MonoArray* indices, int topology, int subMesh);
int Mesh_GetTopology(MonoObject* self, int subMesh);
void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* strip, int subMesh);
MonoArray* Mesh_GetTriangleStrip(MonoObject* self, int subMesh);
MonoArray* Mesh_get_boneWeights(MonoObject* self);
void Mesh_set_boneWeights(MonoObject* self, MonoArray* weights);
MonoArray* Mesh_get_bindposes(MonoObject* self);
void Mesh_set_bindposes(MonoObject* self, MonoArray* poses);
int Mesh_get_blendShapeCount(MonoObject* self);
MonoString* Mesh_GetBlendShapeName(MonoObject* self, int index);
int Mesh_GetBlendShapeIndex(MonoObject* self, MonoString* name);
void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, bool mergeSubMeshes, bool useMatrices);
MonoObject* CombineInstance_InternalGetMesh(int instanceID);
MonoObject* StaticBatchingUtility_InternalCombineVertices(MonoArray* meshes, MonoString* name);
void StaticBatchingUtility_InternalCombineIndices(MonoArray* subMeshes, MonoObject* combinedMesh);
MonoObject* MeshFilter_get_sharedMesh(MonoObject* self);
void MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* mesh);
MonoObject* MeshFilter_get_mesh(MonoObject* self);
void MeshFilter_set_mesh(MonoObject* self, MonoObject* mesh);

// ---- Graphics, GL, GeometryUtility (GraphicsUnitDraw.cpp)
void GL_Begin(int mode);
void GL_End();
void GL_Vertex3(float x, float y, float z);
void GL_INTERNAL_CALL_Vertex(const Vector3f* vertex);
void GL_INTERNAL_CALL_Color(const ColorRGBA* color);
void GL_TexCoord2(float x, float y);
void GL_TexCoord3(float x, float y, float z);
void GL_INTERNAL_CALL_TexCoord(const Vector3f* coordinate);
void GL_MultiTexCoord2(int unit, float x, float y);
void GL_MultiTexCoord3(int unit, float x, float y, float z);
void GL_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f* coordinate);
void GL_LoadOrtho();
void GL_LoadPixelMatrix();
void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top);
void GL_INTERNAL_CALL_Viewport(const Rectf* rect);
void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix);
void GL_LoadIdentity();
void GL_INTERNAL_get_modelview(Matrix4x4f* value);
void GL_INTERNAL_set_modelview(const Matrix4x4f* value);
void GL_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix);
void GL_PushMatrix();
void GL_PopMatrix();
Matrix4x4f GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, bool renderIntoTexture);
bool GL_get_wireframe();
void GL_set_wireframe(bool wireframe);
bool GL_get_sRGBWrite();
void GL_set_sRGBWrite(bool enable);
void GL_SetRevertBackfacing(bool revert);
void GL_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBA* color, float depth);
void GL_ClearWithSkybox(bool clearDepth, MonoObject* cameraWrapper);
void GL_InvalidateState();
void GL_IssuePluginEvent(int eventID);
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* meshWrapper, const Vector3f* position,
                                                  const Quaternionf* rotation);
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* meshWrapper, const Matrix4x4f* matrix, int subMesh);
void Graphics_Internal_SetRT(MonoObject* texture, int mipLevel, int face);
void Graphics_Internal_SetRTBuffer(const ManagedRenderBuffer* color, const ManagedRenderBuffer* depth);
void Graphics_Internal_SetRTBuffers(MonoArray* colors, const ManagedRenderBuffer* depth);
void Graphics_GetActiveColorBuffer(ManagedRenderBuffer* result);
void Graphics_GetActiveDepthBuffer(ManagedRenderBuffer* result);
void Graphics_Internal_SetRandomWriteTargetRT(int index, MonoObject* texture);
void Graphics_Internal_SetRandomWriteTargetBuffer(int index, MonoObject* buffer);
void Graphics_ClearRandomWriteTargets();
void Graphics_DrawProcedural(int topology, int vertexCount, int instanceCount);
void Graphics_DrawProceduralIndirect(int topology, MonoObject* buffer, int argumentOffset);
void Graphics_SetupVertexLights(MonoArray* lights);
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToProjection);
bool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds);

// ---- RenderSettings, QualitySettings, LightmapSettings, Screen, Skybox (GraphicsUnitSettings.cpp)
bool RenderSettings_get_fog();
void RenderSettings_set_fog(bool value);
int RenderSettings_get_fogMode();
void RenderSettings_set_fogMode(int value);
void RenderSettings_INTERNAL_get_fogColor(ColorRGBA* value);
void RenderSettings_INTERNAL_set_fogColor(const ColorRGBA* value);
float RenderSettings_get_fogDensity();
void RenderSettings_set_fogDensity(float value);
float RenderSettings_get_fogStartDistance();
void RenderSettings_set_fogStartDistance(float value);
float RenderSettings_get_fogEndDistance();
void RenderSettings_set_fogEndDistance(float value);
void RenderSettings_INTERNAL_get_ambientLight(ColorRGBA* value);
void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBA* value);
float RenderSettings_get_haloStrength();
void RenderSettings_set_haloStrength(float value);
float RenderSettings_get_flareStrength();
void RenderSettings_set_flareStrength(float value);
float RenderSettings_get_flareFadeSpeed();
void RenderSettings_set_flareFadeSpeed(float value);
MonoObject* RenderSettings_get_skybox();
void RenderSettings_set_skybox(MonoObject* material);
int QualitySettings_GetQualityLevel();
void QualitySettings_SetQualityLevel(int index, bool applyExpensiveChanges);
void QualitySettings_set_currentLevel(int index);
void QualitySettings_IncreaseLevel(bool applyExpensiveChanges);
void QualitySettings_DecreaseLevel(bool applyExpensiveChanges);
MonoArray* QualitySettings_get_names();
int QualitySettings_get_pixelLightCount();
void QualitySettings_set_pixelLightCount(int value);
int QualitySettings_get_shadowProjection();
void QualitySettings_set_shadowProjection(int value);
int QualitySettings_get_shadowCascades();
void QualitySettings_set_shadowCascades(int value);
float QualitySettings_get_shadowDistance();
void QualitySettings_set_shadowDistance(float value);
int QualitySettings_get_masterTextureLimit();
void QualitySettings_set_masterTextureLimit(int value);
int QualitySettings_get_anisotropicFiltering();
void QualitySettings_set_anisotropicFiltering(int value);
float QualitySettings_get_lodBias();
void QualitySettings_set_lodBias(float value);
int QualitySettings_get_maximumLODLevel();
void QualitySettings_set_maximumLODLevel(int value);
int QualitySettings_get_particleRaycastBudget();
void QualitySettings_set_particleRaycastBudget(int value);
bool QualitySettings_get_softVegetation();
void QualitySettings_set_softVegetation(bool value);
int QualitySettings_get_vSyncCount();
void QualitySettings_set_vSyncCount(int value);
int QualitySettings_get_antiAliasing();
void QualitySettings_set_antiAliasing(int value);
int QualitySettings_get_blendWeights();
void QualitySettings_set_blendWeights(int value);
int QualitySettings_get_maxQueuedFrames();
void QualitySettings_set_maxQueuedFrames(int frames);
int QualitySettings_get_desiredColorSpace();
int QualitySettings_get_activeColorSpace();
MonoArray* LightmapSettings_get_lightmaps();
void LightmapSettings_set_lightmaps(MonoArray* lightmaps);
int LightmapSettings_get_lightmapsMode();
void LightmapSettings_set_lightmapsMode(int mode);
int LightmapSettings_get_bakedColorSpace();
MonoObject* LightmapSettings_get_lightProbes();
void LightmapSettings_set_lightProbes(MonoObject* probes);
MonoArray* Screen_get_resolutions();
Resolution Screen_get_currentResolution();
void Screen_SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate);
int Screen_get_width();
int Screen_get_height();
bool Screen_get_fullScreen();
void Screen_set_fullScreen(bool value);
bool Screen_get_showCursor();
void Screen_set_showCursor(bool value);
bool Screen_get_lockCursor();
void Screen_set_lockCursor(bool value);
bool Screen_get_autorotateToPortrait();
bool Screen_get_autorotateToPortraitUpsideDown();
bool Screen_get_autorotateToLandscapeLeft();
bool Screen_get_autorotateToLandscapeRight();
void Screen_set_autorotateToPortrait(bool value);
void Screen_set_autorotateToPortraitUpsideDown(bool value);
void Screen_set_autorotateToLandscapeLeft(bool value);
void Screen_set_autorotateToLandscapeRight(bool value);
int Screen_get_orientation();
void Screen_set_orientation(int value);
float Screen_get_dpi();
int Screen_get_sleepTimeout();
MonoObject* Skybox_get_material(MonoObject* self);
void Skybox_set_material(MonoObject* self, MonoObject* material);

// ---- Graphics: one-frame meshes and blits (GraphicsUnitEffects.cpp)
// The managed records DrawMesh hands over by reference: ints and floats
// only, laid out as the managed structs declare them.
struct DrawMeshTRArguments
{
    int layer;
    int subMeshIndex;
    Vector3f position;
    Quaternionf rotation;
    int castShadows;
    int receiveShadows;
};
struct DrawMeshMatrixArguments
{
    int layer;
    int subMeshIndex;
    Matrix4x4f matrix;
    int castShadows;
    int receiveShadows;
};
void Graphics_Internal_DrawMeshTR(const DrawMeshTRArguments* arguments, MonoObject* properties, MonoObject* material,
                                  MonoObject* mesh, MonoObject* camera);
void Graphics_Internal_DrawMeshMatrix(const DrawMeshMatrixArguments* arguments, MonoObject* properties,
                                      MonoObject* material, MonoObject* mesh, MonoObject* camera);
void Graphics_Blit(MonoObject* source, MonoObject* destination);
void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int pass,
                                    bool setRenderTarget);
void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                    MonoArray* offsets);
} // namespace KavioEngineGraphicsBindings
