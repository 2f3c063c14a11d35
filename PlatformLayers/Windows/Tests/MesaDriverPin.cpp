// Linked into test binaries whose contexts end with the EGL display: Mesa
// unloads its software driver when the display is terminated, before the
// leak check runs, so what the driver keeps for the process would be reported
// from an unnamed module that no suppression can match. Loaded here first and
// marked never to be unloaded, the driver keeps its name in leak reports,
// where the tests' suppression files find it. The leak check's tracer has also
// been seen to fault at exit after the unload. A machine without the driver
// loads nothing here. Every test whose environment names a Mesa suppression
// file gets this object (cmake/KavioTargets.cmake).
//
// The same binaries run without AddressSanitizer's record of dynamic TLS
// blocks. Under load that record has been seen to hold, on the main thread and
// for one dynamically loaded module, a block of nonsense bounds
// ([0x2195, 0x1800003297)), which the leak check at exit then scans: its
// tracer faults and the check ends in a fatal error. Without the record the
// check still scans every thread's stack and static TLS (where the engine's
// own thread-local data lives, linked into the executable), the globals and
// the heap; only the TLS blocks of the libraries loaded at run time (the
// driver and what it loads) are no longer roots. The options in the
// environment are read after these and still hold.
#include <dlfcn.h>

#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVIO_MESA_PIN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KAVIO_MESA_PIN_ASAN)
#define KAVIO_MESA_PIN_ASAN 1
#endif

#if defined(KAVIO_MESA_PIN_ASAN)
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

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
