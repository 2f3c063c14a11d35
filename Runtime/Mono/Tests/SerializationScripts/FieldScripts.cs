// Script classes whose fields the script serialization tests store and read.
using System;
using System.Collections.Generic;
using KavioEngine;

namespace Game
{
    // A serializable class with no serialized field: its elements store
    // nothing, only the array's count does.
    [Serializable]
    public class Marker
    {
        [NonSerialized] public int ignored;
    }

    public class MarkersLast : MonoBehaviour
    {
        public int before;
        public Marker[] markers;
    }

    public class MarkerListLast : MonoBehaviour
    {
        public int before;
        public List<Marker> markers;
    }

    [Serializable]
    public class Item
    {
        public string label;
        public int count;
    }

    public class Enemy : MonoBehaviour
    {
        public int health;
        [SerializeField] private float speed;
        private int cache;
        public Transform target;
        public Item[] loot;
    }

    public enum SmallKind : byte { None, One, Two }
    public enum WideKind { None, Big = 100000 }
    public enum LongKind : long { None }
    public enum ShortKind : short { None }

    [Serializable]
    public struct Pair
    {
        public int a;
        public float b;
        public GameObject obj;
    }

    public class AllFields : MonoBehaviour
    {
        public bool flag;
        public byte small;
        public int number;
        public float ratio;
        public double precise;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect rect;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Bounds bounds;
        public Color color;
        public Color32 color32;
        public LayerMask mask;
        public SmallKind smallKind;
        public WideKind wideKind;
        public Pair pair;
        public Item item;
        public GameObject other;
        public int[] numbers;
        public List<float> ratios;
        public bool[] flags;
        public string[] texts;
        public List<string> textList;
        public Vector3[] points;
        public Color32[] colors;
        public Pair[] pairs;
        public List<Item> items;
        public GameObject[] objects;
        public List<Transform> transforms;
    }

    public class Rules : MonoBehaviour
    {
        public int open;
        private int hidden;
        [SerializeField] private int kept;
        public static int shared;
        public readonly int fixedValue;
        [NonSerialized] public int skipped;
        public long wide;
        public short narrow;
        public uint unsigned;
        public char letter;
        public Action callback;
        public LongKind longKind;
        public ShortKind shortKind;
        public Rules self;
        public Gone missing;
    }

    public class Gone : MonoBehaviour {}

    [SerializePrivateVariables]
    public class PrivateRules : MonoBehaviour
    {
        public int open;
        private int hidden;
        [SerializeField] private int kept;
        public static int shared;
        public readonly int fixedValue;
        [NonSerialized] public int skipped;
    }

    public class BaseScript : MonoBehaviour
    {
        public int a;
    }

    public class DerivedScript : BaseScript
    {
        public int b;
    }

    [Serializable]
    public class Link
    {
        public int value;
        public Vector3 place;
        public GameObject thing;
        public Hop hop;
    }

    [Serializable]
    public class Hop
    {
        public Vector3 place;
        public GameObject thing;
        public Link link;
    }

    public class Chain : MonoBehaviour
    {
        public Link head;
    }

    [Serializable]
    public class Plain
    {
        public int value;
    }

    [Serializable]
    public struct Flat
    {
        public int a;
        public float b;
    }

    public class NoReferences : MonoBehaviour
    {
        public int value;
        public Plain plain;
        public Flat[] flats;
        public Vector3[] points;
    }

    public class Callbacks : MonoBehaviour, ISerializationCallbackReceiver
    {
        public int value;
        public int before;
        public int after;
        public void OnBeforeSerialize() { before++; }
        public void OnAfterDeserialize() { after++; }
    }

    public class Bench : MonoBehaviour
    {
        public int i0, i1, i2, i3, i4;
        public float f0, f1, f2, f3, f4;
        public Vector3 v0, v1, v2, v3, v4;
        public bool b0, b1, b2, b3, b4;
    }

    public class BigArray : MonoBehaviour
    {
        public float[] values;
    }
}
