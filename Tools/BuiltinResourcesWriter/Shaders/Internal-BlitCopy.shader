// The copy of a full-target blit: each pixel of the quad is the source
// ("_MainTex") at the quad's first texture coordinate, colour and alpha
// unchanged (out = tex(_MainTex, uv)). No depth test or write, both faces.
Shader "Hidden/BlitCopy" {
Properties {
    _MainTex ("Texture", any) = "white" {}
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
