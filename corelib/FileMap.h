/* FileMap: a whole existing file mapped read-only into memory, read as a FileMemory.
 *
 * open maps the file named in UTF-8 (at most 1023 characters) for reading, hinting sequential
 * access. It gives null when the file is missing, is not a regular file, is empty (an empty file
 * cannot be mapped) or cannot be mapped. A FileMap is always read-only, whatever mode its user
 * had in mind; deleting it unmaps the view and closes the file.
 */

#pragma once

#include "corelib/FileMemory.h"

class FileMap : public FileMemory {
public:
    static FileMap *open(const char *name);
    ~FileMap() override;

private:
    FileMap(const char *name, int descriptor, void *view, int size);

    int descriptor;
    void *view;
    int size;
};
