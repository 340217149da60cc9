/*
 * Turns paths into line segments and then into triangles, one horizontal band at a time. addPath
 * flattens curves and appends points and directed edges; triangulate merges equal points, sorts
 * the edges into buckets by height, cuts them into spans per band and pairs spans with matching
 * fills into quads. add_quad collects the quads into batches and clean_batch welds their corners
 * at the end. The scratch lists are members shared by these steps: remap in particular describes
 * only the latest sort_points call, so it must be used up before the next one.
 */
#include "flash/FlashTessellator.h"

#include "corelib/Log.h"
#include "flash/FlashShapeRecords.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// In-place quicksort around the middle element. The larger part waits on the stack and the
// smaller is sorted first, so the stack never holds more than log2(count) ranges.
template <class Type, class Less>
void tessQuickSort(Type *data, int count, Less less) {
    // A part still to be sorted, both ends inclusive.
    struct Range {
        int lo;
        int hi;
    };
    Range stack[1024];
    int top = 0;
    int lo = 0;
    int hi = count - 1;
    for (;;) {
        // Short ranges (and the nearly sorted runs of a batch's points) go by insertion.
        while (hi - lo >= 16) {
            // The pivot is copied because the swaps below may move the element it came from.
            Type pivot = data[lo + (hi - lo) / 2];
            int i = lo;
            int j = hi;
            while (i <= j) {
                // Neither scan needs a bounds check: the pivot value, and later the elements
                // already swapped, stop it inside the range. This relies on less being strict, so
                // that equal elements stop both scans.
                while (less(data[i], pivot))
                    i++;
                while (less(pivot, data[j]))
                    j--;
                if (i <= j)
                    std::swap(data[i++], data[j--]);
            }
            // Here j < i, and anything between them equals the pivot, so only lo..j and i..hi
            // remain to be sorted.
            if (j - lo < hi - i) {
                if (i < hi)
                    stack[top++] = {i, hi};
                hi = j;
            } else {
                if (lo < j)
                    stack[top++] = {lo, j};
                lo = i;
            }
        }
        // An empty list arrives with hi at -1 and passes through untouched.
        for (int i = lo + 1; i <= hi; i++) {
            Type value = data[i];
            int j = i;
            for (; j > lo && less(value, data[j - 1]); j--)
                data[j] = data[j - 1];
            data[j] = value;
        }
        if (top == 0)
            return;
        top--;
        lo = stack[top].lo;
        hi = stack[top].hi;
    }
}

// The point's bucket: its place between minY and minY + height in 64ths (0..63 once clamped).
long long tessBucket(int y, int min_y, long long height) {
    // Height must not be 0, which triangulate rules out first. With min_y 0 and height 640, y 100
    // falls in bucket 100 * 63 / 640 = 9.
    return (static_cast<long long>(y) - min_y) * (FlashTessellator::NUM_BUCKETS - 1) / height;
}

// Needed because triangulate widens an edge's range by one bucket at each end, which can give -1
// or 64.
int tessClampBucket(long long bucket) {
    return static_cast<int>(std::clamp(bucket, 0LL, FlashTessellator::NUM_BUCKETS - 1LL));
}

} // namespace

FlashTessellator::FlashTessellator() = default;

// The tessellator owns every batch in the list, including those past num_batches that wait for
// reuse.
FlashTessellator::~FlashTessellator() {
    for (FlashFillBatch *batch : batches)
        delete batch;
}

// Batches are only marked unused here; add_quad empties each one when it takes it again. The
// reported flag stays, so a new use does not repeat the error.
void FlashTessellator::clear() {
    points.clear();
    edges.clear();
    num_batches = 0;
}

// Flattening.

