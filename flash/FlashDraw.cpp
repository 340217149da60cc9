// The movie's batches of the fixed-function layer and the textures of its fills.

#include "flash/Flash.h"

#include "flash/FlashCharacterBitmap.h"
#include "flash/FlashShapeRecords.h"
#include "flash/FlashTessellator.h"
#include "image/Image.h"
#include "math/Transform.h"
#include "platform/Ffp.h"
#include "render/resources/Texture.h"

#include <algorithm>
#include <cstring>

namespace {

// The clamp bits of a texture's flags: set for clipped bitmap fills, clear for repeating ones.
constexpr int FLASH_CLAMP_BITS = Texture::CLAMP_X | Texture::CLAMP_Y | Texture::CLAMP_Z;
constexpr int RAMP_WIDTH = 64;

// Takes shape points to the screen plane: the affine part of the matrix first, then a scale by
// 0.05, since shape coordinates count twentieths of a pixel. With an identity matrix the point
// (200, 100) lands at (10, 5).
struct FlashPlacer {
    explicit FlashPlacer(const mat4 &m) : m(m) {}
    void place(Ffp::Vertex &v, const ivec2 &p) const {
        float x = float(p.x), y = float(p.y);
        v.position[0] = (m.m00 * x + m.m01 * y + m.m03) * 0.05f;
        v.position[1] = (m.m10 * x + m.m11 * y + m.m13) * 0.05f;
        v.position[2] = 0.0f;
    }
    // Borrowed, not copied: the matrix must stay alive and unchanged while the placer is in use.
    const mat4 &m;
};

// The components must already lie in 0..255: the casts keep the low eight bits and do not clamp,
// so 256 would become 0.
void flashSetColor(Ffp::Vertex &v, const FlashColor &c) {
    v.color[0] = static_cast<unsigned char>(c.r);
    v.color[1] = static_cast<unsigned char>(c.g);
    v.color[2] = static_cast<unsigned char>(c.b);
    v.color[3] = static_cast<unsigned char>(c.a);
}

// A fill numbers its points from 0, while the open batch may already hold other fills. With base
// 40 the triangle 0, 1, 2 becomes 40, 41, 42. One or two indices left over at the end are ignored.
void flashAddTriangles(const FlashFillBatch &batch, int base) {
    const Vector<unsigned short> &indices = batch.indices;
    for (int i = 0; i + 2 < indices.size(); i += 3)
        Ffp::addIndices(base + indices[i], base + indices[i + 1], base + indices[i + 2]);
}

} // namespace

// Made on first use and then kept. Plain fills and lines bind this opaque white texture, so they
// go through the same textured batches as the other fills.
void Flash::make_white() {
    if (white_texture)
        return;
    Image white;
    white.create2D(2, 2, Image::IMAGE_FORMAT_RGBA8);
    memset(white.getPixels(), 255, 2 * 2 * 4);
    white_texture = create_texture(white);
}

void Flash::beginTriangles() {
    make_white();
    bind_batch(white_texture);
}

// Consecutive strokes share one batch: when a white line batch is open already, it stays open and
// keeps collecting.
void Flash::beginLines() {
    make_white();
    if (batch == BATCH_LINES && current_texture == white_texture)
        return;
    flush();
    current_texture = white_texture;
    batch = BATCH_LINES;
    Ffp::beginLines();
}

// A change of texture or of primitive type ends the open batch. The flush must come before
// current_texture changes, because flush() binds that texture for the vertices already queued.
void Flash::bind_batch(Texture *texture) {
    if (batch == BATCH_TRIANGLES && current_texture == texture)
        return;
    flush();
    current_texture = texture;
    batch = BATCH_TRIANGLES;
    Ffp::beginTriangles();
}

// The fallback for a fill that has no texture. The matrix and parameters are reset so that the
// textured path does not use those of the previous fill.
void Flash::bind_nothing() {
    texture_matrix = mat4();
    texture_params = vec2(0.0f, 0.0f);
    beginTriangles();
}

