// Packages: vrn archives written by the API and by the packer, ZIP archives made by the zip
// tool (plain, stored, traditionally encrypted) and by Python's zipfile, and damaged archives
// of both kinds, which must fail with a logged error and never crash or hand out wrong data.

#include "corelib/Log.h"
#include "corelib/Package.h"
#include "corelib/PackageVrn.h"
#include "corelib/PackageZip.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/Process.h"
#include "tests/support/RandomBytes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>; // entry name -> content

// A file that can't be opened gives an empty string and no error, so a missing archive shows up
// later, as a failed comparison or search in the test.
std::string readDisk(const std::string &path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Missing parent directories are made first, so an entry name such as "sub/deep/c" can serve
// directly as a path. Existing content is replaced, which lets the damage tests reuse one path for
// each variant. The temporary stream closes at the end of its statement, so the data is in the
// file before a package loads it.
void writeDisk(const std::string &path, const std::string &data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// Runs a program in dir and returns its exit status.
int run(const std::string &dir, std::vector<std::string> args) {
    return runProgram(std::move(args), {.directory = dir}).status;
}

// Finds the packer from the place of the running test program, not from the working directory:
// /b/tests/corelib/test leads to /b/tests/corelib/../../tools/packer/packer, which is
// /b/tools/packer/packer. If the link can't be read, the path is empty, rfind gives npos, npos + 1
// wraps to 0, and the result is the bare relative path.
std::string packerPath() {
    char self[4096];
    // readlink adds no terminating zero, so the path is built from the returned length.
    ssize_t size = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string path(self, size_t(size > 0 ? size : 0));
    return path.substr(0, path.rfind('/') + 1) + "../../tools/packer/packer";
}

// Selects and reads one entry; false when either step fails.
bool readEntry(Package &package, const std::string &name, std::string &data) {
    int size = -1;
    if (!package.selectFile(name.c_str(), size))
        return false;
    // readFile refuses a buffer whose size differs from the selected one, so the string gets
    // exactly the size that selectFile reported. When the read then fails, data no longer holds
    // what the caller passed in.
    data.assign(size, '\0');
    return package.readFile(reinterpret_cast<unsigned char *>(data.data()), size) == 1;
}

std::vector<std::string> listed(Package &package) {
    std::vector<std::string> names;
    for (int i = 0; i < package.getNumFiles(); i++)
        names.push_back(package.getFileName(i));
    return names;
}

// Gives the zlib stream at the default level. The buffer starts at the worst-case length,
// compress() stores the real length in the same variable, and the string is cut to it. The offsets
// computed by vrnEntryBytes() hold as long as the archive writer compresses the same data to the
// same length.
std::string zlibCompressed(const std::string &data) {
    uLongf length = compressBound(data.size());
    std::string out(length, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &length,
             reinterpret_cast<const Bytef *>(data.data()), data.size());
    out.resize(length);
    return out;
}

// Bytes one vrn entry occupies.
size_t vrnEntryBytes(const std::string &name, const std::string &data) {
    // The fixed part is 21 bytes, so an entry named "x" takes 22 bytes plus its compressed data.
    // Tests add 4 for the magic at the start of the file to get the offset where the first entry
    // ends. The password plays no part in the length.
    return 4 + name.size() + 1 + 4 + 4 + 4 + 4 + zlibCompressed(data).size();
}

// Gives each test a fresh temporary directory and removes it with all its content afterwards, so
// tests can use the same archive names without meeting each other's files.
class PackageTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velorin-package-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = std::string(pattern) + "/";
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes a vrn archive through the API, entries in the given order.
    void makeVrn(const std::string &name, const char *password,
                 const std::vector<std::pair<std::string, std::string>> &entries) {
        // The writer is local and is gone before the caller loads the archive. A failed ASSERT in
        // here leaves just this helper; the calling test still goes on to its next line.
        PackageVrn package(password);
        ASSERT_EQ(package.create((root + name).c_str()), 1);
        for (const auto &[entry, data] : entries)
            ASSERT_EQ(package.writeFile(entry.c_str(),
                                        reinterpret_cast<const unsigned char *>(data.data()),
                                        static_cast<int>(data.size())),
                      1)
                << entry;
    }

    // Every successful read must give the original bytes; returns the entries that failed.
    template <class Kind>
    int checkReads(const std::string &path, const char *password, const Files &files,
                   bool &loaded) {
        // The package is made anew for each call, so nothing carries over from one damaged archive
        // to the next. The caller learns through loaded whether the archive opened. After a failed
        // load no names are listed, and the result is then 0, so a caller has to look at both
        // values.
        Kind package(password);
        loaded = package.load(path.c_str()) == 1;
        int failed = 0;
        for (const std::string &name : listed(package)) {
            std::string data;
            auto original = files.find(name);
            if (!readEntry(package, name, data)) {
                // Damage may have changed an entry's name. Such an entry has no original to
                // compare with, so its data is not checked, and a successful read of it does not
                // count as a failure.
                failed++;
            } else if (original != files.end()) {
                EXPECT_EQ(data, original->second) << path << " " << name;
            }
        }
        return failed;
    }

    // Ends with a slash, so a path is made by simply appending a file name.
    std::string root;
};

/* vrn archives.
 */

class VrnRoundTrip : public PackageTest, public testing::WithParamInterface<const char *> {};

// The entries cover no data, short text, data that hardly compresses, a megabyte that compresses
// to very little, and a name of 1023 characters, one below the length that writeFile refuses.
TEST_P(VrnRoundTrip, ReadsEveryEntryBackInAnyOrder) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"empty.txt", ""},
        {"text/readme.txt", "A package is an archive of data files.\n"},
        {"random.bin", randomBytes(100000, 1)},
        {"zeros.bin", std::string(1 << 20, '\0')},
        {std::string(1023, 'n'), "longest name"},
    };
    makeVrn("a.vrn", GetParam(), entries);

    PackageVrn package(GetParam());
    ASSERT_EQ(package.load((root + "a.vrn").c_str()), 1);
    std::vector<std::string> names;
    for (const auto &entry : entries)
        names.push_back(entry.first);
    // The listing keeps the order in which the entries were written.
    EXPECT_EQ(listed(package), names);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < int(entries.size()); i++) {
            // The first pass reads forward, the second backward: with five entries, i = 0 picks
            // entry 0 and then entry 4. Reading backward shows that an entry can be unscrambled
            // without having read those before it, and the second pass also shows that entries can
            // be read again.
            const auto &[name, data] = entries[pass ? entries.size() - 1 - i : i];
            std::string read;
            EXPECT_TRUE(readEntry(package, name, read)) << name;
            EXPECT_EQ(read, data) << name;
        }
    }
}

