// The file system on a temporary application folder: the index of the data directory with its
// link files and packages, every lookup rule and modifier, buffer files and the write path.

#include "corelib/File.h"
#include "corelib/FileInterface.h"
#include "corelib/FileSystem.h"
#include "corelib/Log.h"
#include "corelib/Package.h"
#include "corelib/PackageVrn.h"
#include "corelib/Vector.h"
#include "corelib/Xml.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/FileContents.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An application's package: fixed entries, optionally failing to select or read.
class TestPackage : public Package {
public:
    // Copies the entries, which the package serves in the given order.
    TestPackage(std::initializer_list<std::pair<std::string, std::string>> entries)
        : entries(entries) {}

    int getNumFiles() override { return static_cast<int>(entries.size()); }
    // The pointer refers to the stored string and lasts until entries changes. The index is not
    // checked.
    const char *getFileName(int num) override { return entries[num].first.c_str(); }
    // Compares names exactly, case included, so the file system has to pass the name as the
    // package lists it and not its lower-cased key.
    int selectFile(const char *name, int &size) override {
        for (const auto &entry : entries) {
            if (entry.first == name && !failSelect) {
                // Remembered for the readFile that follows. It points into entries, so the vector
                // must not change between the two calls.
                selected = &entry.second;
                size = static_cast<int>(entry.second.size());
                return 1;
            }
        }
        return 0;
    }
    int readFile(unsigned char *data, int size) override {
        // Fails after a successful select, which lets a test tell the two errors apart.
        if (failRead)
            return 0;
        // Needs a successful selectFile before it, and a size no larger than the one that call
        // returned.
        memcpy(data, selected->data(), static_cast<size_t>(size));
        return 1;
    }
    int writeFile(const char *, const unsigned char *, int) override { return 0; }

    // Public so that a test can add entries after registration and see when the index picks them
    // up.
    std::vector<std::pair<std::string, std::string>> entries;
    const std::string *selected = nullptr;
    // Makes selectFile refuse every name, including listed ones.
    bool failSelect = false;
    bool failRead = false;
};

// A test writes files and archives below root, calls init() to index them and then queries through
// open(), openedName() and lookup(). The current folder is root, so relative paths such as
// "data/a.zip" resolve there.
class FileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-filesystem-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        cwd = fs::current_path();
        fs::current_path(root);
        fs::create_directory(root + "data");
        // The variables are global and some tests change them, so each test sets all three again.
        icase().set(1);
        mmap().set(1);
        ignore().set(".svn");
    }
    void TearDown() override {
        filesystem.reset();
        // Extern packages outlive a file system, so they are released separately, after the file
        // system that may use them is gone.
        FileSystem::release_extern_packages();
        fs::current_path(cwd);
        fs::remove_all(root);
    }

    static ConsoleVariableBool &icase() {
        return consoleVariable<ConsoleVariableBool>("filesystem_icase");
    }
    static ConsoleVariableBool &mmap() {
        return consoleVariable<ConsoleVariableBool>("filesystem_mmap");
    }
    static ConsoleVariableString &ignore() {
        return consoleVariable<ConsoleVariableString>("filesystem_ignore");
    }

    // Files relative to the application folder; the text is the file's content.
    void write(const std::string &name, const std::string &text) {
        // Creates the folders on the way, because opening a stream does not.
        fs::create_directories(fs::path(root + name).parent_path());
        std::ofstream(root + name, std::ios::binary) << text;
    }

    // A ZIP archive made by the zip tool from {name, text} entries.
    void zip(const std::string &archive,
             const std::vector<std::pair<std::string, std::string>> &entries) {
        // Lies beside data/ and not in it, so these loose files stay out of the index.
        std::string staging = root + "staging/";
        for (const auto &entry : entries) {
            fs::create_directories(fs::path(staging + entry.first).parent_path());
            std::ofstream(staging + entry.first, std::ios::binary) << entry.second;
        }
        // Runs inside the staging folder so that entry names are relative to it; -D leaves out
        // entries for the folders themselves.
        ProcessResult zip =
            runProgram({"zip", "-q", "-r", "-D", root + archive, "."}, {.directory = staging});
        ASSERT_EQ(zip.status, 0) << zip.output;
        // Emptied so that the next archive does not pick up these entries.
        fs::remove_all(staging);
    }

    void vrn(const std::string &archive,
             const std::vector<std::pair<std::string, std::string>> &entries) {
        // The local package is destroyed on return, so the archive is closed before init() looks
        // for it.
        PackageVrn package("");
        ASSERT_EQ(package.create((root + archive).c_str()), 1);
        for (const auto &entry : entries) {
            const auto *data = reinterpret_cast<const unsigned char *>(entry.second.data());
            ASSERT_EQ(
                package.writeFile(entry.first.c_str(), data, static_cast<int>(entry.second.size())),
                1);
        }
    }

    // Returns the result instead of asserting it, because an empty data directory is expected to
    // give 0.
    int init() {
        filesystem = std::make_unique<FileSystem>("");
        // File and Xml go through the engine's current file system, so this one has to be made
        // current for them.
        FileSystem::set(filesystem.get());
        return filesystem->init(root.c_str(), (root + "data/").c_str());
    }

    std::string open(const char *name, const char *mode = "rb") {
        return contents(filesystem->getFile(name, mode));
    }
    // Gives the path of the opened file, which shows which candidate was chosen. The unique_ptr
    // frees the file.
    std::string openedName(const char *name, const char *mode = "rb") {
        std::unique_ptr<FileInterface> file(filesystem->getFile(name, mode));
        return file ? file->getName() : "<null>";
    }
    // A name that is not found comes back as it was given.
    std::string lookup(const char *name) { return filesystem->getFileName(name); }

    std::string root;
    fs::path cwd;
    std::unique_ptr<FileSystem> filesystem;
    LogRecorder log;
};

