/*
 * Stores shader property values in two arrays: records holding an id, a shape, a texture dimension
 * and an offset, and one flat float array that the offsets index. The Add methods append without
 * looking for an existing record, so an id can occur more than once. The Set methods overwrite the
 * first record of the id, or append when there is none. Getters scan from the front and take the
 * first record that fits. A block can start as a view of outside arrays, which are copied into
 * owned memory before an Add or Set stores anything.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ColorSpace.h"

namespace
{
const char kShapeConflictMessage[] = "The material property is different from already stored property.";

// A view's foreign memory is never written: it is copied into an owned block
// first (the copy is then the array; the view is forgotten).
template <class T>
void MakeOwned(dynamic_array<T>& array)
{
    if (!array.owns_data())
    {
        dynamic_array<T> owned(array, array.get_memory_label());
        array.swap(owned);
    }
}
} // namespace

MaterialPropertyBlock::MaterialPropertyBlock(MemoryLabel label) : m_Properties(label), m_Values(label) {}

// Wraps the given arrays as views, so they must stay alive for as long as the block still refers
// to them.
MaterialPropertyBlock::MaterialPropertyBlock(Property* properties, size_t propertyCount, float* values,
                                             size_t valueCount)
{
    m_Properties.AssignExternal(properties, propertyCount);
    m_Values.AssignExternal(values, valueCount);
}

void MaterialPropertyBlock::MakeWritable()
{
    MakeOwned(m_Properties);
    MakeOwned(m_Values);
}

// Adds one record and its rows * columns * count floats at the end of the value array. With 5
// floats stored, a 4x4 matrix gets offset 5 and the array grows to 21.
void MaterialPropertyBlock::Append(int id, const float* data, int rows, int columns, int count, int dimension)
{
    // Runs before the ownership test: if data points into a viewed array, that array is no longer
    // m_Values afterwards, and data is treated as an ordinary outside pointer.
    MakeWritable();
    // The data may be this block's own values, which may move below.
    const bool ownValues = data >= m_Values.begin() && data < m_Values.end();
    // Kept as an index because growing the array can move the block and leave data dangling; the
    // pointer is rebuilt from it after the resize.
    const size_t ownIndex = ownValues ? size_t(data - m_Values.begin()) : 0;
    Property record;
    record.nameID = id;
    record.rows = uint8_t(rows);
    record.cols = uint8_t(columns);
    record.texDim = uint8_t(dimension);
    record.count = count;
    // Taken before the value array grows, so it is the index of the first new float.
    record.offset = int(m_Values.size());
    m_Properties.push_back(record);

    const size_t words = size_t(std::max(rows * columns * count, 0));
    const size_t needed = m_Values.size() + words;
    // At least doubles the capacity, so a run of appends does not reallocate each time. Needing 21
    // with a capacity of 16 reserves 32.
    if (needed > m_Values.capacity())
        m_Values.reserve(std::max(needed, m_Values.capacity() * 2));
    m_Values.resize_uninitialized(needed);
    if (ownValues)
        data = m_Values.begin() + ownIndex;
    if (words)
        std::memcpy(m_Values.begin() + record.offset, data, words * sizeof(float));
}

void MaterialPropertyBlock::AddProperty(ShaderPropertyName id, const float* data, int rows, int columns, int count)
{
    Append(id.m_ID, data, rows, columns, count, kTexDimNone);
}

void MaterialPropertyBlock::AddFloat(ShaderPropertyName id, float value)
{
    Append(id.m_ID, &value, 1, 1, 1, kTexDimNone);
}

void MaterialPropertyBlock::AddVector(ShaderPropertyName id, const Vector4f& value)
{
    const float words[4] = {value.x, value.y, value.z, value.w};
    Append(id.m_ID, words, 1, 4, 1, kTexDimNone);
}

void MaterialPropertyBlock::AddColor(ShaderPropertyName id, const ColorRGBA& color)
{
    // Values are stored in the active colour space; GetColor converts back to gamma.
    const ColorRGBA active = GammaToActiveColorSpace(color);
    const float words[4] = {active.r, active.g, active.b, active.a};
    Append(id.m_ID, words, 1, 4, 1, kTexDimNone);
}

void MaterialPropertyBlock::AddMatrix(ShaderPropertyName id, const Matrix4x4f& matrix)
{
    Append(id.m_ID, matrix.GetPtr(), 4, 4, 1, kTexDimNone);
}

void MaterialPropertyBlock::AddTexture(ShaderPropertyName id, TextureID texture, int dimension)
{
    // The id's bits are carried in a float slot unchanged, with no numeric conversion. GetTexture
    // copies the same bits back out.
    float word;
    std::memcpy(&word, &texture.m_ID, sizeof(word));
    Append(id.m_ID, &word, 1, 1, 1, dimension);
}

MaterialPropertyBlock::Property* MaterialPropertyBlock::FindFirst(int id)
{
    for (Property& record : m_Properties)
        if (record.nameID == id)
            return &record;
    return nullptr;
}

const MaterialPropertyBlock::Property* MaterialPropertyBlock::FindShape(int id, int rows, int columns) const
{
    for (const Property& record : m_Properties)
        if (record.nameID == id && record.rows == rows && record.cols == columns)
            return &record;
    return nullptr;
}

// Returns the first record of the id, ready to be written, if it is a single row of the given
// column count. Null has two meanings, told apart by absent: true means no record exists and the
// caller may append, false means the shape conflicts and the stored value stays.
MaterialPropertyBlock::Property* MaterialPropertyBlock::FindSettable(int id, int columns, bool& absent)
{
    Property* record = FindFirst(id);
    absent = record == nullptr;
    if (record && (record->rows != 1 || record->cols != columns || record->count != 1))
    {
        ErrorString(kShapeConflictMessage);
        return nullptr;
    }
    if (record)
    {
        // MakeWritable may replace the record array, so the position is saved as an index and the
        // pointer taken again afterwards.
        const size_t index = size_t(record - m_Properties.begin());
        MakeWritable();
        record = &m_Properties[index];
    }
    return record;
}

// Writes one component and leaves the others as they are. For a missing id the rest start at zero:
// 0.5 for component 2 of 4 columns stores 0, 0, 0.5, 0.
void MaterialPropertyBlock::SetFloatComponent(ShaderPropertyName id, float value, int columns, int component)
{
    if (columns < 1 || columns > 4 || component < 0 || component >= columns)
        return;
    bool absent = false;
    if (Property* record = FindSettable(id.m_ID, columns, absent))
        m_Values[size_t(record->offset + component)] = value;
    else if (absent)
    {
        float words[4] = {0, 0, 0, 0};
        words[component] = value;
        Append(id.m_ID, words, 1, columns, 1, kTexDimNone);
    }
}

void MaterialPropertyBlock::SetColorComponent(ShaderPropertyName id, float value, int columns, int component)
{
    if (GetActiveColorSpace() == kLinearColorSpace)
        value = GammaToLinearSpace(value);
    SetFloatComponent(id, value, columns, component);
}

void MaterialPropertyBlock::SetVector(ShaderPropertyName id, const Vector4f& value)
{
    bool absent = false;
    if (Property* record = FindSettable(id.m_ID, 4, absent))
    {
        const float words[4] = {value.x, value.y, value.z, value.w};
        std::memcpy(m_Values.begin() + record->offset, words, sizeof(words));
    }
    else if (absent)
        AddVector(id, value);
}

void MaterialPropertyBlock::SetTexture(ShaderPropertyName id, int dimension, TextureID texture)
{
    bool absent = false;
    if (Property* record = FindSettable(id.m_ID, 1, absent))
    {
        std::memcpy(m_Values.begin() + record->offset, &texture.m_ID, sizeof(float));
        // The dimension follows the new texture; the record keeps its place and offset.
        record->texDim = uint8_t(dimension);
    }
    else if (absent)
        AddTexture(id, texture, dimension);
}

// Like the other getters that return bool, leaves out untouched when no record has the shape.
bool MaterialPropertyBlock::GetFloat(ShaderPropertyName id, float& out) const
{
    const Property* record = FindShape(id.m_ID, 1, 1);
    if (record)
        out = m_Values[size_t(record->offset)];
    return record != nullptr;
}

bool MaterialPropertyBlock::GetVector(ShaderPropertyName id, Vector4f& out) const
{
    const Property* record = FindShape(id.m_ID, 1, 4);
    if (record)
    {
        const float* words = m_Values.begin() + record->offset;
        out = Vector4f(words[0], words[1], words[2], words[3]);
    }
    return record != nullptr;
}

bool MaterialPropertyBlock::GetMatrix(ShaderPropertyName id, Matrix4x4f& out) const
{
    const Property* record = FindShape(id.m_ID, 4, 4);
    if (record)
        std::memcpy(out.GetPtr(), m_Values.begin() + record->offset, sizeof(float) * 16);
    return record != nullptr;
}

bool MaterialPropertyBlock::GetColor(ShaderPropertyName id, ColorRGBA& out) const
{
    Vector4f value;
    if (!GetVector(id, value))
        return false;
    out = ActiveColorSpaceToGamma(ColorRGBA(value.x, value.y, value.z, value.w));
    return true;
}

TextureID MaterialPropertyBlock::GetTexture(ShaderPropertyName id) const
{
    // Records without a texture dimension are passed over, so a plain float added earlier under
    // the same id does not hide the texture.
    for (const Property& record : m_Properties)
        if (record.nameID == id.m_ID && record.texDim != kTexDimNone)
        {
            TextureID texture;
            std::memcpy(&texture.m_ID, m_Values.begin() + record.offset, sizeof(texture.m_ID));
            return texture;
        }
    return TextureID();
}

void MaterialPropertyBlock::Clear()
{
    // Both arrays are emptied together, since the records' offsets mean nothing without the
    // values.
    m_Properties.clear();
    m_Values.clear();
}