// Empty, ASCII, and bytes above 127, which key the generator as negative values.
INSTANTIATE_TEST_SUITE_P(Passwords, VrnRoundTrip, testing::Values("", "secret", "p\xc3\xa4ss"));

// A wrong password is noticed by load() itself, unlike in ZIP archives, where the load succeeds
// and the entries fail. The cases include a change of case, a trailing space, no password for a
// keyed archive and a password for an archive made without one.
TEST_F(PackageTest, VrnWrongPasswordFailsToLoad) {
    makeVrn("plain.vrn", "", {{"a.txt", "alpha"}});
    makeVrn("secret.vrn", "secret", {{"a.txt", "alpha"}});
    struct Case {
        const char *archive;
        const char *password;
    } cases[] = {{"secret.vrn", ""},
                 {"secret.vrn", "secreT"},
                 {"secret.vrn", "secret "},
                 {"plain.vrn", "x"}};
    for (const Case &c : cases) {
        // The recorder is made before the package, so it is in place when load() reports its
        // error.
        LogRecorder log;
        PackageVrn package(c.password);
        EXPECT_EQ(package.load((root + c.archive).c_str()), 0) << c.archive << c.password;
        EXPECT_TRUE(log.has("PackageVrn::load(): can't load \"" + root + c.archive + "\" file\n"))
            << log.errors;
        EXPECT_EQ(package.getNumFiles(), 0);
    }
}

TEST_F(PackageTest, VrnEveryNonZeroByteIsScrambled) {
    std::string text(2000, 'a');
    makeVrn("a.vrn", "", {{"plain-name.txt", text}});
    std::string archive = readDisk(root + "a.vrn");
    // The magic is stored as it is, at the very start; the searches below look for the name and
    // for the first eight bytes of the compressed data in clear form. The password is empty here,
    // so scrambling does not depend on having one.
    EXPECT_EQ(archive.substr(0, 4), "ar03");
    EXPECT_EQ(archive.find("plain-name"), std::string::npos);
    EXPECT_EQ(archive.find(zlibCompressed(text).substr(0, 8)), std::string::npos);
}

