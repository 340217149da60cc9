/* LibraryFile: what the property and material managers share about their library files.
 *
 * A library is named by the file name it was loaded under; a later load of a name that ends the
 * same way is the same library, as long as the shorter name is the whole of the longer one or
 * follows a '/' in it ("walls" is "data/walls", never "stonewalls").
 *
 * A library file on disk is replaced only once the new text is complete: the text goes to a
 * file beside it, the old file becomes the backup with "_" appended, and the new one takes its
 * name. When the last step fails the backup goes back, so a failed save loses nothing. A name
 * that is no disk file yet is simply written.
 *
 * Rules of use: main thread only, like the managers.
 */

#pragma once

class Xml;

struct LibraryFile {
    // 1 when the two library names name the same library.
    static int namesMatch(const char *name0, const char *name1);
    // 1 when the document replaced the file (or became it), 0 with the old file kept.
    static int write(const Xml &xml, const char *name);
    // A "library" child of a world or node file's section, naming a library.
    static void addSectionLibrary(Xml *xml, const char *name);
    // A section left without children is not written: it leaves its document.
    static void dropEmptySection(Xml *xml);
};
