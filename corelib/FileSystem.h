/* FileSystem: the one place where a file name becomes an open file.
 *
 * The file system indexes every file under the data directory (and under the directories that
 * "vlink" files name), keeps the loaded packages (vrn, and ZIP as "zip" or "pak") and the
 * in-memory buffer files, and answers getFile with a back end: a registered buffer, a mapped or
 * standard disk file, or a package entry read into memory. A name may be given relative to the
 * working directory (the application folder), relative to the data directory, or as any
 * trailing part of a path in the index ("wall.dds" finds "data/textures/wall.dds", "all.dds"
 * does not). Modifiers redirect a name to a variant ("wall.low.dds", "textures.low/wall.dds")
 * when one exists.
 *
 * Names are compared case-insensitively when filesystem_icase is on (the default: the data
 * comes from a case-insensitive platform). Keys are then lower-cased, while the index keeps
 * the real case of every path, which is what opens the file. Modifiers are never lower-cased.
 *
 * Rules of use:
 * - One file system serves the engine; get() returns it (null before start-up creates it), and
 *   File::open goes through it while it exists.
 * - getFile, the buffer-file, queue and cache calls hold the file-system lock: the lock of the
 *   registered loader (FileSystem::setLoader) while there is one, else the file system's own. The index, the
 *   modifiers and the package list are not guarded: change them only from the engine's own
 *   thread.
 * - Background loading: checkFile (name); when that gives 0, loadFile (name, priority,
 *   weight), and when that fails too, read the file at once. A file needed in this frame is
 *   forced (forceFile) and then validateFile is repeated until it gives 1; otherwise ask
 *   validateFile again in a later frame. Once validated, the next read-mode getFile of the
 *   name takes the loaded block (null when the read failed). process() is the loader's pass,
 *   run only by the engine's file-system thread; forced files go first, and finished blocks
 *   not yet collected stay under filesystem_memory mebibytes by evicting the oldest.
 * - Cached files (addCacheFile) are served to every read-mode open until removed.
 * - Deleting the published file system stops the registered loader first; while the loader
 *   runs, withdraw the file system only by deleting it.
 * - Names read from data (vlink lines, package entries) never reach outside the directory or
 *   archive they came from: absolute names and ".." components are skipped with an error. A
 *   vlink that leads back into a directory being scanned is reported and not followed.
 * - Packages registered through the extern list (start-up options, applications) outlive the
 *   file system and reloads; release_extern_packages frees them at the very end.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "corelib/ConsoleCommand.h"

class Buffer;
class FileInterface;
class Package;

/* The key of the index and of every package's file map: ordered by its bytes read from the
 * end backwards (signed, a missing byte counting as 0), so that every key ending in the same
 * text stands in one run and a single tree search finds a file by any trailing part of its
 * path. A search name matches a key when both are equal or when the longer one ends with '/'
 * followed by the whole shorter one.
 */
class FileIndexKey : public String {
public:
    FileIndexKey() = default;
    FileIndexKey(const char *str) : String(str) {}
    FileIndexKey(const String &s) : String(s) {}

    // The ordering, three-way; 0 only for identical texts.
    static int compare(const FileIndexKey &k0, const FileIndexKey &k1);
    static int match(const FileIndexKey &k0, const FileIndexKey &k1);

    friend bool operator<(const FileIndexKey &k0, const FileIndexKey &k1) {
        return compare(k0, k1) < 0;
    }
    friend bool operator==(const FileIndexKey &k0, const FileIndexKey &k1) {
        return match(k0, k1) != 0;
    }
};

/* The thread that runs the background loader (FileSystem::process), as the file system sees it.
 * The engine's service threads register themselves with FileSystem::setLoader while they
 * exist; tests may register a stand-in. The file system never learns more of the engine.
 */
class FileSystemLoader {
public:
    virtual ~FileSystemLoader() = default;
    // The lock that the loader's thread shares with the rest of the engine.
    virtual SpinLock &getLoaderLock() = 0;
    // Returns once the loader's thread has left its loop.
    virtual void stopLoader() = 0;
    // The frame number that stamps queued and finished files (the frame update advances it).
    virtual int getFrame() const = 0;
};

class FileSystem {
public:
    using FileIndex = Map<FileIndexKey, String>;

    explicit FileSystem(const char *password);
    virtual ~FileSystem();
    FileSystem(const FileSystem &) = delete;
    FileSystem &operator=(const FileSystem &) = delete;

    // The engine's file system, published by start-up and withdrawn at shutdown.
    static FileSystem *get();
    static void set(FileSystem *filesystem);

