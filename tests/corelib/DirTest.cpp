// Directory listings on a temporary tree, and the path queries and operations.

#include "corelib/Dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder, fills it with makeFile and makeDir, opens it through
// Dir and compares the collected lists with full paths built from root.
class DirTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velorin-dir-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The closing '/' lets a name be appended directly, and makes Dir list the folder itself;
        // without it the last part would be taken as a name prefix.
        root = std::string(pattern) + "/";
    }
    void TearDown() override { fs::remove_all(root); }

    // The file holds its own name as text. The temporary stream closes at the end of the
    // statement, so the file is complete before Dir looks at it.
    void makeFile(const std::string &name) { std::ofstream(root + name) << name; }
    void makeDir(const std::string &name) { fs::create_directory(root + name); }

    // Keeps Dir's own order, so the sorting tests can compare whole vectors.
    std::vector<std::string> dirs(const Dir &dir) {
        std::vector<std::string> names;
        for (int i = 0; i < dir.getNumDirs(); i++)
            names.push_back(dir.getDirName(i));
        return names;
    }
    std::vector<std::string> files(const Dir &dir) {
        std::vector<std::string> names;
        for (int i = 0; i < dir.getNumFiles(); i++)
            names.push_back(dir.getFileName(i));
        return names;
    }

    std::string root;
};

TEST_F(DirTest, ListsFullPathsOfDirectoriesAndFiles) {
    makeDir("a");
    makeFile("b.txt");
    // A file one level down, which must not show up: the listing does not descend into a/.
    makeFile("a/inner.txt");
    Dir dir;
    ASSERT_EQ(dir.open(root.c_str()), 1);
    EXPECT_EQ(dir.isOpened(), 1);
    EXPECT_EQ(std::string(dir.getName()), root);
    EXPECT_EQ(dirs(dir), std::vector<std::string>{root + "a/"});
    EXPECT_EQ(files(dir), std::vector<std::string>{root + "b.txt"});
    EXPECT_EQ(dir.close(), 1);
    EXPECT_EQ(dir.isOpened(), 0);
    EXPECT_EQ(dir.getNumDirs(), 0);
    EXPECT_EQ(dir.getNumFiles(), 0);
}

// Upper-cased comparison as on a Windows disk: '_' sorts after letters, a name before its
// extensions, and names equal but for case in byte order.
TEST_F(DirTest, SortsEachListWithoutCase) {
    // The list holds both "a" and "A", which need a disk that tells case apart. Compared in upper
    // case, "ab" precedes "a_b" because 'B' is 0x42 and '_' is 0x5f; in lower case 'b' is 0x62 and
    // the two would swap.
    for (const char *name : {"b", "ab", "Z", "a", "a_b", "A"})
        makeFile(name);
    for (const char *name : {"x-y", "x", "W", "v"})
        makeDir(name);
    // A link to a folder counts as a folder and is listed under its own name, as "link/".
    fs::create_directory_symlink(root + "x", root + "link");
    Dir dir;
    ASSERT_EQ(dir.open(root.c_str()), 1);
    std::vector<std::string> expectedFiles, expectedDirs;
    for (const char *name : {"A", "a", "ab", "a_b", "b", "Z"})
        expectedFiles.push_back(root + name);
    // "x/" stands before "x-y/" although '-' (0x2d) is below '/' (0x2f), so the added slash takes
    // no part in the comparison.
    for (const char *name : {"link/", "v/", "W/", "x/", "x-y/"})
        expectedDirs.push_back(root + name);
    EXPECT_EQ(files(dir), expectedFiles);
    EXPECT_EQ(dirs(dir), expectedDirs);
}

TEST_F(DirTest, ListsMoreEntriesThanOneGrowthStep) {
    std::vector<std::string> expected;
    for (int i = 0; i < 300; i++) {
        char name[16];
        // Three padded digits make the sorted order equal the creation order, f000 to f299, so
        // expected needs no sort of its own.
        snprintf(name, sizeof(name), "f%03d", i);
        makeFile(name);
        expected.push_back(root + name);
    }
    Dir dir;
    ASSERT_EQ(dir.open(root.c_str()), 1);
    EXPECT_EQ(files(dir), expected);
    EXPECT_EQ(dir.getNumDirs(), 0);
}

TEST_F(DirTest, ReopeningReplacesTheListing) {
    makeDir("a");
    makeFile("a/x");
    Dir dir;
    ASSERT_EQ(dir.open(root.c_str()), 1);
    // Opened again without a close; the "a/" entry of the first listing must be gone.
    ASSERT_EQ(dir.open((root + "a/").c_str()), 1);
    EXPECT_EQ(dirs(dir), std::vector<std::string>{});
    EXPECT_EQ(files(dir), std::vector<std::string>{root + "a/x"});
}

// A path without the final '/' is a pattern: the entries of its folder whose names begin with
// its last part, each appended to the path as given.
TEST_F(DirTest, PathWithoutSlashListsMatchingNamesOfItsFolder) {
    makeDir("abc");
    makeFile("abd.txt");
    makeFile("xab");
    makeFile("abc/inner");
    Dir dir;
    // The prefix is "ab": "abc" and "abd.txt" begin with it, while "xab" merely contains it. Each
    // name is added to the whole path, so "ab" plus "abc/" gives "ababc/".
    ASSERT_EQ(dir.open((root + "ab").c_str()), 1);
    EXPECT_EQ(std::string(dir.getName()), root + "ab");
    EXPECT_EQ(dirs(dir), std::vector<std::string>{root + "ababc/"});
    EXPECT_EQ(files(dir), std::vector<std::string>{root + "ababd.txt"});
    // No match counts as a failed open, and the listing opened before is dropped too.
    EXPECT_EQ(dir.open((root + "zz").c_str()), 0);
    EXPECT_EQ(dir.isOpened(), 0);
    EXPECT_EQ(dir.open(nullptr), 0);
}

