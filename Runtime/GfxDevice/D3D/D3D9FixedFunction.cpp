/*
 * Turns a 64-bit fixed-function state key into the text of a vs_2_0 vertex shader. The key first
 * becomes an ordered list of fragments, where adding a fragment pulls in the producers of the
 * values it depends on; the linker then turns that list into text. Fragments hand results to each
 * other through named values such as NORM or CPOS, and the linker gives each name a temporary
 * register for the stretch of the list where it is live. List order is execution order, so a
 * producer has to stand before its readers or linking fails. The tables are constant, so no state
 * is kept between calls.
 */
#include "Runtime/GfxDevice/D3D/D3D9FixedFunction.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"

namespace
{
// The light loops keep their counter in the camera normal's w: it starts at
// the first register of the kind (c48, times 4), indexes the light arrays
// through a0.x and steps by four registers (c45.y). An instruction reads
// one constant register at most.
#define LOOP_HEAD(start, count) "mov $O_CNOR.w, c48." start "\nrep " count "\n  mova a0.x, $O_CNOR.w\n"
// The counter is an offset added to the light array bases, four registers for each light: with
// c48.z at 8, the first point light is read from c68 to c71 and the next from c72 to c75.
// Borrowing CNOR.w does not disturb the lighting because the dot products there are dp3 and read
// only xyz. The fragments use c45 as 0, 4, 1 and 0.5 in x, y, z and w.
#define LOOP_TAIL "  add $O_CNOR.w, $O_CNOR.w, c45.y\nendrep"

// Light vector, distance attenuation (zero beyond the range) of a point or
// spot light: TMP0.xyz = L normalised, TMP0.w = d2, TMP1.y = attenuation.
#define POSITIONAL_TERMS                                                                                           \
    "  add $TMP0.xyz, c60[a0.x], -$O_CPOS\n"                                                                       \
    "  dp3 $TMP0.w, $TMP0, $TMP0\n"                                                                                \
    "  rsq $TMP1.x, $TMP0.w\n"                                                                                     \
    "  mul $TMP0.xyz, $TMP0, $TMP1.x\n"                                                                            \
    "  mul $TMP1.y, c63[a0.x].w, $TMP0.w\n"                                                                        \
    "  add $TMP1.y, $TMP1.y, c45.z\n"                                                                              \
    "  rcp $TMP1.y, $TMP1.y\n"                                                                                     \
    "  sge $TMP1.z, c63[a0.x].z, $TMP0.w\n"                                                                        \
    "  mul $TMP1.y, $TMP1.y, $TMP1.z\n"
// Scales the attenuation by the cone falloff, (L.direction - c63.y) x c63.x clamped to 0..1. With
// a threshold of 0.8 and a scale of 5, a cosine of 0.9 gives 0.5. It has to run after
// POSITIONAL_TERMS, which makes TMP0 and TMP1.y, and before the diffuse and specular terms that
// use TMP1.y. The specular term in turn goes last, because it needs TMP1.w from the diffuse term
// and overwrites the light vector in TMP0 with the half vector.
#define SPOT_TERM                                                                                                  \
    "  dp3 $TMP2.x, $TMP0, c61[a0.x]\n"                                                                            \
    "  add $TMP2.x, $TMP2.x, -c63[a0.x].y\n"                                                                       \
    "  mul $TMP2.x, $TMP2.x, c63[a0.x].x\n"                                                                        \
    "  max $TMP2.x, $TMP2.x, c45.x\n"                                                                              \
    "  min $TMP2.x, $TMP2.x, c45.z\n"                                                                              \
    "  mul $TMP1.y, $TMP1.y, $TMP2.x\n"
// Diffuse of a positional light: (N.L >= 0) x N.L x attenuation x colour;
// TMP1.w keeps the N.L test.
#define POSITIONAL_DIFFUSE                                                                                         \
    "  dp3 $TMP1.x, $O_CNOR, $TMP0\n"                                                                              \
    "  sge $TMP1.w, $TMP1.x, c45.x\n"                                                                              \
    "  mul $TMP1.x, $TMP1.x, $TMP1.y\n"                                                                            \
    "  mul $TMP1.x, $TMP1.x, $TMP1.w\n"                                                                            \
    "  mad $O_DIFF.xyz, $TMP1.x, c62[a0.x], $O_DIFF\n"
// Specular of a positional light: pow(max(N.H, 0), power) x attenuation x
// the N.L test x colour, H = normalise(L + view).
#define POSITIONAL_SPECULAR                                                                                        \
    "  add $TMP2.xyz, $TMP0, $O_VIEW\n"                                                                            \
    "  nrm $TMP0.xyz, $TMP2\n"                                                                                     \
    "  dp3 $TMP2.w, $O_CNOR, $TMP0\n"                                                                              \
    "  max $TMP2.w, $TMP2.w, c45.x\n"                                                                              \
    "  pow $TMP2.w, $TMP2.w, c47.w\n"                                                                              \
    "  mul $TMP2.w, $TMP2.w, $TMP1.y\n"                                                                            \
    "  mul $TMP2.w, $TMP2.w, $TMP1.w\n"                                                                            \
    "  mad $O_SPECULAR.xyz, $TMP2.w, c62[a0.x], $O_SPECULAR\n"

// Indexed directly by FixedFunctionFragmentId, so the rows must stay in the order of that enum.
// Each name used as $O_ in the code must also be listed in reads or writes: the linker derives
// live ranges from those lists alone, and an unlisted use could find its register given to another
// value. The same holds for inputs, which decide the dcl lines. The normalise row goes through
// TMP0 because nrm may not have the same register as source and destination.
const FixedFunctionFragment kFragments[kFragCount] = {
    // transform
    {kFFInputPosition, 0, 0, false, 0, "", "",
     "dp4 oPos.x, $IPOS, c0\ndp4 oPos.y, $IPOS, c1\ndp4 oPos.z, $IPOS, c2\ndp4 oPos.w, $IPOS, c3"},
    // object normal
    {kFFInputNormal, 0, 0, false, 0, "", "NORM", "mov $O_NORM, $INOR"},
    // normalise
    {0, 0, 16, false, 1, "NORM", "NORM", "nrm $TMP0.xyz, $O_NORM\nmov $O_NORM.xyz, $TMP0"},
    // object position
    {kFFInputPosition, 0, 0, false, 0, "", "OPOS", "mov $O_OPOS, $IPOS"},
    // camera position
    {kFFInputPosition, 0, 0, false, 0, "", "CPOS",
     "mul $O_CPOS, $IPOS.y, c5\nmad $O_CPOS, c4, $IPOS.x, $O_CPOS\nmad $O_CPOS, c6, $IPOS.z, $O_CPOS\n"
     "mad $O_CPOS, c7, $IPOS.w, $O_CPOS"},
    // camera normal
    {0, kFFConstNormalMatrix, 16, false, 0, "NORM", "CNOR",
     "mul $O_CNOR, $O_NORM.y, c9\nmad $O_CNOR, c8, $O_NORM.x, $O_CNOR\nmad $O_CNOR, c10, $O_NORM.z, $O_CNOR"},
    // view vector
    {0, 0, 1, false, 0, "CPOS", "VIEW",
     "dp3 $O_VIEW.w, $O_CPOS, $O_CPOS\nrsq $O_VIEW.w, $O_VIEW.w\nmul $O_VIEW, -$O_CPOS, $O_VIEW.w"},
    // reflection
    {0, 0, 2 | 4, false, 0, "CNOR VIEW", "REFL",
     "mov $O_REFL.xyz, $O_VIEW\ndp3 $O_REFL.w, $O_REFL, $O_CNOR\nadd $O_REFL.w, $O_REFL.w, $O_REFL.w\n"
     "mad $O_REFL.xyz, $O_REFL.w, $O_CNOR, -$O_REFL"},
    // sphere map
    {0, 0, 8, false, 1, "REFL", "SPHR",
     "mul $TMP0.xy, $O_REFL, $O_REFL\nadd $O_SPHR.w, $TMP0.y, $TMP0.x\nadd $O_SPHR.z, $O_REFL.z, c45.z\n"
     "mad $O_SPHR.z, $O_SPHR.z, $O_SPHR.z, $O_SPHR.w\nmul $O_SPHR.z, $O_SPHR.z, c45.y\n"
     "rsq $O_SPHR.z, $O_SPHR.z\nmad $O_SPHR.xy, $O_REFL, $O_SPHR.z, c45.w"},
    // first UV, second UV
    {kFFInputUV0, 0, 0, false, 0, "", "UV0", "mov $O_UV0, $IUV0"},
    {kFFInputUV1, 0, 0, false, 0, "", "UV1", "mov $O_UV1, $IUV1"},
    // texcoord out, 2D matrix, 3D matrix
    {0, 0, 0, false, 0, "$0", "", "mov oT$PARAM, $I_0"},
    {0, 0, 0, true, 1, "$0", "",
     "mul $TMP0, $I_0.y, $TMPARAM1\nmad $TMP0, $TMPARAM0, $I_0.x, $TMP0\nadd oT$PARAM, $TMPARAM3, $TMP0"},
    {0, 0, 0, true, 1, "$0", "",
     "mul $TMP0, $I_0.y, $TMPARAM1\nmad $TMP0, $TMPARAM0, $I_0.x, $TMP0\nmad $TMP0, $TMPARAM2, $I_0.z, $TMP0\n"
     "add oT$PARAM, $TMPARAM3, $TMP0"},
    // vertex colour out, white out
    {kFFInputColor, 0, 0, false, 0, "", "", "mov oD0, $ICOL"},
    {0, 0, 0, false, 0, "", "", "mov oD0, c45.z"},
    // light init, light init specular
    {0, 0, 0, false, 0, "", "DIFF", "mov $O_DIFF, c45.xxxz"},
    {0, kFFConstSpecular, 0, false, 0, "", "DIFF SPECULAR", "mov $O_DIFF, c45.xxxz\nmov $O_SPECULAR, c45.x"},
    // directional lights
    {0, 0, 2, false, 1, "CNOR", "DIFF",
     LOOP_HEAD("y", "i1") "  dp3 $TMP0.x, $O_CNOR, c61[a0.x]\n"
                          "  slt $TMP0.w, c45.x, $TMP0.x\n"
                          "  mul $TMP0.xyz, $TMP0.x, c62[a0.x]\n"
                          "  mad $O_DIFF.xyz, $TMP0.w, $TMP0, $O_DIFF\n" LOOP_TAIL},
    // point lights
    {0, 0, 2 | 1, false, 2, "CNOR CPOS", "DIFF", LOOP_HEAD("z", "i2") POSITIONAL_TERMS POSITIONAL_DIFFUSE LOOP_TAIL},
    // spot lights
    {0, 0, 2 | 1, false, 3, "CNOR CPOS", "DIFF",
     LOOP_HEAD("x", "i0") POSITIONAL_TERMS SPOT_TERM POSITIONAL_DIFFUSE LOOP_TAIL},
    // directional lights with specular (the half vector with the light's
    // direction; no N.L test)
    {0, kFFConstSpecular, 2 | 4, false, 3, "CNOR VIEW", "DIFF SPECULAR",
     LOOP_HEAD("y", "i1") "  dp3 $TMP0.x, $O_CNOR, c61[a0.x]\n"
                          "  slt $TMP0.w, c45.x, $TMP0.x\n"
                          "  mul $TMP1.xyz, $TMP0.x, c62[a0.x]\n"
                          "  mad $O_DIFF.xyz, $TMP0.w, $TMP1, $O_DIFF\n"
                          "  add $TMP1.xyz, $O_VIEW, c61[a0.x]\n"
                          "  nrm $TMP2.xyz, $TMP1\n"
                          "  dp3 $TMP2.w, $O_CNOR, $TMP2\n"
                          "  max $TMP2.w, $TMP2.w, c45.x\n"
                          "  pow $TMP2.w, $TMP2.w, c47.w\n"
                          "  mad $O_SPECULAR.xyz, $TMP2.w, c62[a0.x], $O_SPECULAR\n" LOOP_TAIL},
    // point lights with specular
    {0, kFFConstSpecular, 2 | 1 | 4, false, 3, "CNOR CPOS VIEW", "DIFF SPECULAR",
     LOOP_HEAD("z", "i2") POSITIONAL_TERMS POSITIONAL_DIFFUSE POSITIONAL_SPECULAR LOOP_TAIL},
    // spot lights with specular
    {0, kFFConstSpecular, 2 | 1 | 4, false, 3, "CNOR CPOS VIEW", "DIFF SPECULAR",
     LOOP_HEAD("x", "i0") POSITIONAL_TERMS SPOT_TERM POSITIONAL_DIFFUSE POSITIONAL_SPECULAR LOOP_TAIL},
    // material diffuse out
    {0, 0, 0, false, 0, "DIFF", "",
     "mul $O_DIFF, $O_DIFF, c46\nadd $O_DIFF.xyz, $O_DIFF, c44\nmin oD0, $O_DIFF, c45.z"},
    // ambient-and-diffuse out
    {kFFInputColor, 0, 0, false, 0, "DIFF", "",
     "mul $O_DIFF, $O_DIFF, $ICOL\nmad $O_DIFF.xyz, $ICOL, c57, $O_DIFF\nadd $O_DIFF.xyz, $O_DIFF, c44\n"
     "min oD0, $O_DIFF, c45.z"},
    // emission out
    {kFFInputColor, 0, 0, false, 0, "DIFF", "",
     "mul $O_DIFF, $O_DIFF, c46\nadd $O_DIFF.xyz, c44, $O_DIFF\nadd $O_DIFF, $O_DIFF, $ICOL\nmin oD0, $O_DIFF, c45.z"},
    // specular out
    {0, kFFConstSpecular, 0, false, 0, "SPECULAR", "", "mul $O_SPECULAR, $O_SPECULAR, c47\nmin oD1, $O_SPECULAR, c45.z"},
};

// The producer of each dependency bit, in bit order.
const int kDependencyProducers[5] = {kFragCameraPosition, kFragCameraNormal, kFragViewVector, kFragReflection,
                                     kFragObjectNormal};
// Texture-coordinate sources: their producer and the value they name.
const int kSourceProducers[7] = {kFragFirstUV,        kFragSecondUV,   kFragSphereMap,  kFragObjectPosition,
                                 kFragCameraPosition, kFragReflection, kFragCameraNormal};
// Indexed by the same source number as kSourceProducers. Each name must be the one that the
// producer lists in its writes, since the linker looks the value up by this text.
const char* const kSourceNames[7] = {"UV0", "UV1", "SPHR", "OPOS", "CPOS", "REFL", "CNOR"};

// Splits a list of value names at any character other than a capital letter, a digit or '$', so
// "CNOR VIEW" gives two tokens and an empty string gives none. The terminating zero goes through
// the same branch as a separator, which is what stores the last token before returning.
std::vector<std::string> Tokens(const char* list)
{
    std::vector<std::string> out;
    std::string current;
    for (const char* p = list;; ++p)
    {
        const char c = *p;
        if (c == '$' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            current += c;
        else
        {
            if (!current.empty())
                out.push_back(current);
            current.clear();
            if (!c)
                return out;
        }
    }
}

// A '.' or ',' ends a name, so in "$O_NORM.xyz" the name is NORM and the swizzle is copied through
// as plain text.
bool IsNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}
} // namespace

