// The light pre-pass's depth-normals texture from its normals buffer
// ("_MainTex", world normals as 0.5 n + 0.5) and the camera's depth texture,
// in the form of "Hidden/Camera-DepthNormalTexture": the view normal
// stereographically projected (n.xy / (n.z + 1) / 1.7777 x 0.5 + 0.5) and
// the linear depth / far packed in two bytes; where nothing was drawn (depth
// 1) the value the texture is cleared to, (0.5, 0.5, 1, 1). Drawn as one
// screen quad.
// Programs for the desktop and both OpenGL ES devices (the same formulas;
// the ES ones read the devices' attributes and matrices; native shadow
// maps are sampled through the shadow-sampler extension on ES 2.0 and in
// GLSL ES 3.00 on ES 3.0, whose contexts offer them only there); the ES
// 3.0 device's come first, as that device does not choose among them by
// name.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles3 " { "!!GLES3
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 kavio_MatrixV;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0) { gl_FragColor = vec4(0.5, 0.5, 1.0, 1.0); return; }
    vec3 world = texture2D(_MainTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize((kavio_MatrixV * vec4(world, 0.0)).xyz);
    float nearPlane = _ProjectionParams.y, farPlane = _ProjectionParams.z;
    float linear01 = nearPlane / (farPlane - d * (farPlane - nearPlane));
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depthBytes = fract(vec2(1.0, 255.0) * linear01);
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(enc, depthBytes);
}
#endif
" }
            SubProgram "gles " { "!!GLES
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 kavio_MatrixV;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0) { gl_FragColor = vec4(0.5, 0.5, 1.0, 1.0); return; }
    vec3 world = texture2D(_MainTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize((kavio_MatrixV * vec4(world, 0.0)).xyz);
    float nearPlane = _ProjectionParams.y, farPlane = _ProjectionParams.z;
    float linear01 = nearPlane / (farPlane - d * (farPlane - nearPlane));
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depthBytes = fract(vec2(1.0, 255.0) * linear01);
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(enc, depthBytes);
}
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 kavio_MatrixV;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0) { gl_FragColor = vec4(0.5, 0.5, 1.0, 1.0); return; }
    vec3 world = texture2D(_MainTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize((kavio_MatrixV * vec4(world, 0.0)).xyz);
    float nearPlane = _ProjectionParams.y, farPlane = _ProjectionParams.z;
    float linear01 = nearPlane / (farPlane - d * (farPlane - nearPlane));
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depthBytes = fract(vec2(1.0, 255.0) * linear01);
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(enc, depthBytes);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3 " { "!!GLES3
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 kavio_MatrixV;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0) { gl_FragColor = vec4(0.5, 0.5, 1.0, 1.0); return; }
    vec3 world = texture2D(_MainTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize((kavio_MatrixV * vec4(world, 0.0)).xyz);
    float nearPlane = _ProjectionParams.y, farPlane = _ProjectionParams.z;
    float linear01 = nearPlane / (farPlane - d * (farPlane - nearPlane));
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depthBytes = fract(vec2(1.0, 255.0) * linear01);
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(enc, depthBytes);
}
#endif
" }
            SubProgram "gles " { "!!GLES
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 kavio_MatrixV;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0) { gl_FragColor = vec4(0.5, 0.5, 1.0, 1.0); return; }
    vec3 world = texture2D(_MainTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize((kavio_MatrixV * vec4(world, 0.0)).xyz);
    float nearPlane = _ProjectionParams.y, farPlane = _ProjectionParams.z;
    float linear01 = nearPlane / (farPlane - d * (farPlane - nearPlane));
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depthBytes = fract(vec2(1.0, 255.0) * linear01);
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(enc, depthBytes);
}
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 kavio_MatrixV;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0) { gl_FragColor = vec4(0.5, 0.5, 1.0, 1.0); return; }
    vec3 world = texture2D(_MainTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize((kavio_MatrixV * vec4(world, 0.0)).xyz);
    float nearPlane = _ProjectionParams.y, farPlane = _ProjectionParams.z;
    float linear01 = nearPlane / (farPlane - d * (farPlane - nearPlane));
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depthBytes = fract(vec2(1.0, 255.0) * linear01);
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(enc, depthBytes);
}
#endif
" }
        }
    }
}
Fallback Off
}
