// The file system's background loader, driven one pass at a time on the test's thread, and its
// cache of whole files: selection order, the memory cap and eviction, failed reads, duplicate
// requests and the hand-over to getFile.

#include "corelib/FileInterface.h"
#include "corelib/FileSystem.h"
#include "corelib/Log.h"
#include "corelib/PackageVrn.h"
#include "tests/support/ConsoleVariables.h"
#include "tests/support/FileContents.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Returns a reference to the registered variable, so set() changes the cap at once. The eviction
// test below counts it in MiB.
ConsoleVariable<int> &memoryLimit() {
    return consoleVariable<ConsoleVariable<int>>("filesystem_memory");
}

// The loader as the engine's service threads would register it, without their thread: the
// test runs the passes itself and sets the frame number.
struct FrameLoader : FileSystemLoader {
    // The lock belongs to this object, so the loader has to outlive the file system that is using
    // it.
    SpinLock &getLoaderLock() override { return lock; }
    // There is no thread to stop; a pass happens when a test calls process().
    void stopLoader() override {}
    int getFrame() const override { return frame; }

    SpinLock lock;
    // Set by hand. Requests and loaded blocks are stamped with it, and their age is measured
    // against it.
    int frame = 0;
};

// The usual order in a test is write() the files, init() to index them, queue() the requests and
// then process() or drain(). A file written before init is in the index, which loadFile requires.
class FileSystemLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "velorin-loader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        cwd = fs::current_path();
        // Relative paths resolve against the temporary root while a test runs; TearDown goes back
        // before deleting it.
        fs::current_path(root);
        fs::create_directory(root + "data");
        // Registered before init() creates the file system, so the loader is in place from its
        // first request.
        FileSystem::setLoader(&loader);
        memoryLimit().set(64);
        consoleVariable<ConsoleVariableBool>("filesystem_icase").set(1);
    }
    void TearDown() override {
        // The file system goes first, while its loader and the loader's lock are still registered.
        filesystem.reset();
        FileSystem::setLoader(nullptr);
        // Console variables outlive the test, so the cap lowered by the eviction tests is put back
        // for whatever runs next.
        memoryLimit().set(64);
        fs::current_path(cwd);
        fs::remove_all(root);
    }

    void write(const std::string &name, const std::string &text) {
        std::ofstream(root + "data/" + name, std::ios::binary) << text;
    }
    void init() {
        filesystem = std::make_unique<FileSystem>("");
        ASSERT_EQ(filesystem->init(root.c_str(), (root + "data/").c_str()), 1);
    }
    // Sets the frame before the request, so the entry carries that stamp. The loader stays at this
    // frame until something changes it.
    void queue(const char *name, int frame, int priority = 0, float weight = 0.0f) {
        loader.frame = frame;
        ASSERT_EQ(filesystem->loadFile(name, priority, weight), 1) << name;
    }
    std::string open(const char *name) { return contents(filesystem->getFile(name, "rb")); }

    // Runs loader passes until the queue is empty; the names in the order they were read.
    std::vector<std::string> drain(const std::vector<std::string> &names) {
        std::vector<std::string> order;
        // One pass per name is enough because a pass reads at most one file. validateFile does not
        // consume the block, so a name stays valid in later passes and the find keeps it from
        // being added twice.
        for (size_t pass = 0; pass < names.size(); pass++) {
            filesystem->process();
            for (const std::string &name : names) {
                if (filesystem->validateFile(name.c_str()) &&
                    std::find(order.begin(), order.end(), name) == order.end())
                    order.push_back(name);
            }
        }
        return order;
    }

    std::string root;
    fs::path cwd;
    FrameLoader loader;
    std::unique_ptr<FileSystem> filesystem;
    LogRecorder log;
};

