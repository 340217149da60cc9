// The script class Dir: the engine's directory listing, with the checks a script needs around
// it. Every method but open and isOpened wants an open listing, open a closed one, and the
// numbered names are checked against their counts.

#include "corelib/Dir.h"
#include "script/ExternClass.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"
#include "script/library/LibraryFamilies.h"

namespace {

const Dir *opened(const Dir *dir, const char *method) {
    if (!dir->isOpened()) {
        script_error("Dir::%s(): directory is not opened\n", method);
    }
    return dir;
}

void dirCheckNumber(const char *method, int number, int count) {
    if (number < 0 || number >= count) {
        script_error("Dir::%s(): bad number %d\n", method, number);
    }
}

// The constructor with a path drops the result of the listing: a missing folder gives a
// closed Dir.
Dir *openedDir(const char *path) {
    Dir *dir = new Dir();
    dir->open(path);
    return dir;
}

int openDir(Dir *dir, const char *path) {
    if (dir->isOpened()) {
        script_error("Dir::open(): directory is already opened\n");
    }
    return dir->open(path);
}

void closeDir(Dir *dir) {
    opened(dir, "close");
    dir->close();
}

const char *dirName(const Dir *dir) {
    return opened(dir, "getName")->getName();
}

int numDirs(const Dir *dir) {
    return opened(dir, "getNumDirs")->getNumDirs();
}

const char *subdirectoryName(const Dir *dir, int number) {
    dirCheckNumber("getDirName", number, opened(dir, "getDirName")->getNumDirs());
    return dir->getDirName(number);
}

int numFiles(const Dir *dir) {
    return opened(dir, "getNumFiles")->getNumFiles();
}

const char *fileName(const Dir *dir, int number) {
    dirCheckNumber("getFileName", number, opened(dir, "getFileName")->getNumFiles());
    return dir->getFileName(number);
}

} // namespace

void addDirClass(Interpreter *interpreter) {
    auto *dir = new ExternClass<Dir>();
    dir->addConstructor<>();
    dir->addConstructor(&openedDir);
    dir->addFunction("open", &openDir);
    dir->addFunction("close", &closeDir);
    dir->addFunction("isOpened", &Dir::isOpened);
    dir->addFunction("getName", &dirName);
    dir->addFunction("getNumDirs", &numDirs);
    dir->addFunction("getDirName", &subdirectoryName);
    dir->addFunction("getNumFiles", &numFiles);
    dir->addFunction("getFileName", &fileName);
    interpreter->addExternClass("Dir", dir);
}