TEST_F(PackageTest, VrnMagicAndEmptyArchives) {
    // An archive may end right after the magic; it is then valid and has no entries.
    writeDisk(root + "only-magic.vrn", "ar03");
    PackageVrn empty("");
    EXPECT_EQ(empty.load((root + "only-magic.vrn").c_str()), 1);
    EXPECT_EQ(empty.getNumFiles(), 0);

    // The magic is read as a little-endian number and logged without leading zeros: the bytes 50
    // 4b 03 04 give 0x4034b50. The two bytes of "ar", 61 72, give 0x7261, so the bytes missing
    // from a short file count as zero.
    writeDisk(root + "other.vrn", std::string("PK\x03\x04", 4) + "rest");
    writeDisk(root + "short.vrn", "ar");
    struct Case {
        const char *file;
        const char *message;
    } cases[] = {
        {"other.vrn", "PackageVrn::load(): wrong magic 0x4034b50 in \""},
        {"short.vrn", "PackageVrn::load(): wrong magic 0x7261 in \""},
        {"missing.vrn", "PackageVrn::load() can't open \""},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        PackageVrn package("");
        EXPECT_EQ(package.load((root + c.file).c_str()), 0);
        EXPECT_TRUE(log.has(std::string(c.message) + root + c.file)) << log.errors;
    }
}

// The generator advances by a count of steps that depends on name lengths only, so an entry
// of another archive with the same history can be spliced in: here a second "x".
TEST_F(PackageTest, VrnLaterEqualNameTakesTheLookup) {
    // Both archives hold the same data in the same places and differ only in which name comes
    // first. The names are equally long, so the first entry ends at the same offset in both. The
    // splice takes x with "first" from one and x with "second content" from the other. writeFile()
    // refuses a name that is already defined, so the API can't make such an archive directly.
    std::string first = "first", second = "second content";
    makeVrn("xy.vrn", "", {{"x", first}, {"y", second}});
    makeVrn("yx.vrn", "", {{"y", first}, {"x", second}});
    size_t split = 4 + vrnEntryBytes("x", first);
    std::string spliced =
        readDisk(root + "xy.vrn").substr(0, split) + readDisk(root + "yx.vrn").substr(split);
    writeDisk(root + "xx.vrn", spliced);

    PackageVrn package("");
    ASSERT_EQ(package.load((root + "xx.vrn").c_str()), 1);
    // Both entries stay in the listing; the lookup by name reaches the later one.
    EXPECT_EQ(listed(package), (std::vector<std::string>{"x", "x"}));
    std::string data;
    EXPECT_TRUE(readEntry(package, "x", data));
    EXPECT_EQ(data, second);
}

