// State inherited through categories, sub-shaders and the commands between
// passes; inherited and earlier tags win.
Shader "Corpus/Inheritance" {
Category {
    Tags { "Queue" = "Transparent" "RenderType" = "Transparent" }
    Blend SrcAlpha OneMinusSrcAlpha
    ZWrite Off
    SubShader {
        Tags { "Queue" = "Geometry" "IgnoreProjector" = "True" }
        LOD 300
        Cull Off
        Pass { Name "First" Cull Back Tags { "LightMode" = "Always" } }
        Lighting On
        Pass { Name "Second" Tags { "Queue" = "Overlay" } }
    }
    Category {
        ZWrite On
        SubShader { Pass { } }
        Fallback "VertexLit"
    }
    SubShader { Pass { ZTest Always } }
}
SubShader { Pass { } }
}