// Three requests and the order in which the passes should read them.
struct OrderCase {
    // Also the suffix of the generated test name, so it must consist of letters, digits or
    // underscores.
    const char *title;
    struct Entry {
        const char *name;
        int frame;
        int priority;
        float weight;
    } entries[3];
    // Name passed to forceFile after all three are queued, or null for none.
    const char *forced;
    const char *order[3];
};

// Found by GoogleTest through the argument's type; without it a failing case would be shown as raw
// bytes.
void PrintTo(const OrderCase &c, std::ostream *os) {
    *os << c.title;
}

class FileSystemLoaderOrderTest : public FileSystemLoaderTest,
                                  public testing::WithParamInterface<OrderCase> {};

TEST_P(FileSystemLoaderOrderTest, ReadsInSelectionOrder) {
    const OrderCase &c = GetParam();
    std::vector<std::string> names;
    for (const OrderCase::Entry &entry : c.entries) {
        write(entry.name, std::string("content of ") + entry.name);
        names.push_back(entry.name);
    }
    init();
    // All three are queued before the first pass, so each selection is made among every file still
    // waiting.
    for (const OrderCase::Entry &entry : c.entries)
        queue(entry.name, entry.frame, entry.priority, entry.weight);
    // Later than all stamps in the table, so the ages are positive: stamps 10 and 12 give 10 and
    // 8.
    loader.frame = 20;
    if (c.forced) {
        EXPECT_EQ(filesystem->forceFile(c.forced), 1);
    }
    // In BestsFollowSkippedEntries, once "a" has been read, "b" sets the best priority to 5 and
    // "c" with 3 fails again, so "b" is read before "c" despite the older stamp of "c".
    EXPECT_EQ(drain(names), std::vector<std::string>(c.order, c.order + 3));
    for (const std::string &name : names) {
        EXPECT_EQ(open(name.c_str()), "content of " + name);
        EXPECT_EQ(filesystem->validateFile(name.c_str()), 0) << "the open takes the block";
    }
    EXPECT_TRUE(log.texts("we").empty());
}

// Of equal entries the later key wins; an older stamp beats a newer one; then the weight.
const OrderCase orderCases[] = {
    {"OlderFrameThenLaterKey",
     {{"a", 10, 0, 1.0f}, {"b", 10, 0, 1.0f}, {"c", 12, 0, 1.0f}},
     nullptr,
     {"b", "a", "c"}},
    {"ForcedFirstWhateverItsPriority",
     {{"a", 10, 7, 1.0f}, {"b", 10, 7, 1.0f}, {"c", 12, 0, 1.0f}},
     "c",
     {"c", "b", "a"}},
    {"HighestPriority",
     {{"a", 10, 0, 1.0f}, {"b", 10, 5, 1.0f}, {"c", 10, 3, 1.0f}},
     nullptr,
     {"b", "c", "a"}},
    {"HighestWeight",
     {{"a", 10, 0, 1.0f}, {"b", 10, 0, 3.0f}, {"c", 10, 0, 2.0f}},
     nullptr,
     {"b", "c", "a"}},
    // The bests follow the passing tests step by step: b raises the best priority to 5 but is
    // skipped for its newer stamp, so c (priority 3) fails against 5 although it beats a.
    {"BestsFollowSkippedEntries",
     {{"a", 10, 0, 1.0f}, {"b", 11, 5, 1.0f}, {"c", 9, 3, 1.0f}},
     nullptr,
     {"a", "b", "c"}},
};

INSTANTIATE_TEST_SUITE_P(Orders, FileSystemLoaderOrderTest, testing::ValuesIn(orderCases),
                         [](const testing::TestParamInfo<OrderCase> &info) {
                             // Names each test after its title instead of its index.
                             return std::string(info.param.title);
                         });

TEST_F(FileSystemLoaderTest, CheckFileRefreshesTheStamp) {
    write("a", "a");
    write("b", "b");
    init();
    queue("a", 5);
    queue("b", 7);
    loader.frame = 9;
    // Moves the stamp of "a" from 5 to 9. Now "b" with 7 is the older and is read first; without
    // the refresh "a" would lead.
    EXPECT_EQ(filesystem->checkFile("a"), 1);
    EXPECT_EQ(drain({"a", "b"}), (std::vector<std::string>{"b", "a"}));
}