TEST_F(PackageTest, VrnWriteAndReadRefusals) {
    PackageVrn writer("");
    ASSERT_EQ(writer.create((root + "w.vrn").c_str()), 1);
    const unsigned char byte = 'b';
    struct Case {
        std::string name;
        const char *message;
    } cases[] = {
        {"dup.txt", "PackageVrn::writeFile(): file is already defined\n"},
        {std::string(1024, 'n'), "PackageVrn::write_string(): can't write string\n"},
        {"../escape.txt", "PackageVrn::writeFile(): unsafe file name\n"},
        {"/etc/absolute", "PackageVrn::writeFile(): unsafe file name\n"},
    };
    // This entry must be written before the loop, since the first case expects its name to be
    // taken already.
    ASSERT_EQ(writer.writeFile("dup.txt", &byte, 1), 1);
    for (const Case &c : cases) {
        LogRecorder log;
        EXPECT_EQ(writer.writeFile(c.name.c_str(), &byte, 1), 0);
        // The two messages are expected back to back: first the precise reason, then the general
        // one from writeFile() that names the file.
        EXPECT_TRUE(log.has(c.message + std::string("PackageVrn::writeFile(): can't write \"")))
            << log.errors;
    }
    // A write that succeeds after four refused ones shows that a refusal does not spoil the writer
    // for later entries.
    ASSERT_EQ(writer.writeFile("last.txt", &byte, 1), 1);
    writer.reset();

    // Refusals left nothing behind: the archive holds exactly the accepted entries.
    PackageVrn reader("");
    ASSERT_EQ(reader.load((root + "w.vrn").c_str()), 1);
    EXPECT_EQ(listed(reader), (std::vector<std::string>{"dup.txt", "last.txt"}));
    LogRecorder log;
    // The value 7 marks the buffer, so the check further down can tell that a refused read has not
    // touched it.
    unsigned char buffer[2] = {7, 7};
    // This read must come before the first successful selectFile(), or there would be a selected
    // entry.
    EXPECT_EQ(reader.readFile(buffer, 1), 0);
    EXPECT_TRUE(log.has("PackageVrn::readFile(): no file is selected\n"));
    int size = 0;
    // Names are matched with their case, so "DUP.TXT" does not find "dup.txt".
    EXPECT_EQ(reader.selectFile("DUP.TXT", size), 0);
    EXPECT_TRUE(log.has("PackageVrn::selectFile(): can't find \"DUP.TXT\" file\n"));
    ASSERT_EQ(reader.selectFile("dup.txt", size), 1);
    EXPECT_EQ(reader.readFile(buffer, 2), 0);
    EXPECT_TRUE(log.has("PackageFile::readFile(): bad buffer size\n"
                        "PackageVrn::readFile(): can't read \"dup.txt\" file\n"));
    EXPECT_EQ(buffer[0], 7);
    // A package opened with load() takes no new entries.
    EXPECT_EQ(reader.writeFile("new.txt", &byte, 1), 0);
}

TEST_F(PackageTest, VrnFlippedDataByteFailsThatEntryOnly) {
    std::string a = randomBytes(3000, 2), b = "second", c = std::string(5000, 'c');
    makeVrn("a.vrn", "key", {{"a", a}, {"b", b}, {"c", c}});
    std::string archive = readDisk(root + "a.vrn");
    size_t endOfA = 4 + vrnEntryBytes("a", a);
    // The last part of an entry is its compressed data, and 3000 random bytes give far more than
    // ten bytes of it. The tenth byte from the end is therefore data, not a name or a size, and
    // the archive still loads; the damage comes to light when the entry is read.
    archive[endOfA - 10] ^= 0x20;
    writeDisk(root + "flipped.vrn", archive);

    PackageVrn package("key");
    ASSERT_EQ(package.load((root + "flipped.vrn").c_str()), 1);
    LogRecorder log;
    std::string data;
    EXPECT_FALSE(readEntry(package, "a", data));
    EXPECT_TRUE(log.has("PackageVrn::read_data(): CRC error\n"
                        "PackageVrn::readFile(): can't read \"a\" file\n"))
        << log.errors;
    // The entries behind the damaged one still read correctly, so their unscrambling does not
    // depend on the bytes of the data before them.
    EXPECT_TRUE(readEntry(package, "b", data));
    EXPECT_EQ(data, b);
    EXPECT_TRUE(readEntry(package, "c", data));
    EXPECT_EQ(data, c);
}

