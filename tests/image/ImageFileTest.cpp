// The dispatch of ImageFile: extensions in exact lower or upper case, in the table's order; the
// DDS-only info and skipping load; memory blocks by their first bytes; save refusals; every
// load clearing the image first.
#include "image/ImageFile.h"

#include "image/Image.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each name reaches the reader that its failure to open a missing file names, or none.
TEST(ImageFile, ExtensionsChooseTheReader) {
    struct Case {
        const char *name;
        const char *reader; // nullptr: an unknown format
    };
    // No such files exist, so the reader's own complaint identifies it. Only the last extension
    // counts, as "missing.tga.png" shows, and mixed case or a trailing space matches nothing.
    const Case cases[] = {
        {"missing.tga", "ImageFileTGA"},
        {"missing.TGA", "ImageFileTGA"},
        {"missing.Tga", nullptr},
        {"missing.tar.tga", "ImageFileTGA"},
        {"missing", nullptr},
        {"missing.tga.png", "ImageFilePNG"},
        {"missing.jpg", "ImageFileJPEG"},
        {"missing.PNG", "ImageFilePNG"},
        {"missing.dds", "ImageFileDDS"},
        {"missing.psd", "ImageFilePSD"},
        {"missing.PPM", "ImageFilePPM"},
        {"missing.pgm", "ImageFilePPM"},
        {"missing.hdr", "ImageFileHDR"},
        {"missing.HDR", "ImageFileHDR"},
        {"missing.sgi", "ImageFileSGI"},
        {"missing.bw", "ImageFileSGI"},
        {"missing.LA", "ImageFileSGI"},
        {"missing.int", "ImageFileSGI"},
        {"missing.INTA", "ImageFileSGI"},
        {"missing.rgb", "ImageFileSGI"},
        {"missing.RGBA", "ImageFileSGI"},
        {"missing.rgbA", nullptr},
        {"missing.jpeg", nullptr},
        {"missing.tga ", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        Image image;
        // Starting from a loaded image shows that it is cleared even when no reader is found for
        // the name.
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(image.load(c.name), 0);
        EXPECT_FALSE(image.isLoaded());
        // A reader's message is matched only up to "file", leaving open what follows; the message
        // for an unknown format is matched to its line end.
        std::string expected =
            c.reader
                ? std::string(c.reader) + "::load(): can't open \"" + c.name + "\" file"
                : std::string("ImageFile::load(): unknown format of \"") + c.name + "\" file\n";
        EXPECT_TRUE(log.has(expected)) << log.errors;
    }
}

TEST(ImageFile, InfoAndSkippingLoadTakeDdsOnly) {
    LogRecorder log;
    Image image;
    for (const char *name : {"a.tga", "a.png", "noextension", "a.Dds"}) {
        // The image is created again before each call because the previous one has cleared it.
        // Without this, the second isLoaded() check would prove nothing.
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(image.info(name), 0);
        EXPECT_FALSE(image.isLoaded());
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(image.load(name, 1), 0);
        EXPECT_FALSE(image.isLoaded());
    }
    // Other formats are refused silently, unlike in an ordinary load: callers get only the result
    // 0. The recorder is still empty here, so the DDS message below can come only from the next
    // call.
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(image.info("missing.DDS"), 0);
    EXPECT_TRUE(log.has("ImageFileDDS")) << log.errors;
}

TEST(ImageFile, MemoryBlocksByTheirFirstBytes) {
    struct Case {
        Bytes bytes;
        const char *error; // a part of the one expected
    };
    // The cases pair the shortest accepted block with one a byte shorter: three bytes for JPEG,
    // four for PNG. The accepted blocks hold no complete picture, so the chosen reader fails and
    // names itself in the log.
    const Case cases[] = {
        {{0xFF, 0xD8, 0}, "ImageFileJPEG::load()"},
        {{0xFF, 0xD8}, "ImageFile::load(): unknown format of data\n"},
        {{0x89, 'P', 'N', 'G'}, "ImageFilePNG::load()"},
        {{0x89, 'P', 'N'}, "ImageFile::load(): unknown format of data\n"},
        {{'B', 'M', 0, 0}, "ImageFile::load(): unknown format of data\n"},
    };
    for (const Case &c : cases) {
        LogRecorder log;
        Image image;
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(image.load(c.bytes.data(), c.bytes.size()), 0);
        EXPECT_FALSE(image.isLoaded());
        EXPECT_TRUE(log.has(c.error)) << log.errors;
    }
}

// No byte is read from a block that is not there, whatever size comes with it.
TEST(ImageFile, MissingOrEmptyBlockIsAWrongSource) {
    // These bytes would select the JPEG reader if they were looked at. With size 0 the error must
    // be the wrong source one, which shows that the size is tested before the contents.
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    const struct {
        const void *data;
        size_t size;
    } cases[] = {{nullptr, 16}, {nullptr, 0}, {jpeg, 0}};
    for (const auto &c : cases) {
        LogRecorder log;
        Image image;
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(image.load(c.data, c.size), 0);
        EXPECT_FALSE(image.isLoaded());
        EXPECT_EQ(log.errors, "ImageFile::load(): wrong source\n");
    }
}

TEST(ImageFile, SaveByExtension) {
    std::string tga = tempPath("saved.TGA"), psd = tempPath("saved.psd");
    LogRecorder log;
    Image image;
    // The extension is a valid one, so the refusal comes from the empty image alone.
    EXPECT_EQ(image.save(tga.c_str()), 0);
    EXPECT_EQ(log.errors, "ImageFile::save(): image is not loaded\n");
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_RGB8));
    log.clear();
    // PPM, HDR and SGI files can be loaded but not saved, so these names are as unknown to saving
    // as a mixed-case or missing extension. The messages must come in the order of the names.
    for (const char *name : {"a.ppm", "a.hdr", "a.sgi", "a.Tga", "noextension"})
        EXPECT_EQ(image.save(name), 0);
    EXPECT_EQ(log.errors, "ImageFile::save(): unknown format of \"a.ppm\" file\n"
                          "ImageFile::save(): unknown format of \"a.hdr\" file\n"
                          "ImageFile::save(): unknown format of \"a.sgi\" file\n"
                          "ImageFile::save(): unknown format of \"a.Tga\" file\n"
                          "ImageFile::save(): unknown format of \"noextension\" file\n");
    // Drops the expected refusals so that the empty log below speaks for the two successful saves
    // only.
    log.clear();
    EXPECT_EQ(image.save(tga.c_str()), 1);
    EXPECT_EQ(image.save(psd.c_str()), 1);
    EXPECT_EQ(log.errors, "");
    Image again;
    EXPECT_EQ(again.load(tga.c_str()), 1);
    EXPECT_EQ(again.load(psd.c_str()), 1);
    // The PSD load has replaced the TGA picture by now, so this checks the format that came back
    // from the PSD file.
    EXPECT_EQ(again.getFormat(), Image::IMAGE_FORMAT_RGB8);
    std::remove(tga.c_str());
    std::remove(psd.c_str());
}

} // namespace