TEST(FileIndexKeyTest, OrdersBackwardsAndMatchesTrailingPaths) {
    // order is the sign of compare(k0, k1); match is 1 when the keys are equal or one is a
    // trailing path of the other, cut at a '/'.
    struct Case {
        const char *k0;
        const char *k1;
        int order;
        int match;
    };
    const Case cases[] = {
        {"a.txt", "b/a.txt", -1, 1},
        {"a.dds", "data/textures/a.dds", -1, 1},
        {"textures/a.dds", "data/textures/a.dds", -1, 1},
        {"s/a.dds", "textures/a.dds", -1, 0},
        {"all.dds", "data/wall.dds", -1, 0},
        {"a", "a", 0, 1},
        {"ab", "b", 1, 0},
        {"xa", "ya", -1, 0},
        {"\xc3\xa9/a", "/a", -1, 0},
        {"b-a", "b/a", -1, 0},
    };
    // Characters are compared from the end. "s/a.dds" agrees with the end of "textures/a.dds" but
    // stops inside a folder name, so there is no match. '-' (0x2d) sorts below '/' (0x2f), and the
    // byte 0xa9 sorts even before the end of a name.
    for (const Case &c : cases) {
        EXPECT_EQ(FileIndexKey::compare(c.k0, c.k1), c.order) << c.k0 << " " << c.k1;
        EXPECT_EQ(FileIndexKey::compare(c.k1, c.k0), -c.order) << c.k0 << " " << c.k1;
        // Equality here means a match, not the same text: "a.txt" equals "b/a.txt" although
        // compare orders them. Code using these keys cannot treat == as identity.
        EXPECT_EQ(FileIndexKey(c.k0) == FileIndexKey(c.k1), c.match != 0) << c.k0 << " " << c.k1;
        EXPECT_EQ(FileIndexKey(c.k0) < FileIndexKey(c.k1), c.order < 0);
    }
}

