// TGA files: every type ImageMagick and pamtotga write, in both row orders, against
// ImageMagick's decoding; our saves read back by ImageMagick and tgatoppm; run-length packets,
// 32-bit colour maps and 16-bit grey built byte by byte; refusals; damaged files.
#include "image/ImageFileTGA.h"

#include "image/Image.h"
#include "tests/image/ImageFileTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An 18-byte header and what follows it.
Bytes tga(int type, int map_length, int entry, int width, int height, int depth, int descriptor,
          const Bytes &rest) {
    // The map flag follows from map_length, and the sizes are stored low byte first. The first
    // byte, the length of the identification field, is zero, so the map or the pixels must start
    // right after the header.
    Bytes bytes = {0,
                   (unsigned char)(map_length ? 1 : 0),
                   (unsigned char)type,
                   0,
                   0,
                   (unsigned char)map_length,
                   (unsigned char)(map_length >> 8),
                   (unsigned char)entry,
                   0,
                   0,
                   0,
                   0,
                   (unsigned char)width,
                   (unsigned char)(width >> 8),
                   (unsigned char)height,
                   (unsigned char)(height >> 8),
                   (unsigned char)depth,
                   (unsigned char)descriptor};
    // Nothing ties the length of the rest to the header, so callers can leave out bytes or end a
    // packet early.
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Goes straight to the TGA reader and fits the loader parameter of walkDamage().
int loadTgaBytes(Image &image, const Bytes &bytes) {
    return loadFileBytes(ImageFileTGA::load, "bytes.tga", image, bytes);
}

TEST(ImageFileTGA, MagickFilesOfEveryTypeAndOrderLoadAsMagickDecodes) {
    struct Case {
        const char *type;
        int format;
    };
    const Case cases[] = {
        {"Palette", Image::IMAGE_FORMAT_RGB8},      {"TrueColor", Image::IMAGE_FORMAT_RGB8},
        {"Grayscale", Image::IMAGE_FORMAT_R8},      {"TrueColorAlpha", Image::IMAGE_FORMAT_RGBA8},
        {"PaletteAlpha", Image::IMAGE_FORMAT_RGB8},
    };
    // The picture with its alpha made once; -fx is slow.
    std::string png = tempPath("alpha.png"), path = tempPath("magick.tga");
    // The "PNG32:" prefix forces four channels, so each type below is converted from a picture
    // that has alpha. Alpha grows from left to right with i/w.
    tool({"convert", "rose:", "-alpha", "set", "-channel", "A", "-fx", "i/w", "PNG32:" + png});
    for (const Case &c : cases)
        for (const char *compress : {"None", "RLE"})
            for (const char *orient : {"BottomLeft", "TopLeft"}) {
                SCOPED_TRACE(std::string(c.type) + " " + compress + " " + orient);
                // The loops write 20 files, all to the same path, each overwriting the one before.
                // The loop bodies must therefore finish with a file before the next is made.
                tool({"convert", png, "-orient", orient, "-type", c.type, "-compress", compress,
                      path});
                LogRecorder log;
                Image image;
                ASSERT_EQ(image.load(path.c_str()), 1) << log.errors;
                // The format is checked apart from the pixels because the palette types are
                // expected as expanded RGB8, not as indices, and PaletteAlpha without an alpha
                // channel.
                EXPECT_EQ(image.getFormat(), c.format);
                expectPixels(image, magickDecode(path));
            }
    std::remove(png.c_str());
    std::remove(path.c_str());
}

TEST(ImageFileTGA, PamtotgaFilesLoadAsMagickDecodes) {
    std::string ppm = tempPath("rose.ppm"), pgm = tempPath("rose.pgm");
    std::string path = tempPath("netpbm.tga");
    // Limiting the picture to 200 colours lets it fit a colour map with one-byte indices, which
    // the -cmap run needs.
    tool({"convert", "rose:", "-colors", "200", ppm});
    tool({"convert", "rose:", "-colorspace", "gray", pgm});
    for (const char *kind : {"-cmap", "-rgb", "-mono"})
        for (bool rle : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (rle ? "" : " -norle"));
            std::vector<std::string> args = {"pamtotga", kind};
            if (!rle)
                args.push_back("-norle");
            // pamtotga writes the input's name into the image identification field, and
            // ImageMagick takes a file with a long one for another format: the input goes by
            // its name in the temporary folder.
            std::filesystem::path input = std::string(kind) == "-mono" ? pgm : ppm;
            args.push_back(input.filename().string());
            // Only the bare file name is passed, so the tool has to run in the folder that holds
            // the input or it would not find it.
            std::string out = tool(args, input.parent_path().string());
            writeBytes(path, Bytes(out.begin(), out.end()));
            LogRecorder log;
            Image image;
            // The format is not asserted here; expectPixels() still requires the bytes per pixel
            // to match the reference, so a wrong channel count would fail.
            ASSERT_EQ(ImageFileTGA::load(image, path.c_str()), 1) << log.errors;
            expectPixels(image, magickDecode(path));
        }
    std::remove(ppm.c_str());
    std::remove(pgm.c_str());
    std::remove(path.c_str());
}

