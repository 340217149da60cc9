/* PackageZip: a ZIP archive (extensions "zip" and "pak") read through minizip.
 *
 * The archive is opened on its path as given, by minizip's own file functions, not through the
 * engine's file system. Entries are listed in archive order, directories included; lookups go
 * straight to an entry's place in the central directory.
 *
 * Entries under traditional PKWARE encryption are decrypted here with the package password:
 * the system's minizip carries no decryption, so such entries are read raw and deciphered
 * before zlib inflates them. That cipher is weak; it hides data, it does not protect it.
 *
 * Rules of use:
 * - Read only: writeFile always fails.
 * - Between a successful selectFile and readFile one entry is open; readFile needs exactly the
 *   size selectFile returned, and checks the entry's CRC-32, so damage is never read as data.
 * - Entry sizes are checked against the archive before the caller allocates for them; names
 *   that are absolute or contain ".." are left out of the listing.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/Package.h"
#include "corelib/String.h"
#include "corelib/Vector.h"

class PackageZip : public Package {
public:
    explicit PackageZip(const char *password);
    ~PackageZip() override;
    PackageZip(const PackageZip &) = delete;
    PackageZip &operator=(const PackageZip &) = delete;

    int load(const char *name);

    int getNumFiles() override;
    const char *getFileName(int num) override;
    int selectFile(const char *name, int &size) override;
    int readFile(unsigned char *data, int size) override;
    int writeFile(const char *name, const unsigned char *data, int size) override;

private:
    // How the open entry is read: by minizip itself, or raw and deciphered here.
    enum Opened { CLOSED, PLAIN, ENCRYPTED };

    void unload();
    int openEntry(const char *name, int &size);
    int openEncrypted(unsigned long flag, unsigned long crc, unsigned long dos_date);
    int readEncrypted(unsigned char *data, int size);
    int readPlain(unsigned char *data, int size);

    void *archive = nullptr; // minizip's unzFile
    String password;
    Vector<String> names;
    Map<String, unsigned long> positions;

    long long archive_size = 0;
    Opened opened = CLOSED;
    int entry_size = 0;
    int entry_method = 0;
    unsigned int entry_crc = 0;
    unsigned long encrypted_left = 0; // ciphered bytes after the encryption header
    unsigned int keys[3] = {};
};
