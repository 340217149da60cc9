/*
 * Turns a file name into an open back end, looking in memory buffers, on disk, in an index of
 * scanned files and in packages. scanDirectory walks the data folder, and addFile indexes a file,
 * loads it as a package or follows it as a list of links. Each package has its own index. Stored
 * and searched names both pass through make_key, so they agree in case. getFile holds the lock
 * while it tries the buffers and then hands over to open_write or open_read. Packages in a
 * process-wide list outlive the FileSystem objects using them.
 */
#include "corelib/FileSystem.h"

#include "corelib/Buffer.h"
#include "corelib/ConsoleVariable.h"
#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/FileBuffer.h"
#include "corelib/FileMap.h"
#include "corelib/FileStdio.h"
#include "corelib/Log.h"
#include "corelib/Package.h"
#include "corelib/PackageVrn.h"
#include "corelib/PackageZip.h"
#include "corelib/FramePause.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>

namespace {

ConsoleVariableBool filesystem_mmap("filesystem_mmap", "memory-mapped file I/O toggle", 1, 1);
// On by default: the data is authored on a platform whose disks ignore case.
ConsoleVariableBool filesystem_icase("filesystem_icase", "ignore the case of the characters", 1, 1);
ConsoleVariableString filesystem_ignore("filesystem_ignore", "list of the ignored directories", 1,
                                        ".svn");

// The file-system thread reads it while the engine's side publishes and withdraws it.
std::atomic<FileSystem *> engine_filesystem = nullptr;

struct ExternPackage {
    String name;
    Package *package = nullptr;
};

// The list is built on first use, so packages can be registered before any FileSystem exists. It
// owns its packages until release_extern_packages.
Vector<ExternPackage> &externPackages() {
    static Vector<ExternPackage> list;
    return list;
}

// An empty prefix matches every text; callers then skip zero characters and keep the path whole.
int beginsWith(const char *str, const String &prefix) {
    return strncmp(str, prefix.get(), static_cast<size_t>(prefix.size())) == 0;
}

int hasMode(const char *mode, char c) {
    return strchr(mode, c) != nullptr;
}

// The text after the last '.', ASCII-lower-cased when asked; empty without a '.'.
StringStack<256> extensionOf(const char *name, int lower) {
    // The last '.' of the whole path counts, even one in a folder name: "a.b/c" gives "b/c", which
    // matches no package kind.
    const char *dot = strrchr(name, '.');
    StringStack<256> extension(dot ? dot + 1 : "");
    if (lower)
        extension.lower();
    return extension;
}

void sortNames(Vector<String> &names) {
    std::sort(names.begin(), names.end(),
              [](const String &s0, const String &s1) { return s0 < s1; });
}

StringStack<256> realPath(const char *path) {
    // realpath fails for a path that does not exist, and the path as given then stands in. A
    // successful result is allocated with malloc, hence free, which accepts null.
    char *resolved = realpath(path, nullptr);
    StringStack<256> result(resolved ? resolved : path);
    free(resolved);
    return result;
}

} // namespace

/* A search for one key in one tree, then the search with modifiers.
 */

int FileIndexKey::compare(const FileIndexKey &k0, const FileIndexKey &k1) {
    const char *s0 = k0.get();
    const char *s1 = k1.get();
    int i0 = k0.size();
    int i1 = k1.size();
    // Reads backwards from the last byte, so the tree is ordered by how names end, which is what a
    // search by short name needs. "b/x.txt" and "c/x.txt" agree up to the '/' and are decided by
    // 'b' < 'c'.
    while (i0 > 0 || i1 > 0) {
        // The cast gives one order whether plain char is signed or not: bytes above 127 are
        // negative and sort below the 0 that stands for a finished key.
        signed char c0 = i0 > 0 ? static_cast<signed char>(s0[--i0]) : 0;
        signed char c1 = i1 > 0 ? static_cast<signed char>(s1[--i1]) : 0;
        if (c0 != c1)
            return c0 < c1 ? -1 : 1;
    }
    return 0;
}