TEST_F(FileSystemLoaderTest, DuplicateRequestsAreRefusedUntilTheOpenTakesTheFile) {
    write("Tex.dds", "texture");
    init();
    queue("tex.dds", 1);
    // Another spelling of the same key: the warning shows it in lower case.
    EXPECT_EQ(filesystem->loadFile("TEX.DDS", 0, 0.0f), 0);
    filesystem->process();
    EXPECT_EQ(filesystem->loadFile("tex.dds", 0, 0.0f), 0);
    EXPECT_EQ(log.texts("we"), (std::vector<std::string>{
                              "FileSystem::loadFile(): \"tex.dds\" file is already queued\n",
                              "FileSystem::loadFile(): \"tex.dds\" file is already loaded\n"}));
    // checkFile answers 1 for a loaded file as well as for a queued one; the open that takes the
    // block ends that.
    EXPECT_EQ(filesystem->checkFile("tex.dds"), 1);
    EXPECT_EQ(open("Tex.dds"), "texture");
    EXPECT_EQ(filesystem->checkFile("tex.dds"), 0);
    EXPECT_EQ(filesystem->loadFile("tex.dds", 0, 0.0f), 1);
}

TEST_F(FileSystemLoaderTest, RefusesNamesOutsideTheIndexSilently) {
    write("disk.txt", "disk");
    {
        // The inner scope closes the archive before init() scans the data directory.
        PackageVrn package("");
        ASSERT_EQ(package.create((root + "data/pack.vrn").c_str()), 1);
        ASSERT_EQ(package.writeFile("inner.txt", reinterpret_cast<const unsigned char *>("in"), 2),
                  1);
    }
    init();
    // The file can be opened from its package, yet the loader refuses it below: it queues files
    // from the disk index, not package entries.
    EXPECT_EQ(open("inner.txt"), "in");
    const char *names[] = {"inner.txt", "missing.txt", ""};
    for (const char *name : names) {
        EXPECT_EQ(filesystem->loadFile(name, 0, 0.0f), 0) << name;
        EXPECT_EQ(filesystem->checkFile(name), 0) << name;
    }
    EXPECT_EQ(filesystem->forceFile("disk.txt"), 0) << "forcing does not queue";
    EXPECT_EQ(filesystem->checkFile("disk.txt"), 0);
    EXPECT_TRUE(log.texts("we").empty());
}

TEST_F(FileSystemLoaderTest, AVanishedFileEndsLoadedWithoutData) {
    write("gone.txt", "old");
    init();
    queue("gone.txt", 1);
    // Removed after queueing, so the index and the queue still know the name when the pass tries
    // to read it.
    fs::remove(root + "data/gone.txt");
    filesystem->process();
    // A failed read also ends as loaded, with no data behind it. The next open takes that result
    // and returns null even though the file is back; the one after it reads the disk.
    EXPECT_EQ(filesystem->validateFile("gone.txt"), 1);
    write("gone.txt", "new");
    EXPECT_EQ(open("gone.txt"), "<null>") << "the failed load is consumed";
    EXPECT_EQ(filesystem->validateFile("gone.txt"), 0);
    EXPECT_EQ(open("gone.txt"), "new");
    EXPECT_TRUE(log.texts("we").empty());
}

TEST_F(FileSystemLoaderTest, TheLoadedBlockIsTakenAsItWasRead) {
    write("a.txt", "before");
    init();
    queue("a.txt", 1);
    filesystem->process();
    // Same length as "before", so the text alone shows whether the block or the disk was read.
    write("a.txt", "after!");
    EXPECT_EQ(open("a.txt"), "before");
    EXPECT_EQ(open("a.txt"), "after!");
}

