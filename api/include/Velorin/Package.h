/* Velorin::Package: a source of data files of the application's own.
 *
 * The application derives from Package, implements the four operations and registers the
 * object with Velorin::FileSystem::addPackage; the engine then reads its files as it reads those
 * of its own archives. When the package joins the file system the engine asks getNumFiles once
 * and getFileName for every index (names relative to the data folder, with '/'); to open a file
 * it calls selectFile with a listed name (non-zero when the file exists, its size stored) and
 * then readFile with a buffer of that size (non-zero when the whole file was copied). Writing
 * into an application's package always fails.
 *
 * Rules of use:
 * - The application owns its object: keep it alive from addPackage until after
 *   Velorin::Engine::shutdown, and delete it itself afterwards.
 * - The engine's file-system thread reads too: selectFile and readFile may run on either
 *   thread, though never two at a time (the file system holds its lock across each pair), and
 *   must not open engine files themselves.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API Package {
public:
    Package();
    Package(const Package &package);
    virtual ~Package();
    Package &operator=(const Package &package);

    virtual int getNumFiles() = 0;
    virtual const char *getFileName(int num) = 0;
    virtual int selectFile(const char *name, int &size) = 0;
    virtual int readFile(unsigned char *data, int size) = 0;
};

} // namespace Velorin
