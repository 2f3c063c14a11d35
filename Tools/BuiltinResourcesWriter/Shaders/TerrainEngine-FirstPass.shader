// The terrain's first splat pass: up to four layers blended by the control
// map's channels (layer i's texture, tiled by its "_Splat<i>" scale and
// offset, weighted by channel i of "_Control"), lit by the main light's
// N.L x "_LightColor0" plus the ambient of the spherical-harmonics
// constants. Later groups of four layers are added by the add pass.
Shader "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass" {
Properties {
    _Control ("Control (RGBA)", 2D) = "red" {}
    _Splat3 ("Layer 3 (A)", 2D) = "white" {}
    _Splat2 ("Layer 2 (B)", 2D) = "white" {}
    _Splat1 ("Layer 1 (G)", 2D) = "white" {}
    _Splat0 ("Layer 0 (R)", 2D) = "white" {}
    _MainTex ("BaseMap (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "SplatCount" = "4" "Queue" = "Geometry-100" "RenderType" = "Opaque" }
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
uniform vec4 _Splat0_ST;
uniform vec4 _Splat1_ST;
uniform vec4 _Splat2_ST;
uniform vec4 _Splat3_ST;
varying vec3 worldNormal;
varying vec2 controlUV;
varying vec4 uv01;
varying vec4 uv23;
#ifdef VERTEX
uniform mat4 _Object2World;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    vec2 uv = gl_MultiTexCoord0.xy;
    controlUV = uv;
    uv01 = vec4(uv * _Splat0_ST.xy + _Splat0_ST.zw, uv * _Splat1_ST.xy + _Splat1_ST.zw);
    uv23 = vec4(uv * _Splat2_ST.xy + _Splat2_ST.zw, uv * _Splat3_ST.xy + _Splat3_ST.zw);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _Control;
uniform sampler2D _Splat0;
uniform sampler2D _Splat1;
uniform sampler2D _Splat2;
uniform sampler2D _Splat3;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
void main() {
    vec4 control = texture2D(_Control, controlUV);
    vec3 albedo = control.r * texture2D(_Splat0, uv01.xy).rgb + control.g * texture2D(_Splat1, uv01.zw).rgb +
                  control.b * texture2D(_Splat2, uv23.xy).rgb + control.a * texture2D(_Splat3, uv23.zw).rgb;
    vec4 n = vec4(normalize(worldNormal), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    float ndl = max(0.0, dot(n.xyz, _WorldSpaceLightPos0.xyz));
    gl_FragColor = vec4(albedo * (ambient + _LightColor0.rgb * ndl), 1.0);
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
