// Textures, render targets and queries: defaults, formats and their predicates, memory and
// sample counts, the drawing helpers' batches as the fixed-function layer receives them, the
// image texture's life and the query pool's order.
#include "render/resources/Query.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureImage.h"
#include "render/resources/TextureRender.h"

#include "image/Image.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/RecordingFfp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A back end's texture whose creation only fills the description.
class PlainTexture : public Texture {
public:
    // The image's format is ignored: the texture is RGBA8 whatever the image holds. The width is
    // kept because the TextureImage test gives its images different widths, 16 and 32, and reads
    // here which one the texture was made from.
    int create(const Image &image, int new_flags) override {
        created_from = image.getWidth();
        return create2D(image.getWidth(), image.getHeight(), FORMAT_RGBA8, new_flags);
    }
    int create2D(int w, int h, int f, int new_flags) override {
        return describe(TEXTURE_2D, w, h, 1, 1, f, new_flags);
    }
    int create3D(int w, int h, int d, int f, int new_flags) override {
        return describe(TEXTURE_3D, w, h, d, 1, f, new_flags);
    }
    int createCube(int w, int h, int f, int new_flags) override {
        return describe(TEXTURE_CUBE, w, h, 1, 6, f, new_flags);
    }
    int create2DArray(int w, int h, int l, int f, int new_flags) override {
        return describe(TEXTURE_2D_ARRAY, w, h, 1, l, f, new_flags);
    }
    int load(const char *, int) override { return 0; }
    // Leaves the description alone and records the width, so an upload into an existing texture
    // can be told from a new creation, which sets created_from instead.
    int setImage(const Image &image) override {
        uploaded = image.getWidth();
        return 1;
    }
    int getImage(Image &) override { return 0; }
    void clear() override { reset(); }
    void destroy() override { destroyed++; }
    void setFlags(int new_flags) override { flags = new_flags; }
    void setLod(int new_lod) override { lod = new_lod; }
    void copy2D(int, int, int, int, int, int) override {}
    void copyCube(int, int, int, int, int, int, int) override {}
    int isFlipped() const override { return 0; }

    // Writes the description straight into the base class's fields, with no check of the values.
    // The create functions leave mipmaps at 1; a test that needs more levels calls this directly.
    int describe(int t, int w, int h, int d, int l, int f, int new_flags, int mipmaps = 1) {
        type = t;
        width = w;
        height = h;
        depth = d;
        num_layers = l;
        format = f;
        flags = new_flags;
        num_mipmaps = mipmaps;
        // Starts the count from zero, so a texture described a second time carries nothing over
        // from its first description.
        memory = 0;
        update_memory();
        return 1;
    }

    int created_from = 0;
    int uploaded = 0;
    int destroyed = 0;
};

// Keeps the finished batches of the drawing helpers as rows x, y, z, s, t, p, q.
class TextureFfp : public RecordingFfp {
public:
    // Rows pile up over batches until a test clears them, while indices holds just the last batch
    // and batches counts on over the whole test.
    std::vector<std::vector<float>> vertices;
    std::vector<int> indices;
    int batches = 0;

    // The four texture coordinates are kept in full, because the array layer travels in the third
    // and the cube face in the fourth.
    void renderTriangles(const Vertex *v, int num_vertices, const unsigned short *i,
                         int num_indices) override {
        batches++;
        for (int k = 0; k < num_vertices; k++)
            vertices.push_back({v[k].position[0], v[k].position[1], v[k].position[2],
                                v[k].texcoord[0], v[k].texcoord[1], v[k].texcoord[2],
                                v[k].texcoord[3]});
        indices.assign(i, i + num_indices);
    }
};

// A render target with no storage behind it. The constructor sets type and flags directly, so a
// test can ask the base class about values no create call has accepted, such as type 7.
class PlainRender : public TextureRender {
public:
    explicit PlainRender(int t, int f) {
        type = t;
        flags = f;
    }
    int create2D(int, int, int) override { return 0; }
    int create3D(int, int, int, int) override { return 0; }
    int createCube(int, int, int) override { return 0; }
    int create2DArray(int, int, int, int) override { return 0; }
    void clear() override {}
    void destroy() override {}
    void setColorTexture(int, Texture *) override {}
    Texture *getColorTexture(int) const override { return nullptr; }
    void setDepthTexture(Texture *) override {}
    Texture *getDepthTexture() const override { return nullptr; }
    void setLayer(int) override {}
    int getLayer() const override { return 0; }
    int isEnabled() const override { return 0; }
    int isCompleted() override { return 0; }
    void flush() override {}
    void enable() override {}
    void disable() override {}
    void resolve(int) override {}
};

} // namespace

