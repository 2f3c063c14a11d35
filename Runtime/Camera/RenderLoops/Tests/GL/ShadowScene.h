#pragma once

// The shadowed frame's shader and the formulas its expected pixels come
// from, shared by the shadow frame tests and the shadow benchmark.
//
// "Tests/ShadowLit" (GLSL for the desktop and both OpenGL ES devices):
// - ForwardBase: ambient through the spherical-harmonics constants plus the
//   main light's N.L x "_LightColor0" x S, where S is the shadow term:
//   1 without shadow keywords; with "SHADOWS_DEPTH" the map is sampled at
//   the world-to-shadow coordinate of the first cascade whose split sphere
//   holds the point ("SHADOWS_SPLIT_SPHERES"), else whose split range holds
//   its view depth (S = 1 outside every cascade and outside the map), S = 1
//   when the point's depth is at most the stored depth, else
//   "_LightShadowData".x (1 - strength); "SHADOWS_NATIVE" does the same
//   comparison in the sampler; with "SHADOWS_SCREEN" S is the red channel of
//   the collected texture at the pixel.
// - ForwardAdd: N.L x "_LightColor0" x S with L towards the light's position
//   (no attenuation, no cone); for a spot light S as above through
//   "_World2Shadow" with the perspective divide; for a point light
//   ("SHADOWS_CUBE") S = 1 when |p - light| / range - 0.01 is at most the
//   distance stored in the cube map along p - light, else 1 - strength.
// - ShadowCaster: depth only, the clip depth pushed by
//   "kavio_LightShadowBias".x when its y is 1 (directional lights); for
//   point lights the colour holds |p - light| / range packed into RGBA.
// - ShadowCollector: S of the depth form, in every channel.

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"

namespace renderlooptest
{
inline const char* const kShadowCommon = R"(uniform mat4 _Object2World;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform mat4 kavio_MatrixV;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
uniform vec4 _ScreenParams;
#if defined(SHADOWS_NATIVE)
uniform LIT_SHADOW_SAMPLER _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
#endif
float SampleShadowMap(vec4 coord) {
#if defined(SHADOWS_DEPTH)
    vec3 c = coord.xyz / coord.w;
    if (coord.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = LIT_SHADOW2D(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
#else
    return 1.0;
#endif
}
float CascadedShadow(vec3 p) {
    vec4 w = vec4(p, 1.0);
#if !defined(SHADOWS_SPLIT_SPHERES)
    float z = -(kavio_MatrixV * w).z;
    if (z < _LightSplitsFar.x) return SampleShadowMap(_World2Shadow * w);
    if (z < _LightSplitsFar.y) return SampleShadowMap(_World2Shadow1 * w);
    if (z < _LightSplitsFar.z) return SampleShadowMap(_World2Shadow2 * w);
    if (z < _LightSplitsFar.w) return SampleShadowMap(_World2Shadow3 * w);
    return 1.0;
#endif
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) return SampleShadowMap(_World2Shadow * w);
    if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) return SampleShadowMap(_World2Shadow1 * w);
    if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) return SampleShadowMap(_World2Shadow2 * w);
    if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) return SampleShadowMap(_World2Shadow3 * w);
    return 1.0;
}
float CubeShadow(vec3 p) {
#if defined(SHADOWS_CUBE)
    vec3 v = p - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, v), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    return length(v) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#else
    return 1.0;
#endif
}
)";

inline const char* const kShadowBaseProgram = R"(varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    worldNormal = (_Object2World * vec4(LIT_NORMAL, 0.0)).xyz;
    worldPosition = (_Object2World * LIT_POSITION).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    vec4 n = vec4(normalize(worldNormal), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    float ndl = max(0.0, dot(n.xyz, _WorldSpaceLightPos0.xyz));
#if defined(SHADOWS_SCREEN)
    float s = texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
#else
    float s = CascadedShadow(worldPosition);
#endif
    gl_FragColor = vec4(ambient + _LightColor0.rgb * ndl * s, 1.0);
}
#endif
)";

inline const char* const kShadowAddProgram = R"(varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    worldNormal = (_Object2World * vec4(LIT_NORMAL, 0.0)).xyz;
    worldPosition = (_Object2World * LIT_POSITION).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition);
    float ndl = max(0.0, dot(normalize(worldNormal), toLight));