// Two keys match when one is the other's ending and starts there at a path separator. "x.txt"
// matches "b/x.txt" but not "ax.txt". Either argument may be the longer one, so a longer search
// name also finds a shorter stored one.
int FileIndexKey::match(const FileIndexKey &k0, const FileIndexKey &k1) {
    const FileIndexKey &longer = k0.size() >= k1.size() ? k0 : k1;
    const FileIndexKey &shorter = k0.size() >= k1.size() ? k1 : k0;
    int start = longer.size() - shorter.size();
    if (memcmp(longer.get() + start, shorter.get(), static_cast<size_t>(shorter.size())) != 0)
        return 0;
    return start == 0 || longer[start - 1] == '/';
}

namespace {

const FileSystem::FileIndex::Node *searchKey(const FileSystem::FileIndex &map,
                                             const FileIndexKey &name) {
    const FileSystem::FileIndex::Node *node = map.getRoot();
    // Goes down a single branch and takes the first matching node. If "b/x.txt" and "c/x.txt" are
    // both stored, a search for "x.txt" gives whichever it meets higher in the tree.
    while (node && !FileIndexKey::match(name, node->key))
        node = FileIndexKey::compare(name, node->key) < 0 ? node->left : node->right;
    return node;
}

} // namespace

const FileSystem::FileIndex::Node *FileSystem::find_file(const FileIndex &map,
                                                         const FileIndexKey &name) const {
    if (modifiers.size() == 0)
        return searchKey(map, name);
    int slash = name.rfind('/');
    int dot = name.rfind('.');
    // The dot must belong to the file name, not to a folder. With modifier "hd", "tex/a.png" has
    // its dot at 5 and is first tried as "tex/a.hd.png".
    if (dot > 0 && slash < dot) {
        // Modifiers are tried in list order, so an earlier one wins over a later one.
        for (const String &modifier : modifiers) {
            StringStack<256> variant = String::substr(name.get(), 0, dot);
            variant += '.';
            variant += modifier;
            variant += name.get() + dot;
            if (const FileIndex::Node *node = searchKey(map, variant))
                return node;
        }
    }
    // Then folders take the modifier, innermost first and one at a time: "a/b/c.png" is tried as
    // "a/b.hd/c.png", then as "a.hd/b/c.png". A leading '/' has no folder name before it and ends
    // the loop.
    while (slash > 0) {
        for (const String &modifier : modifiers) {
            StringStack<256> variant = String::substr(name.get(), 0, slash);
            variant += '.';
            variant += modifier;
            variant += name.get() + slash;
            if (const FileIndex::Node *node = searchKey(map, variant))
                return node;
        }
        int previous = slash - 1;
        while (previous >= 0 && name[previous] != '/')
            previous--;
        slash = previous;
    }
    // The unmodified name comes last, as the fallback when no variant is indexed.
    return searchKey(map, name);
}

FileIndexKey FileSystem::make_key(const char *name) const {
    FileIndexKey key(name);
    if (icase)
        key.lower();
    return key;
}

/* Life cycle.
 */

struct FileSystem::PackageEntry {
    String name;
    // Deleting the entry leaves the package alone. Whoever drops the entry must first check
    // whether the process-wide list owns the package.
    Package *package;
    // Maps a key to the name in the package's own spelling, which selectFile is given.
    FileIndex files;
};

// The settings are read before any package is registered: keys made before the case rule is
// known would stay unreachable to lower-cased lookups until the next reload.
FileSystem::FileSystem(const char *password) : password(password) {
    update_settings();
    for (const ExternPackage &entry : externPackages())
        add_package(entry.name.get(), entry.package);
}

