#pragma once

// What the lit-frame tests and the lit-frame benchmark draw with: a forward
// shader of GLSL programs for the desktop OpenGL device (a base pass of
// ambient through the spherical-harmonics constants plus the main light's
// N.L x "_LightColor0"; an additive pass of N.L x "_LightColor0" x the
// normalised attenuation 1 / (1 + 25 d), faded to 0 between d = 0.64 and 1)
// and a unit cube with a normal per face.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"

namespace renderlooptest
{
inline const char* const kForwardShader = R"(Shader "Tests/ForwardLit" {
SubShader {
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec3 worldNormal;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
varying vec3 worldNormal;
void main() {
    vec4 n = vec4(normalize(worldNormal), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    float ndl = max(0.0, dot(n.xyz, _WorldSpaceLightPos0.xyz));
    gl_FragColor = vec4(ambient + _LightColor0.rgb * ndl, 1.0);
}
#endif
" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
    Pass {
        Tags { "LightMode" = "ForwardAdd" }
        Blend One One
        ZWrite Off
        Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    worldPosition = (_Object2World * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition);
    float ndl = max(0.0, dot(normalize(worldNormal), toLight));
    vec3 l = (_LightMatrix0 * vec4(worldPosition, 1.0)).xyz;
    float d = dot(l, l);
    float atten = 1.0 / (1.0 + 25.0 * d);
    if (d > 1.0) atten = 0.0;
    else if (d >= 0.64) atten *= 1.0 - (d - 0.64) / 0.36;
    gl_FragColor = vec4(_LightColor0.rgb * ndl * atten, 0.0);
}
#endif
" } }
        Program "fp" { SubProgram "opengl " { "!!GLSL" } }
    }
}
Fallback Off
})";

// A unit cube with a normal per face (24 vertices), front faces clockwise
// seen from outside: for each face the axes u and v satisfy u x v = -n.
inline Mesh* NewFaceNormalCube()
{
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const Vector3f faces[6][3] = {{-z, x, y}, {z, y, x}, {-x, y, z}, {x, z, y}, {-y, z, x}, {y, x, z}};
    Vector3f positions[24], normals[24];
    uint32_t triangles[36];
    for (int f = 0; f < 6; ++f)
    {
        const Vector3f& n = faces[f][0];
        const Vector3f& u = faces[f][1];
        const Vector3f& v = faces[f][2];
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int c = 0; c < 4; ++c)
        {
            positions[f * 4 + c] = (n + u * corners[c][0] + v * corners[c][1]) * 0.5f;
            normals[f * 4 + c] = n;
        }
        const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k)
            triangles[f * 6 + k] = uint32_t(f * 4) + order[k];
    }
    Mesh* mesh = CreateMeshFromCode();
    mesh->SetVertices(positions, 24);
    mesh->SetNormals(normals, 24);
    mesh->SetIndices32(triangles, 36, 0, kTopologyTriangles);
    return mesh;
}

} // namespace renderlooptest
