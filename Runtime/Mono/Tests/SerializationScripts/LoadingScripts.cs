// Script classes of a level loaded on the loading thread, and classes no
// object uses before a script adds them while that level loads.
using System;
using KavioEngine;

namespace Game
{
    // The behaviour of every game object of the loaded level.
    public class LevelScript : MonoBehaviour
    {
        void Awake() {}
    }

    // Classes first seen when Spawner.AddFresh adds them.
    public class Fresh00 : MonoBehaviour { public int value0; void Update() {} }
    public class Fresh01 : MonoBehaviour { public int value1; void Update() {} }
    public class Fresh02 : MonoBehaviour { public int value2; void Update() {} }
    public class Fresh03 : MonoBehaviour { public int value3; void Update() {} }
    public class Fresh04 : MonoBehaviour { public int value4; void Update() {} }
    public class Fresh05 : MonoBehaviour { public int value5; void Update() {} }
    public class Fresh06 : MonoBehaviour { public int value6; void Update() {} }
    public class Fresh07 : MonoBehaviour { public int value7; void Update() {} }
    public class Fresh08 : MonoBehaviour { public int value8; void Update() {} }
    public class Fresh09 : MonoBehaviour { public int value9; void Update() {} }
    public class Fresh10 : MonoBehaviour { public int value10; void Update() {} }
    public class Fresh11 : MonoBehaviour { public int value11; void Update() {} }
    public class Fresh12 : MonoBehaviour { public int value12; void Update() {} }
    public class Fresh13 : MonoBehaviour { public int value13; void Update() {} }
    public class Fresh14 : MonoBehaviour { public int value14; void Update() {} }
    public class Fresh15 : MonoBehaviour { public int value15; void Update() {} }
    public class Fresh16 : MonoBehaviour { public int value16; void Update() {} }
    public class Fresh17 : MonoBehaviour { public int value17; void Update() {} }
    public class Fresh18 : MonoBehaviour { public int value18; void Update() {} }
    public class Fresh19 : MonoBehaviour { public int value19; void Update() {} }
    public class Fresh20 : MonoBehaviour { public int value20; void Update() {} }
    public class Fresh21 : MonoBehaviour { public int value21; void Update() {} }
    public class Fresh22 : MonoBehaviour { public int value22; void Update() {} }
    public class Fresh23 : MonoBehaviour { public int value23; void Update() {} }
    public class Fresh24 : MonoBehaviour { public int value24; void Update() {} }
    public class Fresh25 : MonoBehaviour { public int value25; void Update() {} }
    public class Fresh26 : MonoBehaviour { public int value26; void Update() {} }
    public class Fresh27 : MonoBehaviour { public int value27; void Update() {} }
    public class Fresh28 : MonoBehaviour { public int value28; void Update() {} }
    public class Fresh29 : MonoBehaviour { public int value29; void Update() {} }
    public class Fresh30 : MonoBehaviour { public int value30; void Update() {} }
    public class Fresh31 : MonoBehaviour { public int value31; void Update() {} }

    public static class Spawner
    {
        static readonly Type[] s_Fresh = {
            typeof(Fresh00), typeof(Fresh01), typeof(Fresh02), typeof(Fresh03), typeof(Fresh04), typeof(Fresh05), typeof(Fresh06), typeof(Fresh07),
            typeof(Fresh08), typeof(Fresh09), typeof(Fresh10), typeof(Fresh11), typeof(Fresh12), typeof(Fresh13), typeof(Fresh14), typeof(Fresh15),
            typeof(Fresh16), typeof(Fresh17), typeof(Fresh18), typeof(Fresh19), typeof(Fresh20), typeof(Fresh21), typeof(Fresh22), typeof(Fresh23),
            typeof(Fresh24), typeof(Fresh25), typeof(Fresh26), typeof(Fresh27), typeof(Fresh28), typeof(Fresh29), typeof(Fresh30), typeof(Fresh31)
        };

        public static int FreshCount() { return s_Fresh.Length; }

        // A new game object with a behaviour of the index's class; true when
        // the behaviour is there.
        public static bool AddFresh(int index)
        {
            GameObject holder = new GameObject("Fresh" + index);
            return holder.AddComponent(s_Fresh[index]) != null;
        }
    }
}
