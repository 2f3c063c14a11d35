// Every internal call the engine assembly declares, named as the runtime
// looks it up: "Namespace.Class::Method", nested classes joined with '/'.
using System;
using System.Collections.Generic;
using System.Reflection;

namespace FrameTests
{
    public static class RegistrationWalk
    {
        static string ClassName(Type type)
        {
            if (type.DeclaringType != null)
                return ClassName(type.DeclaringType) + "/" + type.Name;
            return string.IsNullOrEmpty(type.Namespace) ? type.Name : type.Namespace + "." + type.Name;
        }

        public static string[] DeclaredInternalCalls()
        {
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.Static |
                                     BindingFlags.DeclaredOnly;
            List<string> names = new List<string>();
            foreach (Type type in typeof(KavioEngine.Object).Assembly.GetTypes())
            {
                List<MethodBase> methods = new List<MethodBase>();
                methods.AddRange(type.GetMethods(all));
                methods.AddRange(type.GetConstructors(all));
                foreach (MethodBase method in methods)
                    if ((method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) != 0)
                        names.Add(ClassName(type) + "::" + method.Name);
            }
            return names.ToArray();
        }
    }
}
