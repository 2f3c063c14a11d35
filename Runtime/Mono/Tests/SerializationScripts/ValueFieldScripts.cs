// Script classes with engine value types and value wrappers as fields, and
// the current forms of classes whose older stored layouts the tolerant
// reader meets.
using System;
using System.Collections.Generic;
using KavioEngine;

namespace Game
{
    public class Values : MonoBehaviour
    {
        public Vector3 position;
        public Quaternion rotation;
        public Color tint;
        public Rect area;
        public Bounds box;
        public Matrix4x4 matrix;
        public LayerMask mask;
        public AnimationCurve curve;
        public Gradient ramp;
        public RectOffset padding;
    }

    public class Styled : MonoBehaviour
    {
        public GUIStyle style;
        public GUIStyle[] styles;
        public List<AnimationCurve> curves;
        public RectOffset[] offsets;
        public Gradient[] ramps;
    }

    // Stored when "speed" was an int, "title" was "caption", "legacy"
    // existed and "added" did not.
    public class Upgraded : MonoBehaviour
    {
        public float speed;
        public string title;
        public int added = 7;
        public Vector3 spot;
        public float[] levels;
        public LayerMask mask;
        public AnimationCurve curve;
        public RectOffset padding;
        public int[] tags;
    }
}
