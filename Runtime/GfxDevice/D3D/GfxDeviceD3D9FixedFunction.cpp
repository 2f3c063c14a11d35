// The fixed-function vertex stage of buffer draws as generated vertex
// shaders, the per-draw property block, and texture binding records.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/D3D9FixedFunction.h"
#include "Runtime/GfxDevice/D3D/D3D9ShaderAssembly.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TexEnv.h"

namespace
{
constexpr float kPi = 3.14159265358979323846f;

// Transpose works in place, so a copy is turned and the caller's matrix stays as it was. The
// engine's matrices lie column by column in memory; after this, four consecutive constant
// registers hold the four rows, and a shader gets one result component from one dot product.
Matrix4x4f Transposed(const Matrix4x4f& m)
{
    Matrix4x4f t = m;
    t.Transpose();
    return t;
}
} // namespace

// The record gets values that the apply methods take as different from the wanted state, so the
// next draw sends its state again. Ambient, light counts and unit count of -1 lie outside the
// normal range, and a projected mask of all ones cannot equal a mask cut down to at most eight
// units.
void GfxDeviceD3D9::ResetAppliedFixedFunction()
{
    // Key 0 and light count 0 are real states, not impossible ones: lighting, specular,
    // normalizing and vertex colour material off, no light enabled. ApplyHardwareFixedFunction
    // sends the bits that differ from them, so they have to describe the device truthfully.
    m_AppliedFF.key = 0;
    m_AppliedFF.lightCount = 0;
    for (float& a : m_AppliedFF.ambient)
        a = -1;
    m_AppliedFF.shader = nullptr;
    m_AppliedFF.unitCount = -1;
    for (int& n : m_AppliedFF.lightCounts)
        n = -1;
    m_AppliedFF.projected = ~0u;
    m_AppliedFF.worldKnown = false;
}

// The bit is part of the shader key, so a change makes the next ApplyShaderFixedFunction look up
// another generated shader. Nothing is sent to the device here.
void GfxDeviceD3D9::SetVertexColorsPresent(bool present)
{
    if (present)
        m_FFKey |= FixedFunctionKeyBits::kVertexColors;
    else
        m_FFKey &= ~FixedFunctionKeyBits::kVertexColors;
}

// Shaders are kept by key, so the text is built and compiled on the first use of a key. A failed
// link is stored too, with a null shader and no constant flags; the same key then costs a lookup
// per draw instead of a new build.
const GfxDeviceD3D9::FixedFunctionShader& GfxDeviceD3D9::GetFixedFunctionVertexShader(uint64_t key)
{
    auto it = m_FFShaders.find(key);
    if (it != m_FFShaders.end())
        return it->second;
    FixedFunctionShader entry{nullptr, 0, std::string()};
    const LinkedShader linked = LinkFragments(BuildFixedFunctionFragments(key));
    if (linked.ok)
    {
        entry.text = linked.text;
        entry.constants = linked.constants;
        entry.shader = CreateVertexShaderFromText(GetD3DDevice(), linked.text, "FixedFunction");
    }
    return m_FFShaders.emplace(key, std::move(entry)).first->second;
}

