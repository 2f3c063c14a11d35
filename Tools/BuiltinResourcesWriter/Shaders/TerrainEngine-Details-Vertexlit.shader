// Terrain detail meshes that do not wave: each instance keeps its own
// normals, turned with it. The colour is the atlas texel times the vertex
// colour, cut off at "_Cutoff", lit per vertex by the main light's N.L x
// "_LightColor0" plus the ambient of the spherical-harmonics constants.
Shader "Hidden/TerrainEngine/Details/Vertexlit" {
Properties {
    _MainTex ("Main Texture", 2D) = "white" {}
    _Cutoff ("Cutoff", Float) = 0.5
}
SubShader {
    Tags { "RenderType" = "Opaque" }
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
varying vec4 tint;
varying vec3 light;
varying vec2 uv;
#ifdef VERTEX
uniform mat4 _Object2World;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    vec4 n = vec4(normalize((_Object2World * vec4(gl_Normal, 0.0)).xyz), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    light = ambient + _LightColor0.rgb * max(0.0, dot(n.xyz, _WorldSpaceLightPos0.xyz));
    tint = gl_Color;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Cutoff;
void main() {
    vec4 albedo = texture2D(_MainTex, uv) * tint;
    if (albedo.a < _Cutoff)
        discard;
    gl_FragColor = vec4(albedo.rgb * light, albedo.a);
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
