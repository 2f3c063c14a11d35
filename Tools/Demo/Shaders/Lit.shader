// The player's look: a forward pair of GLSL programs for the desktop OpenGL
// device. The base pass lights with the ambient colour (through the
// spherical-harmonics constants) and the main directional light's
// N.L x "_LightColor0"; the additive pass adds each further pixel light's
// N.L x "_LightColor0" x the normalised attenuation 1 / (1 + 25 d) at
// d = (distance / range)^2, faded to 0 between d = 0.64 and 1. Both are
// multiplied by the material's "_Color".
Shader "Demo/Lit" {
Properties {
    _Color ("Color", Color) = (1, 1, 1, 1)
}
SubShader {
    Pass {
        Tags { "LightMode" = "ForwardBase" }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec3 worldNormal;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
varying vec3 worldNormal;
void main() {
    vec4 n = vec4(normalize(worldNormal), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    float ndl = max(0.0, dot(n.xyz, _WorldSpaceLightPos0.xyz));
    gl_FragColor = vec4((ambient + _LightColor0.rgb * ndl) * _Color.rgb, 1.0);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL" }
        }
    }
    Pass {
        Tags { "LightMode" = "ForwardAdd" }
        Blend One One
        ZWrite Off
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
uniform mat4 _Object2World;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    worldNormal = (_Object2World * vec4(gl_Normal, 0.0)).xyz;
    worldPosition = (_Object2World * gl_Vertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform mat4 _LightMatrix0;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition);
    float ndl = max(0.0, dot(normalize(worldNormal), toLight));
    vec3 l = (_LightMatrix0 * vec4(worldPosition, 1.0)).xyz;
    float d = dot(l, l);
    float atten = 1.0 / (1.0 + 25.0 * d);
    if (d > 1.0) atten = 0.0;
    else if (d >= 0.64) atten *= 1.0 - (d - 0.64) / 0.36;
    gl_FragColor = vec4(_LightColor0.rgb * ndl * atten * _Color.rgb, 0.0);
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
