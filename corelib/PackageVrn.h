/* PackageVrn: the engine's own archive format, extension "vrn".
 *
 * The file is the magic "ar03" followed by entries up to its end; each entry holds a name,
 * the uncompressed size and a zlib-compressed data block. Everything after the magic is
 * scrambled by a keyed generator: the password (may be empty) keys it further. The scrambling
 * hides the content from casual eyes; it is not encryption, and the generator's constants are
 * not secret. Only this class produces and consumes these bytes: archives made with other
 * generator constants are not interchangeable.
 *
 * Each data block starts from a generator state recorded at load, so entries can be read in
 * any order and any number of times; the file stays open while the package is loaded.
 *
 * Rules of use:
 * - load opens an archive for reading; create starts a new one that writeFile appends to.
 *   The two modes do not mix: a created package is only written, a loaded one only read.
 * - Sizes read from an archive are checked against the file before anything is allocated; a
 *   damaged archive fails to load (or an entry fails to read) with a logged error.
 * - Entry names of at most 1023 bytes; names that are absolute or contain ".." are refused.
 */

#pragma once

#include "corelib/File.h"
#include "corelib/Map.h"
#include "corelib/Package.h"
#include "corelib/String.h"
#include "corelib/Vector.h"

class PackageVrn : public Package {
public:
    explicit PackageVrn(const char *password);
    ~PackageVrn() override;
    PackageVrn(const PackageVrn &) = delete;
    PackageVrn &operator=(const PackageVrn &) = delete;

    void reset();
    int load(const char *name);
    int create(const char *name);

    int getNumFiles() override;
    const char *getFileName(int num) override;
    int selectFile(const char *name, int &size) override;
    int readFile(unsigned char *data, int size) override;
    int writeFile(const char *name, const unsigned char *data, int size) override;

private:
    struct VrnEntry {
        String name;
        unsigned int state = 0;
        int offset = 0;
        int size = 0;
    };

    struct ByteKey {
        unsigned char mask;
        unsigned int amount;
        bool left;
    };

    void stepPlain();
    void stepKeyed();
    ByteKey nextByteKey(unsigned char previous, int index, int data);
    void scramble(unsigned char *bytes, int size, int data);
    unsigned char unscrambleByte(unsigned char stored, unsigned char previous, int index, int data);

    unsigned int read_int();
    void write_int(unsigned int value);
    void read_string(char *name);
    void write_string(const char *name);
    unsigned char *read_data(int &size);
    void write_data(unsigned char *data, int size);

    int remainingBytes();
    void loadEntries(const char *name);
    void readSelected(unsigned char *data, int size);
    void appendEntry(const char *name, const unsigned char *data, int size);
    void writeBytes(const unsigned char *bytes, int size, const char *error);

    int mode = 0;
    File file;
    String password;
    unsigned int state = 0;
    Vector<VrnEntry> entries;
    Map<String, int> names;
    int selected = -1;
};
