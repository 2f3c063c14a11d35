// The programs' access to property names and values, over the property
// sheets: installed with the device client (InstallGfxDeviceClient) and by
// the pass runtime's tests, so that parameter packing, display-list patches,
// combiner stages and the client's recording forms look values up in the
// material sheet, the global sheet, the built-in values and the defaults.

#include <cstring>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/PropertyLookup.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"

static_assert(int(kPropertySourceSheet) == int(kGpuPropertySourceSheet) &&
                  int(kPropertySourceGlobal) == int(kGpuPropertySourceGlobal) &&
                  int(kPropertySourceBuiltin) == int(kGpuPropertySourceBuiltin) &&
                  int(kPropertySourceNoName) == int(kGpuPropertySourceNoName) &&
                  int(kPropertySourceDefault) == int(kGpuPropertySourceDefault),
              "the programs use the sheets' source codes");
static_assert(sizeof(TextureBinding) == GpuProgramParameters::kTextureValueSize,
              "a texture value is one binding record");

namespace
{
class SheetPropertyAccess final : public GpuProgramPropertyAccess
{
public:
    int ResolveName(const char* name) override { return name ? ShaderPropertyName(name).m_ID : -1; }
    const float* LookupFloat(const PropertySheet* props, int name, int& source) override
    {
        return ::LookupFloat(props, ShaderPropertyName(name), &source);
    }
    const float* LookupVector(const PropertySheet* props, int name, int& source) override
    {
        return &::LookupVector(props, ShaderPropertyName(name), &source)->x;
    }
    const float* LookupMatrix(const PropertySheet* props, int name, int wanted, int& count, int& source) override
    {
        return ::LookupMatrix(props, ShaderPropertyName(name), wanted, &count, &source);
    }
    const int* LookupBuffer(const PropertySheet* props, int name, int& source) override
    {
        const ShaderPropertyName id(name);
        m_Buffer = ::LookupBuffer(props, id, &source);
        // The storage the value lives in, for a recording's patch.
        const uint32_t* stored = nullptr;
        if (source == kPropertySourceSheet && props)
            stored = props->GetBuffer(id);
        else if (source == kPropertySourceGlobal)
            stored = GetGlobalProperties().GetBuffer(id);
        return reinterpret_cast<const int*>(stored ? stored : &m_Buffer);
    }
    const TexEnv* LookupTexEnv(const PropertySheet* props, int name, int dimension, int& source) override
    {
        return ::LookupTexEnv(props, ShaderPropertyName(name), dimension, &source);
    }
    void PrepareBinding(const TexEnv* texEnv, int unit, int matrixName, const PropertySheet* props,
                        uint8_t* outBinding) override
    {
        if (!texEnv)
            return GpuProgramPropertyAccess::PrepareBinding(texEnv, unit, matrixName, props, outBinding);
        TextureBinding binding;
        texEnv->PrepareBinding(unit, matrixName, props, binding);
        std::memcpy(outBinding, &binding, sizeof(binding));
    }

private:
    uint32_t m_Buffer = 0;
};

SheetPropertyAccess s_SheetPropertyAccess;
} // namespace

void InstallSheetPropertyAccess()
{
    SetGpuProgramPropertyAccess(&s_SheetPropertyAccess);
}
