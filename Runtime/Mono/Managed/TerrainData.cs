// A terrain's data as scripts see it: the heightmap, the detail layers, the
// tree instances and the splat layers with their alphamaps.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class SplatPrototype
    {
        Texture2D m_Texture;
        Texture2D m_NormalMap;
        Vector2 m_TileSize = new Vector2(15, 15);
        Vector2 m_TileOffset = new Vector2(0, 0);

        public Texture2D texture { get { return m_Texture; } set { m_Texture = value; } }
        public Texture2D normalMap { get { return m_NormalMap; } set { m_NormalMap = value; } }
        public Vector2 tileSize { get { return m_TileSize; } set { m_TileSize = value; } }
        public Vector2 tileOffset { get { return m_TileOffset; } set { m_TileOffset = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class TreePrototype
    {
        internal GameObject m_Prefab;
        internal float m_BendFactor;

        public GameObject prefab { get { return m_Prefab; } set { m_Prefab = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
    }

    public sealed partial class TerrainData : Object
    {
        public TerrainData() { Internal_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Create(TerrainData terrainData);

        public extern int heightmapWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int heightmapHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int heightmapResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float GetHeight(int x, int y);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float[,] GetHeights(int xBase, int yBase, int width, int height);
        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            Internal_SetHeights(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetHeights(int xBase, int yBase, int width, int height, float[,] heights);

        public extern float wavingGrassStrength { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float wavingGrassAmount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float wavingGrassSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int detailWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int detailHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int detailResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern int detailResolutionPerPatch { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetDetailResolution(int detailResolution, int resolutionPerPatch);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[] GetSupportedLayers(int xBase, int yBase, int totalWidth, int totalHeight);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[,] GetDetailLayer(int xBase, int yBase, int width, int height, int layer);
        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            if (details == null)
                throw new NullReferenceException();
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_SetDetailLayer(int xBase, int yBase, int totalWidth, int totalHeight, int detailIndex, int[,] data);

        public extern TreePrototype[] treePrototypes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TreeInstance[] treeInstances { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public extern int alphamapLayers { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern float[,,] GetAlphamaps(int x, int y, int width, int height);
        public extern int alphamapResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int alphamapTextureCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Texture2D GetAlphamapTexture(int index);
        public extern SplatPrototype[] splatPrototypes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