// The loader stops before the published pointer is withdrawn: the file-system thread reaches
// this object through it.
FileSystem::~FileSystem() {
    shutdown();
    FileSystem *self = this;
    // Withdraws the pointer only if it still names this object; another FileSystem published in
    // the meantime stays in place.
    engine_filesystem.compare_exchange_strong(self, nullptr);
    clear();
}

FileSystem *FileSystem::get() {
    return engine_filesystem.load();
}

void FileSystem::set(FileSystem *filesystem) {
    engine_filesystem.store(filesystem);
}

int FileSystem::init(const char *application, const char *data) {
    update_settings();
    commands.clear();
    commands.add("filesystem_info", "print filesystem information",
                 new ConsoleCommand_Const<FileSystem>(this, &FileSystem::info));
    commands.add("filesystem_list", "print filesystem files",
                 new ConsoleCommand_Const<FileSystem>(this, &FileSystem::printFiles));
    commands.add("filesystem_queue", "print filesystem queued files",
                 new ConsoleCommand_<FileSystem>(this, &FileSystem::printQueue));
    commands.add("filesystem_reload", "reload filesystem files",
                 new ConsoleCommand_<FileSystem>(this, &FileSystem::reload));
    application_path = application;
    data_path = data;
    relative_data_path = String::relname(application, data);
    Vector<ExternPackage> &list = externPackages();
    // The constructor has already added the packages registered by then, in list order. With two
    // added and three now listed, only list[2] is new. This relies on packages holding nothing but
    // the list's leading entries.
    for (int i = packages.size(); i < list.size(); i++)
        add_package(list[i].name.get(), list[i].package);
    scanDirectory(data_path.get());
    // One file, in the index or in a package, is enough for success; a data folder that yields
    // none answers 0.
    if (index.size() > 0)
        return 1;
    for (const PackageEntry *entry : packages) {
        if (entry->files.size() > 0)
            return 1;
    }
    return 0;
}

void FileSystem::clear() {
    index.clear();
    for (PackageEntry *entry : packages) {
        // Registered packages are kept, because the list still owns them and reload adds them
        // again.
        if (find_extern_package(entry->package) < 0)
            delete entry->package;
        delete entry;
    }
    packages.clear();
}

void FileSystem::update_settings() {
    icase = *filesystem_icase.get();
    StringArray names = String::split(filesystem_ignore.get()->get(), ",");
    ignore.clear();
    for (int i = 0; i < names.size(); i++)
        ignore.append(String(names[i]));
}

/* Scanning.
 */

int FileSystem::scanDirectory(const char *path) {
    for (const String &name : ignore) {
        // A plain substring test on the path: ".svn" skips "a/.svn/" and equally "a/.svn2/".
        // Skipping is not a failure, so the answer is 1.
        if (strstr(path, name.get()))
            return 1;
    }
    // A link (or a system link) that leads back into a directory being scanned would be
    // followed for ever.
    StringStack<256> real = realPath(path);
    // scanning holds only the folders between the scan's start and this one. A link to an ancestor
    // is refused, while two links to one folder elsewhere are both followed.
    if (scanning.find(real) != scanning.end()) {
        Log::error("FileSystem::scanDirectory(): \"%s\" directory links back into itself\n", path);
        return 1;
    }
    Dir dir;
    if (!dir.open(path))
        return 0;
    scanning.append(real);
    for (int i = 0; i < dir.getNumDirs(); i++) {
        const char *name = dir.getDirName(i);
        // Cutting the application folder off makes paths relative to it: with "/app/",
        // "/app/data/a.png" becomes "data/a.png".
        scanDirectory(beginsWith(name, application_path) ? name + application_path.size() : name);
    }
    for (int i = 0; i < dir.getNumFiles(); i++) {
        const char *name = dir.getFileName(i);
        addFile(beginsWith(name, application_path) ? name + application_path.size() : name);
    }
    // Takes this folder off again once its contents are done; left in, it would make a later link
    // to the same folder look like a loop.
    scanning.remove(scanning.size() - 1, 1);
    return 1;
}

