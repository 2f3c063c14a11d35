// The managed side of the animator scripting benchmark: SetFloat loops by
// name and by hash.
using KavioEngine;

namespace AnimatorScriptingBench
{
    public static class Loops
    {
        public static int ByName(Animator animator, int count)
        {
            for (int i = 0; i < count; ++i)
                animator.SetFloat("Speed", (float)i);
            return count;
        }

        public static int ById(Animator animator, int count)
        {
            int id = Animator.StringToHash("Speed");
            for (int i = 0; i < count; ++i)
                animator.SetFloat(id, (float)i);
            return count;
        }
    }
}