// Every single flipped byte and every truncation of a small archive: a load either fails or
// lists entries that read back exactly or fail. Flips in the size fields make absurd sizes,
// which must be refused before anything is allocated for them.
TEST_F(PackageTest, VrnDamagedArchivesNeverCrashOrLie) {
    Files files = {{"a.txt", "alpha alpha alpha"}, {"b.bin", randomBytes(60, 3)}, {"c", ""}};
    makeVrn("good.vrn", "pw", {{"a.txt", files["a.txt"]}, {"b.bin", files["b.bin"]}, {"c", ""}});
    std::string good = readDisk(root + "good.vrn");
    std::string path = root + "bad.vrn";
    LogRecorder log;
    // The loop begins behind the four bytes of the magic, which have a test of their own.
    for (size_t i = 4; i < good.size(); i++) {
        // The first mask changes just the lowest bit, the second all eight, so a size field sees
        // both tiny and large changes.
        for (unsigned char mask : {0x01, 0xff}) {
            std::string bad = good;
            bad[i] ^= mask;
            writeDisk(path, bad);
            bool loaded = false;
            int failed = checkReads<PackageVrn>(path, "pw", files, loaded);
            // No flipped byte may pass unnoticed: either the load fails or at least one listed
            // entry fails to read.
            EXPECT_TRUE(!loaded || failed > 0) << "flip at " << i;
        }
    }
    // Cuts at an entry's end leave a shorter valid archive.
    size_t afterA = 4 + vrnEntryBytes("a.txt", files["a.txt"]);
    // These are the lengths behind the magic, behind "a.txt" and behind "b.bin". The full length
    // is not among them because the loop stops one byte short of it.
    std::vector<size_t> ends = {4, afterA, afterA + vrnEntryBytes("b.bin", files["b.bin"])};
    for (size_t length = 0; length < good.size(); length++) {
        writeDisk(path, good.substr(0, length));
        bool loaded = false;
        // No entry may fail to read at any cut: a cut inside an entry makes the whole load fail
        // and lists nothing, while a cut at an entry's end leaves complete entries.
        EXPECT_EQ(checkReads<PackageVrn>(path, "pw", files, loaded), 0) << length;
        EXPECT_EQ(loaded, std::find(ends.begin(), ends.end(), length) != ends.end()) << length;
    }
    // The seeds are fixed, so a failure can be repeated. The correct magic lets the random bytes
    // get as far as the reading of entries.
    for (unsigned seed = 0; seed < 50; seed++) {
        writeDisk(path, "ar03" + randomBytes(200, seed));
        bool loaded = false;
        checkReads<PackageVrn>(path, "", files, loaded);
        EXPECT_FALSE(loaded);
    }
}

TEST_F(PackageTest, PackerBuildsAndListsArchives) {
    Files files = {{"a.txt", "alpha"}, {"sub/b.bin", randomBytes(5000, 4)}, {"sub/deep/c", ""}};
    for (const auto &[name, data] : files)
        writeDisk(root + "tree/" + name, data);
    writeDisk(root + "single.txt", "single");
    std::string packer = packerPath();
    ASSERT_TRUE(fs::exists(packer)) << packer;
    EXPECT_EQ(run(root, {packer, "-p", "pw", "create", "out.vrn", "tree", "single.txt"}), 0);
    EXPECT_EQ(run(root, {packer, "-p", "pw", "list", "out.vrn"}), 0);
    // The exit codes differ by cause: 1 when the archive can't be read, here for want of the
    // password, and 2 when the arguments are incomplete.
    EXPECT_EQ(run(root, {packer, "list", "out.vrn"}), 1);
    EXPECT_EQ(run(root, {packer, "create"}), 2);

    // Added after the tree was written, because this file lies beside the tree and not in it.
    files["single.txt"] = "single";
    PackageVrn package("pw");
    ASSERT_EQ(package.load((root + "out.vrn").c_str()), 1);
    // Files from a directory are named relative to it, without "tree/", and come in sorted order.
    // The arguments themselves keep their order, so "single.txt" is last.
    EXPECT_EQ(listed(package),
              (std::vector<std::string>{"a.txt", "sub/b.bin", "sub/deep/c", "single.txt"}));
    for (const auto &[name, data] : files) {
        std::string read;
        EXPECT_TRUE(readEntry(package, name, read)) << name;
        EXPECT_EQ(read, data) << name;
    }
}

