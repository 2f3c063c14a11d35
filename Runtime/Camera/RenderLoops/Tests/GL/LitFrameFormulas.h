#pragma once

// The lit frame's shader and the formulas its expected pixels come from,
// shared by the render-loop frame tests and the player's lit-frame test.
// The shader is a forward pair of GLSL programs for the OpenGL devices: a
// base pass of ambient through the spherical-harmonics constants plus the
// main light's N.L x "_LightColor0", and an additive pass of N.L x
// "_LightColor0" x the normalised attenuation 1 / (1 + 25 d), faded to 0
// between d = 0.64 and 1.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace renderlooptest
{
// The programs' pieces: the desktop programs read the fixed-function
// inputs, the ES ones the ES devices' attributes and matrix; the rest is the
// same text for all of them.
inline const char* const kLitDesktopInputs = "#define LIT_POSITION gl_Vertex\n"
                                             "#define LIT_NORMAL gl_Normal\n"
                                             "#define LIT_MVP gl_ModelViewProjectionMatrix\n";
inline const char* const kLitESInputs = "attribute vec4 _glesVertex;\n"
                                        "attribute vec3 _glesNormal;\n"
                                        "uniform mat4 glstate_matrix_mvp;\n"
                                        "#define LIT_POSITION _glesVertex\n"
                                        "#define LIT_NORMAL _glesNormal\n"
                                        "#define LIT_MVP glstate_matrix_mvp\n";
inline const char* const kLitBaseProgram = R"(uniform mat4 _Object2World;
varying vec3 worldNormal;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    worldNormal = (_Object2World * vec4(LIT_NORMAL, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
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
    gl_FragColor = vec4(ambient + _LightColor0.rgb * ndl, 1.0);
}
#endif
)";
inline const char* const kLitAddProgram = R"(uniform mat4 _Object2World;
varying vec3 worldNormal;
varying vec3 worldPosition;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    worldNormal = (_Object2World * vec4(LIT_NORMAL, 0.0)).xyz;
    worldPosition = (_Object2World * LIT_POSITION).xyz;
}
#endif
#ifdef FRAGMENT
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
    gl_FragColor = vec4(_LightColor0.rgb * ndl * atten, 0.0);
}
#endif
)";

// Native shadow-map sampling, written once for all devices: the desktop
// programs sample with shadow2D, the ES ones through the shadow-sampler
// extension (whose lookup answers the comparison itself, and whose sampler
// has no default precision).
inline const char* const kLitDesktopShadowSampling = "#define LIT_SHADOW_SAMPLER sampler2DShadow\n"
                                                     "#define LIT_SHADOW2D(s, c) shadow2D(s, c).r\n";
inline const char* const kLitESShadowSampling = "#extension GL_EXT_shadow_samplers : enable\n"
                                                "#define LIT_SHADOW_SAMPLER lowp sampler2DShadow\n"
                                                "#define LIT_SHADOW2D(s, c) shadow2DEXT(s, c)\n";
// The ES 3.0 device's contexts offer shadow samplers only in GLSL ES 3.00:
// there the programs are rewritten (GLSLES300) and sample through texture().
inline const char* const kLitES300ShadowSampling = "#version 300 es\n"
                                                   "#define LIT_SHADOW_SAMPLER lowp sampler2DShadow\n"
                                                   "#define LIT_SHADOW2D(s, c) texture(s, c)\n"
                                                   "#define texture2D texture\n"
                                                   "#define textureCube texture\n";
inline const char* const kLitES300Inputs = "in vec4 _glesVertex;\n"
                                           "in vec3 _glesNormal;\n"
                                           "uniform mat4 glstate_matrix_mvp;\n"
                                           "#define LIT_POSITION _glesVertex\n"
                                           "#define LIT_NORMAL _glesNormal\n"
                                           "#define LIT_MVP glstate_matrix_mvp\n";

inline void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A program (vertex body, "#ifdef FRAGMENT", fragment body) in GLSL ES 3.00:
// varyings as each stage's outputs and inputs, the colour as a named output.
inline std::string GLSLES300(const std::string& program)
{
    const std::string split = "#ifdef FRAGMENT\n";
    const size_t at = program.find(split);
    std::string vertex = program.substr(0, at), fragment = program.substr(at + split.size());
    ReplaceAll(vertex, "varying ", "out ");
    ReplaceAll(fragment, "varying ", "in ");
    ReplaceAll(fragment, "gl_FragColor", "_glesFragColor");
    return vertex + split + "out vec4 _glesFragColor;\n" + fragment;
}

