// Managed side of the scripting runtime's tests: methods the native tests
// call, and catch blocks for exceptions raised by native internal calls.
using System;
using System.Runtime.CompilerServices;
using KavioEngine;

namespace KavioTests
{
    public static class Calls
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RaiseArgument(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RaiseKavio(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RaiseIndex(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RaiseIfNullOf(int isNull);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void RaiseNullReference();

        // The exception's type and message, or "none" when nothing was thrown.
        static string Describe(Exception e) { return e.GetType().FullName + ": " + e.Message; }

        public static string CatchArgument(string text)
        {
            try { RaiseArgument(text); return "none"; }
            catch (ArgumentException e) { return Describe(e); }
        }
        public static string CatchKavio(string text)
        {
            try { RaiseKavio(text); return "none"; }
            catch (KavioException e) { return Describe(e); }
        }
        public static string CatchIndex(int index)
        {
            try { RaiseIndex(index); return "none"; }
            catch (IndexOutOfRangeException e) { return Describe(e); }
        }
        public static string CatchNull(int isNull)
        {
            try { RaiseIfNullOf(isNull); return "none"; }
            catch (NullReferenceException e) { return Describe(e); }
        }
        public static string CatchNullReference()
        {
            try { RaiseNullReference(); return "none"; }
            catch (NullReferenceException e) { return Describe(e); }
        }
        // Number formatting goes through the class libraries' native helper.
        public static string FormatNumbers()
        {
            return 1.5f.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " + 42.ToString() + " " +
                   (0.25).ToString("F3", System.Globalization.CultureInfo.InvariantCulture);
        }
        // Managed code's own null dereference (the runtime's signal path).
        public static string CatchManagedNull()
        {
            try { object o = null; return o.ToString(); }
            catch (NullReferenceException) { return "caught"; }
        }

        public static void Empty() {}
        public static void Throw() { throw new InvalidOperationException("thrown by a called method"); }
        public static string Echo(string text) { return text; }
        public static string AppendSuffix(string text) { return text + " \u00e9\u2713"; }
        public static int Length(string text) { return text.Length; }
        public static float SumVectors(Vector3[] vectors)
        {
            float sum = 0;
            foreach (Vector3 v in vectors) sum += v.x + 10 * v.y + 100 * v.z;
            return sum;
        }
        public static Vector3[] MakeVectors(int count)
        {
            Vector3[] result = new Vector3[count];
            for (int i = 0; i < count; ++i) result[i] = new Vector3(i, i + 0.5f, -i);
            return result;
        }
        public static string JoinStrings(string[] parts) { return string.Join("|", parts); }
        public static int Sum2D(int[,] values)
        {
            int sum = 0;
            for (int i = 0; i < values.GetLength(0); ++i)
                for (int j = 0; j < values.GetLength(1); ++j)
                    sum += values[i, j];
            return values.GetLength(0) * 1000 + values.GetLength(1) * 100 + sum;
        }
        public static int Rank(Array values) { return values.Rank; }
    }

    public class WithDefaultConstructor
    {
        public static int constructed;
        public int value;
        public WithDefaultConstructor() { value = 42; ++constructed; }
    }
    public class OnlyParameterConstructor
    {
        public static int constructed;
        public OnlyParameterConstructor(int v) { ++constructed; }
    }
    public class ThrowingConstructor
    {
        public ThrowingConstructor() { throw new InvalidOperationException("constructor failed"); }
    }
    public class Holder
    {
        public WithDefaultConstructor child;
        [SerializeField] private int marked;
        public int Marked() { return marked; }
    }
    [Serializable, ExecuteInEditMode] public class SerializableClass {}
}

namespace KavioTests
{
    public static class Lists
    {
        public static object Make() { return new System.Collections.Generic.List<string>(); }
    }
}

namespace KavioTests
{
    // An object graph for the liveness calculation: engine objects reachable
    // through references, arrays, lists, structs, and a static field.
    public struct Pair { public KavioEngine.Object first; public int number; }
    public class Node
    {
        public Node next;
        public KavioEngine.Object target;
        public Pair[] pairs;
        public System.Collections.Generic.List<KavioEngine.Object> list;
    }
    public static class Graph
    {
        public static KavioEngine.Object fromStatic;
        static object Uninitialized(System.Type type)
        {
            return System.Runtime.Serialization.FormatterServices.GetUninitializedObject(type);
        }
        public static Node Make()
        {
            Node root = new Node();
            // Made without their constructors, which reach the engine through
            // internal calls this runtime has not registered.
            root.target = (KavioEngine.ScriptableObject)Uninitialized(typeof(KavioEngine.ScriptableObject));
            root.next = new Node();
            root.next.next = root; // a cycle
            root.next.pairs = new Pair[] { new Pair { first = (KavioEngine.GameObject)Uninitialized(typeof(KavioEngine.GameObject)) } };
            root.next.list = new System.Collections.Generic.List<KavioEngine.Object> { new KavioEngine.MonoBehaviour() };
            fromStatic = new KavioEngine.Object();
            return root;
        }
    }
}