// Completes the key with the light kinds, picks the generated shader for it and fills that
// shader's registers. The register numbers used here are a contract with the text that
// BuildFixedFunctionFragments produces, so the two have to change together.
void GfxDeviceD3D9::ApplyShaderFixedFunction()
{
    using namespace FixedFunctionKeyBits;
    if (m_State.activeVertexShader)
        return;
    IDirect3DDevice9* device = GetD3DDevice();
    // Like every setter, these send only what differs from what was sent.
    if (device && (!m_AppliedFF.worldKnown ||
                   std::memcmp(m_AppliedFF.world.GetPtr(), m_WorldView.GetPtr(), sizeof(float) * 16) != 0))
    {
        device->SetTransform(D3DTS_WORLD, m_WorldView.GetPtr());
        m_AppliedFF.world = m_WorldView;
        m_AppliedFF.worldKnown = true;
    }
    // Light kinds present, and the lights in the order the loops read them:
    // spot, directional, point, others.
    int counts[4] = {0, 0, 0, 0};
    int order[8];
    int ordered = 0;
    const bool lighting = (m_FFKey & kLighting) != 0;
    uint64_t kinds = 0;
    if (lighting)
    {
        for (int i = 0; i < m_LightCount; ++i)
        {
            const int type = m_Lights[i].type;
            const int group = type == 0 ? 0 : (type == 1 ? 1 : (type == 2 ? 2 : 3));
            ++counts[group];
        }
        // Kinds go into the key, counts do not. One spot and two directional lights give counts 1,
        // 2, 0, 0 and kinds 1 | 2 = 3; a third directional light leaves the key and the shader
        // alone and changes just the constants.
        kinds = (counts[0] ? 1u : 0u) | (counts[1] ? 2u : 0u) | (counts[2] ? 4u : 0u);
        // One pass per group keeps the lights of a group in their given order. Types 2, 0, 1 give
        // order 1, 2, 0.
        for (int group = 0; group < 4; ++group)
            for (int i = 0; i < m_LightCount; ++i)
            {
                const int type = m_Lights[i].type;
                if ((type == 0 ? 0 : (type == 1 ? 1 : (type == 2 ? 2 : 3))) == group)
                    order[ordered++] = i;
            }
    }
    // The old kind bits are cleared first, or kinds from an earlier draw would stay in the key.
    // With lighting off the field is 0, so unused lights do not multiply the shaders.
    m_FFKey = (m_FFKey & ~(7ull << kLightKindShift)) | (kinds << kLightKindShift);
    const FixedFunctionShader& generated = GetFixedFunctionVertexShader(m_FFKey);
    if (generated.shader != m_AppliedFF.shader)
    {
        if (device)
            device->SetVertexShader(generated.shader);
        m_AppliedFF.shader = generated.shader;
    }
    ShaderConstantCache& c = m_VertexConstants;
    const Matrix4x4f& projection = m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
    // The temporary matrix lives until the end of this statement, so SetConstants has to be done
    // with the pointer when it returns.
    c.SetConstants(0, Transposed(projection * m_WorldView).GetPtr(), 4);
    // Sent without transposing, so a register holds a column here, unlike the rows at 0 to 3. The
    // normal matrix at 8 has the same layout.
    c.SetConstants(4, m_WorldView.GetPtr(), 4);
    if (generated.constants & kFFConstNormalMatrix)
    {
        Matrix4x4f inverse = m_WorldView;
        inverse.Invert_Full();
        Matrix4x4f normal = Transposed(inverse);
        // Mode 1 undoes a uniform scale without a square root per vertex. With a world scale of 2
        // the inverse transpose shrinks normals to 0.5; the first column of m_World has length 2,
        // and 0.5 * 2 restores unit length. One axis is measured, so the result is exact just for
        // uniform scales.
        if (m_Normalization == 1)
        {
            const float* w = m_World.GetPtr();
            const float scale = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            float* e = normal.GetPtr();
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row)
                    e[col * 4 + row] *= scale;
        }
        c.SetConstants(8, normal.GetPtr(), 4);
    }
    const int colorMaterial = int((m_FFKey >> kColorMaterialShift) & 7);
    // m_Material has the layout of D3DMATERIAL9: four colours of four floats, then the power at
    // index 16. ApplyHardwareFixedFunction copies it into that struct byte for byte, so the order
    // is fixed.
    const float* diffuse = m_Material + 0;
    const float* ambient = m_Material + 4;
    const float* specular = m_Material + 8;
    const float* emissive = m_Material + 12;
    float c44[4];
    for (int i = 0; i < 4; ++i)
    {
        // This is the part of the lit colour that does not depend on a light. In mode 2 the vertex
        // colour replaces the ambient material, so the product cannot be formed here and the
        // ambient light goes separately into register 57. In mode 1 the vertex colour replaces the
        // emissive term, which is left out.
        if (colorMaterial == 2)
            c44[i] = emissive[i];
        else
            c44[i] = ambient[i] * m_AmbientClamped[i] + (colorMaterial == 1 ? 0.0f : emissive[i]);
    }
    c.SetConstants(44, c44, 1);
    static const float kC45[4] = {0, 4, 1, 0.5f};
    c.SetConstants(45, kC45, 1);
    c.SetConstants(46, diffuse, 1);
    if (generated.constants & kFFConstSpecular)
    {
        const float c47[4] = {specular[0], specular[1], specular[2], m_Material[16]};
        c.SetConstants(47, c47, 1);
    }
    // Start of each light group as a register offset, at four registers per light. One spot and
    // two directional lights give 0, 4, 12, 12.
    const float c48[4] = {0.0f, float(counts[0] * 4), float((counts[0] + counts[1]) * 4),
                          float((counts[0] + counts[1] + counts[2]) * 4)};
    c.SetConstants(48, c48, 1);
    if (colorMaterial == 2)
        c.SetConstants(57, m_AmbientClamped, 1);
    for (int k = 0; k < ordered; ++k)
    {
        const GfxVertexLight& light = m_Lights[order[k]];
        float block[16] = {light.position.x, light.position.y, light.position.z, 1.0f,
                           -light.spotDirection.x, -light.spotDirection.y, -light.spotDirection.z, 0.0f,
                           light.color.x, light.color.y, light.color.z, 1.0f,
                           0.0f, 0.0f, light.range * light.range, light.quadAtten};
        if (light.type == 0)
        {
            // The cone as scale and offset: (cosine - offset) * scale is 0 at the edge and 1 at
            // half the angle. For 60 degrees the offset is cos 30 = 0.866, the difference 0.966 -
            // 0.866 = 0.1 and the scale about 10. A zero angle gives difference 0, and the test
            // avoids dividing by it.
            const float a = light.spotAngle * kPi / 180.0f;
            const float offset = std::cos(a * 0.5f);
            const float difference = std::cos(a * 0.25f) - offset;
            block[12] = difference != 0.0f ? 1.0f / difference : 0.0f;
            block[13] = offset;
        }
        c.SetConstants(60 + 4 * k, block, 4);
    }
    const int units = int((m_FFKey >> kUnitCountShift) & 15);
    // The count field is four bits wide and can hold up to 15, hence the second bound. Unit 7 ends
    // at register 43, right below the material constants at 44.
    for (int u = 0; u < units && u < 8; ++u)
        if ((m_FFKey >> (kTexMatrixShift + 2 * u)) & 3)
            c.SetConstants(12 + 4 * u, Transposed(m_TextureMatrices[u]).GetPtr(), 4);
    if (device)
    {
        if (std::memcmp(counts, m_AppliedFF.lightCounts, sizeof(counts)) != 0)
        {
            // An integer register has four components and a shader loop takes its repeat count
            // from x, so the counts lie four ints apart.
            const int32_t ints[16] = {counts[0], 0, 0, 0, counts[1], 0, 0, 0, counts[2], 0, 0, 0, counts[3], 0, 0, 0};
            device->SetVertexShaderConstantI(0, ints, 4);
            std::memcpy(m_AppliedFF.lightCounts, counts, sizeof(counts));
        }
        // Three units give the mask 7. Projected bits of inactive units are dropped, so a change
        // there causes no resend.
        const uint32_t unitMask = (1u << std::min(units, 8)) - 1;
        const uint32_t projected = m_ProjectedTextures & unitMask;
        if (units != m_AppliedFF.unitCount || projected != m_AppliedFF.projected)
            for (int u = 0; u < units && u < 8; ++u)
            {
                // The generated shader has applied the texture matrices already. The stage passes
                // set u through, and what is left to it is the divide for projected textures.
                device->SetTextureStageState(uint32_t(u), D3DTSS_TEXCOORDINDEX, uint32_t(u));
                device->SetTextureStageState(uint32_t(u), D3DTSS_TEXTURETRANSFORMFLAGS,
                                             (projected & (1u << u)) ? D3DTTFF_PROJECTED : 0u);
            }
        m_AppliedFF.projected = projected;
        if (units != m_AppliedFF.unitCount)
            for (int u = units; u < 8; ++u)
            {
                device->SetTextureStageState(uint32_t(u), D3DTSS_TEXCOORDINDEX, uint32_t(u));
                device->SetTextureStageState(uint32_t(u), D3DTSS_TEXTURETRANSFORMFLAGS, 0);
            }
    }
    std::memcpy(m_AppliedFF.ambient, m_Ambient, sizeof(m_Ambient));
    m_AppliedFF.unitCount = units;
    m_AppliedFF.key = m_FFKey;
}

