/* Dir: one listing of an operating-system directory, and the path queries and operations the
 * engine needs outside its own file system (home and current folder, creating, removing and
 * renaming, type and modification-time queries).
 *
 * Rules of use:
 * - Paths are UTF-8 with '/' separators. A listed path names a directory and ends with '/'.
 * - A listing gives full paths: the path given to open followed by the entry's name, with a
 *   '/' appended to directories. "." and ".." never appear. Each list is sorted (letters
 *   compare without case, as a Windows disk lists them), so whoever searches the lists in
 *   order finds the same entry on every file system.
 * - Texts are cut at 1023 bytes.
 * - getHomePath and getCurrentPath return static buffers that their next call overwrites.
 * - rename replaces an existing target; remove deletes files only.
 * - Failures answer 0 (getMTime: -1); nothing is logged.
 */

#pragma once

class Dir {
public:
    Dir();
    ~Dir();
    Dir(const Dir &) = delete;
    Dir &operator=(const Dir &) = delete;

    int open(const char *path);
    int close();
    int isOpened() const;

    const char *getName() const;
    int getNumDirs() const;
    const char *getDirName(int num) const;
    int getNumFiles() const;
    const char *getFileName(int num) const;

    static const char *getHomePath();
    static const char *getCurrentPath();

    static int chdir(const char *path);
    static int mkdir(const char *path);
    static int rmdir(const char *path);
    static int remove(const char *path);
    static int rename(const char *from, const char *to);

    static int isDir(const char *path);
    static int isFile(const char *path);
    static long long getMTime(const char *path);

private:
    struct Listing;
    Listing *listing;
};
