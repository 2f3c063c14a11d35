// The plain lit shader, and the terrain's base-map shader: "_MainTex" times
// "_Color", lit by the main light's N.L x "_LightColor0" plus the ambient
// of the spherical-harmonics constants.
Shader "Diffuse" {
Properties {
    _Color ("Main Color", Color) = (1,1,1,1)
    _MainTex ("Base (RGB)", 2D) = "white" {}
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
uniform vec4 _MainTex_ST;
varying vec3 worldNormal;
varying vec2 uv;
#ifdef VERTEX
uniform mat4 _Object2World;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    uv = gl_MultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
void main() {
    vec4 n = vec4(normalize(worldNormal), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    float ndl = max(0.0, dot(n.xyz, _WorldSpaceLightPos0.xyz));
    gl_FragColor = vec4(texture2D(_MainTex, uv).rgb * _Color.rgb * (ambient + _LightColor0.rgb * ndl), 1.0);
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