void GfxDeviceD3D9::ApplyTextureBinding(int unit, int sampler, const TextureBinding& binding)
{
    SetTexture(kShaderFragment, unit, sampler, binding.textureID, binding.GetDimension(), binding.mipBias);
    // Texture matrices and coordinate sources are handled for units 0 to 7; a binding on another
    // unit sets its sampler and nothing else.
    if (unit >= 0 && unit < 8)
        SetTextureTransform(unit, binding.GetDimension(), binding.GetTexGen(), binding.IsIdentityMatrix(),
                            binding.matrix);
}

void GfxDeviceD3D9::ApplyPendingProperties()
{
    // The per-renderer property block serves one draw: each property goes to
    // every bound stage whose parameters name it.
    for (const MaterialPropertyEntry& entry : m_PendingPropertyEntries)
    {
        // An entry points into one shared array: a vector takes one element, a matrix four
        // consecutive ones, and a texture keeps the bits of its ID in the first float. Hence the
        // memcpy below, as a float conversion would change the ID.
        const Vector4f* values = &m_PendingPropertyValues[size_t(entry.offset)];
        for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        {
            const GpuProgramParameters* params = m_State.activeParams[stage];
            if (!params)
                continue;
            if (entry.texDim != 0)
            {
                for (const GpuProgramParameters::TextureParameter& t : params->GetTextureParams())
                    if (t.m_Name == entry.nameID)
                    {
                        TextureID texture;
                        std::memcpy(&texture.m_ID, &values->x, sizeof(texture.m_ID));
                        SetTexture(stage, t.m_Index, t.m_SamplerIndex, texture, t.m_Dim, INFINITY);
                        break;
                    }
                continue;
            }
            if (stage != kShaderVertex && stage != kShaderFragment)
                continue;
            ShaderConstantCache& cache = stage == kShaderVertex ? m_VertexConstants : m_PixelConstants;
            const GpuProgramParameters::ValueParameter* p = params->FindValueParam(entry.nameID, nullptr);
            if (!p)
                continue;
            if (entry.kind == 1)
            {
                // Below four components x alone is taken, so a scalar 0.3 arrives as 0.3, 0, 0, 0.
                const Vector4f sent = entry.components >= 4 ? *values : Vector4f(values->x, 0, 0, 0);
                cache.SetConstants(p->m_Index, &sent.x, 1);
            }
            else if (entry.kind == 4)
            {
                float m[16];
                std::memcpy(m, &values->x, sizeof(m));
                cache.SetConstants(p->m_Index, Transposed(Matrix4x4f(m)).GetPtr(), 4);
            }
        }
    }
    // Entries hold offsets into the values, so both lists are emptied together. Left in place,
    // they would also override the next draw.
    m_PendingPropertyValues.clear();
    m_PendingPropertyEntries.clear();
}

