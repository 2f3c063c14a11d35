// The camera's depth-normals texture: each opaque object drawn again into a
// colour render texture holding, per pixel, the view-space normal n
// (stereographically projected: xy = n.xy / (n.z + 1) / 1.7777 x 0.5 + 0.5;
// the view looks down -z, so a face towards the camera gives (0.5, 0.5)) and the linear depth d = view depth / far plane
// packed in two bytes (zw = frac((1, 255) x d) - (frac(255 d) / 255, 0)).
// Where nothing was drawn the cleared (0.5, 0.5, 1, 1). Sub-shaders are
// chosen by the materials' "RenderType": only "Opaque" objects are drawn.
// Programs for the desktop and both OpenGL ES devices (the same formulas;
// the ES ones read the devices' attributes and matrices; native shadow
// maps are sampled through the shadow-sampler extension on ES 2.0 and in
// GLSL ES 3.00 on ES 3.0, whose contexts offer them only there); the ES
// 3.0 device's come first, as that device does not choose among them by
// name.
Shader "Hidden/Camera-DepthNormalTexture" {
SubShader {
    Tags { "RenderType"="Opaque" }
    Pass {
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles3 " { "!!GLES3
uniform vec4 _ProjectionParams;
varying vec4 normalDepth;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    normalDepth.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
    normalDepth.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(normalDepth.xyz);
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);
    d.x -= d.y / 255.0;
    gl_FragColor = vec4(enc, d);
}
#endif
" }
            SubProgram "gles " { "!!GLES
uniform vec4 _ProjectionParams;
varying vec4 normalDepth;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    normalDepth.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
    normalDepth.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(normalDepth.xyz);
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);
    d.x -= d.y / 255.0;
    gl_FragColor = vec4(enc, d);
}
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform vec4 _ProjectionParams;
varying vec4 normalDepth;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    normalDepth.xyz = normalize(gl_NormalMatrix * gl_Normal);
    normalDepth.w = -(gl_ModelViewMatrix * gl_Vertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(normalDepth.xyz);
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);
    d.x -= d.y / 255.0;
    gl_FragColor = vec4(enc, d);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3 " { "!!GLES3
uniform vec4 _ProjectionParams;
varying vec4 normalDepth;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    normalDepth.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
    normalDepth.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(normalDepth.xyz);
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);
    d.x -= d.y / 255.0;
    gl_FragColor = vec4(enc, d);
}
#endif
" }
            SubProgram "gles " { "!!GLES
uniform vec4 _ProjectionParams;
varying vec4 normalDepth;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    normalDepth.xyz = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
    normalDepth.w = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(normalDepth.xyz);
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);
    d.x -= d.y / 255.0;
    gl_FragColor = vec4(enc, d);
}
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform vec4 _ProjectionParams;
varying vec4 normalDepth;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    normalDepth.xyz = normalize(gl_NormalMatrix * gl_Normal);
    normalDepth.w = -(gl_ModelViewMatrix * gl_Vertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(normalDepth.xyz);
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);
    d.x -= d.y / 255.0;
    gl_FragColor = vec4(enc, d);
}
#endif
" }
        }
    }
}
Fallback Off
}
