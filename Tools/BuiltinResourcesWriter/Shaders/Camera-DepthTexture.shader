// The camera's depth texture: each opaque object drawn again into a depth
// render texture, which then holds the window depth of the nearest opaque
// surface at every pixel (0 at the near plane, 1 at the far plane; where
// nothing was drawn the cleared 1). Sub-shaders are chosen by the
// materials' "RenderType": only "Opaque" objects are drawn. The colour
// written (for targets that keep depth in colour) is that depth.
Shader "Hidden/Camera-DepthTexture" {
SubShader {
    Tags { "RenderType"="Opaque" }
    Pass {
        Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(gl_FragCoord.z); }
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(gl_FragCoord.z); }
#endif
" }
        }
    }
}
Fallback Off
}