// The id is not range-checked; it must be from 0 to kFragCount - 1.
const FixedFunctionFragment& GetFixedFunctionFragment(int id)
{
    return kFragments[id];
}

// Appends a fragment after the producers of its dependencies, found depth first. The recursion
// ends because the dependency bits in the table form no cycle. Returns false only when the list is
// full, and producers added before that point stay in the list.
bool FragmentList::Add(int fragment, const std::string& name, int unit)
{
    // A repeat counts as success, so callers can ask for the same producer as often as they like.
    // Unit and name are part of the comparison, so a texture-coordinate output can appear once for
    // each unit.
    for (const FragmentUse& use : m_Uses)
        if (use.fragment == fragment && use.unit == unit && use.name == name)
            return true;
    // Producers are added with no name and unit -1, so all users share a single entry.
    const uint32_t deps = kFragments[fragment].dependencies;
    for (int bit = 0; bit < 5; ++bit)
        if (deps & (1u << bit))
            if (!Add(kDependencyProducers[bit]))
                return false;
    if (m_Uses.size() >= 32)
        return false;
    m_Uses.push_back({fragment, name, unit});
    return true;
}

// Decodes the key and adds fragments in execution order: position, lighting or plain colour,
// texture-coordinate sources, texture-coordinate outputs. For an unlit key without vertex colours
// and with one sphere-mapped unit without a matrix, the list is transform, white out, object
// normal, camera normal, camera position, view vector, reflection, sphere map, texcoord out. The
// results of Add are ignored here; the longest list a key can yield has 25 entries, below the
// limit of 32.
std::vector<FragmentUse> BuildFixedFunctionFragments(uint64_t key)
{
    using namespace FixedFunctionKeyBits;
    FragmentList list;
    const int units = int((key >> kUnitCountShift) & 15);
    const int colorMaterial = int((key >> kColorMaterialShift) & 7);
    const bool vertexColors = (key & kVertexColors) != 0;
    const bool lighting = (key & kLighting) != 0;
    const bool specular = (key & kSpecular) != 0;
    const bool normalize = (key & kNormalize) != 0;
    // One bit for each kind of light present: 1 spot, 2 directional, 4 point. How many of each
    // there are is not in the key; the loops take their counts from i0, i1 and i2, so one shader
    // serves different light counts.
    const int kinds = int((key >> kLightKindShift) & 7);
    list.Add(kFragTransform);
    if (lighting)
    {
        // Normalising rewrites NORM in place, so it has to enter the list before a light fragment
        // pulls in the camera normal. Added later, it would come after CNOR had already been
        // computed from the unnormalised NORM.
        if (normalize)
            list.Add(kFragNormalize);
        // The loops add to DIFF and SPECULAR without listing them as reads, so this start value
        // must come before them.
        list.Add(specular ? kFragLightInitSpecular : kFragLightInit);
        if (kinds & 2)
            list.Add(specular ? kFragDirectionalLightsSpecular : kFragDirectionalLights);
        if (kinds & 4)
            list.Add(specular ? kFragPointLightsSpecular : kFragPointLights);
        if (kinds & 1)
            list.Add(specular ? kFragSpotLightsSpecular : kFragSpotLights);
        // The colour material matters only when the vertices carry colours; without them $ICOL
        // would have no source, and the material constants are used instead.
        if (vertexColors && colorMaterial == 1)
            list.Add(kFragEmissionOut);
        else if (vertexColors && colorMaterial == 2)
            list.Add(kFragAmbientAndDiffuseOut);
        else
            list.Add(kFragMaterialDiffuseOut);
        if (specular)
            list.Add(kFragSpecularOut);
    }
    else
        list.Add(vertexColors ? kFragVertexColorOut : kFragWhiteOut);
    // The count field is four bits wide and can say 15, while the shader model has eight
    // texture-coordinate outputs, hence the second bound in both loops.
    for (int u = 0; u < units && u < 8; ++u)
    {
        // Three bits can hold 7, but the source tables have seven entries, so 7 is treated as 6,
        // the camera normal.
        const int source = std::min(int((key >> (kTexSourceShift + 3 * u)) & 7), 6);
        // Sphere map, reflection and camera normal are the sources built from the normal. As
        // above, normalising has to precede the camera normal; if lighting already added it, this
        // call changes nothing.
        if (normalize && (source == 2 || source == 5 || source == 6))
            list.Add(kFragNormalize);
        list.Add(kSourceProducers[source]);
    }
    // The output fragments carry no dependency bits, because what they read varies by unit. Their
    // sources are in the list only because the loop above put them there.
    for (int u = 0; u < units && u < 8; ++u)
    {
        const int source = std::min(int((key >> (kTexSourceShift + 3 * u)) & 7), 6);
        const int mode = int((key >> (kTexMatrixShift + 2 * u)) & 3);
        // Mode 1 uses x and y of the source with matrix rows 0, 1 and 3; modes 2 and 3 both add z
        // with row 2.
        const int fragment = mode == 0 ? kFragTexCoordOut : (mode == 1 ? kFragTexCoordMatrix2D : kFragTexCoordMatrix3D);
        list.Add(fragment, kSourceNames[source], u);
    }
    return list.Uses();
}

