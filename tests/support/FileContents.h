/* The whole text of a file that the file system opened, for the file system's tests. */

#pragma once

#include "corelib/FileInterface.h"

#include <memory>
#include <string>

// Takes the opened file and returns its bytes, or "<null>" when nothing was opened.
inline std::string contents(FileInterface *file) {
    std::unique_ptr<FileInterface> owned(file);
    if (!file)
        return "<null>";
    std::string text(static_cast<size_t>(file->getSize()), '\0');
    file->read(text.data(), 1, text.size());
    return text;
}