TEST(Texture, NewTextureHasTheDefaults) {
    PlainTexture t;
    EXPECT_EQ(t.getType(), Texture::TEXTURE_2D);
    EXPECT_EQ(t.getFormat(), Texture::FORMAT_RGBA8);
    EXPECT_EQ(t.getFlags(), 0);
    EXPECT_EQ(t.getLod(), 0);
    // One product covers three sizes: positive whole numbers multiply to 1 only when all of them
    // are 1.
    EXPECT_EQ(t.getWidth() * t.getHeight() * t.getDepth(), 1);
    EXPECT_EQ(t.getNumMipmaps(), 1);
    EXPECT_EQ(t.getNumLayers(), 1);
    EXPECT_EQ(t.getMemoryUsage(), 0u);
    // Moves type, layer count and flags away from their defaults; otherwise the checks after
    // clear() would pass even if it reset nothing.
    t.createCube(8, 8, Texture::FORMAT_R8, 0x800);
    t.clear();
    EXPECT_EQ(t.getType(), Texture::TEXTURE_2D);
    EXPECT_EQ(t.getNumLayers(), 1);
    EXPECT_EQ(t.getFlags(), 0);
}

TEST(Texture, FormatNamesAndPredicates) {
    // Each predicate as the set of formats it holds.
    const char *names[] = {"R8",      "RG8",     "RGB8",    "RGBA8",   "R16",     "RG16",
                           "RGB16",   "RGBA16",  "R16F",    "RG16F",   "RGB16F",  "RGBA16F",
                           "R32F",    "RG32F",   "RGB32F",  "RGBA32F", "R5G6B5",  "RGBA4",
                           "RGB5A1",  "RGB10A2", "RG11B10F", "DXT1",   "DXT3",    "DXT5",
                           "ATI1",    "ATI2",    "ETC1",    "ETC2",    "ETC5",    "EAC1",
                           "EAC2",    "ATC1",    "ATC3",    "ATC5",    "PVR4",    "D16",
                           "D24",     "D24S8",   "D32F",    "D32FS8"};
    PlainTexture t;
    std::string raw, color, ushort, half, floats, combined, compressed, image, depth;
    for (int f = 0; f < Texture::NUM_FORMATS; f++) {
        t.create2D(4, 4, f, 0);
        // The loop index is both the format's value and its place in names, so a format inserted
        // in the middle of the enumeration shifts the names and the columns of the strings below.
        EXPECT_STREQ(t.getFormatName(), names[f]);
        raw += t.isRawFormat() ? '1' : '0';
        color += t.isColorFormat() ? '1' : '0';
        ushort += t.isUShortFormat() ? '1' : '0';
        half += t.isHalfFormat() ? '1' : '0';
        floats += t.isFloatFormat() ? '1' : '0';
        combined += t.isCombinedFormat() ? '1' : '0';
        compressed += t.isCompressedFormat() ? '1' : '0';
        image += t.isImageFormat() ? '1' : '0';
        depth += t.isDepthFormat() ? '1' : '0';
    }
    //                0         1         2         3
    //                0123456789012345678901234567890123456789
    EXPECT_EQ(raw, "1111111111111111111110000000000000011111");
    // Character f of each string is the answer for format f. The first 35 (R8 to PVR4) are color
    // formats and the last five (D16 to D32FS8) are depth formats.
    EXPECT_EQ(color, "1111111111111111111111111111111111100000");
    EXPECT_EQ(ushort, "0000111100000000000000000000000000000000");
    EXPECT_EQ(half, "0000000011110000000000000000000000000000");
    // The four formats at 12 to 15, R32F to RGBA32F. D32F, at 38, is not a float format by this
    // predicate, so depth formats need their own test.
    EXPECT_EQ(floats, "0000000000001111000000000000000000000000");
    // Formats 16 to 20, R5G6B5 to RG11B10F. RG11B10F belongs here and not with the half formats.
    EXPECT_EQ(combined, "0000000000000000111110000000000000000000");
    // Exactly the complement of raw: formats 21 to 34, DXT1 to PVR4.
    EXPECT_EQ(compressed, "0000000000000000000001111111111111100000");
    EXPECT_EQ(image, color);
    EXPECT_EQ(depth, "0000000000000000000000000000000000011111");
    // 40 is one past the last format, D32FS8 at 39, and gives an empty string instead of a null
    // pointer.
    EXPECT_STREQ(Texture::getFormatName(40), "");
    const char *types[] = {"2D", "3D", "Cube", "2D_Array"};
    for (int type = 0; type < 4; type++)
        EXPECT_STREQ(Texture::getTypeName(type), types[type]);
}

