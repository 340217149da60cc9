/* PackageInterface: the engine's Package over an application's Velorin::Package.
 *
 * The four reading operations call the application's with the same arguments and results;
 * writeFile answers 0, as an application's package is read-only. Deleting the wrapper (which the
 * engine does at shutdown) leaves the application's object alone.
 */

#pragma once

#include "corelib/Package.h"

#include "Velorin/Package.h"

namespace Velorin {

class PackageInterface : public ::Package {
public:
    explicit PackageInterface(Velorin::Package *package) : package(package) {}

    int getNumFiles() override { return package->getNumFiles(); }
    const char *getFileName(int num) override { return package->getFileName(num); }
    int selectFile(const char *name, int &size) override {
        return package->selectFile(name, size);
    }
    int readFile(unsigned char *data, int size) override { return package->readFile(data, size); }
    int writeFile(const char *, const unsigned char *, int) override { return 0; }

private:
    Velorin::Package *package;
};

} // namespace Velorin
