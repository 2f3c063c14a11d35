#pragma once

// The pre-pass passes the deferred frame tests add to their forward shaders:
// the base pass writes the world normal n as 0.5 n + 0.5; the final pass
// gives the spherical-harmonics ambient plus the light the light buffer
// holds (-log2 of it, "Hidden/Internal-PrePassLighting" keeps exp2(-light);
// the light itself for HDR cameras, "HDR_LIGHT_PREPASS_ON").

#include <string>

#include "Runtime/Camera/RenderLoops/Tests/GL/LitFrameFormulas.h"

namespace renderlooptest
{
inline const char* const kPrePassBaseProgram = R"(uniform mat4 _Object2World;
varying vec3 worldNormal;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    worldNormal = (_Object2World * vec4(LIT_NORMAL, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
varying vec3 worldNormal;
void main() { gl_FragColor = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0); }
#endif
)";
inline const char* const kPrePassFinalProgram = R"(uniform mat4 _Object2World;
varying vec3 worldNormal;
void main() {
    gl_Position = LIT_MVP * LIT_POSITION;
    worldNormal = (_Object2World * vec4(LIT_NORMAL, 0.0)).xyz;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _LightBuffer;
uniform vec4 _ScreenParams;
uniform vec4 kavio_SHAr;
uniform vec4 kavio_SHAg;
uniform vec4 kavio_SHAb;
varying vec3 worldNormal;
void main() {
    vec4 n = vec4(normalize(worldNormal), 1.0);
    vec3 ambient = vec3(dot(kavio_SHAr, n), dot(kavio_SHAg, n), dot(kavio_SHAb, n));
    vec3 buffer = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;
#if defined(HDR_LIGHT_PREPASS_ON)
    vec3 light = buffer;
#else
    vec3 light = -log2(buffer);
#endif
    gl_FragColor = vec4(ambient + light, 1.0);
}
#endif
)";

// The desktop programs of a pass; with `hdr` a second variant for
// "HDR_LIGHT_PREPASS_ON".
inline std::string DesktopPrograms(const char* program, bool hdr = false)
{
    const std::string text = std::string("!!GLSL\n#ifdef VERTEX\n") + program;
    std::string variants = "SubProgram \"opengl \" { \"" + text + "\" } ";
    if (hdr)
        variants += "SubProgram \"opengl \" { Keywords { \"HDR_LIGHT_PREPASS_ON\" } \"!!GLSL\n"
                    "#define HDR_LIGHT_PREPASS_ON 1\n#ifdef VERTEX\n" +
                    std::string(program) + "\" } ";
    return "        Program \"vp\" { " + variants + "}\n" + "        Program \"fp\" { " + variants + "}\n";
}

// One pre-pass pass's programs for the three OpenGL devices; with `hdr` a
// second variant for "HDR_LIGHT_PREPASS_ON".
inline std::string PrePassPrograms(const char* program, bool hdr = false)
{
    return hdr ? LitPassPrograms(program, {{}, {"HDR_LIGHT_PREPASS_ON"}}) : LitPassPrograms(program);
}

// A shader text with the two pre-pass passes added to its first sub-shader.
inline std::string WithPrePassPasses(std::string text)
{
    const std::string passes = "    Pass {\n        Tags { \"LightMode\" = \"PrePassBase\" }\n" +
                               PrePassPrograms(kPrePassBaseProgram) +
                               "    }\n    Pass {\n        Tags { \"LightMode\" = \"PrePassFinal\" }\n" +
                               PrePassPrograms(kPrePassFinalProgram, true) + "    }\n";
    const std::string at = "SubShader {\n";
    text.insert(text.find(at) + at.size(), passes);
    return text;
}
} // namespace renderlooptest