// Ends the open batch, if there is one, and leaves none open. The index counts are read while the
// batch is still open: two indices make a line, three a triangle. A begin or bind call must follow
// before more is drawn.
void Flash::flush() {
    if (batch == BATCH_LINES) {
        num_dips++;
        num_lines += Ffp::getNumIndices() / 2;
        if (current_texture)
            bind_texture(current_texture);
        Ffp::endLines();
    } else if (batch == BATCH_TRIANGLES) {
        num_dips++;
        num_triangles += Ffp::getNumIndices() / 3;
        if (current_texture)
            bind_texture(current_texture);
        Ffp::endTriangles();
    }
    batch = BATCH_NONE;
}

// Tests the size between fills and does not split one, so a batch can pass BATCH_VERTICES by the
// size of the last fill added. After a flush here the caller has to bind again.
void Flash::checkTriangles() {
    if (batch == BATCH_TRIANGLES && Ffp::getNumVertices() >= BATCH_VERTICES)
        flush();
}

void Flash::checkLines() {
    if (batch == BATCH_LINES && Ffp::getNumVertices() >= BATCH_VERTICES)
        flush();
}

// Looks for the texture in the atlas, then among those made earlier, then makes it from the bitmap
// character. When all of that fails the fill is drawn white through bind_nothing().
void Flash::bindBitmap(int id, int type) {
    int clipped = type == 0x41 || type == 0x43;
    Texture *texture = nullptr;
    // Only clipped fills may use the atlas: a repeating fill would wrap around the whole atlas and
    // show the neighbouring bitmaps.
    if (atlas_image && clipped) {
        if (atlas_texture == nullptr)
            atlas_texture = create_texture(*atlas_image);
        auto *place = atlas_matrices.find(id);
        if (place && atlas_texture) {
            texture_matrix = place->data;
            texture = atlas_texture;
        }
    }
    if (texture == nullptr) {
        if (auto *node = bitmap_textures.find(id)) {
            texture = node->data;
        } else {
            FlashCharacter *character = getCharacter(id);
            if (character && character->getType() == FlashCharacter::TYPE_BITMAP) {
                const Image &image = static_cast<FlashCharacterBitmap *>(character)->getImage();
                if (image.isLoaded()) {
                    texture = create_texture(image);
                    if (texture)
                        bitmap_textures.append(id)->data = texture;
                }
            }
        }
        if (texture == nullptr) {
            bind_nothing();
            return;
        }
        // Turns bitmap pixels into texture coordinates: in a 64 by 32 bitmap the pixel (32, 16)
        // becomes (0.5, 0.5).
        texture_matrix = scale(1.0f / float(texture->getWidth()),
                               1.0f / float(texture->getHeight()), 1.0f);
    }
    texture_params = vec2(0.0f, 0.0f);
    int flags = texture->getFlags();
    int wanted = clipped ? (flags | FLASH_CLAMP_BITS) : (flags & ~FLASH_CLAMP_BITS);
    // One bitmap can serve both clipped and repeating fills, so the clamp bits follow the fill
    // being bound. Triangles queued with this texture must be drawn before its flags change, or
    // they would take the new mode.
    if (wanted != flags) {
        if (texture == current_texture)
            flush();
        texture->setFlags(wanted);
    }
    bind_batch(texture);
}

