#pragma once

// The light volumes of the light pre-pass as vertex and index lists, the
// geometry of the built-in meshes "icosahedron.fbx", "icosphere.fbx" and
// "pyramid.fbx": an icosahedron and a once-subdivided icosphere whose faces
// all lie outside the unit sphere (each volume holds the sphere of a point
// light of range 1), and the pyramid of a spot light of range 1 whose
// half-angle has a cotangent of 1 (apex at the origin, base the square
// (-1..1, -1..1) at z = 1). Triangles are wound as the engine's meshes are:
// (b - a) x (c - a) points out of the volume.
// Pure functions.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"

struct LightVolumeGeometry
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
};

LightVolumeGeometry MakeIcosahedronVolume();
LightVolumeGeometry MakeIcosphereVolume();
LightVolumeGeometry MakePyramidVolume();
// The geometry of a built-in volume mesh by its resource name; false for
// another name.
bool MakeLightVolumeByName(const char* name, LightVolumeGeometry& out);
