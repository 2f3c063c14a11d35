// The text shader of the built-in font's material "Arial.ttf": the font
// texture holds coverage in its alpha (Alpha8), the text's colour comes with
// the vertices (text meshes carry it per character), tinted by _Color. The
// glyph quads are blended over what is behind them; both faces are drawn
// (a mirrored text mesh stays visible), nothing is lit and no depth is
// written, in the transparent queue.
Shader "GUI/Text Shader" {
Properties {
    _MainTex ("Font Texture", 2D) = "white" {}
    _Color ("Text Color", Color) = (1,1,1,1)
}
SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Lighting Off
    Cull Off
    ZWrite Off
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    BindChannels {
        Bind "vertex", vertex
        Bind "color", color
        Bind "texcoord", texcoord
    }
    Pass {
        SetTexture [_MainTex] { constantColor [_Color] combine primary * constant }
        SetTexture [_MainTex] { combine previous, texture * previous }
    }
}
Fallback Off
}
