// The crate's look: one fixed-function pass lit per vertex by the scene's
// lights (the device's own lighting: ambient x "_Color", plus for each light
// N.L x its colour x "_Color", a point light attenuated by
// 1 / (1 + 25 / range^2 x distance^2)), interpolated over each triangle.
Shader "Demo/VertexLit" {
Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
    Pass {
        Material {
            Ambient [_Color]
            Diffuse [_Color]
            Specular (0, 0, 0, 0)
            Emission (0, 0, 0, 0)
        }
        Lighting On
    }
}
Fallback Off
}