// Saved files of the four formats read back in ImageMagick as the image, and the colour ones
// in tgatoppm.
TEST(ImageFileTGA, SavesReadBackInMagickAndTgatoppm) {
    std::string png = tempPath("rose.png"), path = tempPath("saved.tga");
    // Alpha varies down the picture with j/h, so rows saved in the wrong order would show in the
    // alpha channel too.
    tool({"convert", "rose:", "-alpha", "set", "-channel", "A", "-fx", "j/h", "PNG32:" + png});
    for (int format :
         {Image::IMAGE_FORMAT_R8, Image::IMAGE_FORMAT_RGB8, Image::IMAGE_FORMAT_RGBA8}) {
        SCOPED_TRACE(format);
        Image image;
        // The PNG is loaded anew for each format, so that no conversion starts from data an
        // earlier pass has already reduced.
        ASSERT_EQ(image.load(png.c_str()), 1);
        ASSERT_EQ(image.convertToFormat(format), 1);
        LogRecorder log;
        ASSERT_EQ(image.save(path.c_str()), 1) << log.errors;
        Bytes bytes = readBytes(path);
        // The file must be the 18-byte header and the raw pixels: this leaves no room for
        // run-length packets, an identification field or a footer.
        ASSERT_EQ(bytes.size(), 18 + image.getSize());
        // In the descriptor 0x20 marks the top row as stored first, and the low four bits give the
        // number of alpha bits, so RGBA8 has 8 more: 0x28.
        EXPECT_EQ(bytes[17], format == Image::IMAGE_FORMAT_RGBA8 ? 0x28 : 0x20);
        expectPixels(image, magickDecode(path));
        Image again;
        ASSERT_EQ(again.load(path.c_str()), 1);
        ASSERT_EQ(again.getSize(), image.getSize());
        EXPECT_EQ(std::memcmp(again.getPixels(), image.getPixels(), image.getSize()), 0);
        if (format != Image::IMAGE_FORMAT_R8) {
            // tgatoppm's picture has three channels, so a separate copy is reduced to RGB8 for the
            // comparison. For the RGBA8 pass this drops the alpha, which the ImageMagick
            // comparison above has already covered.
            Pnm ppm = parsePnm(tool({"tgatoppm", path}));
            Image rgb = image;
            ASSERT_EQ(rgb.convertToFormat(Image::IMAGE_FORMAT_RGB8), 1);
            expectPixels(rgb, ppm);
        }
    }
    // RG8 goes out as 16-bit grey and comes back unchanged.
    Image rg;
    ASSERT_EQ(rg.create2D(3, 2, Image::IMAGE_FORMAT_RG8), 1);
    // The factor is odd, so the 12 bytes all differ, ending with 11 * 37 = 407, stored as 151.
    // Swapped channels or rows cannot go unnoticed.
    for (size_t i = 0; i < rg.getSize(); i++)
        rg.getPixels()[i] = (unsigned char)(i * 37);
    ASSERT_EQ(ImageFileTGA::save(rg, path.c_str()), 1);
    Image again;
    ASSERT_EQ(ImageFileTGA::load(again, path.c_str()), 1);
    EXPECT_EQ(again.getFormat(), Image::IMAGE_FORMAT_RG8);
    EXPECT_EQ(std::memcmp(again.getPixels(), rg.getPixels(), rg.getSize()), 0);
    std::remove(png.c_str());
    std::remove(path.c_str());
}

