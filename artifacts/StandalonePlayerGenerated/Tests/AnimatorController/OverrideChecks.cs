// Checks of the override controller's calls: each answers "" when everything
// held, else what went wrong.
using KavioEngine;

namespace AnimatorControllerTests
{
    public static class Checks
    {
        public static string Overrides(RuntimeAnimatorController controller, AnimationClip walk, AnimationClip sneak,
                                       AnimationClip crawl)
        {
            var o = new AnimatorOverrideController();
            if (o.runtimeAnimatorController != null) return "a new override controller has a base";
            o["Walk"] = sneak;
            if (o["Walk"] != null) return "without a base an override was kept";
            o.runtimeAnimatorController = controller;
            if (o.runtimeAnimatorController != controller) return "the base was not kept";
            o["Walk"] = sneak;
            o[walk] = crawl;
            if (o["Walk"] != crawl) return "the second override did not replace the first";
            if (o[walk] != crawl) return "by clip: " + (o[walk] == null ? "null" : o[walk].name);
            if (o["Run"] != null) return "a clip without an override answered one";
            if (o["Nothing"] != null) return "an unknown name answered a clip";
            AnimationClip[] originals = o.GetOriginalClips();
            if (originals.Length != 2 || originals[0] != walk || originals[1].name != "Run") return "the original clips";
            AnimationClip[] overrides = o.GetOverrideClips();
            if (overrides.Length != 2 || overrides[0] != crawl || overrides[1].name != "Run") return "the override clips";
            return "";
        }
    }
}
