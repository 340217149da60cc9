// Velorin::FileSystem and the application's packages: PackageInterface adapts an application's
// Velorin::Package to the engine's Package, and the names registered stay known until the
// engine shuts down.

#include "api/PackageInterface.h"
#include "api/Singleton.h"
#include "corelib/FileSystem.h"
#include "corelib/Log.h"
#include "platform/EngineGlobals.h"

#include "Velorin/FileSystem.h"

#include <map>
#include <string>


namespace {

// The application's packages by name, for getPackage.
std::map<std::string, Velorin::Package *> &applicationPackages() {
    static auto *packages = new std::map<std::string, Velorin::Package *>();
    return *packages;
}

void forgetPackages() {
    applicationPackages().clear();
    InterfaceShutdown::set(ShutdownStep::PACKAGES, nullptr);
}

} // namespace

namespace Velorin {

Package::Package() = default;

Package::Package(const Package &) {}

Package::~Package() = default;

Package &Package::operator=(const Package &) {
    return *this;
}

void FileSystem::addPackage(const char *name, Package *package) {
    if (name == nullptr || package == nullptr) {
        ::Log::error("Velorin::FileSystem::addPackage(): \"%s\" package is null\n",
                     name ? name : "");
        return;
    }
    ::FileSystem::add_extern_package(name, new PackageInterface(package));
    applicationPackages()[name] = package;
    InterfaceShutdown::set(ShutdownStep::PACKAGES, &forgetPackages);
}

Package *FileSystem::getPackage(const char *name) {
    if (name == nullptr)
        return nullptr;
    auto it = applicationPackages().find(name);
    return it != applicationPackages().end() ? it->second : nullptr;
}

int FileSystem::reloadPackage(const char *name) {
    if (engine_globals.filesystem == nullptr || name == nullptr)
        return 0;
    return engine_globals.filesystem->reloadPackage(name);
}

} // namespace Velorin
