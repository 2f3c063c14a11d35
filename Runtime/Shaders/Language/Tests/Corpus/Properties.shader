// Properties of every kind, with attributes and texture options.
Shader "Corpus/Properties" {
Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    [HDR] _Emission ("Emission", Color) = (0, 0, 0)
    _Offset ("Offset", Vector) = (1, 2, 3, 4)
    _Four ("Four numbers", Float) = (0.5, 1.5, 2.5, 3.5)
    _Gloss ("Gloss", Float) = 0.5
    _Count ("Count", Int) = 3
    [HideInInspector] [Toggle] _Shininess ("Shininess", Range (0.01, 1)) = 0.078125
    [perrendererdata] _MainTex ("Base (RGB)", 2D) = "white" {}
    _Bump ("Bump", 2D) = "bump" { TexGen ObjectLinear }
    _Cube ("Reflection", Cube) = "_Skybox" { TexGen CubeReflect }
    _Volume ("Volume", 3D) = "" { Matrix [_VolumeMatrix] LightmapMode }
    _Rect ("Rect", Rect) = "black" { 2D }
    _Any ("Any", Any) = "gray" {}
}
SubShader { Pass { } }
}
