// The halos: added to what is behind them, the vertex colour times the
// alpha of the falloff texture ("_HaloFalloff") at the vertex's texture
// coordinate (out = dst + colour x tex(_HaloFalloff, uv).a, each channel).
// Depth-tested against the scene, not written, both faces, unfogged.
Shader "Hidden/Internal-Halo" {
SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" }
    Pass {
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
        SetTexture [_HaloFalloff] { combine primary * texture alpha }
    }
}
Fallback Off
}