int FileSystem::addFile(const char *path) {
    StringStack<256> extension = extensionOf(path, 1);
    if (extension == "vrn")
        return loadPackage(path, "vrn");
    if (extension == "zip" || extension == "pak")
        return loadPackage(path, "zip");
    if (extension == "vlink")
        return addLinks(path);
    StringStack<256> value;
    // The value is the path used to open the file and keeps its case; only the key is lower-cased.
    // With data path "/p/data/" and relative path "../data/", "/p/data/A.png" is stored as
    // "../data/A.png".
    if (beginsWith(path, data_path))
        value = relative_data_path + (path + data_path.size());
    else
        value = path;
    index.append(make_key(value.get()))->data = value;
    return 1;
}

// Each line of a link file names a directory relative to the link file's own directory.
int FileSystem::addLinks(const char *path) {
    File file;
    if (!file.open(path, "rb"))
        return 1;
    StringStack<256> directory = String::dirname(path);
    while (!file.eof()) {
        StringStack<256> line = String::replace(file.readLine().get(), "\n", "");
        if (line.empty())
            continue;
        if (!Package::isSafeName(line.get())) {
            Log::error("FileSystem::addFile(): \"%s\" link leaves \"%s\" directory\n", line.get(),
                       directory.get());
            continue;
        }
        // Dir::open lists the folder before the last '/'. Without the added slash, "maps" would be
        // taken as a name prefix inside the parent folder.
        if (line[line.size() - 1] != '/')
            line += '/';
        scanDirectory((directory + line).get());
    }
    file.close();
    return 1;
}

/* Opening files.
 */

FileInterface *FileSystem::getFile(const char *name, const char *mode) {
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    FileIndexKey key = make_key(name);
    SpinLockGuard guard(filesystem_lock());
    // Buffers come first in every mode, so a buffered name hides a disk or package file of the
    // same key.
    if (const Map<String, Buffer *>::Node *buffer = buffers.find(key))
        return new FileBuffer(key.get(), buffer->data);
    // A '+' anywhere counts as writing, so "rb+" goes this way too.
    if (hasMode(mode, 'w') || hasMode(mode, '+'))
        return open_write(name, key, mode);
    return open_read(name, key, mode);
}

// Disk paths are opened with the name as given, in its own case: the key may be lower-cased,
// which only a case-insensitive disk would accept.
FileInterface *FileSystem::open_read(const char *name, const FileIndexKey &key, const char *mode) {
    int found = 0;
    FileInterface *file = open_memory(key, found);
    // found is separate from the result: once the name is recognised the answer stands, even a
    // null one, and no other source is tried.
    if (found)
        return file;
    // Without modifiers the literal path can be tried before the index. With them it has to wait,
    // or an existing "tex/a.png" would hide "tex/a.hd.png".
    if (modifiers.size() == 0) {
        if ((file = open_path(name, mode)) ||
            (file = open_path((relative_data_path + name).get(), mode)))
            return file;
    }
    if ((file = open_index(key, mode)))
        return file;
    if (modifiers.size() != 0) {
        if ((file = open_path(name, mode)) ||
            (file = open_path((relative_data_path + name).get(), mode)))
            return file;
    }
    return open_package(key);
}

FileInterface *FileSystem::open_path(const char *path, const char *mode) const {
    // With mapping on there is no second try here, so an empty file, which cannot be mapped, is
    // left to open_index and its standard-file fallback.
    if (*filesystem_mmap.get())
        return FileMap::open(path);
    return FileStdio::open(path, mode);
}

FileInterface *FileSystem::open_index(const FileIndexKey &key, const char *mode) {
    const FileIndex::Node *node = find_file(index, key);
    if (node == nullptr)
        return nullptr;
    const char *value = node->data.get();
    FileInterface *file = nullptr;
    if (*filesystem_mmap.get())
        file = FileMap::open(value);
    if (file == nullptr)
        file = FileStdio::open(value, mode);
    // The index said the file exists, so failing here is worth a log line, unlike a path that was
    // merely tried.
    if (file == nullptr)
        Log::error("FileSystem::getFile(): can't open \"%s\" file\n", value);
    return file;
}

