// Texture stages with every combiner form.
Shader "Corpus/TextureStages" {
Properties { _MainTex ("Base", 2D) = "white" {} _Tint ("Tint", Color) = (1, 1, 1, 1) }
SubShader {
    Pass {
        SetTexture [_MainTex]
        SetTexture [_MainTex] { }
        SetTexture [_MainTex] { Combine Texture * Primary Double }
        SetTexture [_MainTex] { Combine Texture * Primary, Texture }
        SetTexture [_MainTex] { ConstantColor [_Tint] Combine Previous + Constant Quad, Previous Alpha - Constant }
        SetTexture [_MainTex] { ConstantColor (1, 0.5, [_Half], 1) Combine One - Texture +- Previous, Texture Dot3 Primary }
        SetTexture [_MainTex] { Combine Texture Dot3RGBA Previous Double Matrix [_TexMatrix] }
        SetTexture [_MainTex] { Combine Texture Lerp (Texture Alpha) Previous }
        SetTexture [_MainTex] { Combine Texture * Primary + Constant }
        SetTexture [_MainTex] { Combine Texture * Primary + - Constant Quad }
        SetTexture [_MainTex] { Combine Texture * Primary - Constant Alpha }
        SetTexture [_MainTex] { Combine Constant * One - Primary Alpha }
    }
}
}
