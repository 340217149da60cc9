// SGI files: ImageMagick's and pnmtosgi's verbatim and run-length files, grey, RGB and RGBA,
// 8 and 16 bits, against ImageMagick's decoding; the refusal of 16-bit run-length files; rows
// and runs built by hand; damaged files.
#include "image/ImageFileSGI.h"

#include "image/Image.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Calls the reader directly, so the choice of a reader by extension plays no part here. The
// signature is the one walkDamage() expects of a loader, which lets the damage test pass this
// function as it is.
int loadSgiBytes(Image &image, const Bytes &bytes) {
    return loadFileBytes(ImageFileSGI::load, "bytes.sgi", image, bytes);
}

// A 512-byte header, then the data.
Bytes sgi(int storage, int bytes_per_channel, int width, int height, int channels,
          const Bytes &data, int magic = 474, int colormap = 0) {
    // Bytes not set below stay zero. Width and height are written high byte first; channels and
    // colormap get only the low byte of their fields, so values above 255 would be cut.
    Bytes bytes(512, 0);
    bytes[0] = (unsigned char)(magic >> 8);
    bytes[1] = (unsigned char)magic;
    bytes[2] = (unsigned char)storage;
    bytes[3] = (unsigned char)bytes_per_channel;
    bytes[5] = 3;
    bytes[6] = (unsigned char)(width >> 8);
    bytes[7] = (unsigned char)width;
    bytes[8] = (unsigned char)(height >> 8);
    bytes[9] = (unsigned char)height;
    bytes[11] = (unsigned char)channels;
    bytes[107] = (unsigned char)colormap;
    // The data is not checked against the header's sizes. The refusal cases depend on that to
    // build files that are too short or contradict their own header.
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Run-length data for rows given as their encoded bytes, in table order (channel, then row).
Bytes runLength(const std::vector<Bytes> &rows) {
    Bytes data;
    // Row data starts after the header and two tables of four bytes per row, hence 8 per row.
    // Offsets count from the start of the file: four rows of 3, 6, 4 and 2 bytes start at 544,
    // 547, 553 and 557.
    unsigned offset = 512 + 8 * unsigned(rows.size());
    for (const Bytes &row : rows) {
        put32(data, offset);
        offset += unsigned(row.size());
    }
    // The length table follows the whole offset table rather than being interleaved with it. A
    // length counts encoded bytes, including a closing zero when the row has one.
    for (const Bytes &row : rows)
        put32(data, unsigned(row.size()));
    for (const Bytes &row : rows)
        data.insert(data.end(), row.begin(), row.end());
    return data;
}

TEST(ImageFileSGI, ToolFilesLoadAsMagickDecodes) {
    struct Case {
        const char *name;
        std::vector<std::string> command; // "@" the output file, "<" the input picture
        int format;
    };
    const Case cases[] = {
        {"magick_rle.sgi", {"convert", "<", "-compress", "RLE", "@"}, Image::IMAGE_FORMAT_RGB8},
        {"magick_verbatim.sgi",
         {"convert", "<", "-compress", "None", "@"},
         Image::IMAGE_FORMAT_RGB8},
        {"magick_grey.bw",
         {"convert", "<", "-colorspace", "gray", "-compress", "RLE", "sgi:@"},
         Image::IMAGE_FORMAT_R8},
        {"magick_alpha.rgba",
         {"convert", "<", "-alpha", "set", "-channel", "A", "-fx", "i/w", "-compress", "RLE",
          "sgi:@"},
         Image::IMAGE_FORMAT_RGBA8},
        {"magick_16.sgi",
         {"convert", "<", "-depth", "16", "-compress", "None", "@"},
         Image::IMAGE_FORMAT_RGB16},
        {"magick_alpha_16.inta",
         {"convert", "<", "-alpha", "set", "-channel", "A", "-fx", "j/h", "-depth", "16",
          "-compress", "None", "sgi:@"},
         Image::IMAGE_FORMAT_RGBA16},
        {"netpbm_rle.rgb", {"pnmtosgi", "<"}, Image::IMAGE_FORMAT_RGB8},
        {"netpbm_verbatim.rgb", {"pnmtosgi", "-verbatim", "<"}, Image::IMAGE_FORMAT_RGB8},
    };
    // pnmtosgi reads PNM input and so needs a real file, while convert can take its built-in
    // picture "rose:" by name. Both therefore start from the same picture.
    std::string ppm = tempPath("rose.ppm");
    tool({"convert", "rose:", ppm});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tempPath(c.name);
        std::vector<std::string> args;
        // The argument is copied because the placeholders are replaced in it. Only the final "@"
        // is cut off, so a format prefix survives: "sgi:@" becomes "sgi:" followed by the path. No
        // argument may be empty, since back() needs a character.
        for (std::string arg : c.command) {
            if (arg == "<")
                arg = c.command[0] == "convert" ? "rose:" : ppm;
            else if (arg.back() == '@')
                arg = arg.substr(0, arg.size() - 1) + path;
            args.push_back(arg);
        }
        // convert writes the output file itself, but pnmtosgi writes to standard output, so its
        // result has to be stored before the load.
        std::string out = tool(args);
        if (args[0] == "pnmtosgi")
            writeBytes(path, Bytes(out.begin(), out.end()));
        LogRecorder log;
        Image image;
        // Loading through Image goes by the extension, so the varied names also check that these
        // extensions lead to the SGI reader.
        ASSERT_EQ(image.load(path.c_str()), 1) << log.errors;
        ASSERT_EQ(image.getFormat(), c.format);
        // The pixel size is in bytes, so 16-bit formats are halved: RGB16 has 6 bytes and gives 3
        // channels. The count trims ImageMagick's decoding, which may hold more channels for a
        // grey file. The "sgi:" prefix keeps ImageMagick from relying on the extension.
        int channels = image.getPixelSize() / (image.isUShortFormat() ? 2 : 1);
        expectPixels(image, firstChannels(magickDecode("sgi:" + path), channels));
        std::remove(path.c_str());
    }
    std::remove(ppm.c_str());
}

