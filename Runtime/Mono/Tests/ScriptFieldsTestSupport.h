#pragma once

// A started scripting runtime whose global managers name game assemblies of
// the test build: for the script field tests and their benchmark.

#include <string>
#include <vector>

#include "Tools/DataFolderWriter/DataFolderWriter.h"

// Makes "<TMPDIR>/<name>" with the runtime's files and the game assemblies,
// writes its "mainData" with the project's data-folder writer (the MonoManager
// naming the engine assembly, no editor assembly, then the game assemblies),
// registers the classes, starts the runtime and loads the global managers.
// "" when all went well, else what failed.
// `scripts` are written into "mainData" as MonoScripts, and `levels` follow
// it as the build's further levels ("level0", ...).
std::string StartScriptingRuntimeWithGameAssemblies(const std::string& name, const std::vector<std::string>& gameAssemblies,
                                                    const std::vector<MonoScriptDescription>& scripts = {},
                                                    const std::vector<SceneDescription>& levels = {});

// Every object and manager goes, then the runtime stops.
void StopScriptingRuntimeWithGameAssemblies();
