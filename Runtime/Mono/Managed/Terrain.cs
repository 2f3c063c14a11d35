// A scene's terrain: the script component whose native side is a terrain
// instance. The instance is made on first use (so the settings can be read
// and written before the component is enabled), given the stored terrain
// data and settings, and destroyed with the component.
using System;
using System.Runtime.CompilerServices;

namespace KavioEngine
{
    public sealed partial class Terrain : MonoBehaviour
    {
        [SerializeField] TerrainData m_TerrainData;
        [SerializeField] float m_TreeDistance = 5000.0f;
        [SerializeField] float m_TreeBillboardDistance = 50.0f;
        [SerializeField] float m_TreeCrossFadeLength = 5.0f;
        [SerializeField] int m_TreeMaximumFullLODCount = 50;
        [SerializeField] float m_DetailObjectDistance = 80.0f;
        [SerializeField] float m_DetailObjectDensity = 1.0f;
        [SerializeField] float m_HeightmapPixelError = 5.0f;
        [SerializeField] float m_SplatMapDistance = 1000.0f;
        [SerializeField] int m_HeightmapMaximumLOD = 0;
        [SerializeField] bool m_CastShadows = true;
        [SerializeField] int m_LightmapIndex = -1;
        [SerializeField] bool m_DrawTreesAndFoliage = true;
        [SerializeField] Material m_MaterialTemplate;

        IntPtr m_TerrainInstance;

        IntPtr InstanceObject
        {
            get
            {
                if (m_TerrainInstance == IntPtr.Zero)
                {
                    m_TerrainInstance = Construct();
                    Internal_SetTerrainData(m_TerrainInstance, m_TerrainData);
                    Internal_SetTreeDistance(m_TerrainInstance, m_TreeDistance);
                    Internal_SetTreeBillboardDistance(m_TerrainInstance, m_TreeBillboardDistance);
                    Internal_SetTreeCrossFadeLength(m_TerrainInstance, m_TreeCrossFadeLength);
                    Internal_SetTreeMaximumFullLODCount(m_TerrainInstance, m_TreeMaximumFullLODCount);
                    Internal_SetDetailObjectDistance(m_TerrainInstance, m_DetailObjectDistance);
                    Internal_SetDetailObjectDensity(m_TerrainInstance, m_DetailObjectDensity);
                    Internal_SetHeightmapPixelError(m_TerrainInstance, m_HeightmapPixelError);
                    Internal_SetBasemapDistance(m_TerrainInstance, m_SplatMapDistance);
                    Internal_SetHeightmapMaximumLOD(m_TerrainInstance, m_HeightmapMaximumLOD);
                    Internal_SetCastShadows(m_TerrainInstance, m_CastShadows);
                    Internal_SetLightmapIndex(m_TerrainInstance, m_LightmapIndex);
                    Internal_SetDrawTreesAndFoliage(m_TerrainInstance, m_DrawTreesAndFoliage);
                    Internal_SetMaterialTemplate(m_TerrainInstance, m_MaterialTemplate);
                }
                return m_TerrainInstance;
            }
        }

        void OnEnable() { Internal_OnEnable(InstanceObject); }
        void OnDisable() { Internal_OnDisable(InstanceObject); }
        void OnDestroy()
        {
            Cleanup(m_TerrainInstance);
            m_TerrainInstance = IntPtr.Zero;
        }

