// The main directional light's shadows of the light pre-pass, collected in
// screen space: each pixel's position from the camera's depth texture along
// the far-plane ray the quad's normals carry, then its shadow term S from the
// map of the first cascade whose split sphere holds it ("SHADOWS_SPLIT_SPHERES",
// stable fit), else whose split range holds its view depth (1 outside every
// cascade and outside the map; 1 where the position's depth is at most the
// stored one, else "_LightShadowData".x), in every channel.
Shader "Hidden/Internal-PrePassCollectShadows" {
SubShader {
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Fog { Mode Off }
        Program "vp" {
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
