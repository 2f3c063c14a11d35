// The GUI blend shader: backgrounds, images, the text cursor and selections.
// The texture times the vertex colour; its alpha times the clip texture's,
// which the GUI samples at the fragment's position through the clip rect's
// matrix ("_GUIClipTexture", a global texture with eye-space coordinates):
// 1 inside the current clip rect, 0 outside. Blended by that alpha, always
// on top.
Shader "Hidden/Internal-GUITextureClip" {
Properties {
    _MainTex ("Texture", 2D) = "white" {}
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
        SetTexture [_MainTex] { combine texture * primary }
        SetTexture [_GUIClipTexture] { combine previous, previous * texture }
    }
}
Fallback Off
}
