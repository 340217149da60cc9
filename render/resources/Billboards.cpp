// The billboard list, its bounds, the packed vertices, the back-to-front index order and the
// saved state.
#include "render/resources/Billboards.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "math/QuickSort.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

// Degrees to radians in double, rounded once to float: 90 degrees is stored as 1.5707963.
constexpr double BILLBOARD_DEG2RAD = 0.017453292;

// A texture coordinate as a byte: x * 255 rounded to the nearest integer, clamped.
unsigned char packTexCoord(float x) {
    // lround takes halves away from zero, so 0.5 gives 127.5 and is stored as 128. Coordinates
    // outside 0 to 1 end at the edge, so a rectangle can't repeat the texture.
    return (unsigned char)std::lround(clampRange(x * 255.0f, 0.0f, 255.0f));
}

// One field list serves both saving and restoring, which keeps the two in step. Reordering it
// changes the layout of saved states.
template <class Billboard, class Io>
void transferBillboard(Billboard &b, Io &io) {
    io.v3(b.position);
    io.v4(b.texcoord);
    io.f32(b.width);
    io.f32(b.height);
    io.f32(b.angle);
}

} // namespace

void Billboards::allocateBillboards(int num) {
    billboards.allocate(num);
}

int Billboards::addBillboard(float width, float height) {
    // Four vertices each make 16384 * 4 = 65536 vertices, so the last index is 65535, the largest
    // an unsigned short holds.
    if (billboards.size() >= MAX_BILLBOARDS) {
        Log::error("Billboards::addBillboard(): can't add more than %d billboards\n",
                   MAX_BILLBOARDS);
        return -1;
    }
    Billboard b = {};
    // Size 1 by 1 at offset 0, 0: the whole texture.
    b.texcoord = vec4(1.0f, 1.0f, 0.0f, 0.0f);
    b.width = width;
    b.height = height;
    billboards.append(b);
    dirty = 1;
    return billboards.size() - 1;
}

void Billboards::removeBillboard(int num) {
    billboards.remove(num, 1);
    updateBounds();
}

void Billboards::clearBillboards() {
    billboards.clear();
    sort_pairs.clear();
    dirty = 1;
    bound_box.clear();
    bound_sphere.clear();
}

void Billboards::setPosition(int num, const vec3 &position) {
    billboards[num].position = position;
    // Walks the whole list again, as do the size setters, so moving n billboards one by one costs
    // n passes. It also sets dirty.
    updateBounds();
}

void Billboards::setWidth(int num, float width) {
    billboards[num].width = width;
    updateBounds();
}

void Billboards::setHeight(int num, float height) {
    billboards[num].height = height;
    updateBounds();
}

void Billboards::setTexCoord(int num, const vec4 &texcoord) {
    billboards[num].texcoord = texcoord;
    dirty = 1;
}

void Billboards::setAngle(int num, float angle) {
    billboards[num].angle = angle;
    // The bounds hold for any rotation, so only the vertex data has to be rebuilt.
    dirty = 1;
}

// Each billboard may turn to face any way: it is bounded by a cube of half the diagonal of
// its larger side's square around its position.
void Billboards::updateBounds() {
    bound_box.clear();
    for (const Billboard &b : billboards) {
        // For a 2 by 1 billboard r is 2 * 1.4142135 * 0.5, about 1.414, on each axis.
        const vec3 r(std::max(b.width, b.height) * 1.4142135f * 0.5f);
        bound_box.expand(BoundBox(b.position - r, b.position + r));
    }
    // With an empty list nothing expands the cleared box, and the sphere is cleared with it.
    if (bound_box.isValid())
        bound_sphere.set(bound_box);
    else
        bound_sphere.clear();
    dirty = 1;
}

// Writes four vertices per billboard, so the caller's array must hold 4 * getNumBillboards(). All
// four repeat the same centre, size and angle; only the corner and texture bytes tell them apart.
void Billboards::create_vertices(Vertex *vertices) const {
    for (const Billboard &b : billboards) {
        const vec4 &t = b.texcoord;
        // The far edge is size plus offset: texcoord (0.5, 0.5, 0.5, 0) gives u from 128 to 255
        // and v from 0 to 128.
        const unsigned char u0 = packTexCoord(t.z), u1 = packTexCoord(t.x + t.z);
        const unsigned char v0 = packTexCoord(t.w), v1 = packTexCoord(t.y + t.w);
        const unsigned char corners[4][4] = {
            {0, 255, u0, v0}, {255, 255, u1, v0}, {255, 0, u1, v1}, {0, 0, u0, v1}};
        for (const auto &corner : corners) {
            Vertex &v = *vertices++;
            v.xyz[0] = b.position.x;
            v.xyz[1] = b.position.y;
            v.xyz[2] = b.position.z;
            v.width = b.width;
            v.height = b.height;
            v.angle = float(double(b.angle) * BILLBOARD_DEG2RAD);
            v.corner[0] = corner[0];
            v.corner[1] = corner[1];
            v.texcoord[0] = corner[2];
            v.texcoord[1] = corner[3];
        }
    }
}

void Billboards::create_indices(unsigned short *indices, const vec3 &camera) {
    const int num = billboards.size();
    sort_pairs.resize(num);
    // Squared distance sorts in the same order as distance and spares the square root.
    for (int i = 0; i < num; i++)
        sort_pairs[i] = {length2(billboards[i].position - camera), i};
    if (num >= 2)
        quickSortDescending(sort_pairs.get(), num);
    for (const SortPair &pair : sort_pairs) {
        // The pair's index leads back to the vertices, which stay in list order: billboard 3
        // starts at vertex 12 and gives 12, 13, 14 and 14, 15, 12, two triangles sharing a
        // diagonal.
        const unsigned short b = (unsigned short)(4 * pair.index);
        for (int offset : {0, 1, 2, 2, 3, 0})
            *indices++ = (unsigned short)(b + offset);
    }
}

// The order of writes is the record's format, and restoreState reads the same sequence. The dirty
// flag and sort pairs are left out, as they can be rebuilt.
int Billboards::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.byte(depth_sort);
    writeList(out, billboards, transferBillboard<const Billboard, StateWriter>);
    out.v3(bound_box.getMin());
    out.v3(bound_box.getMax());
    out.v3(bound_sphere.getCenter());
    out.f32(bound_sphere.getRadius());
    return out.ok;
}

// The whole record is read before anything changes: a short record or a negative count
// returns 0 with the set as it was.
int Billboards::restoreState(Stream &stream) {
    StateReader in(stream);
    unsigned char sort = 0;
    in.byte(sort);
    // Reading into a local list keeps the current billboards intact until both the stream and the
    // count have been checked.
    Vector<Billboard> read_billboards;
    readList(in, read_billboards, transferBillboard<Billboard, StateReader>);
    vec3 box_min, box_max, center;
    float radius = 0.0f;
    in.v3(box_min);
    in.v3(box_max);
    in.v3(center);
    in.f32(radius);
    if (!in.ok)
        return 0;
    if (read_billboards.size() > MAX_BILLBOARDS) {
        Log::error("Billboards::restoreState(): more than %d billboards\n", MAX_BILLBOARDS);
        return 0;
    }
    depth_sort = sort;
    billboards = read_billboards;
    // The old pairs refer to the replaced list; create_indices fills them anew.
    sort_pairs.clear();
    // The bounds come from the record and are not recomputed from the billboards.
    bound_box.set(box_min, box_max);
    bound_sphere.set(center, radius);
    dirty = 1;
    return 1;
}