TEST_F(DirTest, UnreadableFoldersFailToOpen) {
    makeFile("file");
    // One path does not exist, the other puts a '/' after a regular file, which cannot be listed
    // as a folder.
    for (std::string path : {root + "missing/", root + "file/"}) {
        Dir dir;
        EXPECT_EQ(dir.open(path.c_str()), 0) << path;
        EXPECT_EQ(dir.isOpened(), 0);
        EXPECT_EQ(dir.getNumFiles(), 0);
    }
}

TEST_F(DirTest, TypeAndTimeQueries) {
    makeDir("data");
    makeFile("file");
    fs::last_write_time(root + "file", fs::file_time_type::clock::now());
    struct Case {
        std::string path;
        int isDir;
        int isFile;
        bool hasMTime;
    } cases[] = {
        {root + "data/", 1, 0, true},   {root + "data", 1, 0, true},
        {root + "data\\", 1, 0, false}, {root + "file", 0, 1, true},
        {root + "file/", 0, 0, false},  {root + "missing", 0, 0, false},
    };
    // The "data\\" row separates the queries: isDir accepts the backslash as a separator, while
    // getMTime finds nothing there, as stat does with the same text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Dir::isDir(c.path.c_str()), c.isDir);
        EXPECT_EQ(Dir::isFile(c.path.c_str()), c.isFile);
        struct stat info;
        long long expected = stat(c.path.c_str(), &info) == 0 ? info.st_mtime : -1;
        EXPECT_EQ(Dir::getMTime(c.path.c_str()), expected);
        // Checks the table against the disk, so that a row cannot pass just because stat and
        // getMTime both failed unexpectedly.
        EXPECT_EQ(expected != -1, c.hasMTime);
    }
}

TEST_F(DirTest, CreatesRenamesAndRemoves) {
    // The path in moved lies below b, which exists once a has been renamed, so the steps depend on
    // their order.
    std::string a = root + "a", b = root + "b", file = root + "file", moved = root + "b/moved";
    EXPECT_EQ(Dir::mkdir(a.c_str()), 1);
    EXPECT_EQ(Dir::mkdir(a.c_str()), 0);
    EXPECT_EQ(Dir::rename(a.c_str(), b.c_str()), 1);
    EXPECT_EQ(Dir::isDir(a.c_str()), 0);
    EXPECT_EQ(Dir::isDir(b.c_str()), 1);
    makeFile("file");
    EXPECT_EQ(Dir::rename(file.c_str(), moved.c_str()), 1);
    // The folder still holds "moved", so neither rmdir nor remove may take it; after the file is
    // removed, rmdir succeeds.
    EXPECT_EQ(Dir::rmdir(b.c_str()), 0);
    EXPECT_EQ(Dir::remove(b.c_str()), 0);
    EXPECT_EQ(Dir::remove(moved.c_str()), 1);
    EXPECT_EQ(Dir::remove(moved.c_str()), 0);
    EXPECT_EQ(Dir::rmdir(b.c_str()), 1);
    EXPECT_EQ(Dir::rename(a.c_str(), b.c_str()), 0);
}

TEST_F(DirTest, ChangesAndReportsTheCurrentFolder) {
    std::string before = Dir::getCurrentPath();
    makeDir("here");
    ASSERT_EQ(Dir::chdir((root + "here").c_str()), 1);
    std::string now = Dir::getCurrentPath();
    // The system reports the folder with links resolved, so the expected path is made canonical in
    // case the temporary folder is reached through a link.
    EXPECT_EQ(now, fs::canonical(root + "here").string());
    EXPECT_EQ(Dir::chdir((root + "missing").c_str()), 0);
    // The current folder belongs to the whole process, so it is put back before TearDown deletes
    // the tree.
    EXPECT_EQ(Dir::chdir(before.c_str()), 1);
    EXPECT_EQ(std::string(Dir::getCurrentPath()), before);
}

TEST(DirHome, HomePathInEngineForm) {
    const char *saved = getenv("HOME");
    // Copied because the text getenv points to may change once setenv or unsetenv runs.
    std::string restore = saved ? saved : "";
    struct Case {
        const char *home;
        const char *expected;
    } cases[] = {
        {"c:\\Users\\x", "C:/Users/x"},
        {"/home/x/", "/home/x/"},
        {"/home/a\\b", "/home/a/b"},
        {nullptr, ""},
    };
    // Backslashes become '/', a drive letter is upper-cased, and a final '/' is neither added nor
    // removed. An unset HOME gives an empty string, not null.
    for (const Case &c : cases) {
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_STREQ(Dir::getHomePath(), c.expected);
    }
    // The last case leaves HOME unset, so there is nothing to restore if it was unset at the
    // start.
    if (saved)
        setenv("HOME", restore.c_str(), 1);
}

} // namespace
