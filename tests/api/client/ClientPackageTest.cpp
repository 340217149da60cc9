// A package of the application's own over a folder that Python wrote: the engine runs its
// system script from it, the script loads its mesh and its PNG (compared with ImageMagick's own
// decoding), a reload reads its list again, and the names are forgotten at shutdown.

#include "ClientEngine.h"
#include "ClientOracle.h"

#include "Velorin/Console.h"
#include "Velorin/Engine.h"
#include "Velorin/FileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The files of a folder, by their paths below it; "client/late.txt" is listed only once shown.
// The engine may read on its file-system thread: the counts are atomic.
class FolderPackage : public Velorin::Package {
public:
    explicit FolderPackage(const std::string &root) : root(root) {}

    // Rebuilds the name list on every call, so a number passed to getFileName refers to the latest
    // listing, and no number is valid before the first one. Directories are walked but not listed.
    int getNumFiles() override {
        lists++;
        names.clear();
        for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
            std::string name = std::filesystem::relative(entry.path(), root).generic_string();
            if (entry.is_regular_file() && (show_late || name != "client/late.txt"))
                names.push_back(name);
        }
        return int(names.size());
    }
    const char *getFileName(int num) override { return names[size_t(num)].c_str(); }
    // Remembers the path for the readFile that follows, so one file is selected at a time. The
    // name is appended to root as it is, so root has to end with a slash. The error_code form of
    // file_size turns a file that can't be measured into size 0 and a result of 0 instead of an
    // exception.
    int selectFile(const char *name, int &size) override {
        selected = root + name;
        std::error_code error;
        auto bytes = std::filesystem::file_size(selected, error);
        size = error ? 0 : int(bytes);
        return !error;
    }
    // Opens the selected file afresh, so each call reads from its first byte. Fewer than size
    // bytes available counts as failure.
    int readFile(unsigned char *data, int size) override {
        reads++;
        std::ifstream file(selected, std::ios::binary);
        return bool(file.read(reinterpret_cast<char *>(data), size));
    }

    bool show_late = false;
    std::atomic<int> lists{0}, reads{0};

private:
    std::string root, selected;
    std::vector<std::string> names;
};

// init returns 1 even when the image fails to load, so that failure shows only in the log. The
// pixels are logged row by row, the order in which the test lists them.
const char PACKAGE_SCRIPT[] = R"(int init() {
	Image image = new Image();
	if(image.load("client/pixels.png") == 0) {
		log.error("client: no image\n");
		return 1;
	}
	ObjectMesh mesh = new ObjectMesh("client/box.mesh");
	log.message("mesh %d %s %d\n", mesh.getNumSurfaces(), mesh.getSurfaceName(0), mesh.getNumTriangles(0));
	delete mesh;
	for(int y = 0; y < 2; y++) {
		for(int x = 0; x < 2; x++) {
			vec4 c = image.get2D(x,y);
			log.message("pixel %g %g %g %g\n",c.x,c.y,c.z,c.w);
		}
	}
	return 1;
}
)";

TEST(ClientPackage, TheEngineReadsTheApplicationsFiles) {
    ClientEngineFolder folder;
    std::string pack = folder.path + "pack/";
    const std::string pixels = "ff000080" "00ff00ff" "0000ffff" "80402010";
    std::string decoded =
        askOracle("png", {pack + "client/pixels.png 2 2 " + pixels})[0];
    std::ifstream box(std::string(VELORIN_SOURCE_DIR) + "/data/core_render/box.mesh",
                      std::ios::binary);
    std::string mesh((std::istreambuf_iterator<char>(box)), std::istreambuf_iterator<char>());
    // The contents travel as hex because the oracle takes one case a line and the script holds
    // line breaks.
    askOracle("file", {pack + "client/system.cpp " + hexOf(PACKAGE_SCRIPT),
                       pack + "client/late.txt " + hexOf("late"),
                       pack + "client/box.mesh " + hexOf(mesh)});
    ASSERT_EQ(decoded, pixels);

    FolderPackage package(pack);
    Velorin::FileSystem::addPackage("client", &package);
    EXPECT_EQ(Velorin::FileSystem::getPackage("client"), &package);
    EXPECT_EQ(Velorin::FileSystem::getPackage("unknown"), nullptr);
    // Before the engine starts, the package can already be found by name, but a reload answers 0.
    EXPECT_EQ(Velorin::FileSystem::reloadPackage("client"), 0);

    ASSERT_NE(folder.start("client/system.cpp"), nullptr);
    // At least one read each for the script, the image and the mesh.
    EXPECT_GE(package.reads.load(), 3);
    int lists = package.lists.load();
    package.show_late = true;
    EXPECT_EQ(Velorin::FileSystem::reloadPackage("client"), 1);
    EXPECT_GT(package.lists.load(), lists);
    EXPECT_EQ(Velorin::FileSystem::reloadPackage("unknown"), 0);
    Velorin::FileSystem::addPackage("none", nullptr);
    EXPECT_EQ(Velorin::FileSystem::getPackage("none"), nullptr);
    // run only queues the command; update carries it out. The listing it logs is checked below for
    // late.txt, which the package names only after show_late is set.
    Velorin::Console::get()->run("filesystem_list");
    Velorin::Console::get()->update();
    Velorin::Engine::shutdown();
    EXPECT_EQ(Velorin::FileSystem::getPackage("client"), nullptr);

    std::vector<std::string> log = engineLogEntries(folder.path + "log.html");
    std::vector<std::string> seen;
    for (const std::string &entry : log) {
        if (entry.rfind("m pixel ", 0) != 0)
            continue;
        // Skips the 8 characters of "m pixel ".
        std::istringstream values(entry.substr(8));
        std::string bytes;
        // Adding 0.5 rounds to the nearest byte, since %g keeps six digits: 0x40 is logged as
        // 0.25098, which times 255 gives 63.9999 and would be cut to 63.
        for (double value; values >> value;)
            bytes += hexOf(std::string(1, char(int(value * 255.0 + 0.5))));
        seen.push_back(bytes);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ff000080", "00ff00ff", "0000ffff", "80402010"}));
    EXPECT_FALSE(hasLogEntry(log, "e client: no image"));
    // The unit box: one surface of six faces, two triangles each.
    EXPECT_TRUE(hasLogEntry(log, "m mesh 1 box 12"));
    EXPECT_TRUE(inLogOrder(log, {"m client:", "m client/late.txt"}));
    EXPECT_TRUE(hasLogEntry(log, "e Velorin::FileSystem::addPackage(): \"none\" package is null"));
}

} // namespace
