// The sprites shader of the built-in "Sprites-Default.mat": the sprite's
// texture (the renderer's "_MainTex") times the vertex colour (the
// renderer's tint), blended over what is behind it. Both faces are drawn
// (sprite meshes may be mirrored), nothing is lit and no depth is written,
// in the transparent queue so that sprites sort back to front.
// Every device draws it through programs (the ES 3.0 device has no
// fixed-function pipeline and takes the first program it is given, so its
// own come first); the texture combiner is kept for where no program runs.
Shader "Sprites/Default" {
Properties {
    _MainTex ("Sprite Texture", 2D) = "white" {}
}
SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Cull Off
    Lighting Off
    ZWrite Off
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    Pass {
        Program "vp" {
            SubProgram "gles3 " { "!!GLES3
uniform sampler2D _MainTex;
varying lowp vec4 color;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * color; }
#endif
" }
            SubProgram "gles " { "!!GLES
uniform sampler2D _MainTex;
varying lowp vec4 color;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * color; }
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
varying vec4 color;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    color = gl_Color;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * color; }
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3 " { "!!GLES3
uniform sampler2D _MainTex;
varying lowp vec4 color;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * color; }
#endif
" }
            SubProgram "gles " { "!!GLES
uniform sampler2D _MainTex;
varying lowp vec4 color;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    color = _glesColor;
    uv = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * color; }
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
varying vec4 color;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    color = gl_Color;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv) * color; }
#endif
" }
        }
    }
}
SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Cull Off
    Lighting Off
    ZWrite Off
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    BindChannels {
        Bind "vertex", vertex
        Bind "texcoord", texcoord
        Bind "color", color
    }
    Pass {
        SetTexture [_MainTex] { combine texture * primary }
    }
}
Fallback Off
}