// Two dots are refused just when they form a whole path component: "a/.." fails, while "..a/b.."
// and "a/.../b" pass. A backslash separates components like a slash does, a leading separator of
// either kind is refused, and so is a drive letter, even without a slash behind it. The empty name
// passes.
TEST(Package, SafeNames) {
    struct Case {
        const char *name;
        int safe;
    } cases[] = {
        {"a.txt", 1},     {"dir/sub/a.txt", 1}, {"dir/", 1},
        {"..a/b..", 1},   {"a/.../b", 1},       {"", 1},
        {"..", 0},        {"../a", 0},          {"a/../../b", 0},
        {"a/..", 0},      {"a\\..\\b", 0},      {"/etc/passwd", 0},
        {"\\windows", 0}, {"C:/x", 0},          {"c:relative", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Package::isSafeName(c.name), c.safe) << c.name;
}

/* ZIP archives.
 */

class ZipTest : public PackageTest {
protected:
    void SetUp() override {
        // The base class must go first, as it makes the directory that root names and the source
        // files go into.
        PackageTest::SetUp();
        files = {
            {"a.txt", std::string(3000, 'a') + "tail"},
            {"Case.TXT", "upper case name"},
            {"data/random.bin", randomBytes(70000, 5)},
            {"data/text.txt", "a package is an archive of data files\n"},
            {"empty.txt", ""},
        };
        for (const auto &[name, data] : files)
            writeDisk(root + "src/" + name, data);
    }

    // Runs zip in the source tree with the given options, making root + archive.
    void zip(const std::string &archive, std::vector<std::string> options) {
        // zip runs inside the source tree and packs ".", so entry names match the keys of files,
        // with no "src/" in front. The archive is given by its full path and lies outside the
        // tree, so it is not among the files being packed.
        std::vector<std::string> args = {"zip", "-q", "-r"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(root + archive);
        args.push_back(".");
        ASSERT_EQ(run(root + "src", args), 0) << archive;
    }

    // What the archives must contain. The tests compare with this map and not with the files on
    // disk.
    Files files;
};

// The password here is the one given to the reader. The one the archive is made with stands in
// options, so the two can differ, as they do in PlainWithPassword.
struct ZipCase {
    const char *name;
    const char *options; // zip options, space-separated
    const char *password;
};

// gtest finds this overload through the type's namespace. Without it the parameter would be
// printed as raw bytes, which hold pointer values and mean nothing to a reader.
void PrintTo(const ZipCase &c, std::ostream *out) {
    *out << c.name;
}

class ZipReads : public ZipTest, public testing::WithParamInterface<ZipCase> {};

TEST_P(ZipReads, EveryEntryWithTheRightPassword) {
    std::istringstream words(GetParam().options);
    // Splitting at white space turns "-0 -P secret" into three arguments. Empty options give an
    // empty list, not one empty argument, which zip would take for a file name.
    std::vector<std::string> options{std::istream_iterator<std::string>(words),
                                     std::istream_iterator<std::string>()};
    zip("a.zip", options);
    for (const char *extension : {"a.zip", "a.pak"}) {
        // The comparison needs a std::string, since comparing two char pointers would compare
        // addresses. The copy is made on the second turn and shows that the same archive also
        // loads under the .pak extension.
        if (std::string(extension) == "a.pak")
            fs::copy_file(root + "a.zip", root + "a.pak");
        PackageZip package(GetParam().password);
        ASSERT_EQ(package.load((root + extension).c_str()), 1);
        std::vector<std::string> names = listed(package);
        // zip stores the files in the order in which the directory lists them, which is not fixed.
        // After sorting, capitals come before small letters, so "Case.TXT" is first.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Case.TXT", "a.txt", "data/", "data/random.bin",
                                                   "data/text.txt", "empty.txt"}));
        for (const auto &[name, data] : files) {
            std::string read;
            EXPECT_TRUE(readEntry(package, name, read)) << name;
            EXPECT_EQ(read, data) << name;
        }
        int size = -1;
        // zip -r also stores the directory itself. Such an entry can be selected like a file of
        // size 0, and reading it succeeds with a null buffer.
        EXPECT_EQ(package.selectFile("data/", size), 1);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(package.readFile(nullptr, 0), 1);
        LogRecorder log;
        EXPECT_EQ(package.selectFile("case.txt", size), 0);
        EXPECT_TRUE(log.has("PackageZip::selectFile(): can't find \"case.txt\" file\n"));
        // ZIP packages can be read but not written.
        EXPECT_EQ(package.writeFile("new.txt", nullptr, 0), 0);
    }
}

// A password on a plain archive must not stop its entries from opening.
INSTANTIATE_TEST_SUITE_P(
    Archives, ZipReads,
    testing::Values(ZipCase{"Plain", "", ""}, ZipCase{"PlainWithPassword", "", "unused"},
                    ZipCase{"Stored", "-0", ""}, ZipCase{"Encrypted", "-P secret", "secret"},
                    ZipCase{"StoredEncrypted", "-0 -P secret", "secret"},
                    ZipCase{"EncryptedHighBytes", "-P p\xc3\xa4ss", "p\xc3\xa4ss"}),
    [](const testing::TestParamInfo<ZipCase> &info) { return std::string(info.param.name); });