    // Null withdraws the loader. Register it while no other thread uses the file system, whose
    // lock it takes over.
    static void setLoader(FileSystemLoader *loader);
    static FileSystemLoader *getLoader();

    // Builds the index from the engine's application and data paths (absolute, '/', ending in
    // '/'); 0 when neither the index nor any package holds a file.
    int init(const char *application_path, const char *data_path);

    // A new back end owned by the caller, or null.
    FileInterface *getFile(const char *name, const char *mode);
    long long getMTime(const char *name);

    // Index.
    int getNumFiles() const;
    void getFileNames(Vector<String> &names) const;
    const char *getFileName(const char *name);
    int isFile(const char *name);

    // Modifiers, in search order.
    void addModifier(const char *name);
    void removeModifier(const char *name);
    void clearModifiers();
    int getNumModifiers() const;
    const char *getModifier(int num) const;

    // Packages, in search order. Indices outside the list give 0, null or the name unchanged.
    int loadPackage(const char *name, const char *extension);
    int addPackage(const char *name, const char *extension);
    int removePackage(const char *name);
    int reloadPackage(const char *name);
    int findPackage(const char *name) const;
    int getNumPackages() const;
    const char *getPackageName(int num) const;
    int getNumPackageFiles(int num) const;
    void getPackageFileNames(int num, Vector<String> &names) const;
    const char *getPackageFileName(int num, const char *name);
    int isPackageFile(int num, const char *name);

    // The extern package list: packages that outlive the file system.
    static void add_extern_package(const char *name, Package *package);
    static int find_extern_package(const Package *package);
    static void release_extern_packages();

    // In-memory files that every open of the name reaches first, in any mode.
    int addBufferFile(const char *name);
    int removeBufferFile(const char *name);
    int isBufferFile(const char *name);

    // Background loading; every call but process gives 0 for an empty name.
    int loadFile(const char *name, int priority, float weight);
    int forceFile(const char *name);
    int checkFile(const char *name);
    int validateFile(const char *name);
    int removeFile(const char *name);
    void process();

    // Whole files kept in memory for repeated opens.
    int addCacheFile(const char *name);
    int removeCacheFile(const char *name);
    int isCacheFile(const char *name);

    // The console commands filesystem_info, filesystem_list, filesystem_reload and
    // filesystem_queue, which init registers. All but info pause the frame timer.
    void info() const;
    void printFiles() const;
    void reload();
    void printQueue();

private:
    struct PackageEntry;

    // A queued, loading or loaded file. A key is in at most one of: the current name, the
    // queued files, the loaded files.
    struct QueueEntry {
        String path;
        int priority = 0;
        int forced = 0;
        int frame = 0;
        float weight = 0.0f;
        unsigned char *data = nullptr;
        int size = 0;
    };

    struct CacheBlock {
        unsigned char *data = nullptr;
        int size = 0;
    };

    SpinLock &filesystem_lock();
    void shutdown();
    void release_tables();
    QueueEntry *select_queued();
    void evict_loaded();
    int read_current();
    int finish_current(int count);
    int remove_entry(const String &key);

    void clear();
    void update_settings();
    int scanDirectory(const char *path);
    int addFile(const char *path);
    int addLinks(const char *path);
    int add_package(const char *name, Package *package);
    void remove_package(int num);

    FileIndexKey make_key(const char *name) const;
    const FileIndex::Node *find_file(const FileIndex &map, const FileIndexKey &name) const;
    FileInterface *open_path(const char *path, const char *mode) const;
    FileInterface *open_read(const char *name, const FileIndexKey &key, const char *mode);
    FileInterface *open_memory(const FileIndexKey &key, int &found);
    FileInterface *open_index(const FileIndexKey &key, const char *mode);
    FileInterface *open_package(const FileIndexKey &key);
    FileInterface *open_write(const char *name, const FileIndexKey &key, const char *mode);

    int icase = 0;
    Vector<String> ignore;
    StringStack<256> password;
    StringStack<256> application_path;
    StringStack<256> data_path;
    StringStack<256> relative_data_path;
    Vector<String> modifiers;
    FileIndex index;
    Vector<PackageEntry *> packages;
    Map<String, Buffer *> buffers;
    // Directories being scanned, by their real path, to cut link cycles.
    Vector<String> scanning;

    // The loader's state.
    Map<String, CacheBlock> cache;
    QueueEntry current;
    StringStack<256> current_name;
    Map<String, QueueEntry> queued;
    Map<String, QueueEntry> loaded;

    // The lock while no loader is registered (tools, tests).
    SpinLock lock;

    ConsoleCommands commands;
};
