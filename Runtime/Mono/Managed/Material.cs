// Shaders and materials: finding shaders, the global shader properties and
// keywords, and a material's shader, property values, passes, render queue
// and keywords. Property names cross as the ids Shader.PropertyToID gives.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public sealed partial class Shader : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Shader Find(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Shader FindBuiltin(string name);
        public extern bool isSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int maximumLOD { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern int globalMaximumLOD { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int renderQueue { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int PropertyToID(string name);

        public static void SetGlobalColor(string propertyName, Color color) { SetGlobalColor(PropertyToID(propertyName), color); }
        public static void SetGlobalColor(int nameID, Color color) { INTERNAL_CALL_SetGlobalColor(nameID, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalColor(int nameID, ref Color color);
        public static void SetGlobalVector(string propertyName, Vector4 vec) { SetGlobalColor(propertyName, new Color(vec.x, vec.y, vec.z, vec.w)); }
        public static void SetGlobalFloat(string propertyName, float value) { SetGlobalFloat(PropertyToID(propertyName), value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalFloat(int nameID, float value);
        public static void SetGlobalMatrix(string propertyName, Matrix4x4 mat) { SetGlobalMatrix(PropertyToID(propertyName), mat); }
        public static void SetGlobalMatrix(int nameID, Matrix4x4 mat) { INTERNAL_CALL_SetGlobalMatrix(nameID, ref mat); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetGlobalMatrix(int nameID, ref Matrix4x4 mat);
        public static void SetGlobalTexture(string propertyName, Texture tex) { SetGlobalTexture(PropertyToID(propertyName), tex); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalTexture(int nameID, Texture tex);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalBuffer(string propertyName, ComputeBuffer buffer);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalTexGenMode(string propertyName, int mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetGlobalTextureMatrixName(string propertyName, string matrixName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EnableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DisableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void WarmupAllShaders();
    }

    public partial class Material : Object
    {
        public Material(string contents) { Internal_CreateWithString(this, contents); }
        public Material(Shader shader) { Internal_CreateWithShader(this, shader); }
        public Material(Material source) { Internal_CreateWithMaterial(this, source); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithString(Material mono, string contents);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithShader(Material mono, Shader shader);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_CreateWithMaterial(Material mono, Material source);

        public extern Shader shader { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Color color { get { return GetColor("_Color"); } set { SetColor("_Color", value); } }
        public Texture mainTexture { get { return GetTexture("_MainTex"); } set { SetTexture("_MainTex", value); } }
        public Vector2 mainTextureOffset { get { return GetTextureOffset("_MainTex"); } set { SetTextureOffset("_MainTex", value); } }
        public Vector2 mainTextureScale { get { return GetTextureScale("_MainTex"); } set { SetTextureScale("_MainTex", value); } }

        public void SetColor(string propertyName, Color color) { SetColor(Shader.PropertyToID(propertyName), color); }
        public void SetColor(int nameID, Color color) { INTERNAL_CALL_SetColor(this, nameID, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetColor(Material self, int nameID, ref Color color);
        public Color GetColor(string propertyName) { return GetColor(Shader.PropertyToID(propertyName)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Color GetColor(int nameID);
        public void SetVector(string propertyName, Vector4 vector) { SetColor(propertyName, new Color(vector.x, vector.y, vector.z, vector.w)); }
        public Vector4 GetVector(string propertyName) { Color c = GetColor(propertyName); return new Vector4(c.r, c.g, c.b, c.a); }

        public void SetFloat(string propertyName, float value) { SetFloat(Shader.PropertyToID(propertyName), value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetFloat(int nameID, float value);
        public float GetFloat(string propertyName) { return GetFloat(Shader.PropertyToID(propertyName)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetFloat(int nameID);

        public void SetMatrix(string propertyName, Matrix4x4 matrix) { SetMatrix(Shader.PropertyToID(propertyName), matrix); }
        public void SetMatrix(int nameID, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(this, nameID, ref matrix); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetMatrix(Material self, int nameID, ref Matrix4x4 matrix);
        public Matrix4x4 GetMatrix(string propertyName) { return GetMatrix(Shader.PropertyToID(propertyName)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Matrix4x4 GetMatrix(int nameID);

        public void SetTexture(string propertyName, Texture texture) { SetTexture(Shader.PropertyToID(propertyName), texture); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTexture(int nameID, Texture texture);
        public Texture GetTexture(string propertyName) { return GetTexture(Shader.PropertyToID(propertyName)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Texture GetTexture(int nameID);

        public Vector2 GetTextureOffset(string propertyName) { Vector2 value; Internal_GetTextureOffset(this, propertyName, out value); return value; }
        public Vector2 GetTextureScale(string propertyName) { Vector2 value; Internal_GetTextureScale(this, propertyName, out value); return value; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetTextureOffset(Material mat, string name, out Vector2 output);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetTextureScale(Material mat, string name, out Vector2 output);
        public void SetTextureOffset(string propertyName, Vector2 offset) { INTERNAL_CALL_SetTextureOffset(this, propertyName, ref offset); }
        public void SetTextureScale(string propertyName, Vector2 scale) { INTERNAL_CALL_SetTextureScale(this, propertyName, ref scale); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTextureOffset(Material self, string propertyName, ref Vector2 offset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_SetTextureScale(Material self, string propertyName, ref Vector2 scale);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetBuffer(string propertyName, ComputeBuffer buffer);
        public bool HasProperty(string propertyName) { return HasProperty(Shader.PropertyToID(propertyName)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasProperty(int nameID);
        public string GetTag(string tag, bool searchFallbacks) { return GetTag(tag, searchFallbacks, ""); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern string GetTag(string tag, bool searchFallbacks, string defaultValue);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Lerp(Material start, Material end, float t);
        public extern int passCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool SetPass(int pass);
        public extern int renderQueue { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CopyPropertiesFromMaterial(Material mat);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void EnableKeyword(string keyword);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void DisableKeyword(string keyword);
        public extern string[] shaderKeywords { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // Property values set for one renderer or one draw without touching its
    // material; the block lives natively until the wrapper is collected.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class MaterialPropertyBlock
    {
        internal IntPtr m_Ptr;
        public MaterialPropertyBlock() { InitBlock(); }
        ~MaterialPropertyBlock() { DestroyBlock(); }
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void InitBlock();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void DestroyBlock();

        public void AddFloat(string name, float value) { AddFloat(Shader.PropertyToID(name), value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AddFloat(int nameID, float value);
        public void AddVector(string name, Vector4 value) { AddVector(Shader.PropertyToID(name), value); }
        public void AddVector(int nameID, Vector4 value) { INTERNAL_CALL_AddVector(this, nameID, ref value); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddVector(MaterialPropertyBlock self, int nameID, ref Vector4 value);
        public void AddColor(string name, Color value) { AddColor(Shader.PropertyToID(name), value); }
        public void AddColor(int nameID, Color value) { INTERNAL_CALL_AddColor(this, nameID, ref value); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddColor(MaterialPropertyBlock self, int nameID, ref Color value);
        public void AddMatrix(string name, Matrix4x4 value) { AddMatrix(Shader.PropertyToID(name), value); }
        public void AddMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_AddMatrix(this, nameID, ref value); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_AddMatrix(MaterialPropertyBlock self, int nameID, ref Matrix4x4 value);
        public void AddTexture(string name, Texture value) { AddTexture(Shader.PropertyToID(name), value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void AddTexture(int nameID, Texture value);

        public float GetFloat(string name) { return GetFloat(Shader.PropertyToID(name)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetFloat(int nameID);
        public Vector4 GetVector(string name) { return GetVector(Shader.PropertyToID(name)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Vector4 GetVector(int nameID);
        public Matrix4x4 GetMatrix(string name) { return GetMatrix(Shader.PropertyToID(name)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Matrix4x4 GetMatrix(int nameID);
        public Texture GetTexture(string name) { return GetTexture(Shader.PropertyToID(name)); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Texture GetTexture(int nameID);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Clear();
    }
}