TEST_F(ZipTest, WrongPasswordNeverReadsEncryptedEntries) {
    zip("deflated.zip", {"-P", "secret"});
    zip("stored.zip", {"-0", "-P", "secret"});
    for (const char *archive : {"deflated.zip", "stored.zip"}) {
        for (const char *password : {"", "wrong", "Secret", "secret1"}) {
            LogRecorder log;
            PackageZip package(password);
            // The directory of a ZIP archive is not encrypted, so loading and listing work with
            // any password.
            ASSERT_EQ(package.load((root + archive).c_str()), 1);
            // The password check compares one byte, so one entry in 256 passes it. An empty
            // entry then reads, correctly, as empty; any other fails its checksum.
            for (const auto &[name, data] : files) {
                std::string read;
                if (readEntry(package, name, read)) {
                    EXPECT_TRUE(data.empty() && read.empty()) << archive << password << name;
                }
            }
            // "a.txt" is not empty, so it has to fail in one of two ways: the password check
            // refuses it when it is selected, or it passes that check by chance and then fails
            // while being read.
            EXPECT_TRUE(log.has("PackageZip::selectFile(): can't open \"a.txt\" file\n") ||
                        log.has("PackageZip::readFile(): can't read file\n"))
                << log.errors;
        }
    }
}

TEST_F(ZipTest, ReadNeedsTheSelectedSize) {
    zip("a.zip", {"-P", "secret"});
    PackageZip package("secret");
    ASSERT_EQ(package.load((root + "a.zip").c_str()), 1);
    int size = 0;
    ASSERT_EQ(package.selectFile("a.txt", size), 1);
    // One byte more than the entry needs, so that the read with the larger size stays within the
    // buffer even if it were carried out.
    std::string data(size + 1, '\0');
    LogRecorder log;
    EXPECT_EQ(package.readFile(reinterpret_cast<unsigned char *>(data.data()), size + 1), 0);
    EXPECT_EQ(package.readFile(reinterpret_cast<unsigned char *>(data.data()), size - 1), 0);
    // The whole log is compared, so each refused read must report exactly one error.
    EXPECT_EQ(log.errors, "PackageZip::readFile(): can't read file\n"
                          "PackageZip::readFile(): can't read file\n");
    // The entry stays open for the right size.
    EXPECT_EQ(package.readFile(reinterpret_cast<unsigned char *>(data.data()), size), 1);
    EXPECT_EQ(data.substr(0, size), files["a.txt"]);
    // The successful read has used up the selection, so a second read without a new selectFile()
    // fails.
    EXPECT_EQ(package.readFile(reinterpret_cast<unsigned char *>(data.data()), size), 0);
}

TEST_F(ZipTest, UnsafeNamesAreLeftOut) {
    // ZipInfo keeps each name as it is given, including "../" and a leading slash. The content of
    // each entry is its own name, which is what the last check compares with.
    std::string script = "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                         "    for name in sys.argv[2:]:\n"
                         "        z.writestr(zipfile.ZipInfo(name), name)\n";
    ASSERT_EQ(run(root, {"python3", "-c", script, "names.zip", "good.txt", "../up.txt", "/abs.txt",
                         "in/../../out.txt", "in/ok..txt"}),
              0);
    LogRecorder log;
    PackageZip package("");
    ASSERT_EQ(package.load((root + "names.zip").c_str()), 1);
    // An unsafe name costs just its own entry: the load succeeds, logs the name and keeps the
    // others.
    EXPECT_EQ(listed(package), (std::vector<std::string>{"good.txt", "in/ok..txt"}));
    EXPECT_TRUE(log.has("PackageZip::load(): unsafe file name \"../up.txt\" in \"")) << log.errors;
    std::string data;
    EXPECT_TRUE(readEntry(package, "in/ok..txt", data));
    EXPECT_EQ(data, "in/ok..txt");
}

