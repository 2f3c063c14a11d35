// Terrain grass drawn as quads turned towards the camera: every vertex of a
// quad stands on the quad's foot point and carries its corner offset in its
// tangent's x and y, spread along "_CameraRight" and "_CameraUp". The tops
// sway with "_WaveAndDistance" (wave time, speed, amount, squared reach).
// The colour is the atlas texel times the vertex colour (the instance's
// healthy-to-dry tint over the quad's darker, transparent foot), cut off at
// "_Cutoff", lit by the main light's N.L on the ground normal plus the
// ambient of the spherical-harmonics constants.
Shader "Hidden/TerrainEngine/Details/BillboardWavingDoublePass" {
Properties {
    _WavingTint ("Fade Color", Color) = (0.7, 0.6, 0.5, 0)
    _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" {}
    _WaveAndDistance ("Wave and distance", Vector) = (12, 3.6, 1, 1)
    _Cutoff ("Cutoff", Float) = 0.5
}
SubShader {
    Tags { "Queue" = "Geometry+200" "RenderType" = "GrassBillboard" }
    Cull Off
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
varying vec3 worldNormal;
varying vec4 tint;
varying vec2 uv;
#ifdef VERTEX
attribute vec4 Tangent;
uniform mat4 _Object2World;
uniform vec4 _CameraRight;
uniform vec4 _CameraUp;
uniform vec4 _WaveAndDistance;
void main() {
    vec4 position = gl_Vertex;
    position.xyz += Tangent.x * _CameraRight.xyz + Tangent.y * _CameraUp.xyz;
    float sway = sin(_WaveAndDistance.x * _WaveAndDistance.y + (position.x + position.z) * 0.5);
    position.x += sway * _WaveAndDistance.z * 0.02 * Tangent.y;
    gl_Position = gl_ModelViewProjectionMatrix * position;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    tint = gl_Color;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
void main() {
    vec4 albedo = texture2D(_MainTex, uv) * tint;
    if (albedo.a < _Cutoff)
        discard;
    vec4 n = vec4(normalize(worldNormal), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    float ndl = max(0.0, dot(n.xyz, _WorldSpaceLightPos0.xyz));
    gl_FragColor = vec4(albedo.rgb * (ambient + _LightColor0.rgb * ndl), albedo.a);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
        }
    }
}
Fallback Off
}
