#pragma once

// Installs the transfer redirects of the object layer's own classes, which
// cannot see the transfer kinds themselves: NamedObject's record (its
// "m_Name"), which every placeholder below NamedObject reaches through its
// base chain. Without it those objects read and write nothing and load with
// empty names.
//
// Engine initialisation calls it once the class registry is built. Main
// thread.
void InstallCoreClassTransfers();
