/* FileStdio: the back end over a standard buffered file of the operating system.
 *
 * open takes a UTF-8 name and a standard mode ("rb", "wb", "a+" ...). Names longer than 1023
 * characters and modes longer than 63 are refused rather than cut, so that no file is ever
 * opened or created under a shortened name. Directories are refused as well, for every mode.
 *
 * The seeks return 1 when the system accepted them; seekEnd counts backwards from the end, as
 * on every back end. getSize leaves the position where it was.
 */

#pragma once

#include "corelib/FileInterface.h"
#include "corelib/String.h"

#include <cstdio>

class FileStdio : public FileInterface {
public:
    // The open back end, or null when the system refuses the name or mode.
    static FileStdio *open(const char *name, const char *mode);
    ~FileStdio() override;
    FileStdio(const FileStdio &) = delete;
    FileStdio &operator=(const FileStdio &) = delete;

    const char *getName() const override { return name.get(); }
    int getSize() override;
    int eof() override;
    int getc() override;
    int seekSet(int offset) override;
    int seekEnd(int offset) override;
    int seekCur(int offset) override;
    int tell() override;
    int flush() override;
    size_t read(void *ptr, size_t size, size_t nmemb) override;
    size_t write(const void *ptr, size_t size, size_t nmemb) override;

private:
    FileStdio(const char *name, FILE *file);

    String name;
    FILE *file;
};