TEST(ImageFileSGI, SixteenBitRunLengthIsRefused) {
    std::string ppm = tempPath("rose16.ppm"), path = tempPath("rle16.sgi");
    tool({"convert", "rose:", "-depth", "16", ppm});
    std::string out = tool({"pnmtosgi", ppm});
    writeBytes(path, Bytes(out.begin(), out.end()));
    LogRecorder log;
    Image image;
    // The image holds a picture before the load, so that isLoaded() returning false afterwards
    // proves the refusal cleared it.
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
    EXPECT_EQ(image.load(path.c_str()), 0);
    // Equality, not a search, so a second message after the refusal would fail the test as well.
    EXPECT_EQ(log.errors,
              "ImageFileSGI::load(): unsupported compression depth 2 in \"" + path + "\" file\n");
    EXPECT_FALSE(image.isLoaded());
    std::remove(ppm.c_str());
    std::remove(path.c_str());
}

// Two channels of 3 x 2: counts 1..128 repeat, 129..255 copy literals; rows turn top-down.
TEST(ImageFileSGI, RowsBuiltByHand) {
    // Stored row 0 is the bottom one. Channel 0 decodes to 7 7 7 and 1 2 3, channel 1 to 4 5 6 and
    // 9 9 9, so the top row interleaves to 1 9 2 9 3 9. The last two rows have no closing zero: a
    // row that is already full must be accepted without one.
    Bytes data = runLength({{0x03, 7, 0}, {0x82, 1, 2, 0x01, 3, 0}, {0x83, 4, 5, 6}, {0x03, 9}});
    Image image;
    LogRecorder log;
    ASSERT_EQ(loadSgiBytes(image, sgi(1, 1, 3, 2, 2, data)), 1) << log.errors;
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RG8);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 12),
              Bytes({1, 9, 2, 9, 3, 9, 7, 4, 7, 5, 7, 6}));
    // Two rows of two big-endian samples. The first stored row, 0x0102 0x0304, ends up at the
    // bottom, and each sample is swapped to little-endian, so the result begins with 0x06 0x05.
    Bytes verbatim = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    ASSERT_EQ(loadSgiBytes(image, sgi(0, 2, 2, 2, 1, verbatim)), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_R16);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 8),
              Bytes({0x06, 0x05, 0x08, 0x07, 0x02, 0x01, 0x04, 0x03}));
}

