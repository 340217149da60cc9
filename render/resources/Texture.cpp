/*
 * Answers questions about a texture's format, estimates its memory and draws it through the
 * fixed-function layer. The format predicates test whether the id falls within a run of
 * neighbouring ids, and the same id indexes the table of names and sizes, so the order of the enum
 * carries meaning throughout. The drawing helpers check the texture's type first, then build
 * four-component coordinates for a shared quad routine; the screen variant emits its own triangle
 * instead.
 */
#include "render/resources/Texture.h"

#include "platform/Ffp.h"
#include "corelib/Log.h"

namespace {

// Indexed by the TEXTURE_ type ids, so the order must match that enum.
const char *const TYPE_NAMES[] = {"2D", "3D", "Cube", "2D_Array"};

struct FormatInfo {
    const char *name;
    // Bytes per texel, doubled: the 4-bit block formats take half a byte.
    int half_bytes;
};

// Indexed by format id, so a new format needs its row at the same place as in the enum. RGB8 and
// D24 are counted at four bytes per texel, like RGBA8 and D24S8.
const FormatInfo FORMATS[Texture::NUM_FORMATS] = {
    {"R8", 2},      {"RG8", 4},     {"RGB8", 8},     {"RGBA8", 8},    {"R16", 4},
    {"RG16", 8},    {"RGB16", 12},  {"RGBA16", 16},  {"R16F", 4},     {"RG16F", 8},
    {"RGB16F", 12}, {"RGBA16F", 16}, {"R32F", 8},    {"RG32F", 16},   {"RGB32F", 24},
    {"RGBA32F", 32}, {"R5G6B5", 4}, {"RGBA4", 4},    {"RGB5A1", 4},   {"RGB10A2", 8},
    {"RG11B10F", 8}, {"DXT1", 1},   {"DXT3", 2},     {"DXT5", 2},     {"ATI1", 1},
    {"ATI2", 2},    {"ETC1", 1},    {"ETC2", 1},     {"ETC5", 2},     {"EAC1", 1},
    {"EAC2", 2},    {"ATC1", 1},    {"ATC3", 2},     {"ATC5", 2},     {"PVR4", 1},
    {"D16", 4},     {"D24", 8},     {"D24S8", 8},    {"D32F", 8},     {"D32FS8", 16},
};

bool inRange(int value, int first, int last) {
    return value >= first && value <= last;
}

// The face directions of a cube texture, corner by corner in the order of render2D's quad.
const float CUBE_DIRECTIONS[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

} // namespace

// The fields have no initialisers in the class; reset gives them their first values.
Texture::Texture() {
    reset();
}

void Texture::reset() {
    type = TEXTURE_2D;
    format = FORMAT_RGBA8;
    flags = 0;
    lod = 0;
    width = height = depth = 1;
    num_mipmaps = 1;
    num_layers = 1;
    memory = 0;
}

// TextureRender names its targets through this function too, so both sets of type ids must stay
// parallel. An id out of range gives an empty string, not null.
const char *Texture::getTypeName(int type) {
    return inRange(type, TEXTURE_2D, TEXTURE_2D_ARRAY) ? TYPE_NAMES[type] : "";
}

const char *Texture::getFormatName(int format) {
    return inRange(format, 0, NUM_FORMATS - 1) ? FORMATS[format].name : "";
}

const char *Texture::getTypeName() const {
    return getTypeName(type);
}

const char *Texture::getFormatName() const {
    return getFormatName(format);
}

// The uncompressed ids form two separate runs, with the compressed formats between them.
int Texture::isRawFormat() const {
    return inRange(format, FORMAT_R8, FORMAT_RG11B10F) || isDepthFormat();
}

int Texture::isColorFormat() const {
    return inRange(format, FORMAT_R8, FORMAT_PVR4);
}

int Texture::isUShortFormat() const {
    return inRange(format, FORMAT_R16, FORMAT_RGBA16);
}

int Texture::isHalfFormat() const {
    return inRange(format, FORMAT_R16F, FORMAT_RGBA16F);
}

int Texture::isFloatFormat() const {
    return inRange(format, FORMAT_R32F, FORMAT_RGBA32F);
}

int Texture::isCombinedFormat() const {
    return inRange(format, FORMAT_R5G6B5, FORMAT_RG11B10F);
}

int Texture::isCompressedFormat() const {
    return inRange(format, FORMAT_DXT1, FORMAT_PVR4);
}

// Covers the same ids as isColorFormat: all but the depth formats.
int Texture::isImageFormat() const {
    return inRange(format, FORMAT_R8, FORMAT_PVR4);
}

int Texture::isDepthFormat() const {
    return inRange(format, FORMAT_D16, FORMAT_D32FS8);
}

// The caller passes the first flag because Texture and TextureRender keep their multisample bits
// in different places. With MULTISAMPLE_2 at 0x100000, the flag 0x400000 matches at k = 2 and
// gives 8.
int Texture::getSampleCount(int flags, int first_flag) {
    for (int k = 0; k < 4; k++) {
        if (flags & (first_flag << k))
            return 2 << k;
    }
    return 0;
}

int Texture::getSampleFlag(int samples, int first_flag) {
    for (int k = 0; k < 4; k++) {
        if (samples == 2 << k)
            return first_flag << k;
    }
    return 0;
}

int Texture::getMultisample() const {
    return getSampleCount(flags, MULTISAMPLE_2);
}

// Sums the texels of the mipmap chain, halving each side until it reaches 1: a 4 x 1 texture with
// three levels has 4 + 2 + 1 = 7 texels, which is 28 bytes in RGBA8. Layers are multiplied in
// afterwards because, unlike depth, they do not shrink from level to level.
void Texture::update_memory() {
    size_t texels = 0;
    int w = width, h = height, d = depth;
    for (int i = 0; i < num_mipmaps; i++) {
        texels += size_t(w) * size_t(h) * size_t(d);
        w = w >= 2 ? w / 2 : w;
        h = h >= 2 ? h / 2 : h;
        d = d >= 2 ? d / 2 : d;
    }
    int half_bytes = inRange(format, 0, NUM_FORMATS - 1) ? FORMATS[format].half_bytes : 0;
    // The shift binds more loosely than the products, so the halving comes last and rounds down
    // only once. An unknown format counts as 0 bytes.
    memory = texels * size_t(num_layers) * size_t(half_bytes) >> 1;
    // A count of 0 means no multisampling and must not be multiplied in, or the memory would come
    // out as 0.
    if (int samples = getMultisample())
        memory *= size_t(samples);
}

bool Texture::check_type(const char *function, int needed) const {
    if (type == needed)
        return true;
    Log::error("Texture::%s(): bad texture type %s\n", function, getTypeName());
    return false;
}

// texcoords[i] belongs to corner i, going round from (x0, y0) by way of (x1, y0); every table
// passed in has to follow that order.
void Texture::render_quad(float x0, float y0, float x1, float y1, const float (*texcoords)[4]) {
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    Ffp::beginTriangles();
    Ffp::addQuadIndices(1);
    for (int i = 0; i < 4; i++) {
        Ffp::addVertex(corners[i][0], corners[i][1], 0.0f);
        Ffp::setTexCoord(texcoords[i], 4);
    }
    Ffp::endTriangles();
}

void Texture::render2D(float x0, float y0, float x1, float y1) {
    if (!check_type("render2D", TEXTURE_2D))
        return;
    const float texcoords[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    render_quad(x0, y0, x1, y1, texcoords);
}

void Texture::render2DScreen(float x0, float y0, float x1, float y1) {
    if (!check_type("render2DScreen", TEXTURE_2D))
        return;
    // Positions and coordinates are both doubled from the first corner, so the coordinate is still
    // exactly 1 at x1 and y1. For the rectangle (-1, -1) to (1, 1) the corners are (-1, -1), (3,
    // -1) and (-1, 3). The triangle also reaches beyond the rectangle, which shows unless the
    // target's edge cuts it off.
    Ffp::beginTriangles();
    Ffp::addTriangleIndices(1);
    Ffp::addVertex(x0, y0, 0.0f);
    Ffp::setTexCoord(0.0f, 0.0f, 0.0f, 1.0f);
    Ffp::addVertex(2.0f * x1 - x0, y0, 0.0f);
    Ffp::setTexCoord(2.0f, 0.0f, 0.0f, 1.0f);
    Ffp::addVertex(x0, 2.0f * y1 - y0, 0.0f);
    Ffp::setTexCoord(0.0f, 2.0f, 0.0f, 1.0f);
    Ffp::endTriangles();
}

void Texture::renderCube(int face, float x0, float y0, float x1, float y1) {
    if (!check_type("renderCube", TEXTURE_CUBE))
        return;
    // The face indexes CUBE_DIRECTIONS below, so it has to be checked first.
    if (!inRange(face, 0, 5)) {
        Log::error("Texture::renderCube(): bad face %d\n", face);
        return;
    }
    float texcoords[4][4];
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < 3; k++)
            texcoords[i][k] = CUBE_DIRECTIONS[face][i][k];
        // The fourth component carries the face number, where the other helpers pass 1.
        texcoords[i][3] = float(face);
    }
    render_quad(x0, y0, x1, y1, texcoords);
}

void Texture::render2DArray(float layer, float x0, float y0, float x1, float y1) {
    if (!check_type("render2DArray", TEXTURE_2D_ARRAY))
        return;
    // The layer goes unscaled into the third component and is not checked against num_layers.
    const float texcoords[4][4] = {
        {0, 0, layer, 1}, {1, 0, layer, 1}, {1, 1, layer, 1}, {0, 1, layer, 1}};
    render_quad(x0, y0, x1, y1, texcoords);
}