FileInterface *FileSystem::open_package(const FileIndexKey &key) {
    // The first package with a match decides. If selecting or reading fails there, the search ends
    // instead of passing on to the next package.
    for (PackageEntry *entry : packages) {
        const FileIndex::Node *node = find_file(entry->files, key);
        if (node == nullptr)
            continue;
        const char *value = node->data.get();
        int size = 0;
        // A negative size must be stopped before it reaches new[]; a size of 0 is fine and gives
        // an empty file.
        if (!entry->package->selectFile(value, size) || size < 0) {
            Log::error("FileSystem::getFile(): can't select \"%s\" file in \"%s\" package\n", value,
                       entry->name.get());
            return nullptr;
        }
        unsigned char *data = new unsigned char[size];
        if (!entry->package->readFile(data, size)) {
            Log::error("FileSystem::getFile(): can't read \"%s\" file from \"%s\" package\n", value,
                       entry->name.get());
            delete[] data;
            return nullptr;
        }
        // The final 1 hands data over: the FileMemory frees it when the file is closed.
        return new FileMemory(key.get(), data, size, 1);
    }
    return nullptr;
}

// A file opened for writing is indexed where it was created, so that its short name finds it.
FileInterface *FileSystem::open_write(const char *name, const FileIndexKey &key, const char *mode) {
    // A file already indexed is written where it lies. Otherwise, or if that fails, the data
    // folder, the application folder and the name as given are tried in turn.
    if (const FileIndex::Node *node = find_file(index, key)) {
        if (FileInterface *file = FileStdio::open(node->data.get(), mode))
            return file;
    }
    StringStack<256> path = data_path + name;
    if (FileInterface *file = FileStdio::open(path.get(), mode)) {
        index.append(make_key(path.get()))->data = path;
        return file;
    }
    if (FileInterface *file = FileStdio::open((application_path + name).get(), mode)) {
        index.append(key)->data = name;
        return file;
    }
    return FileStdio::open(name, mode);
}

long long FileSystem::getMTime(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return -1;
    // As in open_read, modifiers rule out the literal path, so the time belongs to the variant
    // found. Packages are not searched: a file that exists only in one gives -1.
    if (modifiers.size() == 0) {
        long long time = Dir::getMTime(name);
        if (time != -1)
            return time;
    }
    const FileIndex::Node *node = find_file(index, make_key(name));
    if (node == nullptr)
        return -1;
    long long time = Dir::getMTime(node->data.get());
    if (time == -1)
        Log::error("FileSystem::getMTime(): can't stat \"%s\" file\n", node->data.get());
    return time;
}

/* Index queries.
 */

int FileSystem::getNumFiles() const {
    return index.size();
}

void FileSystem::getFileNames(Vector<String> &names) const {
    names.clear();
    // The names are the keys, so they come out lower-cased when case is ignored.
    for (auto it = index.begin(); it != index.end(); ++it)
        names.append(it->key);
    sortNames(names);
}

const char *FileSystem::getFileName(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return name;
    const FileIndex::Node *node = find_file(index, make_key(name));
    // An unknown name is handed back unchanged. A found one points into the index and is lost when
    // clear empties it.
    return node ? node->data.get() : name;
}

int FileSystem::isFile(const char *name) {
    // Asks the index alone; a file that is only buffered or packaged answers 0.
    return name && name[0] && find_file(index, make_key(name)) != nullptr;
}

/* Modifiers.
 */

void FileSystem::addModifier(const char *name) {
    if (modifiers.find(String(name)) == modifiers.end())
        modifiers.append(String(name));
}

