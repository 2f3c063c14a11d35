#pragma once

// The geometry of a Mesh asset (class 43) the data-folder writer stores: one
// of the writer's shapes, or lists of vertices and triangles a description
// gives. The mesh is stored through its own transfer, so the stored form
// (plain or compressed) is the engine's.

#include <string>
#include <vector>

#include "Tools/DataFolderWriter/WrittenSkins.h"

class Mesh;

struct MeshAssetDescription
{
    // "cube", "quad" or "sphere" (see MakeMeshShape); empty: the lists.
    std::string shape;
    std::vector<float> positions; // x y z per vertex
    std::vector<float> normals;   // none, or x y z per vertex
    std::vector<float> uvs;       // none, or u v per vertex
    std::vector<int> triangles;   // three vertex indices per triangle, clockwise seen from the front
    // The stored form: 0 plain, 1 to 3 compressed (low, medium, high).
    int compression = 0;
    // False: the loaded mesh keeps no copy of its data once the device has it.
    bool readable = true;
    // Bind poses, bone weights and blend shapes (WrittenSkins.h).
    MeshSkinDescription skin;
};

// The lists of a shape, centred on the origin, each with normals and uvs:
// "cube" (side 1, four vertices a face), "quad" (side 1 in the x-y plane,
// facing -z) and "sphere" (diameter 1, 24 segments around and 16 from pole
// to pole, the seam and the poles doubled for their uvs). False (`out`
// unchanged) for any other name.
bool MakeMeshShape(const std::string& shape, MeshAssetDescription& out);

// Empty when the description makes a mesh, else the reason: lists whose
// counts do not fit together, a triangle naming a vertex there is not, too
// many vertices (more than Mesh::kMaxEditableVertices), a compression outside 0-3, a shape with lists.
std::string CheckMeshAssetDescription(const MeshAssetDescription& description);

// Gives `mesh` (a new one) the description's geometry (a shape made by
// MakeMeshShape), its bounds, compression and readability. False, with
// the reason in `error`, for a description CheckMeshAssetDescription refuses.
bool FillWrittenMesh(Mesh& mesh, const MeshAssetDescription& description, std::string& error);
