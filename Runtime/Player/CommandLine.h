#pragma once

// The player's options, kept for the whole run and answered for every
// subsystem. Written once on the main thread before any other thread exists,
// read-only (and so readable from any thread) afterwards.
//
// An option is "-" + its name, compared ASCII case-insensitively; its values
// are the words after it up to the next word beginning with '-'.

#include <string>
#include <vector>

void SetCommandLineArguments(const char* const* words, int count);
bool HasCommandLineArgument(const char* name);
std::vector<std::string> GetCommandLineValues(const char* name);
std::string GetCommandLineValue(const char* name);
bool IsBatchMode();
bool IsInteractiveSession();

// The start-up reading of the options; false only when "single-instance" is
// given and another instance of this executable runs (it has been told).
bool ParseCommandLineOptions();
// True when another instance of the same executable path runs and has been
// brought to the front. The single-instance object made here lives for the run.
bool CheckSingleInstance(const std::string& executablePath);
// The identity CheckSingleInstance derives from a path: its last 30
// characters, every one that is not an ASCII letter or digit made '-'.
std::string SingleInstanceIdentity(const std::string& executablePath);
// That object (null until CheckSingleInstance ran): the player window's
// procedure offers it every message (SingleInstance::AnswerIdentityMessage).
class SingleInstance;
SingleInstance* GetSingleInstance();

// Start-up values: -1 when not given or out of range.
int GetRequestedScreenWidth();
int GetRequestedScreenHeight();
int GetRequestedQualityLevel();
int GetD3D9AdapterIndex();
int GetD3D11AdapterIndex();
bool IsPopupWindow();
// "silent-crashes" or "no-dialogs": fatal errors exit without a dialog.
bool IsNoDialogsMode();

// Forgets every word and start-up value (tests only).
void ResetCommandLineForTests();