// Paints the colour ramp in two equal rows. Columns before the first record take its colour,
// columns from the last record on take the last colour, and those between are interpolated.
void Flash::makeGradientImage(const Vector<FlashGradientRecord> &records, Image &image) {
    image.create2D(RAMP_WIDTH, 2, Image::IMAGE_FORMAT_RGBA8);
    unsigned char *pixels = image.getPixels();
    auto set = [pixels](int x, const FlashColor &c) {
        for (int row = 0; row < 2; row++) {
            unsigned char *p = pixels + (row * RAMP_WIDTH + x) * 4;
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    };
    int count = records.size();
    if (count < 2)
        return;
    // Ratio 128 gives column 32 and ratio 255 gives 64, one past the last column, so the loops
    // below also stop at RAMP_WIDTH.
    auto column = [](int ratio) { return ratio * RAMP_WIDTH / 255; };
    int first = column(records[0].ratio);
    if (first > 0) {
        for (int x = 0; x <= std::min(first, RAMP_WIDTH - 1); x++)
            set(x, records[0].color);
    }
    for (int i = 0; i + 1 < count; i++) {
        const FlashGradientRecord &a = records[i];
        const FlashGradientRecord &b = records[i + 1];
        int x0 = column(a.ratio), x1 = column(b.ratio);
        for (int x = std::max(x0, 0); x < x1 && x < RAMP_WIDTH; x++) {
            // The position between the two records in 16.16 fixed point. For x0 = 0, x1 = 64 and x
            // = 16, k is 16384, and a component going from 0 to 255 becomes 63. Records that share
            // a column leave the loop empty, so the divisor is not zero here.
            int k = (x - x0) * 65536 / (x1 - x0);
            auto lerp = [k](int c0, int c1) { return c0 + (((c1 - c0) * k) >> 16); };
            set(x, FlashColor(lerp(a.color.r, b.color.r), lerp(a.color.g, b.color.g),
                              lerp(a.color.b, b.color.b), lerp(a.color.a, b.color.a)));
        }
    }
    int last = column(records[count - 1].ratio);
    if (last < RAMP_WIDTH) {
        for (int x = std::max(last, 0); x < RAMP_WIDTH; x++)
            set(x, records[count - 1].color);
    }
}

void Flash::bindGradient(const Vector<FlashGradientRecord> &records, float focal, int changing,
                         int type) {
    Texture *texture = nullptr;
    // The key is the address of the records, so a cached vector must stay in place and keep its
    // contents. Changing gradients skip the cache and share morph_texture.
    auto *cached = changing ? nullptr : gradient_textures.find(&records);
    if (cached) {
        texture = cached->data;
    } else {
        Image image;
        makeGradientImage(records, image);
        if (changing) {
            // Queued triangles may still use morph_texture with its old ramp, so they are drawn
            // before the image is replaced.
            flush();
            if (morph_texture == nullptr)
                morph_texture = create_texture(image);
            else
                morph_texture->setImage(image);
            texture = morph_texture;
        } else {
            texture = create_texture(image);
            gradient_textures.append(&records)->data = texture;
        }
    }
    if (texture == nullptr) {
        bind_nothing();
        return;
    }
    // The gradient square runs from -16384 to 16384 on both axes: -16384 becomes 0, the centre 0.5
    // and 16384 becomes 1.
    texture_matrix = translate(0.5f, 0.5f, 0.0f) * scale(1.0f / 32768.0f, 1.0f / 32768.0f, 1.0f);
    int radial = type == FlashFillStyle::TYPE_RADIAL || type == FlashFillStyle::TYPE_FOCAL;
    // The focal point moves from -1..1 to 0..1, so a centred one gives 0.5. The second value is 1
    // for radial and focal fills and 0 for the others.
    texture_params = radial ? vec2((focal + 1.0f) * 0.5f, 1.0f) : vec2(0.0f, 0.0f);
    bind_batch(texture);
}

void Flash::renderTriangles(const FlashFillBatch &fill, const FlashColor &color) {
    int count = fill.points.size();
    // Taken before the vertices are added, so it is the number the first new vertex gets.
    int base = Ffp::getNumVertices();
    Ffp::Vertex *v = count > 0 ? Ffp::addVertices(count) : nullptr;
    if (v == nullptr)
        return;
    FlashColor c = getColor().apply(color);
    FlashPlacer placer(getMatrix());
    for (int i = 0; i < count; i++) {
        placer.place(v[i], fill.points[i]);
        std::fill(v[i].texcoord, v[i].texcoord + 4, 0.0f);
        flashSetColor(v[i], c);
    }
    flashAddTriangles(fill, base);
}

// bindBitmap() or bindGradient() must run first: it opens the batch and sets the texture matrix
// and parameters used here.
void Flash::renderTexturedTriangles(const FlashFillBatch &fill, const mat4 &matrix) {
    int count = fill.points.size();
    int base = Ffp::getNumVertices();
    Ffp::Vertex *v = count > 0 ? Ffp::addVertices(count) : nullptr;
    if (v == nullptr)
        return;
    FlashColor c = getColor().getWhite();
    // The fill's matrix acts on the point first, then the texture's. Coordinates come from the
    // untransformed shape point, so the picture moves with the shape.
    mat4 t = texture_matrix * matrix;
    FlashPlacer placer(getMatrix());
    for (int i = 0; i < count; i++) {
        const ivec2 &p = fill.points[i];
        float x = float(p.x), y = float(p.y);
        placer.place(v[i], p);
        v[i].texcoord[0] = t.m00 * x + t.m01 * y + t.m03;
        v[i].texcoord[1] = t.m10 * x + t.m11 * y + t.m13;
        // The parameters travel with each vertex, so fills that differ only in them can share a
        // batch.
        v[i].texcoord[2] = texture_params.x;
        v[i].texcoord[3] = texture_params.y;
        flashSetColor(v[i], c);
    }
    flashAddTriangles(fill, base);
}

// Every point of the line set becomes a vertex and every edge a pair of indices. A batch holds
// at most Ffp::MAX_VERTICES vertices (16-bit indices): a longer stroke continues in a new batch
// from the edge that would not fit, so it draws in several.
void Flash::renderLines(const FlashTessellator &lines, const FlashColor &color) {
    int num_points = lines.getNumPoints();
    int num_edges = lines.getNumEdges();
    if (num_points == 0 || batch != BATCH_LINES)
        return;
    FlashColor c = getColor().apply(color);
    FlashPlacer placer(getMatrix());
    // The points first .. first + added - 1 sit at vertices base .. of the open batch.
    int first = 0, added = 0, base = Ffp::getNumVertices();
    // Adds every point up to end, also those the current edge does not use, so that point i always
    // sits at vertex base + i - first.
    auto add_points = [&](int end) {
        int count = end - (first + added);
        Ffp::Vertex *v = count > 0 ? Ffp::addVertices(count) : nullptr;
        for (int i = 0; v && i < count; i++) {
            placer.place(v[i], lines.getPoint(first + added + i));
            std::fill(v[i].texcoord, v[i].texcoord + 4, 0.0f);
            flashSetColor(v[i], c);
        }
        added += std::max(count, 0);
    };
    if (base + num_points <= Ffp::MAX_VERTICES) {
        add_points(num_points);
        for (int i = 0; i < num_edges; i++) {
            const FlashTessEdge &edge = lines.getEdge(i);
            Ffp::addIndices(base + edge.from, base + edge.to);
        }
        return;
    }
    for (int i = 0; i < num_edges; i++) {
        const FlashTessEdge &edge = lines.getEdge(i);
        int low = std::min(edge.from, edge.to), high = std::max(edge.from, edge.to);
        // A new batch is needed when the edge reaches back before the first point held, or when
        // its higher point would pass the vertex limit. The new batch starts at the lower point:
        // with first = 100 and base = 0, the edge 103 to 105 uses vertices 3 and 5.
        if (low < first || base + (high - first) >= Ffp::MAX_VERTICES) {
            flush();
            current_texture = white_texture;
            batch = BATCH_LINES;
            Ffp::beginLines();
            first = low;
            added = 0;
            base = 0;
        }
        if (high >= first + added)
            add_points(high + 1);
        Ffp::addIndices(base + edge.from - first, base + edge.to - first);
    }
}
