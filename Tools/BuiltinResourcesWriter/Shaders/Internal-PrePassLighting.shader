// The lighting of the light pre-pass: one light at a time added to the
// light buffer over the pixels its volume covers. A pixel's position comes
// from the camera's depth texture along the ray through it (the volume's
// view-space position, or for a screen quad ("_LightAsQuad" 1) the ray to
// the far plane the quad's normals carry); its normal from the normals
// buffer (world normal n as 0.5 n + 0.5). The light there is
//     L = 0.5 x "_LightColor" x max(0, N.l) x a,
// l towards the light ("_LightDir" negated for directional lights, else
// "_LightPos" minus the position); a = 1 for directional lights, else
// 1 / (1 + 25 q) with q = |l|^2 / range^2 ("_LightPos".w), faded linearly to 0
// between q = 0.64 and 1 and 0 beyond, and for spot lights 0 outside the
// square of the cone ("_LightMatrix0"). The buffer keeps exp2(-sum of L): it
// is cleared to 1 and each light multiplies exp2(-L) in. Cookies are not
// sampled. Pass 0 draws a volume's back faces where the surface lies in
// front of them; pass 1 a screen quad everywhere.
Shader "Hidden/Internal-PrePassLighting" {
SubShader {
    Pass {
        Cull Front
        ZTest GEqual
        ZWrite Off
        Blend DstColor Zero
        Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
        }
    }
    Pass {
        Cull Off
        ZTest Always
        ZWrite Off
        Blend DstColor Zero
        Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
varying vec3 ray;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    ray = _LightAsQuad > 0.5 ? gl_Normal : (gl_ModelViewMatrix * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
void main() {
    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;
    float d = texture2D(_CameraDepthTexture, uv).r;
    float n = _ProjectionParams.y, f = _ProjectionParams.z;
    float eyeDepth = n * f / (f - d * (f - n));
    vec3 viewPosition = ray * (eyeDepth / -ray.z);
    vec3 world = (_CameraToWorld * vec4(viewPosition.xy, -viewPosition.z, 1.0)).xyz;
    vec3 normal = normalize(texture2D(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
#if defined(DIRECTIONAL)
    vec3 toLight = -_LightDir.xyz;
    float atten = 1.0;
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w <= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
#endif
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten;
    gl_FragColor = vec4(exp2(-light), 1.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
