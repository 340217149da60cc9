#include "image/ImageFile.h"

#include "corelib/Log.h"
#include "image/Image.h"

int ImageFile::info(Image &image, const char *) {
    image.clear();
    return 0;
}

int ImageFile::load(Image &image, const char *name) {
    image.clear();
    Log::error("ImageFile::load(): unknown format of \"%s\" file\n", name);
    return 0;
}

int ImageFile::load(Image &image, const char *, int) {
    image.clear();
    return 0;
}

int ImageFile::load(Image &image, const void *, size_t) {
    image.clear();
    Log::error("ImageFile::load(): unknown format of data\n");
    return 0;
}

int ImageFile::save(const Image &image, const char *name, float) {
    if (!image.isLoaded()) {
        Log::error("ImageFile::save(): image is not loaded\n");
        return 0;
    }
    Log::error("ImageFile::save(): unknown format of \"%s\" file\n", name);
    return 0;
}