        public TerrainData terrainData
        {
            get { return Internal_GetTerrainData(InstanceObject); }
            set { m_TerrainData = value; Internal_SetTerrainData(InstanceObject, value); }
        }
        public Material materialTemplate
        {
            get { return Internal_GetMaterialTemplate(InstanceObject); }
            set { m_MaterialTemplate = value; Internal_SetMaterialTemplate(InstanceObject, value); }
        }
        public float treeDistance { get { return Internal_GetTreeDistance(InstanceObject); } set { m_TreeDistance = value; Internal_SetTreeDistance(InstanceObject, value); } }
        public float treeBillboardDistance { get { return Internal_GetTreeBillboardDistance(InstanceObject); } set { m_TreeBillboardDistance = value; Internal_SetTreeBillboardDistance(InstanceObject, value); } }
        public float treeCrossFadeLength { get { return Internal_GetTreeCrossFadeLength(InstanceObject); } set { m_TreeCrossFadeLength = value; Internal_SetTreeCrossFadeLength(InstanceObject, value); } }
        public int treeMaximumFullLODCount { get { return Internal_GetTreeMaximumFullLODCount(InstanceObject); } set { m_TreeMaximumFullLODCount = value; Internal_SetTreeMaximumFullLODCount(InstanceObject, value); } }
        public float detailObjectDistance { get { return Internal_GetDetailObjectDistance(InstanceObject); } set { m_DetailObjectDistance = value; Internal_SetDetailObjectDistance(InstanceObject, value); } }
        public float detailObjectDensity { get { return Internal_GetDetailObjectDensity(InstanceObject); } set { m_DetailObjectDensity = value; Internal_SetDetailObjectDensity(InstanceObject, value); } }
        public float heightmapPixelError { get { return Internal_GetHeightmapPixelError(InstanceObject); } set { m_HeightmapPixelError = value; Internal_SetHeightmapPixelError(InstanceObject, value); } }
        public int heightmapMaximumLOD { get { return Internal_GetHeightmapMaximumLOD(InstanceObject); } set { m_HeightmapMaximumLOD = value; Internal_SetHeightmapMaximumLOD(InstanceObject, value); } }
        public float basemapDistance { get { return Internal_GetBasemapDistance(InstanceObject); } set { m_SplatMapDistance = value; Internal_SetBasemapDistance(InstanceObject, value); } }
        public int lightmapIndex { get { return Internal_GetLightmapIndex(InstanceObject); } set { m_LightmapIndex = value; Internal_SetLightmapIndex(InstanceObject, value); } }
        public int lightmapSize { get { return Internal_GetLightmapSize(InstanceObject); } set { Internal_SetLightmapSize(InstanceObject, value); } }
        public bool castShadows { get { return Internal_GetCastShadows(InstanceObject); } set { m_CastShadows = value; Internal_SetCastShadows(InstanceObject, value); } }
        public bool drawTreesAndFoliage { get { return Internal_GetDrawTreesAndFoliage(InstanceObject); } set { m_DrawTreesAndFoliage = value; Internal_SetDrawTreesAndFoliage(InstanceObject, value); } }
        public int editorRenderFlags { get { return GetEditorRenderFlags(InstanceObject); } set { SetEditorRenderFlags(InstanceObject, value); } }

        public float SampleHeight(Vector3 worldPosition) { return INTERNAL_CALL_Internal_SampleHeight(InstanceObject, ref worldPosition); }
        public Vector3 GetPosition() { Vector3 position; Internal_GetPosition(InstanceObject, out position); return position; }
        public void Flush() { Internal_Flush(InstanceObject); }
        public void ApplyDelayedHeightmapModification() { Internal_ApplyDelayedHeightmapModification(InstanceObject); }
        public void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom)
        {
            Internal_SetNeighbors(InstanceObject, left != null ? left.InstanceObject : IntPtr.Zero,
                                  top != null ? top.InstanceObject : IntPtr.Zero,
                                  right != null ? right.InstanceObject : IntPtr.Zero,
                                  bottom != null ? bottom.InstanceObject : IntPtr.Zero);
        }
        internal void OnTerrainChanged(int flags) { Internal_OnTerrainChanged(InstanceObject, flags); }

        public static extern Terrain activeTerrain { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Terrain[] activeTerrains { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern IntPtr Construct();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Cleanup(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void MakeSureObjectIsAlive();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern TerrainData Internal_GetTerrainData(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetTerrainData(IntPtr terrain, TerrainData data);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Material Internal_GetMaterialTemplate(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetMaterialTemplate(IntPtr terrain, Material material);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetEditorRenderFlags(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetEditorRenderFlags(IntPtr terrain, int flags);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetTreeDistance(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetTreeDistance(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetTreeBillboardDistance(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetTreeBillboardDistance(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetTreeCrossFadeLength(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetTreeCrossFadeLength(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetTreeMaximumFullLODCount(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetTreeMaximumFullLODCount(IntPtr terrain, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetDetailObjectDistance(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetDetailObjectDistance(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetDetailObjectDensity(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetDetailObjectDensity(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetHeightmapPixelError(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetHeightmapPixelError(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetHeightmapMaximumLOD(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetHeightmapMaximumLOD(IntPtr terrain, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetBasemapDistance(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetBasemapDistance(IntPtr terrain, float value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetLightmapIndex(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetLightmapIndex(IntPtr terrain, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetLightmapSize(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetLightmapSize(IntPtr terrain, int value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Internal_GetCastShadows(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetCastShadows(IntPtr terrain, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool Internal_GetDrawTreesAndFoliage(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetDrawTreesAndFoliage(IntPtr terrain, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_Internal_SampleHeight(IntPtr terrain, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_ApplyDelayedHeightmapModification(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetNeighbors(IntPtr terrain, IntPtr left, IntPtr top, IntPtr right, IntPtr bottom);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetPosition(IntPtr terrain, out Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_Flush(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_OnTerrainChanged(IntPtr terrain, int flags);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_OnEnable(IntPtr terrain);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_OnDisable(IntPtr terrain);
    }

    // A tree's component; the player keeps no tree data for scripts.
    public sealed partial class Tree : Component
    {
        public extern Object data { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
