using System;
using System.Reflection;
using KavioEngine;

namespace NavigationGame
{
    // Sends its agent from (1, 0, 1) to (9, 0, 1) at a fixed 50 frames a
    // second and logs the path's corners, then its position and remaining
    // distance every frame; loads the second level once the agent has
    // stopped.
    public class Walker : MonoBehaviour
    {
        NavMeshAgent m_Agent;
        int m_Frame;
        int m_StoppedFrames;

        static string Text(Vector3 v)
        {
            return v.x.ToString("F5") + " " + v.y.ToString("F5") + " " + v.z.ToString("F5");
        }

        void Start()
        {
            Time.captureFramerate = 50;
            m_Agent = GetComponent<NavMeshAgent>();
            Vector3 target = new Vector3(9.0f, 0.0f, 1.0f);
            NavMeshPath path = new NavMeshPath();
            bool found = NavMesh.CalculatePath(transform.position, target, NavMesh.AllAreas, path);
            string corners = "";
            foreach (Vector3 corner in path.corners)
                corners += " (" + Text(corner) + ")";
            Debug.Log("Walker: path " + found + " status " + (int)path.status + " corners" + corners);
            Debug.Log("Walker: destination " + m_Agent.SetDestination(target));
        }

        void Update()
        {
            ++m_Frame;
            float remaining = m_Agent.remainingDistance;
            Debug.Log("Walker: frame " + m_Frame + " at " + Text(transform.position) + " remaining " + remaining.ToString("F5"));
            if (remaining == 0.0f && m_Frame > 2 && ++m_StoppedFrames == 5)
                Application.LoadLevel(1);
            if (m_Frame == 2000)
                Application.Quit();
        }
    }

    // In a level without a navigation mesh: what the static queries, a new
    // path and an unplaced agent answer.
    public class Prober : MonoBehaviour
    {
        void Start()
        {
            NavMeshHit hit;
            bool sampled = NavMesh.SamplePosition(new Vector3(1.0f, 0.0f, 1.0f), out hit, 5.0f, NavMesh.AllAreas);
            Debug.Log("Prober: sample " + sampled + " hit " + hit.hit + " distance " + hit.distance + " position " +
                      hit.position.x + " mask " + hit.mask);
            NavMeshPath path = new NavMeshPath();
            Debug.Log("Prober: new path corners " + path.corners.Length + " status " + (int)path.status);
            NavMeshAgent agent = GetComponent<NavMeshAgent>();
            try
            {
                agent.SetPath(null);
                Debug.Log("Prober: SetPath(null) returned");
            }
            catch (NullReferenceException e)
            {
                Debug.Log("Prober: SetPath(null) raised NullReferenceException \"" + e.Message + "\"");
            }
            Debug.Log("Prober: layer cost " + agent.GetLayerCost(2) + ", Jump is " + NavMesh.GetNavMeshLayerFromName("Jump"));
            // The internal path calls given no path (their public wrappers
            // never pass one): a NullReferenceException, not a native read.
            Vector3 point = new Vector3(1.0f, 0.0f, 1.0f);
            MethodInfo meshCall = typeof(NavMesh).GetMethod("CalculatePathInternal", BindingFlags.NonPublic | BindingFlags.Static);
            MethodInfo agentCall = typeof(NavMeshAgent).GetMethod("CalculatePathInternal", BindingFlags.NonPublic | BindingFlags.Instance);
            foreach (MethodInfo call in new MethodInfo[] { meshCall, agentCall })
            {
                try
                {
                    if (call == meshCall)
                        call.Invoke(null, new object[] { point, point, -1, null });
                    else
                        call.Invoke(agent, new object[] { point, null });
                    Debug.Log("Prober: " + call.DeclaringType.Name + ".CalculatePathInternal(null) returned");
                }
                catch (TargetInvocationException e)
                {
                    Debug.Log("Prober: " + call.DeclaringType.Name + ".CalculatePathInternal(null) raised " +
                              e.InnerException.GetType().Name + " \"" + e.InnerException.Message + "\"");
                }
            }
            Application.Quit();
        }
    }
}