struct EvictionCase {
    // Frame numbers set for the passes that read big1 and big2, in that order.
    int stamps[2];
    const char *evicted;
    const char *kept;
};

void PrintTo(const EvictionCase &c, std::ostream *os) {
    *os << "stamps " << c.stamps[0] << ", " << c.stamps[1];
}

class FileSystemLoaderEvictionTest : public FileSystemLoaderTest,
                                     public testing::WithParamInterface<EvictionCase> {};

// 12 + 8 MiB uncollected against a 16 MiB cap: the next pass evicts the oldest block and reads
// nothing; the pass after it reads the queued file.
TEST_P(FileSystemLoaderEvictionTest, EvictsTheOldestBlockAtTheCap) {
    const EvictionCase &c = GetParam();
    const char *big[] = {"big1", "big2"};
    const int mebibytes[] = {12, 8};
    write("small", "small");
    for (int i = 0; i < 2; i++) {
        write(big[i], "");
        // Sets the size without writing the bytes: 12 << 20 is 12582912 and 8 << 20 is 8388608,
        // together above the cap of 16777216. The file must exist first, hence the empty write.
        fs::resize_file(root + "data/" + big[i], static_cast<uintmax_t>(mebibytes[i]) << 20);
    }
    init();
    memoryLimit().set(16);
    queue("big1", 0);
    // The lower priority makes big1 load first. Its 12 MiB are below the cap, so the second pass
    // may still read big2 and take the total to 20.
    queue("big2", 0, -1);
    for (int i = 0; i < 2; i++) {
        loader.frame = c.stamps[i];
        filesystem->process();
    }
    ASSERT_EQ(filesystem->validateFile("big1") + filesystem->validateFile("big2"), 2);
    // Moves the frame to 3. With stamps 1 and 2 the ages are 2 and 1, so big1 goes; a stamp above
    // the current frame counts as the older one.
    queue("small", 3);
    filesystem->process();
    EXPECT_EQ(filesystem->validateFile(c.evicted), 0);
    EXPECT_EQ(filesystem->checkFile(c.evicted), 0);
    EXPECT_EQ(filesystem->validateFile(c.kept), 1);
    EXPECT_EQ(filesystem->validateFile("small"), 0);
    // With either big file gone, 8 or 12 MiB remain, below 16, so this pass can read.
    filesystem->process();
    EXPECT_EQ(filesystem->validateFile("small"), 1);
    EXPECT_EQ(contents(filesystem->getFile(c.kept, "rb")).size(),
              static_cast<size_t>(fs::file_size(root + "data/" + c.kept)));
}

const EvictionCase evictionCases[] = {
    {{1, 2}, "big1", "big2"},
    {{2, 1}, "big2", "big1"},
    {{1, 1}, "big2", "big1"},          // of equal stamps the last key goes
    {{0x3ffffff0, 1}, "big1", "big2"}, // stamped before the frame number wrapped
};

INSTANTIATE_TEST_SUITE_P(Stamps, FileSystemLoaderEvictionTest, testing::ValuesIn(evictionCases));

TEST_F(FileSystemLoaderTest, RemoveFileDropsQueuedAndLoadedFiles) {
    write("q", "q");
    write("l", "l");
    init();
    // "l" is loaded and "q" still waits, so the two removals cover both states.
    queue("l", 1);
    filesystem->process();
    queue("q", 2);
    EXPECT_EQ(filesystem->removeFile("q"), 1);
    EXPECT_EQ(filesystem->removeFile("l"), 1);
    EXPECT_EQ(filesystem->removeFile("q"), 0);
    filesystem->process();
    EXPECT_EQ(filesystem->checkFile("q") + filesystem->checkFile("l"), 0);
    // Removal drops the loader's entry and leaves the disk file alone.
    EXPECT_EQ(open("l"), "l");
}

