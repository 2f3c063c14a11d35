// The GUI text shader: the text's colour comes with the vertices, the font
// texture's alpha is the glyph coverage, times "_Color" (white) and times
// the clip texture's alpha (1 inside the current clip rect, 0 outside; see
// the blend shader). Blended by that alpha, always on top.
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
    _MainTex ("Font Texture", 2D) = "white" {}
    _Color ("Text Color", Color) = (1,1,1,1)
}
SubShader {
    Tags { "ForceSupported"="True" }
    Lighting Off
    Cull Off
    ZWrite Off
    ZTest Always
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    BindChannels {
        Bind "vertex", vertex
        Bind "color", color
        Bind "texcoord", texcoord
    }
    Pass {
        SetTexture [_MainTex] { constantColor [_Color] combine primary * constant, texture * primary }
        SetTexture [_GUIClipTexture] { combine previous, previous * texture }
    }
}
Fallback Off
}
