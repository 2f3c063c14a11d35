// The program-text fog patchers and the GLSL error-line parser on arbitrary
// bytes: the first byte picks the fog mode and the OpenGL ES form, the second
// splits the rest into a vertex and a fragment text. Never crashes or reads
// past a text; a successful patch leaves its declarations in the text and
// never shortens it; a report starts with its kind's prefix.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/OpenGL/ArbFogPatching.h"
#include "Runtime/GfxDevice/OpenGL/GLSLPatching.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    if (size < 2)
        return 0;
    const int mode = data[0] & 7; // 4 to 7 are modes no patch knows
    const bool perVertexColor = (data[0] & 8) != 0;
    const size_t split = std::min<size_t>(size - 2, data[1] * 8u);
    const std::string vertex(reinterpret_cast<const char*>(data + 2), split);
    const std::string fragment(reinterpret_cast<const char*>(data + 2 + split), size - 2 - split);
    const std::string combined = vertex + fragment;

    std::string desktop = combined;
    if (PatchFogGLSL(desktop, mode))
    {
        FUZZ_CHECK(desktop.size() > combined.size());
        FUZZ_CHECK(desktop.find("_kavio_FogVar = gl_Position.z;\n") != std::string::npos);
    }

    std::string esVertex = vertex, esFragment = fragment;
    if (PatchFogGLSLES(esVertex, esFragment, mode, perVertexColor))
    {
        FUZZ_CHECK(esVertex.size() > vertex.size() && esFragment.size() > fragment.size());
        FUZZ_CHECK(esFragment.find("_patchFragColor") != std::string::npos);
    }
    (void)HasRoomForFogVaryings(vertex, int(data[1]));
    (void)FindGLSLVersion(combined, size_t(data[1]) < combined.size() ? size_t(data[1]) : 0);

    std::string arbFragment = combined;
    if (PatchArbFragmentFog(arbFragment, mode))
        FUZZ_CHECK(arbFragment.find("OPTION ARB_fog_") != std::string::npos);
    else if (mode >= 1 && mode <= 3)
        FUZZ_CHECK(arbFragment == combined);
    std::string arbVertex = combined;
    // A position on the text's first line is copied from the second byte,
    // so the copy may miss it: the fog coordinate is promised only when a
    // line end comes before the first position (its last byte may be the
    // one the whole-position form drops).
    if (PatchArbVertexFog(arbVertex))
    {
        FUZZ_CHECK(arbVertex.size() > combined.size());
        const size_t hit = combined.find("result.position");
        if (combined.find_first_of("\r\n") < hit)
            FUZZ_CHECK(arbVertex.find("result.fogcoor") != std::string::npos);
    }
    else
        FUZZ_CHECK(arbVertex == combined);

    static const char* const kPrefixes[] = {"GLSL Error in Vertex Shader: ", "GLSL Error in Fragment Shader: ",
                                            "GLSL Error while linking: "};
    const int kind = data[1] % 4;
    std::string message;
    int line = -1;
    const bool reported = MakeGLSLErrorReport(combined.c_str(), kind, &message, &line);
    FUZZ_CHECK(reported == (kind < 3));
    if (reported)
    {
        FUZZ_CHECK(message.compare(0, std::strlen(kPrefixes[kind]), kPrefixes[kind]) == 0);
        FUZZ_CHECK(line >= 0 && (kind != 2 || line == 0));
    }
    return 0;
}