TEST_F(FileSystemTest, DirectPathsComeBeforeTheIndexWithoutModifiers) {
    write("top.txt", "app");
    write("data/top.txt", "data");
    write("data/only.txt", "data only");
    write("data/deep/x/deep.txt", "deep");
    write("data/sub/order.txt", "index");
    write("order.txt", "app order");
    ASSERT_EQ(init(), 1);
    // Both folders hold top.txt. Without modifiers the application folder is tried before the data
    // directory, and both before the index.
    EXPECT_EQ(open("top.txt"), "app");
    EXPECT_EQ(open("only.txt"), "data only");
    EXPECT_EQ(open("deep.txt"), "deep");
    // Part of the path is enough if it starts at a folder boundary; "eep.txt" below ends the same
    // way but starts inside a name.
    EXPECT_EQ(open("x/deep.txt"), "deep");
    EXPECT_EQ(open("data/deep/x/deep.txt"), "deep");
    EXPECT_EQ(open("eep.txt"), "<null>");
    EXPECT_EQ(lookup("eep.txt"), "eep.txt");
    EXPECT_EQ(open("order.txt"), "app order");
    // Any modifier puts the index first.
    filesystem->addModifier("none");
    // The direct path order.txt still exists, but the index now answers first with
    // data/sub/order.txt.
    EXPECT_EQ(open("order.txt"), "index");
    EXPECT_EQ(open("top.txt"), "data");
    EXPECT_TRUE(log.texts("we").empty());
}

