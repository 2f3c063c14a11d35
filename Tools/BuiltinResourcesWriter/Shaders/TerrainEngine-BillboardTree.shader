// Terrain trees far off: each tree is a quad of four vertices on its foot
// point, spread along the imposter camera's right and up
// ("_TreeBillboardCameraRight", "_TreeBillboardCameraUp") by the corner
// offsets of its second texture coordinates, and textured with its
// prototype's strip of the imposter texture "_MainTex" (the first
// coordinates: the strip's u, the bottom or top edge by the sign of v).
// The colour is the strip's texel times the tree's tint, cut off where the
// strip shows its transparent clear colour.
Shader "Hidden/TerrainEngine/BillboardTree" {
Properties {
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
}
SubShader {
    Tags { "Queue" = "Transparent-100" "RenderType" = "TreeBillboard" }
    Cull Off
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
varying vec4 tint;
varying vec2 uv;
#ifdef VERTEX
uniform vec4 _TreeBillboardCameraRight;
uniform vec4 _TreeBillboardCameraUp;
void main() {
    vec4 position = gl_Vertex;
    position.xyz += gl_MultiTexCoord1.x * _TreeBillboardCameraRight.xyz + gl_MultiTexCoord1.y * _TreeBillboardCameraUp.xyz;
    gl_Position = gl_ModelViewProjectionMatrix * position;
    uv = vec2(gl_MultiTexCoord0.x, gl_MultiTexCoord0.y > 0.0 ? 1.0 : 0.0);
    tint = gl_Color;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
void main() {
    vec4 texel = texture2D(_MainTex, uv);
    if (texel.a < 0.5)
        discard;
    gl_FragColor = vec4(texel.rgb * tint.rgb, 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
        }
    }
}
Fallback Off
}
