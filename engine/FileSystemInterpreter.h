/* FileSystemInterpreter: the binding module of the engine.filesystem script library.
 *
 * Scripts of every engine interpreter steer the engine's one FileSystem through it: modifiers,
 * index and package queries, loading and removing packages, buffer files, the file cache and
 * the background loader. The two listing functions fill a script array given by id with the
 * names in byte order, replacing what it held.
 *
 * Rules of use:
 * - Create it after the FileSystem: the bindings hold the file system that exists then.
 * - It has no hooks: nothing is queued, saved or defined.
 */

#pragma once

#include "engine/EngineInterpreter.h"

class FileSystemInterpreter : public EngineInterpreterBase {
public:
    explicit FileSystemInterpreter(EngineInterpreter *owner);

private:
    void add_externs();
};
