/* Velorin::FileSystem: the engine's file system, as the application reaches it.
 *
 * addPackage registers an application's package by name (see Velorin/Package.h). Registered
 * before Velorin::Engine::init, the package is part of the file system from its start; later,
 * it joins at the next reload of the file system (the console command "filesystem_reload").
 * getPackage answers the application's package of that name, or null. reloadPackage reads the
 * file list of the named package anew: 1 when the running file system holds a package of that
 * name, 0 when it holds none or no engine runs. The names are forgotten at engine shutdown.
 *
 * Rules of use:
 * - A null package is reported as an error and registers nothing.
 * - Main thread only.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Package.h"

namespace Velorin {

class VELORIN_API FileSystem {
public:
    static void addPackage(const char *name, Package *package);
    static Package *getPackage(const char *name);
    static int reloadPackage(const char *name);
};

} // namespace Velorin