// The expected size is bytes per pixel times pixels over all levels, times layers, times samples.
// 256 x 256 RGBA8 with nine levels is 4 * (65536 + 16384 + ... + 4 + 1) = 4 * 87381 = 349524, and
// flag 0x200000 makes it four times that. RGB8 counts four bytes a pixel, so 4 x 4 takes 64, while
// RGB32F counts twelve.
TEST(Texture, MemoryCountsEveryLevelLayerAndSample) {
    struct Case {
        int type, width, height, depth, layers, format, flags, mipmaps;
        size_t memory;
    } cases[] = {
        {Texture::TEXTURE_2D, 256, 256, 1, 1, Texture::FORMAT_RGBA8, 0, 9, 349524},
        {Texture::TEXTURE_2D, 256, 256, 1, 1, Texture::FORMAT_RGBA8, 0x200000, 9, 4 * 349524},
        {Texture::TEXTURE_2D, 4, 4, 1, 1, Texture::FORMAT_DXT1, 0, 1, 8},
        {Texture::TEXTURE_2D, 4, 4, 1, 1, Texture::FORMAT_RGB8, 0, 1, 64},
        {Texture::TEXTURE_2D, 16, 4, 1, 1, Texture::FORMAT_RGB32F, 0, 5, 12 * (64 + 16 + 4 + 2 + 1)},
        {Texture::TEXTURE_3D, 8, 4, 2, 1, Texture::FORMAT_R16F, 0, 4, 2 * (64 + 8 + 2 + 1)},
        {Texture::TEXTURE_CUBE, 4, 4, 1, 6, Texture::FORMAT_D32FS8, 0, 3, 8 * 6 * (16 + 4 + 1)},
        {Texture::TEXTURE_2D_ARRAY, 2, 2, 1, 3, Texture::FORMAT_PVR4, 0x800000, 1, 6 * 16},
        {Texture::TEXTURE_2D, 1, 1, 1, 1, Texture::FORMAT_ATI1, 0, 1, 0},
    };
    // Level sizes halve and stop at 1: 16 x 4 goes 8 x 2, 4 x 1, 2 x 1, 1 x 1. A 3D texture halves
    // its depth too, but layers stay the same on all levels. Half-byte formats are not rounded up
    // to a block: 2 x 2 PVR4 is 2 bytes, times 3 layers and 16 samples is 96, and 1 x 1 ATI1 comes
    // to 0.
    for (const Case &c : cases) {
        PlainTexture t;
        // Called directly because create2D and its siblings would fix the level count at 1.
        t.describe(c.type, c.width, c.height, c.depth, c.layers, c.format, c.flags, c.mipmaps);
        EXPECT_EQ(t.getMemoryUsage(), c.memory) << t.getFormatName() << " " << c.width;
    }
}

// Texture flags 0x100000, 0x200000, 0x400000 and 0x800000 mean 2, 4, 8 and 16 samples; for render
// targets the same counts start at 0x800. With two flags set the lowest wins: 0x300000 gives 2 and
// 0xc00000 gives 8. No flag gives 0, not 1.
TEST(Texture, SampleCountIsTheFirstFlagSet) {
    struct Case {
        int flags, texture, render;
    } cases[] = {
        {0, 0, 0},           {0x100000, 2, 0},  {0x300000, 2, 0},  {0x400000, 8, 0},
        {0xc00000, 8, 0},    {0x800000, 16, 0}, {0x800, 0, 2},     {0x1800, 0, 2},
        {0x6000, 0, 8},      {0x4000, 0, 16},   {0x201000, 4, 4},
    };
    for (const Case &c : cases) {
        PlainTexture t;
        t.setFlags(c.flags);
        EXPECT_EQ(t.getMultisample(), c.texture) << std::hex << c.flags;
        // The same flags go to both classes, which read different bits: 0x100000 is 2 samples for
        // a texture and none for a target, while 0x201000 holds one flag of each kind.
        EXPECT_EQ(PlainRender(0, c.flags).getMultisample(), c.render) << std::hex << c.flags;
    }
}

