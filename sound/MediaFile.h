/* The part that the sound and video file dispatchers share: the type of a file is the text from
 * the last "." of its whole name, matched exactly against a reader's list; the reader is made,
 * loads the file, and is deleted again when that fails.
 *
 * Rules of use: for SoundFile::load and VideoFile::load only.
 */

#pragma once

#include <cstring>
#include <initializer_list>

// Whether the name's extension (from its last ".") is one of the list's.
inline int media_file_is(const char *name, std::initializer_list<const char *> extensions) {
    const char *dot = strrchr(name, '.');
    if (dot == nullptr)
        return 0;
    for (const char *extension : extensions) {
        if (strcmp(dot, extension) == 0)
            return 1;
    }
    return 0;
}

// A Reader that has loaded the file, or null.
template <class Base, class Reader>
Base *media_file_open(const char *name) {
    Reader *reader = new Reader();
    if (!reader->load(name)) {
        delete reader;
        return nullptr;
    }
    return reader;
}