TEST(ImageFileSGI, RefusalsLeaveTheImageCleared) {
    struct Case {
        const char *what;
        Bytes bytes;
        const char *error; // before " in \"...\" file"
    };
    // With one row the offset table takes bytes 0 to 3 and the length table bytes 4 to 7. The true
    // offset 520 is 0x0208; setting its low byte to 0xFF gives 767, while the file has 522 bytes.
    Bytes outside = runLength({{0x02, 1}});
    outside[3] = 0xFF; // the row starts past the end
    // The offset stays at 520 here, but a length of 9 would end the row at 529, past the 522 bytes
    // of the file.
    Bytes longer = runLength({{0x02, 1}});
    longer[7] = 9; // and claims more bytes than there are
    // Sizes are chosen to miss by little: 15 of 16 bytes for the 4 x 4 verbatim picture, 15 of 16
    // for the tables of two rows, runs of 3 in rows of 2. In the last case the repeat count 0x02
    // has no value byte after it.
    const Case cases[] = {
        {"magic", sgi(0, 1, 1, 1, 1, {0}, 473), "wrong magic 473"},
        {"colormap", sgi(0, 1, 1, 1, 1, {0}, 474, 1), "unsupported colormap 1"},
        {"depth", sgi(0, 3, 1, 1, 1, {0, 0, 0}), "unsupported depth 3"},
        {"channels", sgi(0, 1, 1, 1, 5, Bytes(5, 0)), "unsupported number of channels 5"},
        {"no channels", sgi(0, 1, 1, 1, 0, {}), "unsupported number of channels 0"},
        {"header", Bytes(100, 0), "unexpected end of"},
        {"short verbatim", sgi(0, 1, 4, 4, 1, Bytes(15, 0)), "unexpected end of"},
        {"short tables", sgi(1, 1, 4, 2, 1, Bytes(15, 0)), "unexpected end of"},
        {"run past the row", sgi(1, 1, 2, 1, 1, runLength({{0x03, 1}})),
         "run passing the end of its row"},
        {"literal past the row", sgi(1, 1, 2, 1, 1, runLength({{0x83, 1, 2, 3}})),
         "run passing the end of its row"},
        {"row ending short", sgi(1, 1, 2, 1, 1, runLength({{0x01, 1, 0}})), "row ending short"},
        {"row outside the file", sgi(1, 1, 2, 1, 1, outside), "row outside the file"},
        {"row longer than the file", sgi(1, 1, 2, 1, 1, longer), "row outside the file"},
        {"row bytes end", sgi(1, 1, 4, 1, 1, runLength({{0x01, 1, 0x02}})),
         "unexpected end of a row"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        Image image;
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(loadSgiBytes(image, c.bytes), 0);
        EXPECT_TRUE(log.has(std::string("ImageFileSGI::load(): ") + c.error)) << log.errors;
        EXPECT_FALSE(image.isLoaded());
    }
}

TEST(ImageFileSGI, DamagedFilesFailWithAnError) {
    Bytes rle =
        sgi(1, 1, 3, 2, 2,
            runLength({{0x03, 7, 0}, {0x82, 1, 2, 0x01, 3, 0}, {0x83, 4, 5, 6}, {0x03, 9}}));
    // Two pixels of two 16-bit channels need exactly these 8 bytes, so cutting off even the last
    // one leaves the data short.
    Bytes verbatim = sgi(0, 2, 2, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    for (const Bytes &sample : {rle, verbatim}) {
        Image image;
        // The undamaged sample has to load first. Otherwise the walk could pass just because each
        // variant fails for the same unrelated reason. The run-length sample of 559 bytes gives
        // 559 truncations and 1677 flips.
        ASSERT_EQ(loadSgiBytes(image, sample), 1);
        walkDamage(sample, loadSgiBytes);
    }
}

} // namespace
