// A module whose file is named like a system library the reporter leaves
// alone ("NTDLL.DLL"): a fault inside it must not produce a report.
extern "C" int CrashModuleFunction(int value) { return value + 1; }
