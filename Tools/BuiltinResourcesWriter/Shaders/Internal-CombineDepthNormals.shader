// The light pre-pass's depth-normals texture from its normals buffer
// ("_MainTex", world normals as 0.5 n + 0.5) and the camera's depth texture,
// in the form of "Hidden/Camera-DepthNormalTexture": the view normal
// stereographically projected (n.xy / (n.z + 1) / 1.7777 x 0.5 + 0.5) and
// the linear depth / far packed in two bytes; where nothing was drawn (depth
// 1) the value the texture is cleared to, (0.5, 0.5, 1, 1). Drawn as one
// screen quad.
Shader "Hidden/Internal-CombineDepthNormals" {
SubShader {
    Pass {
        ZTest Always
        Cull Off
        ZWrite Off
        Fog { Mode Off }
        Program "vp" {
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 kavio_MatrixV;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0) { gl_FragColor = vec4(0.5, 0.5, 1.0, 1.0); return; }
    vec3 world = texture2D(_MainTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize((kavio_MatrixV * vec4(world, 0.0)).xyz);
    float nearPlane = _ProjectionParams.y, farPlane = _ProjectionParams.z;
    float linear01 = nearPlane / (farPlane - d * (farPlane - nearPlane));
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depthBytes = fract(vec2(1.0, 255.0) * linear01);
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(enc, depthBytes);
}
#endif
" }
        }
        Program "fp" {
            SubProgram "opengl " { "!!GLSL
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _ProjectionParams;
uniform mat4 kavio_MatrixV;
varying vec2 uv;
#ifdef VERTEX
void main() {
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
    uv = gl_MultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
void main() {
    float d = texture2D(_CameraDepthTexture, uv).r;
    if (d >= 1.0) { gl_FragColor = vec4(0.5, 0.5, 1.0, 1.0); return; }
    vec3 world = texture2D(_MainTex, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize((kavio_MatrixV * vec4(world, 0.0)).xyz);
    float nearPlane = _ProjectionParams.y, farPlane = _ProjectionParams.z;
    float linear01 = nearPlane / (farPlane - d * (farPlane - nearPlane));
    vec2 enc = n.xy / (n.z + 1.0) / 1.7777 * 0.5 + 0.5;
    vec2 depthBytes = fract(vec2(1.0, 255.0) * linear01);
    depthBytes.x -= depthBytes.y / 255.0;
    gl_FragColor = vec4(enc, depthBytes);
}
#endif
" }
        }
    }
}
Fallback Off
}
