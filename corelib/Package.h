/* Package: an archive of data files that the file system searches after the disk.
 *
 * A package lists its entries by name and hands out one entry at a time: selectFile makes an
 * entry current and tells its uncompressed size, readFile then fills a buffer of exactly that
 * size. Writing appends a whole entry at once, where a package kind supports it.
 *
 * Rules of use:
 * - Call selectFile, then readFile with the size selectFile returned. Every operation answers
 *   1 or 0; failures are logged as errors by the package itself.
 * - Lookups are exact and case-sensitive; case folding is the file system's business.
 * - Entry names are relative: a name that is absolute or climbs with a ".." component could
 *   shadow a file outside the data directory, so loaders leave such entries out (isSafeName).
 * - Packages are not locked; the file system serialises every select and read.
 * - The order of the virtual operations is part of the exported interface: never reorder them.
 */

#pragma once

class Package {
public:
    virtual ~Package() = default;

    virtual int getNumFiles() = 0;
    virtual const char *getFileName(int num) = 0;
    virtual int selectFile(const char *name, int &size) = 0;
    virtual int readFile(unsigned char *data, int size) = 0;
    virtual int writeFile(const char *name, const unsigned char *data, int size) = 0;

    // Relative, with no ".." component between separators ('/' or '\\'), no drive letter.
    static int isSafeName(const char *name) {
        if (name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':'))
            return 0;
        for (const char *part = name; *part;) {
            const char *end = part;
            while (*end && *end != '/' && *end != '\\')
                end++;
            if (end - part == 2 && part[0] == '.' && part[1] == '.')
                return 0;
            part = *end ? end + 1 : end;
        }
        return 1;
    }
};
