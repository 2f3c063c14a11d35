// The sprites shader of the built-in "Sprites-Default.mat": the sprite's
// texture (the renderer's "_MainTex") times the vertex colour (the
// renderer's tint), blended over what is behind it. Both faces are drawn
// (sprite meshes may be mirrored), nothing is lit and no depth is written,
// in the transparent queue so that sprites sort back to front.
Shader "Sprites/Default" {
Properties {
    _MainTex ("Sprite Texture", 2D) = "white" {}
}
SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Cull Off
    Lighting Off
    ZWrite Off
    Fog { Mode Off }
    Blend SrcAlpha OneMinusSrcAlpha
    BindChannels {
        Bind "vertex", vertex
        Bind "texcoord", texcoord
        Bind "color", color
    }
    Pass {
        SetTexture [_MainTex] { combine texture * primary }
    }
}
Fallback Off
}