void FileSystem::removeModifier(const char *name) {
    String *found = modifiers.find(String(name));
    if (found != modifiers.end())
        modifiers.remove(static_cast<int>(found - modifiers.begin()), 1);
}

void FileSystem::clearModifiers() {
    modifiers.clear();
}

int FileSystem::getNumModifiers() const {
    return modifiers.size();
}

const char *FileSystem::getModifier(int num) const {
    return num >= 0 && num < modifiers.size() ? modifiers[num].get() : nullptr;
}

/* Packages.
 */

int FileSystem::loadPackage(const char *name, const char *extension) {
    // Without an extension the kind comes from the name in its own case and must be exactly "vrn"
    // or "zip". addFile avoids this by lower-casing first and passing "zip" for "pak" files.
    StringStack<256> kind = extension ? StringStack<256>(extension) : extensionOf(name, 0);
    Package *package = nullptr;
    int loaded = 0;
    if (kind == "vrn") {
        PackageVrn *vrn = new PackageVrn(password.get());
        package = vrn;
        loaded = vrn->load(name);
    } else if (kind == "zip") {
        PackageZip *zip = new PackageZip(password.get());
        package = zip;
        loaded = zip->load(name);
    } else {
        Log::error("FileSystem::loadPackage(): unknown \"%s\" package\n", name);
        return 0;
    }
    if (!loaded) {
        Log::error("FileSystem::loadPackage(): can't open \"%s\" package\n", name);
        delete package;
        return 0;
    }
    return add_package(name, package);
}

int FileSystem::addPackage(const char *name, const char *extension) {
    if (!loadPackage(name, extension))
        return 0;
    // loadPackage appends its entry at the end, so the last one is the new one. Registering it
    // keeps the package alive beyond this object and across reload.
    add_extern_package(name, packages[packages.size() - 1]->package);
    return 1;
}

int FileSystem::add_package(const char *name, Package *package) {
    PackageEntry *entry = new PackageEntry{String(name), package, {}};
    Vector<String> names;
    for (int i = 0; i < package->getNumFiles(); i++)
        names.append(String(package->getFileName(i)));
    sortNames(names);
    for (const String &file : names) {
        // A refused name is logged and left out, while the package's other files stay reachable.
        if (!Package::isSafeName(file.get())) {
            Log::error("FileSystem::add_package(): \"%s\" file leaves \"%s\" package\n", file.get(),
                       name);
            continue;
        }
        entry->files.append(make_key(file.get()))->data = file;
    }
    packages.append(entry);
    return 1;
}

// The last entry takes the removed one's place, so the search order changes.
void FileSystem::remove_package(int num) {
    delete packages[num];
    // With A, B, C, removing 0 leaves C, B. Only the entry is deleted; its package is the caller's
    // concern.
    packages[num] = packages[packages.size() - 1];
    packages.remove(packages.size() - 1, 1);
}

int FileSystem::removePackage(const char *name) {
    int num = findPackage(name);
    if (num < 0)
        return 0;
    // A registered package only leaves this search list, and the next reload adds it again.
    if (find_extern_package(packages[num]->package) < 0)
        delete packages[num]->package;
    remove_package(num);
    return 1;
}

int FileSystem::reloadPackage(const char *name) {
    int num = findPackage(name);
    if (num < 0)
        return 0;
    // Adding first keeps the old entry's name valid while it is copied. The new entry stands last,
    // so remove_package moves it into the old one's place: A, B, C becomes A', B, C and the search
    // order holds.
    add_package(packages[num]->name.get(), packages[num]->package);
    remove_package(num);
    return 1;
}

int FileSystem::findPackage(const char *name) const {
    for (int i = 0; i < packages.size(); i++) {
        if (packages[i]->name == name)
            return i;
    }
    return -1;
}

int FileSystem::getNumPackages() const {
    return packages.size();
}

const char *FileSystem::getPackageName(int num) const {
    return num >= 0 && num < packages.size() ? packages[num]->name.get() : nullptr;
}

