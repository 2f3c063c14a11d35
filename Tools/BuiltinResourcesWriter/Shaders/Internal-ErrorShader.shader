// The error shader: plain magenta, unlit, on every device. Its parsed form is
// the default form every shader that cannot run draws with, so the first
// sub-shader (GLSL programs, which devices without fixed function need; the
// ES 3.0 device's first, as it takes the first program it is given) is
// followed by a fixed-function one, and it names no fallback.
Shader "Hidden/InternalErrorShader" {
SubShader {
    Pass {
        Fog { Mode Off }
        Program "vp" {
            SubProgram "gles3 " { "!!GLES3
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
void main() {
    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
" }
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif
#ifdef FRAGMENT
void main() {
    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
" }
            SubProgram "gles " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
void main() {
    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
" }
        }
        // The programs above are combined ones: the vertex stage's holds
        // both stages on the desktop. The ES forms carry the whole text in
        // both, as the ES devices build each stage's program from its own
        // text (an empty one does not compile).
        Program "fp" {
            SubProgram "gles3 " { "!!GLES3
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
void main() {
    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
" }
            SubProgram "opengl " { "!!GLSL" }
            SubProgram "gles " { "!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
uniform mat4 glstate_matrix_mvp;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
}
#endif
#ifdef FRAGMENT
void main() {
    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
#endif
" }
        }
    }
}
SubShader {
    Pass {
        Fog { Mode Off }
        Lighting Off
        Color (1, 0, 1, 1)
    }
}
Fallback Off
}