TEST(ImageFileTGA, PacketsMapsAndGreyBuiltByHand) {
    // 0x80 gives one pixel, 0xFF 128, a raw 0x7F 128, then one raw pixel: two rows of 129,
    // the packets crossing from one row to the next.
    Bytes packets = {0x80, 9, 0xFF, 7, 0x7F};
    for (int i = 0; i < 128; i++)
        packets.push_back((unsigned char)i);
    // The header 0x00 starts a raw packet of one pixel, since a packet holds its low seven bits
    // plus one. The total is 1 + 128 + 128 + 1 = 258 pixels, exactly 129 x 2.
    packets.insert(packets.end(), {0x00, 200});
    Image image;
    ASSERT_EQ(loadTgaBytes(image, tga(11, 0, 0, 129, 2, 8, 0x20, packets)), 1);
    // Descriptor 0x20 keeps the stored order, so indices follow the packets: 9 at 0, the 7s at 1
    // to 128, raw values 0 to 127 at 129 to 256, and 200 at 257. The pointer is used only until
    // the next load.
    const unsigned char *p = image.getPixels();
    EXPECT_EQ(p[0], 9);
    EXPECT_EQ(p[1], 7);
    EXPECT_EQ(p[128], 7);
    EXPECT_EQ(p[129], 0);
    EXPECT_EQ(p[256], 127);
    EXPECT_EQ(p[257], 200);

    // A 32-bit colour map, B G R A entries, indices from 0; rows stored bottom-up.
    Bytes mapped = {10, 20, 30, 40, 50, 60, 70, 80, 1, 0};
    // The map takes the first 8 bytes and the indices are 1, then 0. Index 1 belongs to the bottom
    // row, so the top pixel comes from entry 0: 10 20 30 40 in B G R A order becomes 30 20 10 40.
    ASSERT_EQ(loadTgaBytes(image, tga(1, 2, 32, 1, 2, 8, 0, mapped)), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 8),
              Bytes({30, 20, 10, 40, 70, 60, 50, 80}));

    // 16-bit grey: the first byte of each pixel in channel 0.
    ASSERT_EQ(loadTgaBytes(image, tga(3, 0, 0, 2, 1, 16, 0x20, {1, 2, 3, 4})), 1);
    ASSERT_EQ(image.getFormat(), Image::IMAGE_FORMAT_RG8);
    EXPECT_EQ(Bytes(image.getPixels(), image.getPixels() + 4), Bytes({1, 2, 3, 4}));
}