// One pass's programs for the three OpenGL devices, one sub-program for each
// keyword variant (its keywords defined first), each the given common text
// (before the stages; with `shadowSampling` it may use LIT_SHADOW_SAMPLER and
// LIT_SHADOW2D; the ES 3.0 device's programs are then GLSL ES 3.00) and the
// program. The ES 3.0 device skips no sub-program by its name, so its own
// comes first; the other devices' names leave it out.
inline std::string LitPassPrograms(const char* program, const std::vector<std::vector<std::string>>& variants,
                                   const char* common = "", bool shadowSampling = false)
{
    struct Form
    {
        const char* name;
        const char* prefix;
        const char* inputs;
        const char* sampling;
    };
    const Form forms[] = {
        {"gles3 ", "!!GLES3", shadowSampling ? kLitES300Inputs : kLitESInputs, kLitES300ShadowSampling},
        {"gles ", "!!GLES", kLitESInputs, kLitESShadowSampling},
        {"opengl ", "!!GLSL", kLitDesktopInputs, kLitDesktopShadowSampling}};
    std::string vertex = "        Program \"vp\" {\n", fragment = "        Program \"fp\" {\n";
    for (const std::vector<std::string>& keywords : variants)
    {
        std::string list, defines;
        for (const std::string& k : keywords)
        {
            list += (list.empty() ? "\"" : " \"") + k + "\"";
            defines += "#define " + k + " 1\n";
        }
        for (const Form& form : forms)
        {
            // The ES devices keep a pass only with a fragment program of its
            // own: every device's is the whole text again.
            const std::string text =
                std::string("            SubProgram \"") + form.name + "\" { " +
                (list.empty() ? std::string() : "Keywords { " + list + " } ") + "\"" + form.prefix + "\n" +
                (shadowSampling ? form.sampling : "") + defines + common + "#ifdef VERTEX\n" + form.inputs +
                (form.inputs == kLitES300Inputs ? GLSLES300(program) : std::string(program)) + "\" }\n";
            vertex += text;
            fragment += text;
        }
    }
    return vertex + "        }\n" + fragment + "        }\n";
}
inline std::string LitPassPrograms(const char* program)
{
    return LitPassPrograms(program, {{}});
}

inline const std::string kForwardShader = "Shader \"Tests/ForwardLit\" {\n"
                                          "SubShader {\n"
                                          "    Pass {\n"
                                          "        Tags { \"LightMode\" = \"ForwardBase\" }\n" +
                                          LitPassPrograms(kLitBaseProgram) +
                                          "    }\n"
                                          "    Pass {\n"
                                          "        Tags { \"LightMode\" = \"ForwardAdd\" }\n"
                                          "        Blend One One\n"
                                          "        ZWrite Off\n" +
                                          LitPassPrograms(kLitAddProgram) +
                                          "    }\n"
                                          "}\n"
                                          "Fallback Off\n"
                                          "}\n";

// A shader text with its first sub-shader tagged with that "RenderType",
// under another name when one is given.
inline std::string WithRenderType(std::string text, const char* renderType, const char* name = nullptr)
{
    if (name)
    {
        const size_t open = text.find('"') + 1;
        text.replace(open, text.find('"', open) - open, name);
    }
    const std::string at = "SubShader {\n";
    text.insert(text.find(at) + at.size(), std::string("    Tags { \"RenderType\" = \"") + renderType + "\" }\n");
    return text;
}

// Window pixel (x to the right, y up from the bottom row) of a point given
// in the camera's space (the camera at the origin looking down +z, x to the
// right, y up) through a perspective of `fovDegrees` vertically over a
// window of width x height.
inline void ProjectToWindow(float px, float py, float pz, float fovDegrees, int width, int height, float& x, float& y)
{
    const float f = 1.0f / std::tan(fovDegrees * 0.5f * 3.14159265f / 180.0f);
    const float aspect = float(width) / float(height);
    x = (px / pz * f / aspect + 1.0f) * 0.5f * float(width);
    y = (py / pz * f + 1.0f) * 0.5f * float(height);
}

// A colour channel as the 8-bit target stores it.
inline int ToByte(float v)
{
    return int(std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f));
}

// The additive pass's attenuation of a point light of `range` at
// `distance`: 1 / (1 + 25 d) at d = (distance / range)^2, faded linearly to
// 0 between d = 0.64 and 1.
inline float PointLightAttenuation(float distance, float range)
{
    const float d = (distance / range) * (distance / range);
    if (d > 1.0f)
        return 0.0f;
    const float atten = 1.0f / (1.0f + 25.0f * d);
    return d >= 0.64f ? atten * (1.0f - (d - 0.64f) / 0.36f) : atten;
}

} // namespace renderlooptest