void FlashTessellator::flatten_curve(Vector<ivec2> &out, const ivec2 &start, const ivec2 &control,
                                     const ivec2 &end, long long tolerance2, int depth) {
    if (depth > 0) {
        // Flatness is measured from the control point to the middle of the chord, twice the
        // distance by which the curve's own middle leaves it. For start (0, 0), control (50, 20)
        // and end (100, 0) that is 20, so a tolerance of 20 keeps the chord and 19 splits it.
        long long mx = (static_cast<long long>(start.x) + end.x) >> 1;
        long long my = (static_cast<long long>(start.y) + end.y) >> 1;
        long long dx = mx - control.x;
        long long dy = my - control.y;
        // Beyond 2^31 the squares would overflow, and the distance is far above any tolerance.
        bool split = std::llabs(dx) >= (1LL << 31) || std::llabs(dy) >= (1LL << 31) ||
                     tolerance2 < dx * dx + dy * dy;
        // Points in out have not reached the points list yet, so both count towards the budget.
        // Once it is spent, the remaining pieces each add just their end point.
        if (split && points.size() + out.size() >= MAX_POINTS) {
            if (!reported)
                Log::error("FlashTessellator::addPath(): too many points\n");
            reported = 1;
            split = false;
        }
        if (split) {
            // Halves the curve by averaging: the curve above gets middle (50, 10), left control
            // (25, 10) and right control (75, 10). Sums are taken in 64 bits because two int
            // coordinates may overflow an int.
            ivec2 middle(static_cast<int>((control.x + mx) >> 1),
                         static_cast<int>((control.y + my) >> 1));
            ivec2 left(static_cast<int>((static_cast<long long>(start.x) + control.x) >> 1),
                       static_cast<int>((static_cast<long long>(start.y) + control.y) >> 1));
            ivec2 right(static_cast<int>((static_cast<long long>(control.x) + end.x) >> 1),
                        static_cast<int>((static_cast<long long>(control.y) + end.y) >> 1));
            // The left half goes first so that points come out in path order. Each piece appends
            // only its end, so the shared middle appears once.
            flatten_curve(out, start, left, middle, tolerance2, depth - 1);
            flatten_curve(out, middle, right, end, tolerance2, depth - 1);
            return;
        }
    }
    out.append(end);
}

int FlashTessellator::addPath(const Vector<FlashEdge> &path, int fill0, int fill1, int tolerance) {
    if (path.size() < 2)
        return 0;
    long long tolerance2 = static_cast<long long>(tolerance) * tolerance;
    // Keeps a tolerance of 0 from splitting pieces whose control is already within one twip of the
    // chord's middle.
    if (tolerance2 <= 1)
        tolerance2 = 1;
    local.clear();
    local.reserve(1024);
    for (int i = 0; i < path.size(); i++) {
        const FlashEdge &edge = path[i];
        if (edge.kind == FlashEdge::KIND_CURVE) {
            // A curve in first place has no entry before it and starts from the path's last
            // anchor.
            const FlashEdge &previous = i > 0 ? path[i - 1] : *path.last();
            flatten_curve(local, previous.anchor, edge.control, edge.anchor, tolerance2, 32);
        } else {
            local.append(edge.anchor);
        }
    }
    // Edges index the common points list, so each path's indices are offset by what is already
    // there. Corners shared between paths stay duplicated until sort_points merges them.
    int first = points.size();
    points.append(local[0]);
    for (int i = 1; i < local.size(); i++) {
        points.append(local[i]);
        FlashTessEdge edge;
        edge.from = first + i - 1;
        edge.to = first + i;
        edge.fill0 = fill0;
        edge.fill1 = fill1;
        edges.append(edge);
    }
    return 1;
}

// Triangulation.

