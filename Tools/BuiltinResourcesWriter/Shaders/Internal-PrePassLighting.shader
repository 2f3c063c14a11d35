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
// square of the cone ("_LightMatrix0", a perspective of the light's local
// space: in front of the light its w is negative); times the cookie's alpha
// ("_LightTexture0"): for spot lights at the cone's (x, y) / w (the loop hands
// a white texture to a spot light without a cookie), for point lights with a
// cookie ("POINT_COOKIE") in the cube map along "_LightMatrix0" times the
// position, for directional lights with a cookie ("DIRECTIONAL_COOKIE") at
// that product's (x, y); times the shadow term S of a light
// with shadows: the collected screen-space texture at the pixel (directional,
// "SHADOWS_SCREEN"), the map through "_World2Shadow" (spot, "SHADOWS_DEPTH":
// S = 1 where the position's depth is at most the stored one, else
// "_LightShadowData".x) or the distance in the cube map (point,
// "SHADOWS_CUBE"). In low dynamic range (passes 0 and 1) the buffer keeps
// exp2(-sum of L): it
// is cleared to 1 and each light multiplies exp2(-L) in. For HDR cameras (passes 2 and 3) the buffer, cleared to 0, adds
// L itself. Passes 0 and 2 draw a volume's back faces where the surface
// lies in front of them; passes 1 and 3 a screen quad everywhere.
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define POINT 1
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#define POINT 1
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define POINT 1
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#define POINT 1
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define POINT 1
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#define POINT 1
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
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
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define POINT 1
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#define POINT 1
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
        }
    }
    Pass {
        Cull Front
        ZTest GEqual
        ZWrite Off
        Blend One One
        Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
        }
    }
    Pass {
        Cull Off
        ZTest Always
        ZWrite Off
        Blend One One
        Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { Keywords { "POINT" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT" "SHADOWS_CUBE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
#define SHADOWS_DEPTH 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_DEPTH" "SHADOWS_NATIVE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define SPOT 1
#define SHADOWS_DEPTH 1
#define SHADOWS_NATIVE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL" "SHADOWS_SCREEN" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define POINT_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "POINT_COOKIE" "SHADOWS_CUBE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define POINT 1
#define POINT_COOKIE 1
#define SHADOWS_CUBE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
            SubProgram "opengl " { Keywords { "DIRECTIONAL_COOKIE" "SHADOWS_SCREEN" } "!!GLSL
#define LIGHT_BUFFER_HDR 1
#define DIRECTIONAL 1
#define DIRECTIONAL_COOKIE 1
#define SHADOWS_SCREEN 1
uniform sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform float _LightAsQuad;
uniform mat4 _LightMatrix0;
#if defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#elif defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#endif
uniform vec4 _ProjectionParams;
uniform vec4 _ScreenParams;
uniform mat4 _CameraToWorld;
uniform mat4 _World2Shadow;
uniform vec4 _LightShadowData;
uniform vec4 _LightPositionRange;
#if defined(SHADOWS_NATIVE)
uniform sampler2DShadow _ShadowMapTexture;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
#elif defined(SHADOWS_SCREEN) || defined(SHADOWS_DEPTH)
uniform sampler2D _ShadowMapTexture;
#endif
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
#if defined(DIRECTIONAL_COOKIE)
    atten *= texture2D(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    float q = dot(toLight, toLight) * _LightPos.w;
    float atten = q > 1.0 ? 0.0 : 1.0 / (1.0 + 25.0 * q);
    if (q >= 0.64 && q <= 1.0) atten *= 1.0 - (q - 0.64) / 0.36;
#if defined(SPOT)
    vec4 cone = _LightMatrix0 * vec4(world, 1.0);
    vec2 c = cone.xy / cone.w;
    if (cone.w >= 0.0 || c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0) atten = 0.0;
    else atten *= texture2D(_LightTexture0, c).a;
#endif
#if defined(POINT_COOKIE)
    atten *= textureCube(_LightTexture0, (_LightMatrix0 * vec4(world, 1.0)).xyz).a;
#endif
#endif
    float shadow = 1.0;
#if defined(SHADOWS_SCREEN)
    shadow = texture2D(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
    vec4 coord = _World2Shadow * vec4(world, 1.0);
    vec3 sc = coord.xyz / coord.w;
    if (coord.w > 0.0 && sc.x >= 0.0 && sc.x <= 1.0 && sc.y >= 0.0 && sc.y <= 1.0) {
#if defined(SHADOWS_NATIVE)
        shadow = mix(_LightShadowData.x, 1.0, shadow2D(_ShadowMapTexture, sc).r);
#else
        shadow = sc.z > texture2D(_ShadowMapTexture, sc.xy).r ? _LightShadowData.x : 1.0;
#endif
    }
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = world - _LightPositionRange.xyz;
    float stored = dot(textureCube(_ShadowMapTexture, fromLight), vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
    shadow = length(fromLight) * _LightPositionRange.w - 0.01 > stored ? _LightShadowData.x : 1.0;
#endif
    vec3 light = 0.5 * _LightColor.rgb * max(0.0, dot(normal, normalize(toLight))) * atten * shadow;
#if defined(LIGHT_BUFFER_HDR)
    gl_FragColor = vec4(light, 1.0);
#else
    gl_FragColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
" }
        }
    }
}
Fallback Off
}
