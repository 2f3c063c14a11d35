#pragma once

// The end-to-end shader of the pass runtime's tests: one pass with
// fixed-function state (lighting, material, colour, fog, blending, alpha
// test, depth, culling, stencil) and programs whose stages hold
// sub-programs for "d3d9", "opengl" and "gles " under the keywords E2E_RED
// and E2E_BLUE. ParsedShaderTests checks its call log on the logging
// device; the device client's tests check that both clients give the same.

inline constexpr char kEndToEndShader[] = R"(Shader "EndToEnd/Lit" {
Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
    _Cutoff ("Cutoff", Range (0, 1)) = 0.5
    _Shininess ("Shininess", Float) = 0.25
}
SubShader {
    Pass {
        Name "Base"
        Tags { "LightMode" = "ForwardBase" }
        Lighting On
        Material { Diffuse [_Color] Ambient (0.5, 0.5, 0.5, 1) Shininess [_Shininess] }
        Color (0.25, 0.5, 0.75, 1)
        Fog { Mode Linear Color (1, 0, 0, 1) Range 2, 8 }
        Blend SrcAlpha OneMinusSrcAlpha
        AlphaTest Greater [_Cutoff]
        ZWrite Off
        Cull Front
        Stencil { Ref 3 Pass Replace }
        Program "vp" {
            SubProgram "d3d9 " { Keywords { "E2E_RED" } Vector 0 [_Color] "vs_2_0" }
            SubProgram "opengl " { Keywords { "E2E_RED" } Bind "vertex" Vertex Vector 0 [_Color] "!!ARBvp1.0 red" }
            SubProgram "opengl " { Keywords { "E2E_BLUE" } Bind "vertex" Vertex Bind "normal" Normal
                Vector 0 [_Color] "!!ARBvp1.0 blue" }
            SubProgram "gles " { Keywords { "E2E_RED" } "!!GLES red" }
        }
        Program "fp" {
            SubProgram "d3d9 " { Float 0 [_Cutoff] "ps_2_0" }
            SubProgram "opengl " { Float 0 [_Cutoff] "!!ARBfp1.0" }
            SubProgram "gles " { "!!GLES" }
        }
    }
}
Fallback Off
})";
