/* FlashTessellator: the movie's one curve flattener and band triangulator, shared by every
 * shape, morph shape and glyph it draws.
 *
 * A use: clear, add paths (each with the fill keys of its two sides, -1 for none), then
 * triangulate once. Curves are flattened into segments (the line list of strokes); the
 * triangulation cuts the plane into bands between the distinct y values of the points and
 * fills each band piece whose left edge and the next edge to its right agree on a fill key:
 * the edges carry the fills of their sides, there is no winding count. The fills come out as
 * triangle lists, one batch per key and at most 16,384 points (plus one quad) each, so their
 * 16-bit indices hold; the newest batch of a key comes first.
 *
 * Rules of use:
 * - All coordinates are integer twips; the arithmetic is 64-bit, so edges of any length
 *   interpolate exactly.
 * - One use holds at most MAX_POINTS points: curves past that are added as their chords, with
 *   one error until the next resetErrors (once per render of the movie).
 * - Storage survives clear: steady drawing does not allocate.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/Vec2.h"

struct FlashEdge;

struct FlashTessEdge {
    int from = 0;
    int to = 0;
    int fill0 = -1;
    int fill1 = -1;
};

struct FlashSpan {
    ivec2 top;
    ivec2 bottom;
    int fillA = -1;
    int fillB = -1;
};

struct FlashFillBatch {
    int fill = -1;
    Vector<ivec2> points;
    Vector<unsigned short> indices;
};

class FlashTessellator {
public:
    // The most points of one use.
    static constexpr int MAX_POINTS = 1 << 20;
    // A batch takes no more quads once it holds more points than this.
    static constexpr int MAX_BATCH_POINTS = 16384;
    static constexpr int NUM_BUCKETS = 64;

    FlashTessellator();
    ~FlashTessellator();
    FlashTessellator(const FlashTessellator &) = delete;
    FlashTessellator &operator=(const FlashTessellator &) = delete;

    // Empties points, edges and batches.
    void clear();
    // Flattens the edges of a path (first entry: the start point) with the tolerance in
    // twips: 0, adding nothing, for fewer than 2 entries, else 1. No closing edge is added.
    int addPath(const Vector<FlashEdge> &path, int fill0, int fill1, int tolerance);
    // The batches of every path added since clear: 0 (none) for fewer than 3 points or
    // edges, or when all points lie on one row.
    int triangulate();
    // Lets the next overflow of the point budget report again.
    void resetErrors() { reported = 0; }

    int getNumPoints() const { return points.size(); }
    const ivec2 &getPoint(int num) const { return points[num]; }
    int getNumEdges() const { return edges.size(); }
    const FlashTessEdge &getEdge(int num) const { return edges[num]; }
    int getNumBatches() const { return num_batches; }
    const FlashFillBatch &getBatch(int num) const { return *batches[num]; }

private:
    // A point's key (y in the high half, x in the low, both offset out of the sign) and index.
    struct SortPoint {
        unsigned long long key;
        int index;
    };

    // Appends the points after start of the curve to the list.
    void flatten_curve(Vector<ivec2> &out, const ivec2 &start, const ivec2 &control,
                       const ivec2 &end, long long tolerance2, int depth);
    // Sorts by y, then x, and drops duplicates; remap then holds each old index's new one.
    void sort_points(Vector<ivec2> &list);
    void add_quad(int fill, const FlashSpan &s, const FlashSpan &r);
    void clean_batch(FlashFillBatch &batch);

    Vector<ivec2> points;
    Vector<FlashTessEdge> edges;
    Vector<int> remap;
    Vector<int> rows;
    Vector<int> buckets[NUM_BUCKETS];
    Vector<FlashSpan> spans;
    Vector<SortPoint> sorted;
    Vector<ivec2> local;
    // Batches live across uses; the first num_batches are this use's.
    Vector<FlashFillBatch *> batches;
    int num_batches = 0;
    int reported = 0;
};
