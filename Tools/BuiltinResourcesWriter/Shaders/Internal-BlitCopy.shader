// The copy of a full-target blit: each pixel of the quad is the source
// ("_MainTex") at the quad's first texture coordinate, colour and alpha
// unchanged (out = tex(_MainTex, uv)). No depth test or write, both faces.
// Programs for the desktop and both OpenGL ES devices (the ES 3.0 device,
// which has no fixed-function pipeline, copies only through them; its own
// come first, as it does not choose among them by name); the same copy
// through texture combiners where no program runs.
Shader "Hidden/BlitCopy" {
Properties {
    _MainTex ("Texture", any) = "white" {}
}
SubShader {
    Pass {
        ZTest Always
        ZWrite Off
        Cull Off
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles3 " { "!!GLES3
uniform sampler2D _MainTex;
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
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
" }
            SubProgram "gles " { "!!GLES
uniform sampler2D _MainTex;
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
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
" }
        }
        Program "fp" {
            SubProgram "gles3 " { "!!GLES3
uniform sampler2D _MainTex;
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
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
" }
            SubProgram "gles " { "!!GLES
uniform sampler2D _MainTex;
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
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
" }
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = texture2D(_MainTex, uv); }
#endif
" }
        }
    }
}
SubShader {
    Pass {
        ZTest Always
        ZWrite Off
        Cull Off
        Lighting Off
        Fog { Mode Off }
        BindChannels {
            Bind "vertex", vertex
            Bind "texcoord", texcoord0
        }
        SetTexture [_MainTex] { combine texture }
    }
}
Fallback Off
}