// Immediate draws: the Direct3D fixed-function pipeline itself.

void GfxDeviceD3D9::ResetHardwareFixedFunction()
{
    m_HardwareFixedFunctionDirty = false;
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device)
        return;
    device->SetTransform(D3DTS_WORLD, m_WorldView.GetPtr());
    // World-times-view goes in as the world: the view only turns the
    // engine's camera space (looking down -z) into Direct3D's.
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(2, 2) = -1;
    device->SetTransform(D3DTS_VIEW, view.GetPtr());
    // The projection as SetProjectionMatrix sends it (third column negated
    // to match that view), so both paths agree until the next change.
    Matrix4x4f projection = m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
    // The two negations cancel out. A point at z = -5 becomes 5 through the view, and 5 times the
    // negated column equals -5 times the original one, so clip positions match those of the
    // generated shaders.
    for (int i = 8; i < 12; ++i)
        projection[i] = -projection[i];
    device->SetTransform(D3DTS_PROJECTION, projection.GetPtr());
    device->SetRenderState(D3DRS_COLORVERTEX, 0);
    for (uint32_t i = 0; i < 8; ++i)
        device->LightEnable(i, 0);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_SPECULARENABLE, 0);
    for (uint32_t stage = 0; stage < 8; ++stage)
    {
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
    }
}