// Works in four passes: input registers, live ranges, temporary registers, text. An early return
// leaves ok false and text empty, though constants may already be partly filled, so callers must
// test ok first.
LinkedShader LinkFragments(const std::vector<FragmentUse>& list)
{
    LinkedShader out;
    const int count = int(list.size());
    // 1. Input registers at their first use, in input bit order.
    int inputRegister[5] = {-1, -1, -1, -1, -1};
    std::vector<int> inputOrder;
    for (const FragmentUse& use : list)
        for (int bit = 0; bit < 5; ++bit)
            if ((kFragments[use.fragment].inputs & (1u << bit)) && inputRegister[bit] < 0)
            {
                // The v number is the position in inputOrder, so the numbers have no gaps and
                // match the dcl lines written from the same vector. For a list that starts with
                // the transform, the position is v0.
                inputRegister[bit] = int(inputOrder.size());
                inputOrder.push_back(bit);
            }
    // 2. Named values and their live ranges.
    struct Value
    {
        std::string name;
        // Indices into the fragment list, both inclusive; reg stays -1 until a register is
        // assigned.
        int first, last, reg;
    };
    std::vector<Value> values;
    // The pointer is into the values vector and is valid only until the next push_back.
    auto find = [&](const std::string& name) -> Value* {
        for (Value& v : values)
            if (v.name == name)
                return &v;
        return nullptr;
    };
    // Turns "$0" in a reads list into the first name carried by the use, for example "SPHR"; other
    // tokens stand for themselves. A missing name becomes an empty string, which matches no value
    // and makes the link fail.
    auto resolve = [&](const std::string& token, const FragmentUse& use) {
        if (token.size() == 2 && token[0] == '$' && token[1] >= '0' && token[1] <= '9')
        {
            const std::vector<std::string> names = Tokens(use.name.c_str());
            const size_t n = size_t(token[1] - '0');
            return n < names.size() ? names[n] : std::string();
        }
        return token;
    };
    for (int k = 0; k < count; ++k)
    {
        const FixedFunctionFragment& f = kFragments[list[k].fragment];
        // Reads are handled before writes, so a fragment that does both, such as normalise with
        // NORM, still needs an earlier producer.
        for (const std::string& token : Tokens(f.reads))
        {
            Value* v = find(resolve(token, list[k]));
            if (!v)
                return out; // read before any fragment wrote it
            v->last = k;
        }
        for (const std::string& name : Tokens(f.writes))
        {
            // Writing an existing name extends its range and keeps its register, which is how the
            // light loops accumulate into one DIFF.
            if (Value* v = find(name))
                v->last = k;
            else
                values.push_back({name, k, k, -1});
        }
    }
    // 3. Registers r0-r11: in order of first definition, the lowest one free
    // over the whole live range.
    std::vector<uint32_t> busy(size_t(count), 0);
    // In the sphere-map list above, NORM is live over entries 2-3 and gets r0, CNOR over 3-6 gets
    // r1, CPOS over 4-5 reuses r0, VIEW over 5-6 gets r2, REFL over 6-7 gets r0 again and SPHR
    // over 7-8 gets r1.
    for (Value& v : values)
    {
        for (int r = 0; r < 12 && v.reg < 0; ++r)
        {
            bool free = true;
            for (int k = v.first; k <= v.last && free; ++k)
                free = !(busy[size_t(k)] & (1u << r));
            if (free)
                v.reg = r;
        }
        // Nothing is spilled: vs_2_0 has twelve temporaries, and a value that finds none free over
        // its whole range fails the link.
        if (v.reg < 0)
            return out;
        // Marking both end entries keeps a fragment's results apart from its operands. The sphere
        // map needs that, as it writes SPHR.w and then still reads REFL.
        for (int k = v.first; k <= v.last; ++k)
            busy[size_t(k)] |= 1u << v.reg;
    }
    // 4. The text.
    static const char* const kDeclarations[5] = {"dcl_position", "dcl_normal", "dcl_texcoord0", "dcl_texcoord1",
                                                 "dcl_color"};
    static const char* const kInputNames[5] = {"$IPOS", "$INOR", "$IUV0", "$IUV1", "$ICOL"};
    std::string text = "vs_2_0\n";
    char line[64];
    for (size_t i = 0; i < inputOrder.size(); ++i)
    {
        std::snprintf(line, sizeof(line), "%s v%d\n", kDeclarations[inputOrder[i]], int(i));
        text += line;
    }
    for (int k = 0; k < count; ++k)
    {
        const FragmentUse& use = list[k];
        const FixedFunctionFragment& f = kFragments[use.fragment];
        int temps[12];
        int tempCount = 0;
        // Scratch registers are those with no live value in this fragment, in ascending order.
        // $TMP0 may therefore be a different register in each fragment, and its contents must not
        // be expected to survive into the next.
        for (int r = 0; r < 12; ++r)
            if (!(busy[size_t(k)] & (1u << r)))
                temps[tempCount++] = r;
        const std::vector<std::string> names = Tokens(use.name.c_str());
        // Fragment code has no line end after its last instruction, so this one closes the
        // previous fragment.
        text += "\n";
        for (const char* p = f.code; *p;)
        {
            if (*p != '$')
            {
                text += *p++;
                continue;
            }
            bool matched = false;
            for (int bit = 0; bit < 5 && !matched; ++bit)
                if (std::strncmp(p, kInputNames[bit], 5) == 0)
                {
                    // The code names an input that the fragment's inputs mask does not declare.
                    if (inputRegister[bit] < 0)
                        return out;
                    std::snprintf(line, sizeof(line), "v%d", inputRegister[bit]);
                    text += line;
                    p += 5;
                    matched = true;
                }
            if (matched)
                continue;
            // $I_n stands for the register of the nth name carried by the use, the counterpart of
            // "$n" in the reads list.
            if (std::strncmp(p, "$I_", 3) == 0 && p[3] >= '0' && p[3] <= '9')
            {
                const size_t n = size_t(p[3] - '0');
                const Value* v = n < names.size() ? find(names[n]) : nullptr;
                if (!v)
                    return out;
                std::snprintf(line, sizeof(line), "r%d", v->reg);
                text += line;
                p += 4;
            }
            else if (std::strncmp(p, "$O_", 3) == 0)
            {
                const char* end = p + 3;
                while (IsNameChar(*end))
                    ++end;
                const Value* v = find(std::string(p + 3, end));
                if (!v)
                    return out;
                std::snprintf(line, sizeof(line), "r%d", v->reg);
                text += line;
                p = end;
            }
            else if (std::strncmp(p, "$TMPARAM", 8) == 0 && p[8] >= '0' && p[8] <= '3')
            {
                // Each unit owns four matrix registers from c12 on: unit 2 with $TMPARAM1 gives 12
                // + 8 + 1, so c21. Unit 7 ends at c43, just below c44, which the colour outputs
                // read.
                std::snprintf(line, sizeof(line), "c%02d", 12 + 4 * (use.unit < 0 ? 0 : use.unit) + (p[8] - '0'));
                text += line;
                p += 9;
            }
            else if (std::strncmp(p, "$TMP", 4) == 0 && p[4] >= '0' && p[4] <= '9')
            {
                const int n = p[4] - '0';
                // The fragment wants more scratch registers than the live values leave free.
                if (n >= tempCount)
                    return out;
                std::snprintf(line, sizeof(line), "r%d", temps[n]);
                text += line;
                p += 5;
            }
            else if (std::strncmp(p, "$PARAM", 6) == 0)
            {
                std::snprintf(line, sizeof(line), "%d", use.unit < 0 ? 0 : use.unit);
                text += line;
                p += 6;
            }
            else
                text += *p++;
        }
        // Tells the caller which optional constant groups the finished shader reads.
        out.constants |= f.constants;
    }
    out.text = text;
    out.ok = true;
    return out;
}
