// Use passes, grab passes, a named pass, fallback, dependencies and the
// custom editor.
Shader "Corpus/Passes" {
SubShader {
    LOD 150
    Tags { "RenderType" = "Opaque" }
    UsePass "Corpus/States/BASE"
    GrabPass { }
    GrabPass { "_GrabTexture" Name "grab" Tags { "LightMode" = "Always" } }
    Pass { Name "Final" SetTexture [_GrabTexture] }
}
Fallback "Diffuse", 1
Dependency "BaseMapShader" = "Diffuse Base"
Dependency "AddPassShader" = "Hidden/Add"
CustomEditor "MyEditor"
}