#if defined(SHADOWS_CUBE)
    float s = CubeShadow(worldPosition);
#else
    float s = SampleShadowMap(_World2Shadow * vec4(worldPosition, 1.0));
#endif
    gl_FragColor = vec4(_LightColor0.rgb * ndl * s, 0.0);
}
#endif
)";

inline const char* const kShadowCasterProgram = R"(uniform vec4 kavio_LightShadowBias;
varying vec3 worldPosition;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    if (kavio_LightShadowBias.y > 0.5) gl_Position.z += kavio_LightShadowBias.x * gl_Position.w;
    worldPosition = (_Object2World * LIT_POSITION).xyz;
}
#endif
#ifdef FRAGMENT
varying vec3 worldPosition;
void main() {
#if defined(SHADOWS_CUBE)
    float d = min(length(worldPosition - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
    vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);
    gl_FragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
#else
    gl_FragColor = vec4(0.0);
#endif
}
#endif
)";

inline const char* const kShadowCollectorProgram = R"(varying vec3 worldPosition;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    worldPosition = (_Object2World * LIT_POSITION).xyz;
}
#endif
#ifdef FRAGMENT
varying vec3 worldPosition;
void main() {
    gl_FragColor = vec4(CascadedShadow(worldPosition));
}
#endif
)";

// The square of side 2 x half on the plane y = 0, facing up.
inline Mesh* NewPlaneMesh(float half)
{
    const Vector3f positions[4] = {{-half, 0, -half}, {-half, 0, half}, {half, 0, -half}, {half, 0, half}};
    const Vector3f normals[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    const uint32_t triangles[6] = {0, 1, 2, 2, 1, 3};
    Mesh* mesh = CreateMeshFromCode();
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetIndices32(triangles, 6, 0, kTopologyTriangles);
    return mesh;
}

// One pass's programs for the three OpenGL devices, one sub-program per
// keyword variant.
inline std::string ShadowPassPrograms(const char* program, const std::vector<std::vector<std::string>>& variants)
{
    return LitPassPrograms(program, variants, kShadowCommon, true);
}

inline std::string ShadowLitShader()
{
    const std::vector<std::vector<std::string>> base = {{},
                                                        {"SHADOWS_DEPTH"},
                                                        {"SHADOWS_DEPTH", "SHADOWS_NATIVE"},
                                                        {"SHADOWS_DEPTH", "SHADOWS_SPLIT_SPHERES"},
                                                        {"SHADOWS_DEPTH", "SHADOWS_NATIVE", "SHADOWS_SPLIT_SPHERES"},
                                                        {"SHADOWS_SCREEN"}};
    const std::vector<std::vector<std::string>> add = {
        {}, {"SHADOWS_DEPTH"}, {"SHADOWS_DEPTH", "SHADOWS_NATIVE"}, {"SHADOWS_CUBE"}};
    const std::vector<std::vector<std::string>> caster = {{}, {"SHADOWS_CUBE"}};
    const std::vector<std::vector<std::string>> collector = {
        {"SHADOWS_DEPTH"},
        {"SHADOWS_DEPTH", "SHADOWS_NATIVE"},
        {"SHADOWS_DEPTH", "SHADOWS_SPLIT_SPHERES"},
        {"SHADOWS_DEPTH", "SHADOWS_NATIVE", "SHADOWS_SPLIT_SPHERES"}};
    return "Shader \"Tests/ShadowLit\" {\nSubShader {\n"
           "    Pass {\n        Tags { \"LightMode\" = \"ForwardBase\" }\n" +
           ShadowPassPrograms(kShadowBaseProgram, base) +
           "    }\n    Pass {\n        Tags { \"LightMode\" = \"ForwardAdd\" }\n        Blend One One\n"
           "        ZWrite Off\n" +
           ShadowPassPrograms(kShadowAddProgram, add) +
           "    }\n    Pass {\n        Tags { \"LightMode\" = \"ShadowCaster\" }\n" +
           ShadowPassPrograms(kShadowCasterProgram, caster) +
           "    }\n    Pass {\n        Tags { \"LightMode\" = \"ShadowCollector\" }\n" +
           ShadowPassPrograms(kShadowCollectorProgram, collector) + "    }\n}\nFallback Off\n}\n";
}
} // namespace renderlooptest
