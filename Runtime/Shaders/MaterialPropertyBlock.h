#pragma once

// MaterialPropertyBlock: a small list of property values that overrides a
// material's values for one draw without touching the material (per-renderer
// colours, floats, vectors, matrices and textures set by scripts, terrain and
// the UI canvas).
//
// Storage is two flat arrays, so that a block is copied into the command
// stream as it is: the records (16 bytes each, a wire format) and the value
// words (32-bit floats; a texture record's word is its texture id). A record
// owns rows x columns x count consecutive words from its offset. Records stay
// in the order added, several may carry one id, and nothing is removed but
// by Clear; offsets of earlier records never change.
//
// A block may also be a view over two arrays it does not own (the render
// thread builds one over a command payload); the first change copies them.
//
// Failure: a Set on an id whose first record has another shape logs "The
// material property is different from already stored property." and changes
// nothing. Reads of absent ids answer false or no texture.
//
// Main thread only (the render thread reads only its own view).

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MaterialPropertyBlockView.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

class MaterialPropertyBlock
{
public:
    typedef MaterialPropertyBlockRecord Property;

    // An empty block; both arrays under the label (scripts: DynamicArray).
    explicit MaterialPropertyBlock(MemoryLabel label = kMemDynamicArray);
    // A view over arrays the block does not own.
    MaterialPropertyBlock(Property* properties, size_t propertyCount, float* values, size_t valueCount);
    // Takes the other block's records and values.
    MaterialPropertyBlock(const MaterialPropertyBlock& other) = default;
    MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other) = default;

    // --- appending (no check for an existing record of the id) --------------
    // rows x columns x count words copied from data.
    void AddProperty(ShaderPropertyName id, const float* data, int rows, int columns, int count);
    void AddFloat(ShaderPropertyName id, float value);
    void AddVector(ShaderPropertyName id, const Vector4f& value);
    // Converted into the active colour space first (r, g, b linearised in
    // linear colour space; alpha unchanged).
    void AddColor(ShaderPropertyName id, const ColorRGBA& color);
    // Sixteen floats in the matrix's storage order.
    void AddMatrix(ShaderPropertyName id, const Matrix4x4f& matrix);
    // 1 x 1, the texture id as the word, the dimension in the record.
    void AddTexture(ShaderPropertyName id, TextureID texture, int dimension);

    // --- setting (the first record of the id in place, else appended) ------
    // The first record must be 1 x columns with count 1; a new one is
    // 1 x columns of zeros but the component. Components outside the
    // columns change nothing.
    void SetFloatComponent(ShaderPropertyName id, float value, int columns, int component);
    void SetFloat(ShaderPropertyName id, float value) { SetFloatComponent(id, value, 1, 0); }
    // The value gamma to linear in linear colour space (whatever the
    // component), then SetFloatComponent.
    void SetColorComponent(ShaderPropertyName id, float value, int columns, int component);
    void SetVector(ShaderPropertyName id, const Vector4f& value);
    // An existing record must be 1 x 1 with count 1: its word becomes the
    // texture id and its dimension the given one.
    void SetTexture(ShaderPropertyName id, int dimension, TextureID texture);

    // --- reading (the first record of the id with the shape asked for) -----
    bool GetFloat(ShaderPropertyName id, float& out) const;
    bool GetVector(ShaderPropertyName id, Vector4f& out) const;
    bool GetMatrix(ShaderPropertyName id, Matrix4x4f& out) const;
    // Converted back to gamma space in linear colour space.
    bool GetColor(ShaderPropertyName id, ColorRGBA& out) const;
    // The first record of the id with a non-zero dimension; no texture when none.
    TextureID GetTexture(ShaderPropertyName id) const;

    // Both arrays empty; their memory kept.
    void Clear();
    bool IsEmpty() const { return m_Properties.empty(); }

    const dynamic_array<Property>& GetProperties() const { return m_Properties; }
    const dynamic_array<float>& GetValues() const { return m_Values; }
    // The two arrays as the device layer takes them (SetMaterialProperties).
    operator MaterialPropertyBlockView() const
    {
        return MaterialPropertyBlockView{m_Properties.data(), m_Properties.size(), m_Values.data(), m_Values.size()};
    }

private:
    // The first record of the id (any shape), or null.
    Property* FindFirst(int id);
    const Property* FindShape(int id, int rows, int columns) const;
    // A view becomes two owned copies before anything is written.
    void MakeWritable();
    void Append(int id, const float* data, int rows, int columns, int count, int dimension);
    // The first record of the id when it is 1 x columns with count 1 (error
    // and null when it has another shape); null and `absent` set when none.
    Property* FindSettable(int id, int columns, bool& absent);

    dynamic_array<Property> m_Properties;
    dynamic_array<float> m_Values;
};