TEST_F(FileSystemTest, MappingIsTriedFirstAndAnEmptyFileIsReachedThroughTheIndex) {
    write("data/empty.txt", "");
    write("data/full.txt", "full");
    ASSERT_EQ(init(), 1);
    std::unique_ptr<FileInterface> full(filesystem->getFile("full.txt", "rb"));
    ASSERT_NE(full, nullptr);
    // A mapped file takes no writes, so the 0 shows that the mapping was used.
    EXPECT_EQ(full->write("x", 1, 1), 0u);
    // A mapping of zero length is not possible, so an empty file has to be opened another way and
    // must still be found.
    std::unique_ptr<FileInterface> empty(filesystem->getFile("empty.txt", "rb"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSize(), 0);
    mmap().set(0);
    std::unique_ptr<FileInterface> plain(filesystem->getFile("full.txt", "rb+"));
    ASSERT_NE(plain, nullptr);
    // With mapping off and '+' in the mode, the same name gives a file that can be written.
    EXPECT_EQ(plain->write("F", 1, 1), 1u);
}

TEST_F(FileSystemTest, ModifiersTryVariantsInOrder) {
    // Each c file has one variant fewer than the one before: c1 has all four, c2 lacks the
    // extension form, c3 also lacks the inner directory and c4 has the plain file alone. Opening
    // them in turn shows the whole search order.
    for (int n = 1; n <= 4; n++) {
        std::string c = "c" + std::to_string(n) + ".dds";
        write("data/a/b/" + c, "plain");
        if (n <= 1)
            write("data/a/b/c1.m.dds", "extension");
        if (n <= 2)
            write("data/a/b.m/" + c, "inner directory");
        if (n <= 3)
            write("data/a.m/b/" + c, "outer directory");
    }
    write("data/textures/wall.dds", "wall");
    write("data/textures/wall.mid.dds", "wall mid");
    write("data/textures.low/wall.dds", "textures low");
    write("data/.profile", "profile");
    write("data/.m.profile", "m profile");
    ASSERT_EQ(init(), 1);
    filesystem->addModifier("m");
    EXPECT_EQ(open("a/b/c1.dds"), "extension");
    EXPECT_EQ(open("a/b/c2.dds"), "inner directory");
    EXPECT_EQ(open("a/b/c3.dds"), "outer directory");
    EXPECT_EQ(open("a/b/c4.dds"), "plain");
    // A name that begins with its dot has no stem to put a modifier after, so ".m.profile" is not
    // tried.
    EXPECT_EQ(open(".profile"), "profile");

    filesystem->clearModifiers();
    filesystem->addModifier("low");
    filesystem->addModifier("mid");
    filesystem->addModifier("low");
    // "low" was added twice and counts once, so the valid indices are 0 and 1 and index 2 gives
    // null.
    ASSERT_EQ(filesystem->getNumModifiers(), 2);
    EXPECT_STREQ(filesystem->getModifier(0), "low");
    EXPECT_EQ(filesystem->getModifier(2), nullptr);
    // Every extension form comes before any directory form.
    EXPECT_EQ(open("textures/wall.dds"), "wall mid");
    // getFileName follows the same modifier rules as getFile.
    EXPECT_EQ(lookup("textures/wall.dds"), "data/textures/wall.mid.dds");
    filesystem->removeModifier("mid");
    EXPECT_EQ(open("textures/wall.dds"), "textures low");
    // Without its modifier the variant is still an ordinary file, reachable by its full name.
    EXPECT_EQ(open("wall.mid.dds"), "wall mid");
    filesystem->removeModifier("low");
    EXPECT_EQ(filesystem->getNumModifiers(), 0);
    EXPECT_EQ(open("textures/wall.dds"), "wall");
    // Modifiers keep their case, while keys are lower-cased.
    filesystem->addModifier("MID");
    EXPECT_EQ(open("textures/wall.dds"), "wall");
}

TEST_F(FileSystemTest, CaseInsensitiveLookupsKeepTheRealCase) {
    write("data/Models/Box.MESH", "box");
    write("data/Textures/Wall.DDS", "wall");
    ASSERT_EQ(init(), 1);
    // Searching uses lower-cased keys, but the result keeps the spelling on disk, which a
    // case-sensitive disk needs to open it.
    EXPECT_EQ(lookup("models/box.mesh"), "data/Models/Box.MESH");
    EXPECT_EQ(lookup("MODELS/BOX.MESH"), "data/Models/Box.MESH");
    EXPECT_EQ(open("textures/wall.dds"), "wall");
    EXPECT_EQ(open("Textures/Wall.DDS"), "wall");
    Vector<String> names;
    filesystem->getFileNames(names);
    ASSERT_EQ(names.size(), 2);
    // This list gives the keys, so the names are in lower case, unlike getFileName's result.
    EXPECT_STREQ(names[0].get(), "data/models/box.mesh");
    EXPECT_STREQ(names[1].get(), "data/textures/wall.dds");

    icase().set(0);
    // Rebuilds the index under the new setting; from here on the spelling has to match exactly.
    filesystem->reload();
    EXPECT_EQ(filesystem->isFile("models/box.mesh"), 0);
    EXPECT_EQ(filesystem->isFile("Models/Box.MESH"), 1);
    EXPECT_EQ(open("textures/wall.dds"), "<null>");
}

TEST_F(FileSystemTest, IgnoredDirectoriesAreSkippedWithEverythingBelow) {
    // The folder name merely contains ".svn", which is enough for it to be ignored, together with
    // the folder below it.
    write("data/my.svnfiles/inner/hidden.txt", "hidden");
    write("data/.svn/entries.txt", "svn");
    write("data/scratch/skipped.txt", "scratch");
    write("data/kept.txt", "kept");
    // A comma separates the patterns. Set before init() because the scan happens there.
    ignore().set(".svn,scratch");
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(filesystem->getNumFiles(), 1);
    EXPECT_EQ(filesystem->isFile("kept.txt"), 1);
}

TEST_F(FileSystemTest, EmptyNamesAndEmptyDataDirectory) {
    // No file was written, so the index is empty and init() reports 0, but the object can still be
    // queried.
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(filesystem->getFile("", "rb"), nullptr);
    EXPECT_EQ(filesystem->getMTime(""), -1);
    EXPECT_EQ(filesystem->isFile(""), 0);
    EXPECT_EQ(filesystem->isBufferFile(""), 0);
    EXPECT_EQ(filesystem->addBufferFile(""), 0);
    const char *empty = "";
    // Compares pointers, not text: an empty name is handed back as the very argument.
    EXPECT_EQ(filesystem->getFileName(empty), empty);
    EXPECT_EQ(filesystem->getPackageName(0), nullptr);
    EXPECT_EQ(filesystem->isPackageFile(0, "a"), 0);
}

TEST_F(FileSystemTest, PackagesComeAfterTheDiskInRegistrationOrder) {
    write("data/disk.txt", "disk");
    zip("data/a.zip",
        {{"shared.txt", "a"}, {"disk.txt", "zip disk"}, {"Docs/ReadMe.TXT", "readme"}});
    zip("data/b.pak", {{"shared.txt", "b"}, {"sub/only_b.txt", "only b"}});
    vrn("data/c.vrn", {{"shared.txt", "c"}, {"vrn/only_c.txt", "only c"}});
    // The scan accepts the upper-case extension here, while a direct loadPackage call refuses it
    // further down.
    zip("data/x.PAK", {{"x.txt", "x"}});
    ASSERT_EQ(init(), 1);
    ASSERT_EQ(filesystem->getNumPackages(), 4);
    EXPECT_STREQ(filesystem->getPackageName(0), "data/a.zip");
    EXPECT_STREQ(filesystem->getPackageName(3), "data/x.PAK");
    // Counts disk files: neither the four archives nor their entries are included.
    EXPECT_EQ(filesystem->getNumFiles(), 1);
    // a.zip has a disk.txt too, but the disk index comes before the packages.
    EXPECT_EQ(open("disk.txt"), "disk");
    // Three packages hold this name, and the first registered wins.
    EXPECT_EQ(open("shared.txt"), "a");
    EXPECT_EQ(open("only_b.txt"), "only b");
    EXPECT_EQ(open("only_c.txt"), "only c");
    EXPECT_EQ(open("docs/readme.txt"), "readme");
    // A file from a package is named by its lower-cased key; getPackageFileName gives the stored
    // spelling.
    EXPECT_EQ(openedName("Docs/ReadMe.TXT"), "docs/readme.txt");
    EXPECT_EQ(open("x.txt"), "x");
    // File reaches packages through the engine's file system.
    File file;
    ASSERT_EQ(file.open("ONLY_C.TXT", "rb"), 1);
    EXPECT_STREQ(file.readLine().get(), "only c");
    file.close();
    EXPECT_EQ(open("missing.txt"), "<null>");
    EXPECT_STREQ(filesystem->getPackageFileName(0, "README.txt"), "Docs/ReadMe.TXT");
    EXPECT_EQ(filesystem->isPackageFile(1, "only_b.txt"), 1);
    EXPECT_EQ(filesystem->isPackageFile(0, "only_b.txt"), 0);
    Vector<String> names;
    filesystem->getPackageFileNames(0, names);
    ASSERT_EQ(names.size(), 3);
    EXPECT_STREQ(names[0].get(), "disk.txt");
    EXPECT_STREQ(names[1].get(), "docs/readme.txt");
    EXPECT_TRUE(log.texts("we").empty());

    // The extension test of loadPackage itself is exact.
    EXPECT_EQ(filesystem->loadPackage("data/x.PAK", nullptr), 0);
    EXPECT_TRUE(log.hasError("FileSystem::loadPackage(): unknown \"data/x.PAK\" package\n"));
    EXPECT_EQ(filesystem->loadPackage("data/missing.zip", nullptr), 0);
    EXPECT_TRUE(
        log.hasError("FileSystem::loadPackage(): can't open \"data/missing.zip\" package\n"));

    // Removing the first package moves the last into its place.
    EXPECT_EQ(filesystem->removePackage("data/x.PAK"), 1);
    // The order a, b, c turns into c, b. Indices are therefore not stable over a removal, and
    // neither is precedence: shared.txt now comes from c and not from b.
    EXPECT_EQ(filesystem->removePackage("data/a.zip"), 1);
    EXPECT_EQ(filesystem->removePackage("data/a.zip"), 0);
    EXPECT_EQ(filesystem->findPackage("data/c.vrn"), 0);
    EXPECT_EQ(open("shared.txt"), "c");
}

TEST_F(FileSystemTest, ReloadKeepsExternPackagesAndDropsScriptPackages) {
    write("data/disk.txt", "disk");
    // Both archives lie outside data/, so the scan cannot find them. Otherwise a reload would
    // bring script.zip back by itself.
    zip("extern.zip", {{"e.txt", "extern"}});
    zip("script.zip", {{"s.txt", "script"}});
    auto *early = new TestPackage({{"early.txt", "early"}});
    // Registered before a file system exists; init() picks it up, and it takes index 0.
    FileSystem::add_extern_package("early", early);
    ASSERT_EQ(init(), 1);
    // addPackage makes the package extern, so it survives a reload, while one opened with
    // loadPackage does not.
    ASSERT_EQ(filesystem->addPackage("extern.zip", nullptr), 1);
    ASSERT_EQ(filesystem->loadPackage("script.zip", nullptr), 1);
    EXPECT_EQ(open("early.txt"), "early");
    EXPECT_EQ(open("s.txt"), "script");
    EXPECT_EQ(FileSystem::find_extern_package(early), 0);

    filesystem->reload();
    EXPECT_EQ(filesystem->getNumPackages(), 2);
    EXPECT_EQ(filesystem->findPackage("early"), 0);
    EXPECT_EQ(filesystem->findPackage("extern.zip"), 1);
    EXPECT_EQ(filesystem->findPackage("script.zip"), -1);
    EXPECT_EQ(open("e.txt"), "extern");
    EXPECT_EQ(open("s.txt"), "<null>");
    // Just disk.txt is counted; package entries do not add to the number.
    EXPECT_EQ(log.texts("m").front(), "1 files\n");

    // An extern package survives its removal and the file system itself.
    EXPECT_EQ(filesystem->removePackage("early"), 1);
    EXPECT_EQ(open("early.txt"), "<null>");
    filesystem.reset();
    EXPECT_EQ(early->getNumFiles(), 1);
    // Removing "early" affected that one file system. The static registry still has the package,
    // so a new file system gets it again.
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(open("early.txt"), "early");
}

TEST_F(FileSystemTest, ReloadPackageKeepsItsPlace) {
    auto *first = new TestPackage({{"one.txt", "1"}});
    auto *second = new TestPackage({{"two.txt", "2"}});
    FileSystem::add_extern_package("first", first);
    FileSystem::add_extern_package("second", second);
    ASSERT_EQ(init(), 1);
    // Changes the package after it was indexed. The new entry stays invisible until the package is
    // reloaded.
    first->entries.push_back({"three.txt", "3"});
    EXPECT_EQ(open("three.txt"), "<null>");
    EXPECT_EQ(filesystem->reloadPackage("first"), 1);
    EXPECT_EQ(filesystem->reloadPackage("none"), 0);
    // Keeping index 0 keeps the precedence over "second".
    EXPECT_EQ(filesystem->findPackage("first"), 0);
    EXPECT_EQ(filesystem->getNumPackageFiles(0), 2);
    EXPECT_EQ(open("three.txt"), "3");
}

TEST_F(FileSystemTest, PackageFailuresEndTheSearch) {
    auto *failing = new TestPackage({{"bad.txt", "bad"}});
    FileSystem::add_extern_package("failing", failing);
    // Holds the same name behind the failing package. It must not be used as a fallback: an entry
    // that was found but cannot be delivered ends the search with null.
    FileSystem::add_extern_package("good", new TestPackage({{"bad.txt", "good"}}));
    ASSERT_EQ(init(), 1);
    failing->failRead = true;
    EXPECT_EQ(open("bad.txt"), "<null>");
    EXPECT_TRUE(log.hasError(
        "FileSystem::getFile(): can't read \"bad.txt\" file from \"failing\" package\n"));
    // failRead is still set, but selecting comes before reading, so the select error is the one
    // logged.
    failing->failSelect = true;
    EXPECT_EQ(open("bad.txt"), "<null>");
    EXPECT_TRUE(log.hasError(
        "FileSystem::getFile(): can't select \"bad.txt\" file in \"failing\" package\n"));
}

// Package entries that would stand outside their archive are never indexed.
TEST_F(FileSystemTest, UnsafePackageNamesAreSkipped) {
    FileSystem::add_extern_package(
        "app", new TestPackage({{"../evil.txt", "evil"}, {"/abs.txt", "abs"}, {"ok.txt", "ok"}}));
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(filesystem->getNumPackageFiles(0), 1);
    // Would match "../evil.txt" as a trailing path if that entry had been indexed.
    EXPECT_EQ(open("evil.txt"), "<null>");
    EXPECT_EQ(open("ok.txt"), "ok");
    EXPECT_TRUE(
        log.hasError("FileSystem::add_package(): \"../evil.txt\" file leaves \"app\" package\n"));
}

TEST_F(FileSystemTest, LinkFilesScanOnlyBelowTheirOwnDirectoryAndCutCycles) {
    write("outside/secret.txt", "secret");
    write("data/levels/common/inner/tile.txt", "tile");
    zip("data/levels/common/linked.zip", {{"linked.txt", "linked"}});
    // The lines are an empty one, a parent path, an absolute path, the link's own folder and a
    // plain subfolder. The two that leave data/levels/ are refused, "./" would read this link file
    // again and is cut as a cycle, and "common" is scanned a second time.
    write("data/levels/common.vlink", "\n../outside/\n/etc/\n./\ncommon\n");
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(filesystem->isFile("secret.txt"), 0);
    // A link file is read for its lines and is not itself part of the index.
    EXPECT_EQ(filesystem->isFile("common.vlink"), 0);
    EXPECT_EQ(lookup("tile.txt"), "data/levels/common/inner/tile.txt");
    // The scan and the link both found the package.
    EXPECT_EQ(filesystem->getNumPackages(), 2);
    EXPECT_EQ(open("linked.txt"), "linked");
    EXPECT_TRUE(log.hasError(
        "FileSystem::addFile(): \"../outside/\" link leaves \"data/levels/\" directory\n"));
    EXPECT_TRUE(
        log.hasError("FileSystem::addFile(): \"/etc/\" link leaves \"data/levels/\" directory\n"));
    EXPECT_TRUE(log.hasError(
        "FileSystem::scanDirectory(): \"data/levels/./\" directory links back into itself\n"));
}

TEST_F(FileSystemTest, IndexFailuresAreLoggedAndTheSearchGoesOn) {
    write("data/gone/vanished.txt", "disk");
    zip("data/p.zip", {{"vanished.txt", "package"}});
    ASSERT_EQ(init(), 1);
    long long time = filesystem->getMTime("vanished.txt");
    EXPECT_GT(time, 0);
    // The short name and the full path lead to the same index entry, hence the same time.
    EXPECT_EQ(filesystem->getMTime("data/gone/vanished.txt"), time);
    // Removed behind the index's back, so the entry remains but opening it fails.
    fs::remove(root + "data/gone/vanished.txt");
    // Unlike a failing package, a failing disk entry is logged and the search goes on to the
    // packages.
    EXPECT_EQ(open("vanished.txt"), "package");
    EXPECT_TRUE(
        log.hasError("FileSystem::getFile(): can't open \"data/gone/vanished.txt\" file\n"));
    // The time query does not fall back to the package, although the open above did.
    EXPECT_EQ(filesystem->getMTime("vanished.txt"), -1);
    EXPECT_TRUE(
        log.hasError("FileSystem::getMTime(): can't stat \"data/gone/vanished.txt\" file\n"));
    // A name that was never indexed gives the same -1 as a failed stat.
    EXPECT_EQ(filesystem->getMTime("nothing.txt"), -1);
}

TEST_F(FileSystemTest, WritesAreIndexedWhereTheyWereCreated) {
    write("data/saves/old.txt", "old");
    write("data/textures/wall.dds", "wall");
    // Writing needs an existing folder; "nowhere" at the end has none in either place and gives
    // null.
    fs::create_directory(root + "appdir");
    ASSERT_EQ(init(), 1);
    // An index hit is opened for writing at its own path.
    EXPECT_EQ(openedName("wall.dds", "r+b"), "data/textures/wall.dds");
    // A new file under the data directory.
    EXPECT_EQ(openedName("saves/New.txt", "wb"), root + "data/saves/New.txt");
    // The new file is indexed at once: found by its lower-cased key, returned with its real
    // spelling.
    EXPECT_EQ(lookup("new.txt"), root + "data/saves/New.txt");
    // A new file under the application folder.
    EXPECT_EQ(openedName("appdir/x.txt", "wb"), root + "appdir/x.txt");
    // Opened under an absolute path, but indexed relative to the application folder, unlike the
    // file created under data/.
    EXPECT_EQ(lookup("X.TXT"), "appdir/x.txt");
    EXPECT_TRUE(fs::exists(root + "appdir/x.txt"));
    // Appending without '+' takes the read path.
    EXPECT_EQ(openedName("nowhere/y.txt", "ab"), "<null>");
    EXPECT_EQ(openedName("nowhere/y.txt", "wb"), "<null>");
}

TEST_F(FileSystemTest, BufferFilesComeFirstInEveryMode) {
    write("top.txt", "disk");
    write("data/other.txt", "other");
    ASSERT_EQ(init(), 1);
    EXPECT_EQ(filesystem->addBufferFile("Top.txt"), 1);
    // Same key as "Top.txt", so it is refused and the existing buffer stays.
    EXPECT_EQ(filesystem->addBufferFile("top.txt"), 0);
    EXPECT_TRUE(
        log.hasError("FileSystem::addBufferFile(): \"top.txt\" file is already buffered\n"));
    EXPECT_EQ(filesystem->isBufferFile("TOP.TXT"), 1);
    // The new buffer is empty and already hides the disk file.
    EXPECT_EQ(open("top.txt"), "");
    {
        // Even a write goes to the buffer. The inner scope destroys the file object, and the text
        // must still be there for the next open.
        std::unique_ptr<FileInterface> file(filesystem->getFile("top.txt", "wb"));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->write("memory", 1, 6), 6u);
        // As stdio's: the savers that check their flush take 0 for success.
        EXPECT_EQ(file->flush(), 0);
    }
    EXPECT_EQ(open("TOP.txt"), "memory");
    ASSERT_EQ(filesystem->addBufferFile("memory.xml"), 1);
    Xml saved("node");
    // Xml saves and loads through the engine's file system, so the document passes through the
    // buffer without a disk file.
    EXPECT_EQ(saved.save("memory.xml"), 1);
    Xml loaded;
    ASSERT_EQ(loaded.load("memory.xml"), 1);
    EXPECT_STREQ(loaded.getName().get(), "node");
    // A buffer named like a disk file takes the save; the disk file stays as it was.
    write("shadow.xml", "<old/>");
    ASSERT_EQ(filesystem->addBufferFile("shadow.xml"), 1);
    EXPECT_EQ(saved.save("shadow.xml"), 1);
    ASSERT_EQ(loaded.load("shadow.xml"), 1);
    EXPECT_STREQ(loaded.getName().get(), "node");
    EXPECT_EQ(filesystem->removeBufferFile("shadow.xml"), 1);
    // Removing the buffer uncovers the disk file, with the text it had before the save.
    EXPECT_EQ(open("shadow.xml"), "<old/>");
    EXPECT_EQ(filesystem->removeBufferFile("top.txt"), 1);
    EXPECT_EQ(filesystem->removeBufferFile("top.txt"), 0);
    EXPECT_EQ(open("top.txt"), "disk");
}

TEST_F(FileSystemTest, ListingCommandsPrintKeysAndPackages) {
    write("data/Only.txt", "only");
    FileSystem::add_extern_package("pack", new TestPackage({{"B.txt", "b"}, {"a.txt", "a"}}));
    ASSERT_EQ(init(), 1);
    // Drops what init() logged, so the list below holds the output of the two commands alone.
    log.clear();
    filesystem->info();
    filesystem->printFiles();
    // The first two lines come from info(), the rest from printFiles(). Package entries appear as
    // sorted lower-cased keys, so "a.txt" stands before "b.txt" although "B.txt" was listed first.
    std::vector<std::string> expected = {"1 files\n", "pack 2 files\n", "data/only.txt\n",
                                         "pack:\n",   "a.txt\n",        "b.txt\n"};
    EXPECT_EQ(log.texts("m"), expected);
}

} // namespace