TEST(Texture, DrawingHelpersSendOneBatch) {
    using Rows = std::vector<std::vector<float>>;
    // The helpers are not handed a layer, yet their batches arrive here, so ffp has to exist
    // before the first draw and outlive the last.
    TextureFfp ffp;
    PlainTexture t;
    t.create2D(4, 4, Texture::FORMAT_RGBA8, 0);
    t.render2D(10, 20, 30, 50);
    EXPECT_EQ(ffp.vertices, (Rows{{10, 20, 0, 0, 0, 0, 1},
                                  {30, 20, 0, 1, 0, 0, 1},
                                  {30, 50, 0, 1, 1, 0, 1},
                                  {10, 50, 0, 0, 1, 0, 1}}));
    // Two triangles that share the diagonal from corner 0 to corner 2.
    EXPECT_EQ(ffp.indices, (std::vector<int>{0, 1, 2, 2, 3, 0}));

    ffp.vertices.clear();
    // One triangle twice the rectangle's size covers it without a diagonal seam. Its far corners
    // are at x = 10 + 2 * 20 = 50 and y = 20 + 2 * 30 = 80, and the long edge passes through (30,
    // 50). Texture coordinates run to 2, so they are still 0 to 1 inside the rectangle.
    t.render2DScreen(10, 20, 30, 50);
    EXPECT_EQ(ffp.vertices, (Rows{{10, 20, 0, 0, 0, 0, 1},
                                  {50, 20, 0, 2, 0, 0, 1},
                                  {10, 80, 0, 0, 2, 0, 1}}));
    EXPECT_EQ(ffp.indices, (std::vector<int>{0, 1, 2}));

    ffp.vertices.clear();
    t.create2DArray(4, 4, 3, Texture::FORMAT_RGBA8, 0);
    // Layer 2 must appear unscaled as the third texture coordinate of all four corners.
    t.render2DArray(2, -1, -1, 1, 1);
    EXPECT_EQ(ffp.vertices, (Rows{{-1, -1, 0, 0, 0, 2, 1},
                                  {1, -1, 0, 1, 0, 2, 1},
                                  {1, 1, 0, 1, 1, 2, 1},
                                  {-1, 1, 0, 0, 1, 2, 1}}));
    // The counter was not reset between the draws, so 3 means one batch for each helper.
    EXPECT_EQ(ffp.batches, 3);
}