TEST_F(ZipTest, MissingAndEmptyArchives) {
    LogRecorder log;
    PackageZip missing("");
    EXPECT_EQ(missing.load((root + "missing.zip").c_str()), 0);
    EXPECT_TRUE(log.has("PackageZip::load() can't open \"" + root + "missing.zip\" file\n"));
    // An end record alone, behind a stub: an archive without entries. (minizip cannot find an
    // end record at offset 0, so the bare 22-byte empty archive does not open.)
    writeDisk(root + "empty.zip", "stub" + std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    PackageZip empty("");
    EXPECT_EQ(empty.load((root + "empty.zip").c_str()), 1);
    EXPECT_EQ(empty.getNumFiles(), 0);
}

// Offsets of fields in the first central directory record.
size_t centralRecord(const std::string &archive) {
    return archive.find(std::string("PK\x01\x02", 4));
}

// Overwrites four bytes in little-endian order, as ZIP fields are stored: 20000000, which is
// 0x01312d00, becomes 00 2d 31 01. The string keeps its length, so the other offsets stay valid.
void putInt(std::string &archive, size_t at, unsigned int value) {
    for (int i = 0; i < 4; i++)
        archive[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(ZipTest, AbsurdSizesAreRefusedBeforeReading) {
    zip("a.zip", {"-P", "secret"});
    std::string good = readDisk(root + "a.zip");
    size_t record = centralRecord(good);
    ASSERT_NE(record, std::string::npos);
    // A central directory record has 46 fixed bytes, followed by the name, whose length is at
    // offset 28. Reading the low byte of that length is enough for these short names; the mask
    // keeps a byte above 127 from turning negative.
    std::string first(good.substr(record + 46, good[record + 28] & 0xff));
    // The values cover a size just below the largest int, one that does not fit an int, and one
    // that fits easily but is still wrong for the entry.
    struct Case {
        size_t field; // 20 compressed size, 24 uncompressed size
        unsigned int value;
    } cases[] = {{24, 0x7ffffff0u}, {24, 0xffffffffu}, {20, 0x7ffffff0u}, {24, 20000000u}};
    for (const Case &c : cases) {
        std::string bad = good;
        putInt(bad, record + c.field, c.value);
        writeDisk(root + "bad.zip", bad);
        LogRecorder log;
        PackageZip package("secret");
        int size = -1;
        // The load may already refuse the archive, which is fine too. If it succeeds, selectFile()
        // must refuse the entry, so that the caller never gets a size to allocate.
        if (package.load((root + "bad.zip").c_str()) == 1) {
            EXPECT_EQ(package.selectFile(first.c_str(), size), 0) << c.field << " " << c.value;
            EXPECT_TRUE(
                log.has("PackageZip::selectFile(): can't get \"" + first + "\" file info\n"))
                << log.errors;
        }
    }
}

// Every flipped byte and every truncation of a small archive, plain and encrypted: loads and
// reads may fail, but whatever reads must be the original data.
TEST_F(ZipTest, DamagedArchivesNeverCrashOrLie) {
    Files small = {{"a.txt", "alpha alpha alpha alpha"}, {"b.txt", "beta"}};
    for (const auto &[name, data] : small)
        writeDisk(root + "small/" + name, data);
    struct Case {
        const char *archive;
        const char *password;
        std::vector<std::string> options;
    } cases[] = {{"plain.zip", "", {}}, {"secret.zip", "secret", {"-P", "secret"}}};
    // One recorder for the whole test takes in the errors that the many damaged archives are bound
    // to cause; their text is not checked.
    LogRecorder log;
    for (const Case &c : cases) {
        std::vector<std::string> args = {"zip", "-q", "-r"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {root + c.archive, "."});
        ASSERT_EQ(run(root + "small", args), 0);
        std::string good = readDisk(root + c.archive);
        std::string path = root + "bad.zip";
        int failures = 0;
        for (size_t i = 0; i < good.size(); i++) {
            std::string bad = good;
            // The mask changes two bits of the byte. Not each flip is required to be noticed,
            // unlike with vrn, because a ZIP archive has fields, such as time stamps, that don't
            // affect the data.
            bad[i] ^= 0x41;
            writeDisk(path, bad);
            bool loaded = false;
            failures += checkReads<PackageZip>(path, c.password, small, loaded) + !loaded;
        }
        EXPECT_GT(failures, 0);
        for (size_t length = 0; length < good.size(); length++) {
            writeDisk(path, good.substr(0, length));
            bool loaded = false;
            // The number of failed entries does not matter here. What counts is the comparison
            // inside checkReads(), which fails the test if an entry reads successfully with wrong
            // content.
            checkReads<PackageZip>(path, c.password, small, loaded);
        }
    }
}

} // namespace
