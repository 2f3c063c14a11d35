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

namespace KavioEngineGraphicsBindings
{
// ---- Renderer, MaterialPropertyBlock (GraphicsUnitRenderer.cpp)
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
} // namespace KavioEngineGraphicsBindings
