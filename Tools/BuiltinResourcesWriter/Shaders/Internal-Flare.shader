// The lens flares' sprites: added to what is behind them, the atlas
// ("_FlareTexture") at the vertex's texture coordinate times the vertex
// colour (out = dst + tex(_FlareTexture, uv) x colour, each channel). Drawn
// over everything (no depth test or write), both faces, unfogged.
Shader "Hidden/Internal-Flare" {
SubShader {
    Tags { "Queue"="Overlay" "IgnoreProjector"="True" }
    Pass {
        ZTest Always
        ZWrite Off
        Cull Off
        Lighting Off
        Fog { Mode Off }
        Blend One One
        BindChannels {
            Bind "vertex", vertex
            Bind "color", color
            Bind "texcoord", texcoord0
        }
        SetTexture [_FlareTexture] { combine texture * primary }
    }
}
Fallback Off
}
