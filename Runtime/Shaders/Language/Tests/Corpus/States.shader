// Every state command and block of a pass.
Shader "Corpus/States" {
SubShader {
    Pass {
        Name "Base"
        Tags { "LightMode" = "Vertex" }
        LOD 200
        Lighting On
        SeparateSpecular On
        Material {
            Diffuse (1, 0, 0, 1)
            Ambient [_Color]
            Specular (0.5, 0.5, 0.5)
            Emission ([_R], 0, [_B], 1)
            Shininess [_Shininess]
        }
        ColorMaterial AmbientAndDiffuse
        Color (0.1, 0.2, 0.3, 0.4)
        Fog { Mode Linear Color (1, 1, 1, 1) Density 0.5 Range 10, 100 }
        ZTest Greater
        ZWrite Off
        AlphaTest GEqual 0.5
        AlphaToMask On
        Cull Front
        Blend SrcAlpha OneMinusSrcAlpha, One Zero
        BlendOp RevSub, Max
        ColorMask RGB
        Offset -1, [_Units]
        Stencil {
            Ref 2 ReadMask 15 WriteMask [_WriteMask]
            Comp Equal Pass Replace Fail Zero ZFail IncrWrap
            CompFront Less PassFront Invert
            CompBack Greater FailBack DecrSat ZFailBack [_ZFailBack]
        }
        BindChannels {
            Bind "vertex", vertex
            Bind "normal", normal
            Bind "texcoord", texcoord0
            Bind "color", color
        }
        GpuProgramID 7
    }
    Pass {
        ZTest [_ZTest] ZWrite [_ZWrite] Cull [_Cull] AlphaToMask [_A2M]
        Blend [_Src] [_Dst] BlendOp [_Op] ColorMask [_Mask]
        AlphaTest [_Func] [_Ref] Color [_Tint]
        Fog { Color [_FogTint] Range [_Near], [_Far] Density [_Density] Mode Off }
        Stencil { Ref [_Ref] Comp [_Comp] Pass [_Pass] }
    }
    Pass { ZTest On AlphaTest On 0.25 Blend Off ColorMask Off Lighting Off }
    Pass { ZTest Off AlphaTest Off ColorMask 0 Fog { Mode Global } }
}
}
