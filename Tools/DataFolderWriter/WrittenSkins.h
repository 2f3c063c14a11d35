#pragma once

// Skinned meshes in a game description: the skin and blend shapes of a Mesh
// asset (statements after its lists) and a game object's SkinnedMeshRenderer
// (class 137):
//
//   asset Mesh Arm
//     vertices ... / normals ... / triangles ...
//     bindpose E00 E01 ... E33      one bone's bind pose, 16 numbers row by row
//     bonepath PATH                 the next bone's path below an animator's
//                                   avatar root: its name hash, which binds the
//                                   bone to the skeleton node of that path
//     skin I0 W0 I1 W1 I2 W2 I3 W3  a vertex's four bone indices and weights
//                                   (one vertex a group of 8; one line may hold many)
//     blendshape NAME WEIGHT        a frame of the channel NAME fully applied at
//                                   WEIGHT (a new channel unless the last one is NAME)
//     delta V DX DY DZ [NX NY NZ]   a moved vertex of the frame above
//   object Arm
//     skinned MESH [quality N] [offscreen]
//                                   a SkinnedMeshRenderer drawing the scene's MESH
//     bones OBJECT ...              its bone transforms, game objects of the scene
//     rootbone OBJECT
//     blendweight CHANNEL WEIGHT    a channel's weight (channels counted from 0)

#include <string>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"

class Mesh;
class Object;
class Transform;

struct MeshSkinDescription
{
    std::vector<Matrix4x4f> bindPoses;
    std::vector<std::string> bonePaths;
    std::vector<float> skin; // 8 numbers a vertex: index, weight four times
    struct Delta
    {
        int vertex = 0;
        float position[3] = {0, 0, 0};
        float normal[3] = {0, 0, 0};
        bool hasNormal = false;
    };
    struct Frame
    {
        std::string channel;
        float fullWeight = 100.0f;
        std::vector<Delta> deltas;
    };
    std::vector<Frame> frames;
};

struct SkinnedRendererDescription
{
    bool present = false;
    int mesh = -1; // index into the scene's shared assets
    int quality = 0;
    bool updateWhenOffscreen = false;
    std::vector<std::string> boneNames; // resolved into `bones` at the scene's end
    std::vector<int> bones;             // game objects of the scene
    std::string rootBoneName;
    int rootBone = -1;
    std::vector<float> blendWeights;
    int line = 0;
};

// One statement of the lists above ("bindpose", "bonepath", "skin",
// "blendshape", "delta") for the mesh's skin; empty when used, else the reason.
std::string ReadMeshSkinStatement(const std::vector<std::string>& words, MeshSkinDescription& skin);
// Empty when the skin fits a mesh of `vertexCount` vertices.
std::string CheckMeshSkin(const MeshSkinDescription& skin, size_t vertexCount);
// Gives the mesh (with its vertices already) its bind poses, weights and
// blend shapes.
void FillWrittenSkin(Mesh& mesh, const MeshSkinDescription& skin);

// "skinned", "bones", "rootbone", "blendweight" of a game object; `findAsset`
// answers the index of a shared asset of the scene by name (-1: none) and
// whether it is a Mesh.
struct SkinAssetLookup
{
    virtual ~SkinAssetLookup() = default;
    virtual int FindMesh(const std::string& name) const = 0;
};
std::string ReadSkinnedRendererStatement(const std::vector<std::string>& words, int line,
                                         const SkinAssetLookup& assets, SkinnedRendererDescription& renderer);

// The renderer made for the description: mesh, bones (the game objects'
// transforms), root bone and weights set; stored form as the class writes it.
void FillWrittenSkinnedRenderer(Object& renderer, const SkinnedRendererDescription& description,
                                const std::vector<Object*>& assets, const std::vector<Transform*>& transforms);
