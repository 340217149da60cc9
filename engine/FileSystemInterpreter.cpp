/*
 * Gives scripts the engine.filesystem functions by binding names to methods of the engine's
 * FileSystem. Construction registers them all with the owner's interpreter, so the file system
 * must already exist by then. Most calls go straight to a FileSystem method; the two that return
 * lists of names pass through free functions, which collect the names and copy them into an array
 * belonging to the calling script.
 */
#include "engine/FileSystemInterpreter.h"

#include "corelib/FileSystem.h"
#include "engine/Engine.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"

namespace {

// The script array with that id holds exactly the names afterwards.
void fillArray(int id, const Vector<String> &names) {
    // The id is looked up in the current interpreter, the one running the call, and the reference
    // gives access to the script's own array, so changes need no copying back.
    Vector<Variable> &array = Interpreter::get()->getArrayVector(id);
    array.clear();
    array.reserve(names.size());
    for (const String &name : names) {
        // Script arrays hold Variables, so each name is wrapped as a string value first.
        Variable value;
        value.setString(name);
        array.append(value);
    }
}

void getFileNames(int id) {
    Vector<String> names;
    engine_globals.filesystem->getFileNames(names);
    fillArray(id, names);
}

void getPackageFileNames(int num, int id) {
    Vector<String> names;
    engine_globals.filesystem->getPackageFileNames(num, names);
    fillArray(id, names);
}

} // namespace

FileSystemInterpreter::FileSystemInterpreter(EngineInterpreter *owner)
    : EngineInterpreterBase(owner) {
    add_externs();
}

void FileSystemInterpreter::add_externs() {
    Interpreter *interpreter = owner->getInterpreter();
    // Read once and bound into the functions added through the lambda, which keep using this
    // object even if the global changes. The two list functions read the global at each call
    // instead.
    FileSystem *fs = engine_globals.filesystem;
    auto add = [&](const char *name, auto method, const char *args = nullptr) {
        interpreter->addExternFunction(name, makeExternObjectFunction(fs, method, args));
    };
    interpreter->addExternLibrary("engine.filesystem");
    add("engine.filesystem.getNumModifiers", &FileSystem::getNumModifiers);
    add("engine.filesystem.getModifier", &FileSystem::getModifier);
    add("engine.filesystem.addModifier", &FileSystem::addModifier);
    add("engine.filesystem.removeModifier", &FileSystem::removeModifier);
    add("engine.filesystem.clearModifiers", &FileSystem::clearModifiers);
    add("engine.filesystem.getNumFiles", &FileSystem::getNumFiles);
    // The brackets mark the argument as an array, which reaches getFileNames as an id.
    interpreter->addExternFunction("engine.filesystem.getFileNames",
                                   makeExternFunction(&getFileNames, "[]"));
    add("engine.filesystem.getFileName", &FileSystem::getFileName);
    add("engine.filesystem.isFile", &FileSystem::isFile);
    add("engine.filesystem.getNumPackages", &FileSystem::getNumPackages);
    add("engine.filesystem.findPackage", &FileSystem::findPackage);
    add("engine.filesystem.getPackageName", &FileSystem::getPackageName);
    add("engine.filesystem.getNumPackageFiles", &FileSystem::getNumPackageFiles);
    // Argument descriptions go by position: the empty part before the comma is the package number,
    // the second the array.
    interpreter->addExternFunction("engine.filesystem.getPackageFileNames",
                                   makeExternFunction(&getPackageFileNames, ",[]"));
    add("engine.filesystem.getPackageFileName", &FileSystem::getPackageFileName);
    add("engine.filesystem.isPackageFile", &FileSystem::isPackageFile);
    // The second argument defaults to 0, so scripts may pass the first alone.
    add("engine.filesystem.loadPackage", &FileSystem::loadPackage, ",0");
    add("engine.filesystem.removePackage", &FileSystem::removePackage);
    add("engine.filesystem.isBufferFile", &FileSystem::isBufferFile);
    add("engine.filesystem.addBufferFile", &FileSystem::addBufferFile);
    add("engine.filesystem.removeBufferFile", &FileSystem::removeBufferFile);
    add("engine.filesystem.isCacheFile", &FileSystem::isCacheFile);
    add("engine.filesystem.addCacheFile", &FileSystem::addCacheFile);
    add("engine.filesystem.removeCacheFile", &FileSystem::removeCacheFile);
    // Only the first argument is required; the other two default to 0 and 0.0f.
    add("engine.filesystem.loadFile", &FileSystem::loadFile, ",0,0.0f");
    add("engine.filesystem.forceFile", &FileSystem::forceFile);
    add("engine.filesystem.removeFile", &FileSystem::removeFile);
    add("engine.filesystem.checkFile", &FileSystem::checkFile);
    add("engine.filesystem.validateFile", &FileSystem::validateFile);
}
