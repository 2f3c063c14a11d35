// The text of the maths and colour value types, as Debug.Log and string
// concatenation show them: each component with one decimal ("(1.0, 2.0,
// 3.0)"), or in the numeric format a script gives to ToString(format). The
// invariant culture's decimal point is used whatever the system's locale.
using System;
using System.Globalization;

namespace KavioEngine
{
    static class ValueTypeText
    {
        internal const string kDefaultFormat = "F1";

        internal static string Number(float value, string format)
        {
            return value.ToString(format, CultureInfo.InvariantCulture.NumberFormat);
        }

        internal static string List(string format, params float[] values)
        {
            string text = "(";
            for (int i = 0; i < values.Length; ++i)
                text += (i == 0 ? "" : ", ") + Number(values[i], format);
            return text + ")";
        }
    }

    public partial struct Vector2
    {
        public override string ToString() { return ToString(ValueTypeText.kDefaultFormat); }
        public string ToString(string format) { return ValueTypeText.List(format, x, y); }
    }

    public partial struct Vector3
    {
        public override string ToString() { return ToString(ValueTypeText.kDefaultFormat); }
        public string ToString(string format) { return ValueTypeText.List(format, x, y, z); }
    }

    public partial struct Vector4
    {
        public override string ToString() { return ToString(ValueTypeText.kDefaultFormat); }
        public string ToString(string format) { return ValueTypeText.List(format, x, y, z, w); }
    }

    public partial struct Quaternion
    {
        public override string ToString() { return ToString(ValueTypeText.kDefaultFormat); }
        public string ToString(string format) { return ValueTypeText.List(format, x, y, z, w); }
    }

    public partial struct Color
    {
        public override string ToString() { return ToString(ValueTypeText.kDefaultFormat); }
        public string ToString(string format) { return "RGBA" + ValueTypeText.List(format, r, g, b, a); }
    }

    public partial struct Rect
    {
        public override string ToString() { return ToString(ValueTypeText.kDefaultFormat); }
        public string ToString(string format)
        {
            return "(x:" + ValueTypeText.Number(m_XMin, format) + ", y:" + ValueTypeText.Number(m_YMin, format) +
                   ", width:" + ValueTypeText.Number(m_Width, format) + ", height:" +
                   ValueTypeText.Number(m_Height, format) + ")";
        }
    }

    public partial struct Bounds
    {
        public override string ToString() { return ToString(ValueTypeText.kDefaultFormat); }
        public string ToString(string format)
        {
            return "Center: " + m_Center.ToString(format) + ", Extents: " + m_Extents.ToString(format);
        }
    }

    // Four lines, one a row, the row's values separated by tabs.
    public partial struct Matrix4x4
    {
        public override string ToString() { return ToString(ValueTypeText.kDefaultFormat); }
        public string ToString(string format)
        {
            string text = "";
            for (int row = 0; row < 4; ++row)
                text += ValueTypeText.Number(this[row, 0], format) + "\t" + ValueTypeText.Number(this[row, 1], format) +
                        "\t" + ValueTypeText.Number(this[row, 2], format) + "\t" +
                        ValueTypeText.Number(this[row, 3], format) + "\n";
            return text;
        }
    }
}
