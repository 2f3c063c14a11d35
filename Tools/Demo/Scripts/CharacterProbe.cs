// On the skinned character's Animator: drives its controller through the
// scripting API, setting the blend tree's Speed when the level starts and
// the Jump trigger in the level's 12th frame, and logs what the animator
// did: the clips' blend weights and the hip's place (a bone of the skin) at
// the level's 6th and 20th frames, the frame the state changed in, each
// "Step" event of the walk clip, and in the level's report the states it
// visited.
using KavioEngine;

public class CharacterProbe : MonoBehaviour
{
    public Transform hip;

    Animator m_Animator;
    int m_Frames;
    string m_Visited = "";
    int m_States;
    int m_Last;

    void Start()
    {
        GameController.LevelEnds += Report;
        m_Animator = GetComponent<Animator>();
        m_Animator.SetFloat("Speed", 0.25f);
        Debug.Log("Character: Speed set to " + Demo.Fixed(m_Animator.GetFloat("Speed"), 2));
    }

    void OnDestroy()
    {
        GameController.LevelEnds -= Report;
    }

    void Update()
    {
        if (++m_Frames == 12)
        {
            m_Animator.SetTrigger("Jump");
            Debug.Log("Character: Jump triggered at level frame " + m_Frames);
        }
    }

    string StateName(AnimatorStateInfo state)
    {
        foreach (string name in new string[] { "Move", "Jump" })
            if (state.IsName(name))
                return name;
        return "unknown";
    }

    void LateUpdate()
    {
        AnimatorStateInfo state = m_Animator.GetCurrentAnimatorStateInfo(0);
        if (state.nameHash != m_Last)
        {
            m_Last = state.nameHash;
            ++m_States;
            m_Visited += (m_Visited.Length > 0 ? " " : "") + StateName(state);
            Debug.Log("Character: in state " + StateName(state) + " from level frame " + m_Frames);
        }
        if (m_Frames == 6 || m_Frames == 20)
        {
            string blend = "";
            foreach (AnimationInfo clip in m_Animator.GetCurrentAnimationClipState(0))
                blend += " " + clip.clip.name + " " + Demo.Fixed(clip.weight, 3);
            Vector3 at = hip.localPosition;
            Debug.Log("Character: at level frame " + m_Frames + " " + StateName(state) + " plays" + blend +
                      ", the hip at (" + Demo.Fixed(at.x, 3) + " " + Demo.Fixed(at.y, 3) + " " +
                      Demo.Fixed(at.z, 3) + ")");
        }
    }

    void Step()
    {
        Debug.Log("Character: step at level frame " + m_Frames);
    }

    void Report()
    {
        Debug.Log("Character: visited " + m_States + " states (" + m_Visited + ")");
    }
}
