// The camera's depth-normals texture: each opaque object drawn again into a
// colour render texture holding, per pixel, the view-space normal n
// (stereographically projected: xy = n.xy / (n.z + 1) / 1.7777 x 0.5 + 0.5;
// the view looks down -z, so a face towards the camera gives (0.5, 0.5)) and the linear depth d = view depth / far plane
// packed in two bytes (zw = frac((1, 255) x d) - (frac(255 d) / 255, 0)).
// Where nothing was drawn the cleared (0.5, 0.5, 1, 1). Sub-shaders are
// chosen by the materials' "RenderType": only "Opaque" objects are drawn.
Shader "Hidden/Camera-DepthNormalTexture" {
SubShader {
    Tags { "RenderType"="Opaque" }
    Pass {
        Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
uniform vec4 _ProjectionParams;
varying vec4 normalDepth;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    normalDepth.xyz = normalize(gl_NormalMatrix * gl_Normal);
    normalDepth.w = -(gl_ModelViewMatrix * gl_Vertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(normalDepth.xyz);
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);
    d.x -= d.y / 255.0;
    gl_FragColor = vec4(enc, d);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL
uniform vec4 _ProjectionParams;
varying vec4 normalDepth;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    normalDepth.xyz = normalize(gl_NormalMatrix * gl_Normal);
    normalDepth.w = -(gl_ModelViewMatrix * gl_Vertex).z * _ProjectionParams.w;
}
#endif
#ifdef FRAGMENT
void main() {
    vec3 n = normalize(normalDepth.xyz);
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 d = fract(vec2(1.0, 255.0) * normalDepth.w);
    d.x -= d.y / 255.0;
    gl_FragColor = vec4(enc, d);
}
#endif
" }
        }
    }
}
Fallback Off
}
