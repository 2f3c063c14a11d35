// Linked into test binaries whose contexts end with the EGL display: Mesa
// unloads its software driver when the display is terminated, before the
// leak check runs, so what the driver keeps for the process would be reported
// from an unnamed module that no suppression can match. Loaded here first and
// marked never to be unloaded, the driver keeps its name in leak reports,
// where the tests' suppression files find it. A machine without the driver
// loads nothing here.
#include <dlfcn.h>

#include <string>

namespace
{
struct MesaDriverPin
{
    MesaDriverPin()
    {
        for (const char* folder : {"/usr/lib/x86_64-linux-gnu/dri/", "/usr/lib/dri/"})
            for (const char* name : {"swrast_dri.so", "kms_swrast_dri.so", "libgallium_dri.so"})
                if (dlopen((std::string(folder) + name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
                    return;
    }
} s_Pin;
} // namespace