void FlashTessellator::sort_points(Vector<ivec2> &list) {
    int count = list.size();
    sorted.resize(count);
    // By y, then x: one unsigned key of both, offset out of the sign.
    for (int i = 0; i < count; i++) {
        // Flipping the top bit makes unsigned order match signed order: -1 becomes 0x7FFFFFFF and
        // 0 becomes 0x80000000.
        unsigned long long y = static_cast<unsigned int>(list[i].y) ^ 0x80000000u;
        unsigned long long x = static_cast<unsigned int>(list[i].x) ^ 0x80000000u;
        sorted[i] = {y << 32 | x, i};
    }
    tessQuickSort(sorted.get(), count,
                  [](const SortPoint &a, const SortPoint &b) { return a.key < b.key; });
    remap.resize(count);
    int kept = 0;
    for (int i = 0; i < count; i++) {
        // Equal keys are neighbours after the sort. The list can be overwritten in place because
        // the coordinates are rebuilt from the keys. Points (5, 0), (0, 0), (5, 0) become (0, 0),
        // (5, 0) with remap 1, 0, 1.
        if (kept == 0 || sorted[i].key != sorted[i - 1].key) {
            unsigned long long key = sorted[i].key;
            list[kept++] =
                ivec2(static_cast<int>(static_cast<unsigned int>(key) ^ 0x80000000u),
                      static_cast<int>(static_cast<unsigned int>(key >> 32) ^ 0x80000000u));
        }
        remap[sorted[i].index] = kept - 1;
    }
    list.resize(kept);
}

void FlashTessellator::add_quad(int fill, const FlashSpan &s, const FlashSpan &r) {
    FlashFillBatch *batch = nullptr;
    for (int i = 0; i < num_batches && batch == nullptr; i++) {
        if (batches[i]->fill == fill && batches[i]->points.size() <= MAX_BATCH_POINTS)
            batch = batches[i];
    }
    if (batch == nullptr) {
        if (num_batches == batches.size())
            batches.append(new FlashFillBatch());
        batch = batches[num_batches];
        batch->fill = fill;
        batch->points.clear();
        batch->indices.clear();
        // Swapping pointers keeps each batch's storage in the list and the batches in use within
        // the first num_batches slots; the batch pointer itself stays valid.
        std::swap(batches[num_batches], batches[0]);
        num_batches++;
    }
    int base = batch->points.size();
    batch->points.append(s.top);
    batch->points.append(r.top);
    batch->points.append(s.bottom);
    batch->points.append(r.bottom);
    // Corners are 0 left top, 1 right top, 2 left bottom and 3 right bottom; the two triangles
    // share the diagonal from 1 to 2.
    static const int quad[6] = {0, 2, 1, 1, 2, 3};
    for (int index : quad)
        batch->indices.append(static_cast<unsigned short>(base + index));
}

void FlashTessellator::clean_batch(FlashFillBatch &batch) {
    sort_points(batch.points);
    int kept = 0;
    Vector<unsigned short> &indices = batch.indices;
    for (int i = 0; i + 2 < indices.size(); i += 3) {
        int a = remap[indices[i]];
        int b = remap[indices[i + 1]];
        int c = remap[indices[i + 2]];
        // A triangle collapses when corners merge. Where two spans meet at their top, corners 0
        // and 1 become one, so the first triangle goes and the second stays.
        if (a == b || b == c || a == c)
            continue;
        // Writing in place is possible because kept never passes i.
        indices[kept++] = static_cast<unsigned short>(a);
        indices[kept++] = static_cast<unsigned short>(b);
        indices[kept++] = static_cast<unsigned short>(c);
    }
    indices.resize(kept);
}