// With a vertex shader active, this leaves out transforms, material and generated coordinates,
// which that shader does not take from the fixed pipeline. State bits are compared with the
// applied key, which is read at the start and replaced at the end.
void GfxDeviceD3D9::ApplyHardwareFixedFunction()
{
    using namespace FixedFunctionKeyBits;
    if (m_HardwareFixedFunctionDirty)
        ResetHardwareFixedFunction();
    IDirect3DDevice9* device = GetD3DDevice();
    if (!device)
        return;
    const bool shader = m_State.activeVertexShader != nullptr;
    const uint64_t key = m_FFKey;
    const uint64_t applied = m_AppliedFF.key;
    if (!shader)
        device->SetTransform(D3DTS_WORLD, m_WorldView.GetPtr());
    const int colorMaterial = int((key >> kColorMaterialShift) & 7);
    if (colorMaterial != int((applied >> kColorMaterialShift) & 7))
    {
        if (colorMaterial == 0)
            device->SetRenderState(D3DRS_COLORVERTEX, 0);
        else
        {
            // Mode 2 takes ambient and diffuse from the vertex colour; the other nonzero modes
            // take emissive from it. The split matches the one behind register 44 in
            // ApplyShaderFixedFunction.
            const bool ambientDiffuse = colorMaterial == 2;
            device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, ambientDiffuse ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
            device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, ambientDiffuse ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
            device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
            device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, ambientDiffuse ? D3DMCS_MATERIAL : D3DMCS_COLOR1);
            device->SetRenderState(D3DRS_COLORVERTEX, 1);
        }
    }
    const bool lighting = (key & kLighting) != 0;
    if (!shader && lighting)
    {
        D3DMATERIAL9 material;
        std::memcpy(&material, m_Material, sizeof(material));
        device->SetMaterial(&material);
    }
    for (int i = 0; i < m_LightCount && i < 8; ++i)
    {
        const GfxVertexLight& l = m_Lights[i];
        D3DLIGHT9 light = {};
        light.Type = l.type == 0 ? D3DLIGHT_SPOT : (l.type == 1 ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT);
        light.Diffuse = light.Specular = D3DCOLORVALUE9{l.color.x, l.color.y, l.color.z, l.color.w};
        // Direct3D reads lights in world space. Because m_WorldView is sent as the world
        // transform, that space is the engine's camera space here.
        light.Position[0] = l.position.x;
        light.Position[1] = l.position.y;
        light.Position[2] = l.position.z;
        light.Direction[0] = l.spotDirection.x;
        light.Direction[1] = l.spotDirection.y;
        light.Direction[2] = l.spotDirection.z;
        light.Range = l.range;
        light.Falloff = 1;
        // The linear term stays 0 from the initializer, so attenuation is 1 / (1 + quadAtten * d *
        // d): with 0.25 at distance 2 the light is halved.
        light.Attenuation0 = 1;
        light.Attenuation2 = l.quadAtten;
        // Direct3D takes full cone angles in radians. Full strength inside half the angle and a
        // linear falloff give the same cone as the scale and offset of the shader path.
        light.Phi = l.spotAngle * kPi / 180.0f;
        light.Theta = light.Phi * 0.5f;
        device->SetLight(uint32_t(i), &light);
    }
    for (int i = 0; i < 8; ++i)
    {
        const bool enabled = i < m_LightCount;
        // Just the lights between the old and the new count are switched. Going from 3 lights to 1
        // disables 1 and 2 and leaves 0 alone.
        if (enabled != (i < m_AppliedFF.lightCount))
            device->LightEnable(uint32_t(i), enabled ? 1 : 0);
    }
    m_AppliedFF.lightCount = m_LightCount;
    if (std::memcmp(m_Ambient, m_AppliedFF.ambient, sizeof(m_Ambient)) != 0)
    {
        device->SetRenderState(D3DRS_AMBIENT, ToD3DColor(m_Ambient));
        std::memcpy(m_AppliedFF.ambient, m_Ambient, sizeof(m_Ambient));
    }
    if ((key ^ applied) & kLighting)
        device->SetRenderState(D3DRS_LIGHTING, lighting ? 1 : 0);
    if ((key ^ applied) & kSpecular)
        device->SetRenderState(D3DRS_SPECULARENABLE, (key & kSpecular) ? 1 : 0);
    if ((key ^ applied) & kNormalize)
        device->SetRenderState(D3DRS_NORMALIZENORMALS, (key & kNormalize) ? 1 : 0);
    const int units = int((key >> kUnitCountShift) & 15);
    static const uint32_t kSourceIndex[7] = {0,
                                             0,
                                             D3DTSS_TCI_SPHEREMAP,
                                             D3DTSS_TCI_CAMERASPACEPOSITION,
                                             D3DTSS_TCI_CAMERASPACEPOSITION,
                                             D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR,
                                             D3DTSS_TCI_CAMERASPACENORMAL};
    static const uint32_t kCountFlags[4] = {D3DTTFF_DISABLE, D3DTTFF_COUNT2, D3DTTFF_COUNT3, D3DTTFF_COUNT4};
    for (int u = 0; u < units && u < 8; ++u)
    {
        // The three-bit field can read 7, but kSourceIndex has seven entries, so the value is held
        // at 6.
        const int source = std::min(int((key >> (kTexSourceShift + 3 * u)) & 7), 6);
        const int mode = int((key >> (kTexMatrixShift + 2 * u)) & 3);
        // The two texture-coordinate sets of immediate vertices are the
        // unit's own.
        const uint32_t index = shader ? uint32_t(u) : (source <= 1 ? uint32_t(u) : kSourceIndex[source] | uint32_t(u));
        uint32_t flags = 0;
        if (!shader)
            flags = kCountFlags[mode] | ((m_ProjectedTextures & (1u << u)) ? D3DTTFF_PROJECTED : 0u);
        device->SetTextureStageState(uint32_t(u), D3DTSS_TEXCOORDINDEX, index);
        device->SetTextureStageState(uint32_t(u), D3DTSS_TEXTURETRANSFORMFLAGS, flags);
        if (!shader)
        {
            Matrix4x4f matrix = m_TextureMatrices[u];
            if (source == 3)
            {
                // Source 3 wants object-space positions, while the hardware generates camera-space
                // ones. The inverse world-view leads back, with its third column negated because
                // the Direct3D view has flipped z. It stands on the right of the product and is
                // applied before the texture matrix.
                Matrix4x4f inverse = m_WorldView;
                inverse.Invert_Full();
                for (int i = 8; i < 12; ++i)
                    inverse[i] = -inverse[i];
                matrix = matrix * inverse;
            }
            device->SetTransform(D3DTS_TEXTURE0 + uint32_t(u), matrix.GetPtr());
        }
    }
    if (units != m_AppliedFF.unitCount)
        for (int u = units; u < 8; ++u)
        {
            device->SetTextureStageState(uint32_t(u), D3DTSS_TEXCOORDINDEX, uint32_t(u));
            device->SetTextureStageState(uint32_t(u), D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        }
    m_AppliedFF.unitCount = units;
    if (!shader)
        device->SetVertexShader(nullptr);
    // Null makes the next ApplyShaderFixedFunction see a difference and bind its generated shader
    // again.
    m_AppliedFF.shader = nullptr;
    m_AppliedFF.key = key;
}
