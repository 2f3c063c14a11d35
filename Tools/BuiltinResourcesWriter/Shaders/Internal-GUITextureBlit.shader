// The GUI blit shader: the texture times the vertex colour, blended by its
// alpha, always on top and not clipped.
Shader "Hidden/Internal-GUITextureBlit" {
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
    }
}
Fallback Off
}
