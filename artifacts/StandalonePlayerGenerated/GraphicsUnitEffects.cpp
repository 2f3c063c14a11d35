// The rendering unit's one-frame draws and blits: Graphics.DrawMesh queues a
// mesh for this frame (on one camera, or on the scene for every camera),
// Graphics.Blit and BlitMultiTap draw a full-target quad with a material.
// Main thread.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Textures/RenderTexture.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

namespace KavioEngineGraphicsBindings
{
using Scripting::GetObjectArgument;

namespace
{
// The queued renderer gets a copy of the script's block (a block without
// its native part is none).
void QueueMesh(const Matrix4x4f& matrix, int layer, int subMesh, bool cast, bool receive, MonoObject* properties,
               MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    // The material is taken by reference: the renderer resolves it when it
    // draws.
    Material* shared = dynamic_cast<Material*>(Object::FindByInstanceID(Scripting::GetReferenceArgument(material)));
    // The material stays null when the reference is empty, the ID finds nothing or the object is
    // of another type, and the queueing call is still made with that null. Mesh and camera, by
    // contrast, are resolved to objects right here.
    MeshIntermediateRenderer* renderer =
        AddMeshIntermediateRenderer(matrix, GetObjectArgument<Mesh>(mesh), shared, layer, cast, receive, subMesh,
                                    GetObjectArgument<Camera>(camera));
    // Nothing was queued, so there is no renderer to carry a property block.
    if (!renderer)
        return;
    // The block is set on the queued renderer and not on the shared material, so its values apply
    // to this draw alone. It can only be set once the renderer exists, hence after the queueing
    // call.
    if (const MaterialPropertyBlock* block = RenderBindings::GetPropertyBlock(properties))
        renderer->SetPropertyBlock(block);
}
} // namespace

void Graphics_Internal_DrawMeshTR(const DrawMeshTRArguments* arguments, MonoObject* properties, MonoObject* material,
                                  MonoObject* mesh, MonoObject* camera)
{
    Matrix4x4f matrix;
    // The matrix holds rotation and translation but no scale. With no rotation and position (0, 2,
    // 0), a vertex at (1, 0, 0) lands at (1, 2, 0).
    matrix.SetTR(arguments->position, arguments->rotation);
    // The shadow flags arrive as numbers; any nonzero value turns them on.
    QueueMesh(matrix, arguments->layer, arguments->subMeshIndex, arguments->castShadows != 0,
              arguments->receiveShadows != 0, properties, material, mesh, camera);
}

// The caller's matrix is used as it is, so unlike the position and rotation form this one can also
// scale or skew the mesh.
void Graphics_Internal_DrawMeshMatrix(const DrawMeshMatrixArguments* arguments, MonoObject* properties,
                                      MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    QueueMesh(arguments->matrix, arguments->layer, arguments->subMeshIndex, arguments->castShadows != 0,
              arguments->receiveShadows != 0, properties, material, mesh, camera);
}

void Graphics_Blit(MonoObject* source, MonoObject* destination)
{
    // Uses the built-in copy material, so there is no material to check. The final true is the
    // flag that Graphics_Internal_BlitMaterial leaves to its caller as setRenderTarget.
    BlitWithMaterial(GetObjectArgument<Texture>(source), GetObjectArgument<RenderTexture>(destination),
                     GetBlitCopyMaterial(), -1, true);
}

void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int pass,
                                    bool setRenderTarget)
{
    Material* mat = GetObjectArgument<Material>(material);
    // Checked before source and destination are resolved, so a missing material logs an error and
    // draws nothing. A null source or destination is not refused here but handed on.
    if (!mat)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    BlitWithMaterial(GetObjectArgument<Texture>(source), GetObjectArgument<RenderTexture>(destination), mat, pass,
                     setRenderTarget);
}

void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                    MonoArray* offsets)
{
    Material* mat = GetObjectArgument<Material>(material);
    if (!mat)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    const int count = Scripting::GetArrayLengthOrZero(offsets);
    // The address of element 0 is taken only when there is one; otherwise the draw gets a null
    // pointer with count 0. Four offsets give count 4 and a pointer to the first of four adjacent
    // Vector2f in the script's own array, not a copy.
    const Vector2f* taps =
        count > 0 ? static_cast<const Vector2f*>(Scripting::GetArrayElementAddress(offsets, int(sizeof(Vector2f)), 0))
                  : nullptr;
    BlitMultiTap(GetObjectArgument<Texture>(source), GetObjectArgument<RenderTexture>(destination), mat, taps, count);
}
} // namespace KavioEngineGraphicsBindings
