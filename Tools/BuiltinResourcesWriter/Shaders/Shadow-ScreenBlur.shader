// Soft shadows blurred in screen space: the collected shadow term (red) of
// "_MainTex" averaged over the pixel and eight samples at "_BlurOffsets0" to
// "_BlurOffsets7" (texture-space offsets the loop scales by the softness and
// the window), the eight offsets as given; the mean in every channel. Drawn as one quad over the
// target.
// Programs for the desktop and both OpenGL ES devices (the same formulas;
// the ES ones read the devices' attributes and matrices; native shadow
// maps are sampled through the shadow-sampler extension on ES 2.0 and in
// GLSL ES 3.00 on ES 3.0, whose contexts offer them only there); the ES
// 3.0 device's come first, as that device does not choose among them by
// name.
Shader "Hidden/Shadow-ScreenBlur" {
SubShader {
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles3 " { "!!GLES3
uniform sampler2D _MainTex;
uniform vec4 _BlurOffsets0;
uniform vec4 _BlurOffsets1;
uniform vec4 _BlurOffsets2;
uniform vec4 _BlurOffsets3;
uniform vec4 _BlurOffsets4;
uniform vec4 _BlurOffsets5;
uniform vec4 _BlurOffsets6;
uniform vec4 _BlurOffsets7;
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
vec2 Offset(vec4 o) {
#if defined(ROTATED)
    // Odd pixels turn the pattern by a quarter turn.
    float odd = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
    return odd > 0.5 ? vec2(-o.y, o.x) : o.xy;
#else
    return o.xy;
#endif
}
void main() {
    float s = texture2D(_MainTex, uv).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets0)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets1)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets2)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets3)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets4)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets5)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets6)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets7)).r;
    gl_FragColor = vec4(s / 9.0);
}
#endif
" }
            SubProgram "gles " { "!!GLES
uniform sampler2D _MainTex;
uniform vec4 _BlurOffsets0;
uniform vec4 _BlurOffsets1;
uniform vec4 _BlurOffsets2;
uniform vec4 _BlurOffsets3;
uniform vec4 _BlurOffsets4;
uniform vec4 _BlurOffsets5;
uniform vec4 _BlurOffsets6;
uniform vec4 _BlurOffsets7;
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
vec2 Offset(vec4 o) {
#if defined(ROTATED)
    // Odd pixels turn the pattern by a quarter turn.
    float odd = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
    return odd > 0.5 ? vec2(-o.y, o.x) : o.xy;
#else
    return o.xy;
#endif
}
void main() {
    float s = texture2D(_MainTex, uv).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets0)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets1)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets2)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets3)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets4)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets5)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets6)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets7)).r;
    gl_FragColor = vec4(s / 9.0);
}
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
uniform vec4 _BlurOffsets0;
uniform vec4 _BlurOffsets1;
uniform vec4 _BlurOffsets2;
uniform vec4 _BlurOffsets3;
uniform vec4 _BlurOffsets4;
uniform vec4 _BlurOffsets5;
uniform vec4 _BlurOffsets6;
uniform vec4 _BlurOffsets7;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
vec2 Offset(vec4 o) {
#if defined(ROTATED)
    // Odd pixels turn the pattern by a quarter turn.
    float odd = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
    return odd > 0.5 ? vec2(-o.y, o.x) : o.xy;
#else
    return o.xy;
#endif
}
void main() {
    float s = texture2D(_MainTex, uv).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets0)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets1)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets2)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets3)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets4)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets5)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets6)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets7)).r;
    gl_FragColor = vec4(s / 9.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3 " { "!!GLES3
uniform sampler2D _MainTex;
uniform vec4 _BlurOffsets0;
uniform vec4 _BlurOffsets1;
uniform vec4 _BlurOffsets2;
uniform vec4 _BlurOffsets3;
uniform vec4 _BlurOffsets4;
uniform vec4 _BlurOffsets5;
uniform vec4 _BlurOffsets6;
uniform vec4 _BlurOffsets7;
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
vec2 Offset(vec4 o) {
#if defined(ROTATED)
    // Odd pixels turn the pattern by a quarter turn.
    float odd = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
    return odd > 0.5 ? vec2(-o.y, o.x) : o.xy;
#else
    return o.xy;
#endif
}
void main() {
    float s = texture2D(_MainTex, uv).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets0)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets1)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets2)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets3)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets4)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets5)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets6)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets7)).r;
    gl_FragColor = vec4(s / 9.0);
}
#endif
" }
            SubProgram "gles " { "!!GLES
uniform sampler2D _MainTex;
uniform vec4 _BlurOffsets0;
uniform vec4 _BlurOffsets1;
uniform vec4 _BlurOffsets2;
uniform vec4 _BlurOffsets3;
uniform vec4 _BlurOffsets4;
uniform vec4 _BlurOffsets5;
uniform vec4 _BlurOffsets6;
uniform vec4 _BlurOffsets7;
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
vec2 Offset(vec4 o) {
#if defined(ROTATED)
    // Odd pixels turn the pattern by a quarter turn.
    float odd = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
    return odd > 0.5 ? vec2(-o.y, o.x) : o.xy;
#else
    return o.xy;
#endif
}
void main() {
    float s = texture2D(_MainTex, uv).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets0)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets1)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets2)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets3)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets4)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets5)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets6)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets7)).r;
    gl_FragColor = vec4(s / 9.0);
}
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
uniform vec4 _BlurOffsets0;
uniform vec4 _BlurOffsets1;
uniform vec4 _BlurOffsets2;
uniform vec4 _BlurOffsets3;
uniform vec4 _BlurOffsets4;
uniform vec4 _BlurOffsets5;
uniform vec4 _BlurOffsets6;
uniform vec4 _BlurOffsets7;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
vec2 Offset(vec4 o) {
#if defined(ROTATED)
    // Odd pixels turn the pattern by a quarter turn.
    float odd = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0);
    return odd > 0.5 ? vec2(-o.y, o.x) : o.xy;
#else
    return o.xy;
#endif
}
void main() {
    float s = texture2D(_MainTex, uv).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets0)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets1)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets2)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets3)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets4)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets5)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets6)).r;
    s += texture2D(_MainTex, uv + Offset(_BlurOffsets7)).r;
    gl_FragColor = vec4(s / 9.0);
}
#endif
" }
        }
    }
}
Fallback Off
}
