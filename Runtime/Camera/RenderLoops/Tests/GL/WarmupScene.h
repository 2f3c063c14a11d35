#pragma once

// The warm-up scene's shaders, shared by the OpenGL warm-up test and the
// first-frame benchmark: one forward base pass whose GLSL program was
// compiled for the four combinations of the lightmap keywords (each variant
// its own colour). Under fog the desktop device links a program's fog
// variant at its first use, so a variant's first draw pays a link; warm-up
// pays them all ahead.

#include <string>

namespace renderlooptest
{
inline std::string WarmupVariantShader(int index)
{
    const char* const keywords[4] = {"\"LIGHTMAP_OFF\" \"DIRLIGHTMAP_OFF\"", "\"LIGHTMAP_ON\" \"DIRLIGHTMAP_OFF\"",
                                     "\"LIGHTMAP_OFF\" \"DIRLIGHTMAP_ON\"", "\"LIGHTMAP_ON\" \"DIRLIGHTMAP_ON\""};
    std::string vertex = "        Program \"vp\" {\n", fragment = "        Program \"fp\" {\n";
    for (int v = 0; v < 4; ++v)
    {
        const std::string colour = std::to_string(0.2 + 0.2 * v) + ", " + std::to_string(0.01 * (index % 50)) + ", 0.5";
        vertex += std::string("            SubProgram \"opengl \" { Keywords { ") + keywords[v] +
                  " } \"!!GLSL\n#ifdef VERTEX\nvoid main() {\n    gl_Position = gl_ModelViewProjectionMatrix * "
                  "gl_Vertex;\n}\n#endif\n#ifdef FRAGMENT\nvoid main() {\n    gl_FragColor = vec4(" +
                  colour + ", 1.0);\n}\n#endif\n\" }\n";
        fragment += std::string("            SubProgram \"opengl \" { Keywords { ") + keywords[v] + " } \"!!GLSL\" }\n";
    }
    return "Shader \"Tests/Warm" + std::to_string(index) +
           "\" {\nSubShader {\n    Pass {\n        Tags { \"LightMode\" = \"ForwardBase\" }\n" + vertex +
           "        }\n" + fragment + "        }\n    }\n}\nFallback Off\n}\n";
}

// The colour of variant 0 (both keywords off) of shader `index`.
inline void WarmupVariantColour(int index, float colour[3])
{
    colour[0] = 0.2f;
    colour[1] = 0.01f * float(index % 50);
    colour[2] = 0.5f;
}
} // namespace renderlooptest
