// Calls into the terrain data's scripting API for the terrain binding
// tests: each keeps its terrain data in a static field for the next.
using System;
using KavioEngine;

namespace TerrainTests
{
    public static class Calls
    {
        static TerrainData s_Data;

        public static void Make(int resolution)
        {
            s_Data = new TerrainData();
            s_Data.heightmapResolution = resolution;
        }
        public static int Width() { return s_Data.heightmapWidth; }
        public static int HeightsLength(int x, int y, int width, int height) { return s_Data.GetHeights(x, y, width, height).Length; }
        public static void SetHeight(int x, int y, float value)
        {
            float[,] one = new float[1, 1];
            one[0, 0] = value;
            s_Data.SetHeights(x, y, one);
        }
        public static float Height(int x, int y) { return s_Data.GetHeights(x, y, 1, 1)[0, 0]; }
        public static int AlphamapsLength(int x, int y, int width, int height) { return s_Data.GetAlphamaps(x, y, width, height).Length; }
        public static bool AlphamapTextureIsNull(int index) { return s_Data.GetAlphamapTexture(index) == null; }

        public static int DetailResolution(int resolution, int perPatch)
        {
            s_Data.SetDetailResolution(resolution, perPatch);
            return s_Data.detailWidth;
        }
        // Prototypes 3 then 1 in two patches of 8: their supported layers.
        public static string SupportedLayers()
        {
            s_Data.SetDetailResolution(32, 8);
            return string.Join(" ", Array.ConvertAll(s_Data.GetSupportedLayers(0, 0, 16, 8), i => i.ToString()));
        }

        public static int SetTrees(int count)
        {
            s_Data.treePrototypes = new TreePrototype[] { new TreePrototype() };
            TreeInstance[] trees = new TreeInstance[count];
            for (int i = 0; i < count; ++i)
                trees[i].widthScale = 1.0f + i;
            s_Data.treeInstances = trees;
            return s_Data.treeInstances.Length;
        }
        // Trees of prototypes 5, 7, 5 with one prototype: all go.
        public static int SetInvalidTrees()
        {
            TreeInstance[] trees = new TreeInstance[3];
            trees[0].prototypeIndex = 5;
            trees[1].prototypeIndex = 7;
            trees[2].prototypeIndex = 5;
            s_Data.treeInstances = trees;
            return s_Data.treeInstances.Length;
        }
        public static void SetNullTrees() { s_Data.treeInstances = null; }
        public static int TreeCount() { return s_Data.treeInstances.Length; }
        public static float SecondTreeWidth() { return s_Data.treeInstances[1].widthScale; }

        // A live texture and a destroyed one: what the data keeps of each.
        public static string Splats()
        {
            Texture2D live = new Texture2D(2, 2);
            Texture2D gone = new Texture2D(2, 2);
            SplatPrototype first = new SplatPrototype();
            first.texture = live;
            first.tileSize = new Vector2(3, 4);
            SplatPrototype second = new SplatPrototype();
            second.texture = gone;
            KavioEngine.Object.DestroyImmediate(gone);
            s_Data.splatPrototypes = new SplatPrototype[] { first, second };
            SplatPrototype[] back = s_Data.splatPrototypes;
            return back.Length + " " + (back[0].texture == live) + " " + back[0].tileSize.y + " " + (back[1].texture == null) +
                   " layers " + s_Data.alphamapLayers;
        }
        public static void NullSplat() { s_Data.splatPrototypes = new SplatPrototype[] { null }; }
    }
}
