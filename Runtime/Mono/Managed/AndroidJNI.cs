// The bridge to another platform's virtual machine: this player has none, so
// every call answers zero (0, false, null, 0.0) and changes nothing.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    [StructLayout(LayoutKind.Explicit)]
    public struct jvalue
    {
        [FieldOffset(0)] public bool z;
        [FieldOffset(0)] public byte b;
        [FieldOffset(0)] public char c;
        [FieldOffset(0)] public short s;
        [FieldOffset(0)] public int i;
        [FieldOffset(0)] public long j;
        [FieldOffset(0)] public float f;
        [FieldOffset(0)] public double d;
        [FieldOffset(0)] public IntPtr l;
    }

    public sealed class AndroidJNIHelper
    {
        private AndroidJNIHelper() {}
        public static extern bool debug
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr CreateJavaProxy(int delegateHandle, object proxy);
    }

    public sealed class AndroidJNI
    {
        private AndroidJNI() {}
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int AttachCurrentThread();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int DetachCurrentThread();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetVersion();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr FindClass(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr FromReflectedMethod(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr FromReflectedField(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToReflectedMethod(IntPtr clazz, IntPtr id, bool isStatic);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToReflectedField(IntPtr clazz, IntPtr id, bool isStatic);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetSuperclass(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsAssignableFrom(IntPtr obj1, IntPtr obj2);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int Throw(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ThrowNew(IntPtr clazz, string message);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ExceptionOccurred();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int PushLocalFrame(int capacity);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr PopLocalFrame(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewGlobalRef(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewLocalRef(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsSameObject(IntPtr obj1, IntPtr obj2);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int EnsureLocalCapacity(int capacity);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr AllocObject(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewObject(IntPtr clazz, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetObjectClass(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsInstanceOf(IntPtr obj1, IntPtr obj2);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetMethodID(IntPtr clazz, string name, string sig);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetFieldID(IntPtr clazz, string name, string sig);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetStaticMethodID(IntPtr clazz, string name, string sig);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetStaticFieldID(IntPtr clazz, string name, string sig);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewStringUTF(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetStringUTFLength(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetStringUTFChars(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string CallStringMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr CallObjectMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CallIntMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CallBooleanMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern short CallShortMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern char CallCharMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetStringField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetObjectField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetBooleanField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern char GetCharField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern short GetShortField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetIntField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string CallStaticStringMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr CallStaticObjectMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int CallStaticIntMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CallStaticBooleanMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern short CallStaticShortMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern char CallStaticCharMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetStaticStringField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetStaticObjectField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetStaticBooleanField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern char GetStaticCharField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern short GetStaticShortField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetStaticIntField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToBooleanArray(bool[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToByteArray(byte[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToCharArray(char[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToShortArray(short[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToIntArray(int[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToLongArray(long[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToFloatArray(float[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToDoubleArray(double[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr ToObjectArray(IntPtr[] array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool[] FromBooleanArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern byte[] FromByteArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern char[] FromCharArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern short[] FromShortArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int[] FromIntArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long[] FromLongArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float[] FromFloatArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern double[] FromDoubleArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr[] FromObjectArray(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetArrayLength(IntPtr array);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewBooleanArray(int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewByteArray(int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewCharArray(int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewShortArray(int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewIntArray(int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewLongArray(int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewFloatArray(int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewDoubleArray(int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr NewObjectArray(int size, IntPtr clazz, IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetBooleanArrayElement(IntPtr array, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern char GetCharArrayElement(IntPtr array, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern short GetShortArrayElement(IntPtr array, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetIntArrayElement(IntPtr array, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern IntPtr GetObjectArrayElement(IntPtr array, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CallFloatMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern double CallDoubleMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetFloatField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern double GetDoubleField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float CallStaticFloatMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern double CallStaticDoubleMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetStaticFloatField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern double GetStaticDoubleField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetFloatArrayElement(IntPtr array, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern double GetDoubleArrayElement(IntPtr array, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long CallLongMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetLongField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long CallStaticLongMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetStaticLongField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern long GetLongArrayElement(IntPtr array, int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ExceptionDescribe();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ExceptionClear();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FatalError(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DeleteGlobalRef(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DeleteLocalRef(IntPtr obj);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CallVoidMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStringField(IntPtr obj, IntPtr fieldID, string val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetObjectField(IntPtr obj, IntPtr fieldID, IntPtr val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetBooleanField(IntPtr obj, IntPtr fieldID, bool val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetByteField(IntPtr obj, IntPtr fieldID, byte val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetCharField(IntPtr obj, IntPtr fieldID, char val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetShortField(IntPtr obj, IntPtr fieldID, short val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetIntField(IntPtr obj, IntPtr fieldID, int val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetLongField(IntPtr obj, IntPtr fieldID, long val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetFloatField(IntPtr obj, IntPtr fieldID, float val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetDoubleField(IntPtr obj, IntPtr fieldID, double val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CallStaticVoidMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticStringField(IntPtr obj, IntPtr fieldID, string val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticObjectField(IntPtr obj, IntPtr fieldID, IntPtr val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticBooleanField(IntPtr obj, IntPtr fieldID, bool val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticByteField(IntPtr obj, IntPtr fieldID, byte val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticCharField(IntPtr obj, IntPtr fieldID, char val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticShortField(IntPtr obj, IntPtr fieldID, short val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticIntField(IntPtr obj, IntPtr fieldID, int val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticLongField(IntPtr obj, IntPtr fieldID, long val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticFloatField(IntPtr obj, IntPtr fieldID, float val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetStaticDoubleField(IntPtr obj, IntPtr fieldID, double val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetBooleanArrayElement(IntPtr array, int index, bool val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetByteArrayElement(IntPtr array, int index, byte val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetCharArrayElement(IntPtr array, int index, char val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetShortArrayElement(IntPtr array, int index, short val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetIntArrayElement(IntPtr array, int index, int val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetLongArrayElement(IntPtr array, int index, long val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetFloatArrayElement(IntPtr array, int index, float val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetDoubleArrayElement(IntPtr array, int index, double val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetObjectArrayElement(IntPtr array, int index, IntPtr val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern byte CallByteMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern byte GetByteField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern byte CallStaticByteMethod(IntPtr obj, IntPtr methodID, jvalue[] args);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern byte GetStaticByteField(IntPtr obj, IntPtr fieldID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern byte GetByteArrayElement(IntPtr array, int index);
    }
}
