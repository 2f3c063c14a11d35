// The frame's edge cases as scripts meet them: the test's own internal calls
// (FrameTests.Native, bound by the C++ test to the frame's helpers) and the
// checks the C++ tests call.
using System;
using System.Runtime.CompilerServices;
using KavioEngine;
using Object = KavioEngine.Object;

namespace FrameTests
{
    // A reference class whose instances cross as records.
    public sealed class Record
    {
        public int value;
    }

    public static class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object WrapperOf(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DestroyNow(Object target);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string NameOfGameObject(Object self);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Take(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string Untranslatable();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] NoObjects();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] NoStrings();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector3[] NoVectors();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object[] ObjectsOf(int first, int second);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] Texts();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector3[] EverySecondVector();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector2[] Vectors2();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Record[] Records();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int SumRecords(Record[] records);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CreateFor(Object wrapper);

        // Bound to the shared stub bodies.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Nothing(int a, string b);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Object NullObject(string path);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ZeroInt();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool False();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool True();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float ZeroFloat();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern double ZeroDouble();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long ZeroLong();
    }

    // A text asset made by its managed constructor.
    public class MadeText : TextAsset
    {
        public MadeText() { Native.CreateFor(this); }
    }

    public static class FrameChecks
    {
        public static bool SameWrapperTwice(int instanceID)
        {
            Object first = Native.WrapperOf(instanceID);
            return (object)first != null && object.ReferenceEquals(first, Native.WrapperOf(instanceID));
        }

        public static bool IsNullWrapper(int instanceID) { return (object)Native.WrapperOf(instanceID) == null; }

        // Destroys the object behind the wrapper, then uses the wrapper as a
        // receiver: throws when the frame is right.
        public static string UseAfterDestroy(int instanceID)
        {
            Object wrapper = Native.WrapperOf(instanceID);
            Native.DestroyNow(wrapper);
            if (wrapper.GetInstanceID() == 0)
                return "the id was cleared";
            return Native.NameOfGameObject(wrapper);
        }

        public static string NameOf(Object wrapper) { return Native.NameOfGameObject(wrapper); }

        public static void TakeText(string text) { Native.Take(text); }
        public static string Repeat(char c, int count) { return new string(c, count); }
        public static void TakeRepeated(char c, int count) { Native.Take(new string(c, count)); }
        public static void TakeNonAscii() { Native.Take("caf\u00e9 \u20ac \U0001F600"); }
        public static void TakeNull() { Native.Take(null); }
        public static bool UntranslatableIsEmpty() { string s = Native.Untranslatable(); return s != null && s.Length == 0; }

        public static bool EmptyResultsAreEmptyArrays()
        {
            Object[] objects = Native.NoObjects();
            string[] texts = Native.NoStrings();
            Vector3[] vectors = Native.NoVectors();
            return objects != null && objects.Length == 0 && texts != null && texts.Length == 0 && vectors != null &&
                   vectors.Length == 0;
        }

        // Element 0 the first object's wrapper, element 1 null (id 0), element
        // 2 the second's.
        public static bool ObjectsFromIds(int first, int second)
        {
            Object[] objects = Native.ObjectsOf(first, second);
            return objects.Length == 3 && objects[0].GetInstanceID() == first && (object)objects[1] == null &&
                   objects[2].GetInstanceID() == second && object.ReferenceEquals(objects[0], Native.WrapperOf(first));
        }

        public static bool TextsArrive()
        {
            string[] texts = Native.Texts();
            return texts.Length == 3 && texts[0] == "one" && texts[1] == "" && texts[2] == "caf\u00e9";
        }

        // The native side reads (1,2,3) and (7,8,9) with a 24-byte stride.
        public static bool StridedVectors()
        {
            Vector3[] v = Native.EverySecondVector();
            Vector2[] w = Native.Vectors2();
            return v.Length == 2 && v[0].x == 1 && v[0].y == 2 && v[0].z == 3 && v[1].x == 7 && v[1].y == 8 && v[1].z == 9 &&
                   w.Length == 2 && w[0].x == 1 && w[0].y == 2 && w[1].x == 7 && w[1].y == 8;
        }

        public static bool RecordsCross()
        {
            Record[] records = Native.Records();
            return records.Length == 3 && records[0].value == 10 && records[1].value == 20 && records[2].value == 30 &&
                   Native.SumRecords(records) == 60 && Native.SumRecords(null) == 0;
        }

        public static int SumWithNullElement()
        {
            Record[] records = new Record[] { new Record(), null };
            return Native.SumRecords(records);
        }

        // A managed constructor makes its engine object: the wrapper gets an
        // id, the object answers through the wrapper and has it as its own.
        public static bool ConstructorMakesTheObject()
        {
            MadeText made = new MadeText();
            if (made.GetInstanceID() == 0 || made.text != "")
                return false;
            return object.ReferenceEquals(Native.WrapperOf(made.GetInstanceID()), made);
        }

        // Destroyed: the id stays, the receiver lookup raises.
        public static string MadeThenDestroyed()
        {
            MadeText made = new MadeText();
            Native.DestroyNow(made);
            if (made.GetInstanceID() == 0)
                return "the id was cleared";
            return made.text;
        }

        public static bool StubsAnswerZeros()
        {
            Native.Nothing(5, "x");
            return (object)Native.NullObject("Assets/a.png") == null && Native.ZeroInt() == 0 && !Native.False() &&
                   Native.True() && Native.ZeroFloat() == 0.0f && Native.ZeroDouble() == 0.0 && Native.ZeroLong() == 0L;
        }
    }
}
