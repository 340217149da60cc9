/* StateFile: the file of a saved state.
 *
 * Layout, little-endian: the version text "0.4" as a Stream string (int32 length 4 with the
 * terminator, then the four bytes), the body that the saver writes, and the CRC-32 of every byte
 * before it. Saving keeps the previous file of the name as name + "_" until it is saved again,
 * and puts it back when the new one cannot be written completely. Restoring checks the CRC and
 * the version before the reader sees a byte, and the reader sees exactly the checked bytes.
 *
 * Rules of use:
 * - The caller reports the failures by the results below, naming the file (and the version).
 * - isName tells whether a name given by a user stays inside the save folder: a plain file name,
 *   no folders, not "." or "..".
 */

#pragma once

#include "corelib/String.h"

#include <functional>

class Stream;

class StateFile {
public:
    enum Result {
        DONE,
        CANT_CREATE,  // the file cannot be created
        CANT_WRITE,   // the saver failed
        CANT_FINISH,  // the file cannot be read back or its CRC appended
        CANT_OPEN,    // the file cannot be opened
        CRC_ERROR,    // the bytes do not match their CRC
        BAD_VERSION,  // another version (see getVersion)
        CANT_READ,    // the reader failed
    };
    using Body = std::function<int(Stream *stream)>;

    static constexpr const char *VERSION = "0.4";

    static int isName(const char *name);
    Result save(const char *path, const Body &write);
    Result restore(const char *path, const Body &read);
    // The version text the last restore found.
    const char *getVersion() const { return version.get(); }

private:
    Result write_file(const char *path, const Body &write);
    static int append_checksum(const char *path);

    String version;
};