TEST(ImageFileTGA, RefusalsLeaveTheImageCleared) {
    struct Case {
        const char *what;
        Bytes bytes;
        const char *error; // before " in \"...\" file"
    };
    // The numbers sit just past a limit: 0x84 means 5 pixels in a picture of 4, and index 2 meets
    // a map whose entries are 0 and 1. "short map" holds the full 12 bytes of its map and lacks
    // the single index byte after it.
    const Case cases[] = {
        {"map entry", tga(1, 1, 16, 1, 1, 8, 0, {0, 0, 0}), "unsupported colormap size 16"},
        {"pixel size", tga(2, 0, 0, 1, 1, 16, 0, {0, 0}), "unsupported pixel size 16"},
        {"grey size", tga(11, 0, 0, 1, 1, 24, 0, {0, 0, 0, 0}), "unsupported pixel size 24"},
        {"type", tga(32, 0, 0, 1, 1, 8, 0, {0}), "unsupported type 32"},
        {"header", Bytes(17, 0), "unexpected end of"},
        {"short raw", tga(2, 0, 0, 2, 2, 24, 0, Bytes(11, 0)), "unexpected end of"},
        {"short map", tga(1, 4, 24, 1, 1, 8, 0, Bytes(12, 0)), "unexpected end of"},
        {"packet past the end", tga(10, 0, 0, 2, 2, 24, 0, {0x84, 1, 2, 3, 0, 0, 0, 0}),
         "run-length packet passing the end of the image"},
        {"packets end early", tga(11, 0, 0, 4, 4, 8, 0, {0x81, 5, 0x81, 5}),
         "unexpected end of data"},
        {"index past the map", tga(1, 2, 24, 2, 1, 8, 0, {0, 0, 0, 0, 0, 0, 1, 2}),
         "colormap index 2 out of range"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogRecorder log;
        Image image;
        // A new image with a picture in it for each case, so that the final check shows this load
        // cleared it.
        ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
        EXPECT_EQ(loadTgaBytes(image, c.bytes), 0);
        EXPECT_TRUE(log.has(std::string("ImageFileTGA::load(): ") + c.error)) << log.errors;
        EXPECT_FALSE(image.isLoaded());
    }
    // A fresh recorder, compared in full: a file that cannot be opened must give this one message
    // and nothing more.
    LogRecorder log;
    Image image;
    EXPECT_EQ(ImageFileTGA::load(image, "missing.tga"), 0);
    EXPECT_EQ(log.errors, "ImageFileTGA::load(): can't open \"missing.tga\" file\n");
}

TEST(ImageFileTGA, SaveRefusals) {
    // One recorder gathers the messages of the four saves, and the comparison at the end also
    // fixes their order and that each refusal logs only once.
    LogRecorder log;
    Image image;
    ASSERT_TRUE(image.create3D(4, 4, 2, Image::IMAGE_FORMAT_R8));
    EXPECT_EQ(ImageFileTGA::save(image, "a.tga"), 0);
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R16));
    EXPECT_EQ(ImageFileTGA::save(image, "a.tga"), 0);
    // The header has 16 bits for the width, so 65535 is the largest it can hold; 65536 would be
    // stored as 0.
    ASSERT_TRUE(image.create2D(65536, 1, Image::IMAGE_FORMAT_R8));
    EXPECT_EQ(ImageFileTGA::save(image, "a.tga"), 0);
    // Back to an image that can be saved, so the only thing left to fail is creating the file in a
    // folder that does not exist.
    ASSERT_TRUE(image.create2D(4, 4, Image::IMAGE_FORMAT_R8));
    EXPECT_EQ(ImageFileTGA::save(image, "/nonexistent/a.tga"), 0);
    EXPECT_EQ(log.errors, "ImageFileTGA::save(): bad image type 3D\n"
                          "ImageFileTGA::save(): can't save R16 format into the \"a.tga\" file\n"
                          "ImageFileTGA::save(): can't save 65536x1 image into the \"a.tga\" file\n"
                          "ImageFileTGA::save(): can't create \"/nonexistent/a.tga\" file\n");
}

TEST(ImageFileTGA, DamagedFilesFailWithAnError) {
    // The map is 6 bytes for two entries. The packets then give two pixels, one raw pixel and
    // three pixels, which fills 3 x 2 exactly, so the sample covers both packet kinds with map
    // lookups.
    Bytes mapped = tga(9, 2, 24, 3, 2, 8, 0, {1, 2, 3, 4, 5, 6, 0x81, 1, 0x00, 0, 0x82, 1});
    Bytes colour = tga(10, 0, 0, 3, 2, 32, 0x28,
                       {0x82, 1, 2, 3, 4, 0x02, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    for (const Bytes &sample : {mapped, colour}) {
        Image image;
        // A sample that did not load intact would make the walk meaningless. For the 30 bytes of
        // the mapped sample the walk makes 30 truncations and 90 flips.
        ASSERT_EQ(loadTgaBytes(image, sample), 1);
        walkDamage(sample, loadTgaBytes);
    }
}

} // namespace
