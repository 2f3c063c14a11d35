// The main directional light's shadows of the light pre-pass, collected in
// screen space: each pixel's position from the camera's depth texture along
// the far-plane ray the quad's normals carry, then its shadow term S from the
// map of the first cascade whose split sphere holds it ("SHADOWS_SPLIT_SPHERES",
// stable fit), else whose split range holds its view depth (1 outside every
// cascade and outside the map; 1 where the position's depth is at most the
// stored one, else "_LightShadowData".x), in every channel.
// Programs for the desktop and both OpenGL ES devices (the same formulas;
// the ES ones read the devices' attributes and matrices; native shadow
// maps are sampled through the shadow-sampler extension on ES 2.0 and in
// GLSL ES 3.00 on ES 3.0, whose contexts offer them only there); the ES
// 3.0 device's come first, as that device does not choose among them by
// name.
Shader "Hidden/Internal-PrePassCollectShadows" {
SubShader {
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } "!!GLES3
#version 300 es
#ifdef VERTEX
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
out vec2 uv;
out vec3 ray;

in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
in vec2 uv;
in vec3 ray;

out vec4 _glesFragColor;
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = texture(_ShadowMapTexture, c);
#else
    float lit = c.z > texture(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    _glesFragColor = vec4(s);
}
#endif
" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2DEXT(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" } "!!GLSL
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2D(_ShadowMapTexture, c).r;
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3
#version 300 es
#ifdef VERTEX
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
out vec2 uv;
out vec3 ray;

in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
in vec2 uv;
in vec3 ray;

out vec4 _glesFragColor;
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = texture(_ShadowMapTexture, c);
#else
    float lit = c.z > texture(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    _glesFragColor = vec4(s);
}
#endif
" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2DEXT(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2D(_ShadowMapTexture, c).r;
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "!!GLES3
#version 300 es
#ifdef VERTEX
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
out vec2 uv;
out vec3 ray;

in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
in vec2 uv;
in vec3 ray;

out vec4 _glesFragColor;
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = texture(_ShadowMapTexture, c);
#else
    float lit = c.z > texture(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    _glesFragColor = vec4(s);
}
#endif
" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2DEXT(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "!!GLSL
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2D(_ShadowMapTexture, c).r;
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "!!GLES3
#version 300 es
#ifdef VERTEX
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
out vec2 uv;
out vec3 ray;

in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
in vec2 uv;
in vec3 ray;

out vec4 _glesFragColor;
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = texture(_ShadowMapTexture, c);
#else
    float lit = c.z > texture(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    _glesFragColor = vec4(s);
}
#endif
" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2DEXT(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "!!GLSL
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2D(_ShadowMapTexture, c).r;
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" } "!!GLES3
#version 300 es
#ifdef VERTEX
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
out vec2 uv;
out vec3 ray;

in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
in vec2 uv;
in vec3 ray;

out vec4 _glesFragColor;
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = texture(_ShadowMapTexture, c);
#else
    float lit = c.z > texture(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    _glesFragColor = vec4(s);
}
#endif
" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2DEXT(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" } "!!GLSL
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2D(_ShadowMapTexture, c).r;
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES3
#version 300 es
#ifdef VERTEX
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
out vec2 uv;
out vec3 ray;

in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
in vec2 uv;
in vec3 ray;

out vec4 _glesFragColor;
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = texture(_ShadowMapTexture, c);
#else
    float lit = c.z > texture(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    _glesFragColor = vec4(s);
}
#endif
" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2DEXT(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2D(_ShadowMapTexture, c).r;
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "!!GLES3
#version 300 es
#ifdef VERTEX
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
out vec2 uv;
out vec3 ray;

in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
in vec2 uv;
in vec3 ray;

out vec4 _glesFragColor;
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = texture(_ShadowMapTexture, c);
#else
    float lit = c.z > texture(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    _glesFragColor = vec4(s);
}
#endif
" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2DEXT(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_SPLIT_SPHERES" } "!!GLSL
#define SHADOWS_DEPTH 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2D(_ShadowMapTexture, c).r;
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "gles3 " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "!!GLES3
#version 300 es
#ifdef VERTEX
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
out vec2 uv;
out vec3 ray;

in vec4 _glesVertex;
in vec3 _glesNormal;
in vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
in vec2 uv;
in vec3 ray;

out vec4 _glesFragColor;
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = texture(_ShadowMapTexture, c);
#else
    float lit = c.z > texture(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    _glesFragColor = vec4(s);
}
#endif
" }
            SubProgram "gles " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "!!GLES
#extension GL_EXT_shadow_samplers : enable
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform lowp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
    ray = _glesNormal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2DEXT(_ShadowMapTexture, c);
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SHADOWS_DEPTH" "SHADOWS_NATIVE" "SHADOWS_SPLIT_SPHERES" } "!!GLSL
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
#define SHADOWS_SPLIT_SPHERES 1
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform mat4 _World2Shadow1;
uniform mat4 _World2Shadow2;
uniform mat4 _World2Shadow3;
uniform vec4 kavio_ShadowSplitSpheres0;
uniform vec4 kavio_ShadowSplitSpheres1;
uniform vec4 kavio_ShadowSplitSpheres2;
uniform vec4 kavio_ShadowSplitSpheres3;
uniform vec4 _LightSplitsFar;
uniform vec4 _LightShadowData;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif
varying vec2 uv;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
    ray = gl_Normal;
}
#endif
#ifdef FRAGMENT
float Sample(vec4 coord) {
    vec3 c = coord.xyz / coord.w;
    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) return 1.0;
#if defined(SHADOWS_NATIVE)
    float lit = shadow2D(_ShadowMapTexture, c).r;
#else
    float lit = c.z > texture2D(_ShadowMapTexture, c.xy).r ? 0.0 : 1.0;
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec4 w = _CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0);
    vec3 p = w.xyz;
    float s = 1.0;
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = p - kavio_ShadowSplitSpheres0.xyz, d1 = p - kavio_ShadowSplitSpheres1.xyz;
    vec3 d2 = p - kavio_ShadowSplitSpheres2.xyz, d3 = p - kavio_ShadowSplitSpheres3.xyz;
    if (dot(d0, d0) < kavio_ShadowSplitSpheres0.w) s = Sample(_World2Shadow * w);
    else if (dot(d1, d1) < kavio_ShadowSplitSpheres1.w) s = Sample(_World2Shadow1 * w);
    else if (dot(d2, d2) < kavio_ShadowSplitSpheres2.w) s = Sample(_World2Shadow2 * w);
    else if (dot(d3, d3) < kavio_ShadowSplitSpheres3.w) s = Sample(_World2Shadow3 * w);
#else
    if (eyeDepth < _LightSplitsFar.x) s = Sample(_World2Shadow * w);
    else if (eyeDepth < _LightSplitsFar.y) s = Sample(_World2Shadow1 * w);
    else if (eyeDepth < _LightSplitsFar.z) s = Sample(_World2Shadow2 * w);
    else if (eyeDepth < _LightSplitsFar.w) s = Sample(_World2Shadow3 * w);
#endif
    gl_FragColor = vec4(s);
}
#endif
" }
        }
    }
}
Fallback Off
}
