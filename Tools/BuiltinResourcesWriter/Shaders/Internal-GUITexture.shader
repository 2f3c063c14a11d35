// The GUI texture shader: GUITexture elements and DrawGUITexture without a
// material of its own. The texture times the vertex colour, doubled, so that
// the elements' default tint of 0.5 grey shows the texture as it is; blended
// by its alpha over what is behind, always on top.
Shader "Hidden/Internal-GUITexture" {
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
        SetTexture [_MainTex] { combine texture * primary double, texture * primary double }
    }
}
Fallback Off
}