TEST_F(FileSystemLoaderTest, PrintQueueListsQueuedAndLoadedFiles) {
    write("a", "a");
    write("b", "b");
    write("c", "c");
    init();
    queue("c", 1);
    filesystem->process();
    queue("b", 2, 4);
    queue("a", 3, 9);
    loader.frame = 10;
    filesystem->printQueue();
    // The numbers are priority and age: "a" has 9 and 10 - 3 = 7, "b" has 4 and 10 - 2 = 8. Queued
    // files come first, "a" before "b" although "b" was queued earlier.
    EXPECT_EQ(log.texts("m"), (std::vector<std::string>{"a is queued 9 7\n", "b is queued 4 8\n",
                                                      "c is loaded\n"}));
}

TEST_F(FileSystemLoaderTest, CacheServesEveryReadUntilRemoved) {
    write("Cached.txt", "first");
    init();
    EXPECT_EQ(filesystem->addCacheFile("cached.txt"), 1);
    EXPECT_EQ(filesystem->isCacheFile("CACHED.TXT"), 1);
    // Changes the disk after caching, so the text tells which source answered. The refused second
    // addCacheFile keeps the first copy.
    write("Cached.txt", "second");
    EXPECT_EQ(filesystem->addCacheFile("cached.txt"), 0);
    EXPECT_EQ(log.texts("we"),
              std::vector<std::string>{
                  "FileSystem::addCacheFile(): \"cached.txt\" file is already cached\n"});
    // Read twice because, unlike a loaded block, a cached file is not used up by an open.
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(open("cached.txt"), "first");
    EXPECT_EQ(filesystem->removeCacheFile("cached.txt"), 1);
    EXPECT_EQ(filesystem->removeCacheFile("cached.txt"), 0);
    EXPECT_EQ(filesystem->isCacheFile("cached.txt"), 0);
    EXPECT_EQ(open("cached.txt"), "second");
}

TEST_F(FileSystemLoaderTest, CacheComesBeforeLoadedFilesAndAfterBuffers) {
    write("x.txt", "disk");
    init();
    queue("x.txt", 1);
    filesystem->process();
    EXPECT_EQ(filesystem->addCacheFile("x.txt"), 1) << "opening for the cache takes the load";
    EXPECT_EQ(filesystem->validateFile("x.txt"), 0);
    // Allowed again because filling the cache took the first load.
    queue("x.txt", 2);
    filesystem->process();
    // Cache and loaded block hold the same text, so the check that the block is still there shows
    // which one answered.
    EXPECT_EQ(open("x.txt"), "disk");
    EXPECT_EQ(filesystem->validateFile("x.txt"), 1) << "the cache answered first";
    ASSERT_EQ(filesystem->addBufferFile("x.txt"), 1);
    EXPECT_EQ(open("x.txt"), "");
}

TEST_F(FileSystemLoaderTest, CacheOfAMissingFileFails) {
    // Gives the data directory a file, since init() fails on an empty one.
    write("other.txt", "other");
    init();
    EXPECT_EQ(filesystem->addCacheFile("none.txt"), 0);
    EXPECT_EQ(filesystem->isCacheFile("none.txt"), 0);
    EXPECT_EQ(log.texts("we").back(), "FileSystem::addCacheFile(): can't open \"none.txt\" file\n");
}

// Everything still held (queued, loaded, cached, buffered) is freed by the destructor, which
// the leak checker verifies.
TEST_F(FileSystemLoaderTest, DestructionFreesEveryTable) {
    write("a", "a");
    write("b", "b");
    init();
    // Leaves "a" loaded, "b" both queued and cached, and "c" a buffer, so each table holds an
    // entry at destruction.
    queue("a", 1);
    filesystem->process();
    queue("b", 2);
    ASSERT_EQ(filesystem->addCacheFile("b"), 1);
    ASSERT_EQ(filesystem->addBufferFile("c"), 1);
    filesystem.reset();
}

} // namespace
