#pragma once

// The one-time hardware report: right after the graphics device has been
// created, an interactive player posts a short description of the machine
// (operating system, processor, graphics device, memory, screen, processor
// features) to the statistics endpoint's "/HWStats.cgi", once per machine:
// the registry stamp "StandaloneStatsDone" under HKEY_CURRENT_USER
// "Software\Kavio\KavioStandalone" remembers that it was made. The stamp is
// written before the report is sent, so a failed send is not retried.
//
// Nothing is sent while the endpoint setting is empty (its default: no
// address is built in) or while PlayerSettings `enableHWStatistics` is off;
// neither case writes the stamp. The request runs on the web-request
// service's own thread; the player neither waits for it nor reads its
// answer, and releases it when it quits. Nothing is reported to the user.
// Main thread.

#include <string>

class WWW;

void SendHardwareReport();
// The quit procedure's release of the report's request.
void ReleaseHardwareReportRequest();
// The request in flight (null when none), for tests.
WWW* GetHardwareReportRequest();

// The body of the report, in the field order of the form.
std::string BuildHardwareReportForm();
// The digest's 32 lowercase hexadecimal digits: MD5 over the salt and the
// texts; all zero digits when the digest service fails.
std::string HardwareReportHash(const std::string& os, const std::string& cpu, const std::string& gfxName,
                               const std::string& gfxVendor, const std::string& gfxVersion);

// Per byte: space to '+'; below 32, above 126 and @&;:<>=?"'/\!#%+ to '%'
// and two lowercase hexadecimal digits; the rest copied.
std::string UrlEncodeFormValue(const std::string& text);

// The "&flags=" feature bits of the processor record and the two
// render-texture memory flags of the graphics capabilities.
int GetHardwareReportFlags();

// Settings. The endpoint is the scheme and host (with port) the report goes
// to; "/HWStats.cgi" is appended. Empty (the default) sends nothing. The
// salt is the 28-character text mixed into the digest; it must be the same
// in every build that reports to the same endpoint.
void SetHardwareReportEndpoint(const std::string& endpoint);
const std::string& GetHardwareReportEndpoint();
void SetHardwareReportSalt(const std::string& salt);
const std::string& GetHardwareReportSalt();
extern const char kDefaultHardwareReportSalt[];

// The stamp's key's values: "yes"/"no" for the flags.
void SetStandaloneRegistryString(const std::string& name, const std::string& value);
void SetStandaloneRegistryBool(const std::string& name, bool value);
std::string GetStandaloneRegistryString(const std::string& name);
// Exactly "yes" gives true, exactly "no" false, anything else the default.
bool GetStandaloneRegistryBool(const std::string& name, bool defaultValue);