int FlashTessellator::triangulate() {
    // Reset before the early returns, so that a failed call leaves no batches from an earlier one.
    num_batches = 0;
    if (points.size() < 3 || edges.size() < 3)
        return 0;
    sort_points(points);
    // The sort moved the points, so the edges must follow before anything reads them, including
    // callers that draw the edges as lines afterwards.
    for (FlashTessEdge &edge : edges) {
        edge.from = remap[edge.from];
        edge.to = remap[edge.to];
    }
    int min_y = points[0].y;
    long long height = static_cast<long long>(points.last()->y) - min_y;
    if (height == 0)
        return 0;
    rows.clear();
    for (const ivec2 &point : points) {
        if (rows.size() == 0 || *rows.last() != point.y)
            rows.append(point.y);
    }
    for (Vector<int> &bucket : buckets)
        bucket.clear();
    for (int i = 0; i < edges.size(); i++) {
        int y0 = points[edges[i].from].y;
        int y1 = points[edges[i].to].y;
        // Horizontal edges never make spans.
        if (y0 == y1)
            continue;
        // An edge is listed in every bucket where the top of a band it crosses may fall, plus some
        // spare ones; the span test below drops the extras. The upper bound is exclusive, so the
        // last bucket stays empty, but only the lowest row maps there and no band starts at it.
        int lower = tessClampBucket(tessBucket(std::min(y0, y1), min_y, height) - 1);
        int upper = tessClampBucket(tessBucket(std::max(y0, y1), min_y, height) + 1);
        for (int b = lower; b < upper; b++)
            buckets[b].append(i);
    }
    for (int k = 0; k + 1 < rows.size(); k++) {
        int top = rows[k];
        int bottom = rows[k + 1];
        spans.clear();
        for (int index : buckets[tessClampBucket(tessBucket(top, min_y, height))]) {
            const FlashTessEdge &edge = edges[index];
            const ivec2 &a = points[edge.from];
            const ivec2 &b = points[edge.to];
            long long dy = static_cast<long long>(b.y) - a.y;
            int low = std::min(a.y, b.y);
            int high = std::max(a.y, b.y);
            // Rows include the y of every point, so no edge ends inside a band: it crosses the
            // whole band or none of it.
            if (dy == 0 || top < low || bottom > high)
                continue;
            long long dx = static_cast<long long>(b.x) - a.x;
            auto x_at = [&](int v) {
                // t is the share of the edge covered, in 65536ths. From (0, 0) to (100, 200) at y
                // 50, t is 16384 and x is 25.
                long long t = ((static_cast<long long>(v) - a.y) * 65536) / dy;
                return static_cast<int>(((t * dx) >> 16) + a.x);
            };
            FlashSpan span;
            span.top = ivec2(x_at(top), top);
            span.bottom = ivec2(x_at(bottom), bottom);
            // An edge running towards smaller y has its sides exchanged, so fillA means the same
            // side in every span whichever way its path was drawn.
            span.fillA = dy > 0 ? edge.fill0 : edge.fill1;
            span.fillB = dy > 0 ? edge.fill1 : edge.fill0;
            spans.append(span);
        }
        // Edges that leave a common top point are ordered by where they reach the bottom of the
        // band.
        tessQuickSort(spans.get(), spans.size(), [](const FlashSpan &a, const FlashSpan &b) {
            return a.top.x < b.top.x || (a.top.x == b.top.x && a.bottom.x < b.bottom.x);
        });
        // The column of the first span with a fill: A when its fillA is set, else B.
        int column_b = 0;
        for (const FlashSpan &span : spans) {
            if (span.fillA != -1)
                break;
            if (span.fillB != -1) {
                column_b = 1;
                break;
            }
        }
        for (int i = 0; i < spans.size(); i++) {
            int key = column_b ? spans[i].fillB : spans[i].fillA;
            if (key == -1)
                continue;
            // Only the nearest match to the right is used, and a span without one draws nothing.
            // Fills (A 2, B -1) and (A -1, B 2) pair up under key 2.
            for (int j = i + 1; j < spans.size(); j++) {
                if ((column_b ? spans[j].fillA : spans[j].fillB) == key) {
                    add_quad(key, spans[i], spans[j]);
                    break;
                }
            }
        }
    }
    // Cleaning waits until all quads are in, because it reorders the points. It also overwrites
    // remap, which the edges no longer need.
    for (int i = 0; i < num_batches; i++)
        clean_batch(*batches[i]);
    return 1;
}