// The fourth texture coordinate names the face, since the corners' directions lie on the cube's
// edges where GL's face choice is a tie. On that face, each direction must point out of the
// face (its major axis) and give, by GL's cube map table, the (s, t) of its corner in
// render2D's quad.
TEST(Texture, CubeFacesDrawTheirDirections) {
    // Turns a recorded row into {1, s, t}, with 0 in front when the direction does not point out
    // of its face. For face 0 and direction (1, 1, 1) the table row is {1, -1, -1}, so s and t are
    // (-1 / 1 + 1) / 2 = 0, corner 0.
    auto faceCoordinates = [](const std::vector<float> &r) {
        float x = r[3], y = r[4], z = r[5];
        // Per face: the major axis, sc and tc.
        const float table[6][3] = {{x, -z, -y}, {-x, z, -y}, {y, x, z},
                                   {-y, x, -z}, {z, x, -y},  {-z, -x, -y}};
        const float *row = table[int(r[6])];
        float ma = row[0];
        // The comparisons allow equality because at a cube corner all three axes are equally long;
        // a strict test would reject every corner.
        bool major = ma > 0 && ma >= std::fabs(x) && ma >= std::fabs(y) && ma >= std::fabs(z);
        return std::vector<float>{major ? 1.0f : 0.0f, (row[1] / ma + 1) / 2,
                                  (row[2] / ma + 1) / 2};
    };
    // Same order as the corners of render2D's quad, so the index list is the same as well.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    TextureFfp ffp;
    PlainTexture t;
    t.createCube(4, 4, Texture::FORMAT_RGBA8, 0);
    for (int face = 0; face < 6; face++) {
        ffp.vertices.clear();
        t.renderCube(face, 0, 0, 1, 1);
        ASSERT_EQ(ffp.vertices.size(), 4u);
        for (int corner = 0; corner < 4; corner++) {
            // Exact float comparison works here: coordinates of equal length divide to 1 or -1,
            // which map to exactly 1 or 0.
            EXPECT_EQ(faceCoordinates(ffp.vertices[corner]),
                      (std::vector<float>{1, corners[corner][0], corners[corner][1]}));
            EXPECT_EQ(ffp.vertices[corner][6], float(face))
                << "face " << face << " corner " << corner;
        }
        EXPECT_EQ(ffp.indices, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    }
    LogRecorder log;
    // The texture is a cube, so the type check passes and the face number, one past the last, is
    // what gets refused.
    t.renderCube(6, 0, 0, 1, 1);
    EXPECT_EQ(log.errors, "Texture::renderCube(): bad face 6\n");
}

TEST(Texture, DrawingHelpersRefuseOtherTypes) {
    TextureFfp ffp;
    PlainTexture t;
    LogRecorder log;
    // A 3D texture has no helper of its own, so one texture exercises the refusal of all four.
    // Face 0 and layer 0 are valid numbers, which leaves the type as the sole reason.
    t.create3D(4, 4, 4, Texture::FORMAT_RGBA8, 0);
    t.render2D(0, 0, 1, 1);
    t.render2DScreen(0, 0, 1, 1);
    t.renderCube(0, 0, 0, 1, 1);
    t.render2DArray(0, 0, 0, 1, 1);
    EXPECT_EQ(ffp.batches, 0);
    EXPECT_EQ(log.errors, "Texture::render2D(): bad texture type 3D\n"
                          "Texture::render2DScreen(): bad texture type 3D\n"
                          "Texture::renderCube(): bad texture type 3D\n"
                          "Texture::render2DArray(): bad texture type 3D\n");
}

TEST(TextureRender, TypeNames) {
    const char *names[] = {"2D", "3D", "Cube", "2D_Array"};
    for (int type = 0; type < 4; type++)
        EXPECT_STREQ(PlainRender(type, 0).getTypeName(), names[type]);
    LogRecorder log;
    // An unknown type logs an error and still returns a string, so callers can print the result
    // without a null check.
    EXPECT_STREQ(PlainRender(7, 0).getTypeName(), "");
    EXPECT_EQ(log.errors, "TextureRender::getTypeName(): unknown texture render type 7\n");
    PlainRender target(0, 0);
    EXPECT_EQ(target.getMemoryUsage(), 0u);
    EXPECT_EQ(target.getWidth() * target.getHeight() * target.getDepth(), 1);
    EXPECT_EQ(target.getNumLayers(), 1);
}

namespace {

// Remembers the textures it hands to the base class, so made.size() counts creations. The pointers
// do not own anything: after destroyTexture() the test reads made[1] and no longer touches
// made[0].
class PlainTextureImage : public TextureImage {
public:
    std::vector<PlainTexture *> made;

protected:
    Texture *create_texture() override {
        made.push_back(new PlainTexture);
        return made.back();
    }
};

} // namespace

TEST(TextureImage, MakesTheTextureOnFirstUseAndAgainAfterLoss) {
    PlainTextureImage holder;
    EXPECT_EQ(holder.getTexture(), nullptr);
    Image image;
    image.create2D(16, 8, Image::IMAGE_FORMAT_RGBA8);
    EXPECT_EQ(holder.setImage(image, 0x800), 1);
    EXPECT_EQ(holder.getWidth(), 16);
    EXPECT_EQ(holder.getHeight(), 8);
    // setImage() stores the image and flags without making a texture; the size above comes from
    // the holder itself.
    EXPECT_TRUE(holder.made.empty());
    Texture *texture = holder.getTexture();
    ASSERT_EQ(holder.made.size(), 1u);
    EXPECT_EQ(texture, holder.made[0]);
    EXPECT_EQ(holder.made[0]->created_from, 16);
    // The flags given to setImage() were kept until the creation and passed on to it.
    EXPECT_EQ(texture->getFlags(), 0x800);
    EXPECT_EQ(holder.getTexture(), texture);

    Image wider;
    wider.create2D(32, 8, Image::IMAGE_FORMAT_RGBA8);
    // With a texture already made, the new image is uploaded into it and also replaces the
    // holder's copy.
    EXPECT_EQ(holder.updateImage(wider), 1);
    EXPECT_EQ(holder.made[0]->uploaded, 32);
    EXPECT_EQ(holder.getWidth(), 32);

    // Drops the texture but keeps the image, so the next getTexture() can build a new one without
    // the caller's help. The width of 32 below shows that it builds from the updated image, not
    // the first.
    holder.destroyTexture();
    EXPECT_EQ(holder.getWidth(), 32);
    holder.getTexture();
    EXPECT_EQ(holder.made.size(), 2u);
    EXPECT_EQ(holder.made[1]->created_from, 32);
}

TEST(TextureImage, UpdateNeedsAnImage) {
    PlainTextureImage holder;
    Image image;
    image.create2D(4, 4, Image::IMAGE_FORMAT_R8);
    LogRecorder log;
    // An update does not stand in for setImage(): on a holder with no image it returns 0 and logs.
    EXPECT_EQ(holder.updateImage(image), 0);
    EXPECT_EQ(log.errors, "TextureImage::updateImage(): image is not set\n");
}

namespace {

// Queries that become available when the test says so; each reports its number as its result.
struct QueryLog {
    std::vector<std::string> calls;
    // Indexed by query number; create_query() adds an entry for each query it makes.
    std::vector<bool> available;
};

// Results are 100 + number from getResult() and 200 + number from getData(), so a value tells both
// which query answered and through which call.
class PlainQuery : public Query {
public:
    PlainQuery(QueryLog &log, int number) : log(log), number(number) {}
    // Writes to the log on deletion, so the QueryLog must outlive the queries; the test declares
    // it before the pool for that reason.
    ~PlainQuery() override { log.calls.push_back("delete " + std::to_string(number)); }
    void clear() override {}
    void destroy() override { log.calls.push_back("destroy " + std::to_string(number)); }
    void begin() override { log.calls.push_back("begin " + std::to_string(number)); }
    void end() override { log.calls.push_back("end " + std::to_string(number)); }
    int isAvailable() override { return log.available[size_t(number)]; }
    int getResult() override { return 100 + number; }
    // Writes a whole int whatever size is passed, so data must have room for one.
    int getData(void *data, int) override {
        *static_cast<int *>(data) = 200 + number;
        return 1;
    }

private:
    QueryLog &log;
    int number;
};

class PlainQueryAsync : public QueryAsync {
public:
    explicit PlainQueryAsync(QueryLog &log) : log(log) {}
    // Clears here, while this class is still whole: once the base destructor runs, virtual calls
    // no longer reach the overrides of this class.
    ~PlainQueryAsync() override { clear(); }

protected:
    Query *create_query() override {
        // The number is the count before the new entry, so the first query is 0 and its entry
        // exists by the time anyone asks whether it is available.
        int number = int(log.available.size());
        log.available.push_back(false);
        return new PlainQuery(log, number);
    }

private:
    QueryLog &log;
};

} // namespace

TEST(QueryAsync, ResultsComeInTheOrderTheQueriesEnded) {
    QueryLog log;
    PlainQueryAsync pool(log);
    // An end() with no query begun is ignored and does not create one.
    pool.end();
    EXPECT_TRUE(log.calls.empty());
    // Nested: 1 ends before 0.
    pool.begin();
    // Query 0 is still running, so a second one is made. end() then closes the query begun last,
    // which puts 1 ahead of 0 in the pending order.
    pool.begin();
    pool.end();
    pool.end();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin 0", "begin 1", "end 1", "end 0"}));
    // The first pending query (1) is not available although the later one (0) is.
    log.available[0] = true;
    EXPECT_EQ(pool.isAvailable(), 0);
    // Not available gives 0 and leaves the query pending: its result, 101, is still there further
    // down.
    EXPECT_EQ(pool.getResult(), 0);
    log.available[1] = true;
    EXPECT_EQ(pool.isAvailable(), 1);
    // Taking the result removes query 1 from the pending ones and frees it, so the getData() below
    // answers for query 0 with 200.
    EXPECT_EQ(pool.getResult(), 101);
    int data = 0;
    EXPECT_EQ(pool.getData(&data, 4), 1);
    EXPECT_EQ(data, 200);
    // Nothing is pending any more, and that gives 0 too; a caller tells a real zero result apart
    // by asking isAvailable() first.
    EXPECT_EQ(pool.getResult(), 0);
    // Free queries are reused, the last freed first.
    log.calls.clear();
    // Query 1 was freed by getResult() and then 0 by getData(), so 0 comes back first, then 1.
    // With none left free, the third begin() creates query 2.
    pool.begin();
    pool.begin();
    pool.begin();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin 0", "begin 1", "begin 2"}));
    log.calls.clear();
    // All three queries are begun and not ended, and destroy() must reach them nonetheless. It
    // destroys them all before deleting the first, and the check sees the deletions before the
    // pool's own destructor runs.
    pool.destroy();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"destroy 0", "destroy 1", "destroy 2",
                                                   "delete 0", "delete 1", "delete 2"}));
}