int FileSystem::getNumPackageFiles(int num) const {
    return num >= 0 && num < packages.size() ? packages[num]->files.size() : 0;
}

void FileSystem::getPackageFileNames(int num, Vector<String> &names) const {
    names.clear();
    if (num < 0 || num >= packages.size())
        return;
    for (auto it = packages[num]->files.begin(); it != packages[num]->files.end(); ++it)
        names.append(it->key);
    sortNames(names);
}

const char *FileSystem::getPackageFileName(int num, const char *name) {
    if (num < 0 || num >= packages.size() || name == nullptr || name[0] == '\0')
        return name;
    const FileIndex::Node *node = find_file(packages[num]->files, make_key(name));
    return node ? node->data.get() : name;
}

int FileSystem::isPackageFile(int num, const char *name) {
    if (num < 0 || num >= packages.size() || name == nullptr || name[0] == '\0')
        return 0;
    return find_file(packages[num]->files, make_key(name)) != nullptr;
}

void FileSystem::add_extern_package(const char *name, Package *package) {
    externPackages().append(ExternPackage{String(name), package});
}

int FileSystem::find_extern_package(const Package *package) {
    Vector<ExternPackage> &list = externPackages();
    // Compares package pointers, not names, since this decides who deletes the object.
    for (int i = 0; i < list.size(); i++) {
        if (list[i].package == package)
            return i;
    }
    return -1;
}

// Call this after the FileSystem objects using these packages are gone. With the list empty, clear
// would take such packages for its own and delete them a second time.
void FileSystem::release_extern_packages() {
    Vector<ExternPackage> &list = externPackages();
    for (ExternPackage &entry : list)
        delete entry.package;
    list.destroy();
}

/* Buffer files.
 */

int FileSystem::addBufferFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    FileIndexKey key = make_key(name);
    // One lock covers both the test and the append, so two threads cannot both add the same name.
    SpinLockGuard guard(filesystem_lock());
    if (buffers.find(key)) {
        Log::error("FileSystem::addBufferFile(): \"%s\" file is already buffered\n", key.get());
        return 0;
    }
    buffers.append(key)->data = new Buffer();
    return 1;
}

int FileSystem::removeBufferFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    FileIndexKey key = make_key(name);
    SpinLockGuard guard(filesystem_lock());
    Map<String, Buffer *>::Node *node = buffers.remove(key);
    if (node == nullptr)
        return 0;
    // An open FileBuffer keeps only a pointer to this Buffer, so files opened on the name must be
    // closed before it is removed.
    delete node->data;
    delete node;
    return 1;
}

int FileSystem::isBufferFile(const char *name) {
    if (name == nullptr || name[0] == '\0')
        return 0;
    FileIndexKey key = make_key(name);
    SpinLockGuard guard(filesystem_lock());
    return buffers.find(key) != nullptr;
}

/* Console commands.
 */

void FileSystem::info() const {
    Log::message("%d files\n", index.size());
    for (const PackageEntry *entry : packages)
        Log::message("%s %d files\n", entry->name.get(), entry->files.size());
}

void FileSystem::printFiles() const {
    FramePause pause;
    Vector<String> names;
    getFileNames(names);
    for (const String &name : names)
        Log::message("%s\n", name.get());
    for (int i = 0; i < packages.size(); i++) {
        Log::message("%s:\n", packages[i]->name.get());
        // names is reused because getPackageFileNames clears it first.
        getPackageFileNames(i, names);
        for (const String &name : names)
            Log::message("%s\n", name.get());
    }
}

void FileSystem::reload() {
    FramePause pause;
    // Old keys go before the settings are read again, as the case rule may change. Registered
    // packages return first and so are searched before those the scan finds; others come back only
    // if the scan meets them.
    clear();
    update_settings();
    for (const ExternPackage &entry : externPackages())
        add_package(entry.name.get(), entry.package);
    scanDirectory(data_path.get());
    info();
}
