/*
 * Matches library names by their path endings, replaces library files through a temporary and a
 * backup, and edits the library sections of world and node documents.
 */
#include "world/LibraryFile.h"

#include "corelib/Dir.h"
#include "corelib/File.h"
#include "corelib/String.h"
#include "corelib/Xml.h"

#include <cstring>

int LibraryFile::namesMatch(const char *name0, const char *name1) {
    size_t size0 = strlen(name0);
    size_t size1 = strlen(name1);
    const char *longer = size0 >= size1 ? name0 : name1;
    const char *shorter = size0 >= size1 ? name1 : name0;
    size_t offset = size0 >= size1 ? size0 - size1 : size1 - size0;
    if (strcmp(longer + offset, shorter) != 0)
        return 0;
    // For "data/walls" and "walls" the offset is 5 and longer[4] is '/'. Testing offset 0 first
    // keeps the index from wrapping below zero.
    return offset == 0 || longer[offset - 1] == '/';
}

int LibraryFile::write(const Xml &xml, const char *name) {
    String path;
    File file;
    if (file.open(name, "rb"))
        path = file.getName();
    file.close();
    if (path.empty() || !Dir::isFile(path.get()))
        return xml.save(name);
    String temporary = String::format("%s.new", path.get());
    String backup = String::format("%s_", path.get());
    if (!xml.save(temporary.get())) {
        Dir::remove(temporary.get());
        return 0;
    }
    int backed_up = Dir::rename(path.get(), backup.get());
    if (Dir::rename(temporary.get(), path.get()))
        return 1;
    // Only a backup made by this call goes back; otherwise the old file is still in place and an
    // earlier backup could overwrite it.
    if (backed_up)
        Dir::rename(backup.get(), path.get());
    Dir::remove(temporary.get());
    return 0;
}

void LibraryFile::addSectionLibrary(Xml *xml, const char *name) {
    xml->addChild("library")->setData(name);
}

// May delete xml, so the caller must not use the pointer afterwards. A root is kept even when
// empty.
void LibraryFile::dropEmptySection(Xml *xml) {
    if (xml->getNumChilds() == 0 && xml->getParent() != nullptr)
        delete xml;
}
