#pragma once

// The value lookups of pass set-up. Every value a pass reads by name is
// looked up in a fixed order — the sheet in use (a material's; may be null),
// the global sheet, the device's built-in values, then defaults — and the
// lookup tells where the value came from (the recording of display lists
// patches what did not come from the material's own sheet).
//
// Pointers returned point into the sheets, the device's built-in block or
// shared defaults; they stay valid until that source changes, and the shared
// defaults must not be written.
//
// Built-in ids whose index is beyond their group's table are not built-in
// values (ids can come from scripts): they are looked up like plain ids.
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

class PropertySheet;
class BuiltinShaderParamValues;
struct TexEnv;

// Where a looked-up value came from.
enum PropertySource : int
{
    kPropertySourceSheet = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNoName = 3, // the id was -1
    kPropertySourceDefault = 4
};

// id -1: the shared 0 (source 3); a built-in id: the device's built-in vector
// of the id's index (its x for a float; source 2); then the sheet (0), the
// global sheet (1), the shared default (4).
const float* LookupFloat(const PropertySheet* sheet, ShaderPropertyName id, int* outSource = nullptr);
const Vector4f* LookupVector(const PropertySheet* sheet, ShaderPropertyName id, int* outSource = nullptr);

// The environment to bind for a texture property of the wanted dimension (5:
// any). An environment qualifies when a texture is explicitly bound and its
// dimension is the wanted one (or any is wanted). A built-in id: the device's
// environment (2); the sheet's (0), or when the sheet's entry does not
// qualify and names a default texture, that name's environment (global sheet
// 1 for a plain name, device 2 for a built-in one); the global sheet's (1);
// the default environment of the wanted dimension (4).
const TexEnv* LookupTexEnv(const PropertySheet* sheet, ShaderPropertyName id, int wantedDimension,
                           int* outSource = nullptr);
const TexEnv* LookupTexEnvAnyDimension(const PropertySheet* sheet, ShaderPropertyName id, int* outSource = nullptr);
// Dimension and texture-coordinate generation of the first environment
// found (plain id: sheet, then global sheet; built-in id: the device's);
// -1 and -1 when none exists.
void LookupTexEnvModes(const PropertySheet* sheet, ShaderPropertyName id, int& outDimension, int& outTexGen);

// The environment a default texture name stands for: a built-in texture
// environment name's device environment (source 2), a plain name's global
// sheet environment (source 1); null when there is none.
const TexEnv* FindNamedTexEnv(ShaderPropertyName name, int* outSource = nullptr);

// Floats of a matrix property, with outCount = the smaller of the wanted
// count and the floats available (16 for the identity and built-in matrices).
// id -1: identity (3); a built-in matrix id: the device's camera matrix (2);
// the sheet's (0) or the global sheet's (1) entry, passed over when it holds
// fewer floats than a wanted count of at most 16; otherwise identity (4).
const float* LookupMatrix(const PropertySheet* sheet, ShaderPropertyName id, int wantedCount, int* outCount,
                          int* outSource = nullptr);

// id -1: 0 (3); a non-zero buffer of the sheet (0) or the global sheet (1);
// otherwise 0 (4).
uint32_t LookupBuffer(const PropertySheet* sheet, ShaderPropertyName id, int* outSource = nullptr);

// The device's built-in values; a process-wide stand-in block while no
// device exists (tools, tests, loading before the device).
BuiltinShaderParamValues& GetBuiltinPropertyValues();

// A fixed-function value: a constant, or the property it names (id -1: the
// constant). The same 8-byte record the device's recording forms take.
struct FloatParameter : GfxFloatParam
{
    FloatParameter() = default;
    explicit FloatParameter(const GfxFloatParam& param) : GfxFloatParam(param) {}
    FloatParameter(float value, int nameID)
    {
        val = value;
        name = nameID;
    }
    // The constant, or the property's current float (LookupFloat); looked up
    // again at every call.
    float Evaluate(const PropertySheet* sheet) const;
};

// Four components, or a whole vector property when the vector id is set (the
// components are then not used). The same 36-byte record.
struct VectorParameter : GfxColorParam
{
    VectorParameter() = default;
    explicit VectorParameter(const GfxColorParam& param) : GfxColorParam(param) {}
    Vector4f Evaluate(const PropertySheet* sheet) const;
};
static_assert(sizeof(FloatParameter) == 8 && sizeof(VectorParameter) == 36, "parameters are the recording records");
