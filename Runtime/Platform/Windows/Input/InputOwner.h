#pragma once

// The input subsystem's owner of InputInterface (the message loop's and the
// frame routine's input steps), installed while the InputManager class is
// initialised. Main thread.

void InstallInputOwner();
void UninstallInputOwner();
