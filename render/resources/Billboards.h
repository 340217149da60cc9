/* Billboards: the graphics-API-independent set of camera-facing quads behind the billboards
 * scene object. Each billboard has a position, a size, a rotation angle in degrees and a
 * rectangle of the texture; the back end's shader turns four packed vertices per billboard into
 * a screen-aligned quad.
 *
 * The CPU side keeps the list and its bounds, writes the vertex data when the list changed
 * (the dirty flag, which the back end clears after uploading) and, with depth sort on, the
 * back-to-front index order for every draw.
 *
 * Rules of use:
 * - Construct through a back end (destroy and render are the back end's).
 * - Indices of billboards are not checked: keep them below getNumBillboards().
 * - addBillboard does not recompute the bounds; the position and size setters and
 *   removeBillboard do.
 * - Indices are 16-bit: a set holds at most MAX_BILLBOARDS billboards. addBillboard past it
 *   logs an error and returns -1.
 * - saveState returns 0 when the stream refuses a write. restoreState reads outside bytes: it
 *   returns 0 on a short record, a negative count or more than MAX_BILLBOARDS billboards (with
 *   an error) and then leaves the set as it was.
 * - One thread drives a set at a time.
 */

#pragma once

#include "corelib/Vector.h"
#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "math/Vec4.h"

#include <cstddef>

class Stream;

class Billboards {
public:
    static constexpr int MAX_BILLBOARDS = 16384;

    struct Billboard {
        vec3 position;
        vec4 texcoord; // width, height, u offset, v offset in texture units
        float width;
        float height;
        float angle; // degrees
    };

    // One corner of a billboard, as the back ends' vertex declarations read it.
    struct Vertex {
        float xyz[3];
        float width, height;
        float angle;             // radians
        unsigned char corner[2]; // 0 or 255
        unsigned char texcoord[2];
    };
    static_assert(sizeof(Vertex) == 28);

    // A billboard's squared distance to the camera, for the back-to-front order.
    struct SortPair {
        float key;
        int index;
    };

    Billboards() = default;
    virtual ~Billboards() = default;
    Billboards(const Billboards &) = delete;
    Billboards &operator=(const Billboards &) = delete;

    // Releases the back end's buffers; the vertex data is rebuilt on the next draw.
    virtual void destroy() = 0;
    // Draws the set; the number of triangles drawn (2 per billboard).
    virtual int render(const vec3 &camera) = 0;
    virtual size_t getMemoryUsage() const { return 0; }

    void setDepthSort(int enable) { depth_sort = enable != 0; }
    int getDepthSort() const { return depth_sort; }

    void allocateBillboards(int num);
    int addBillboard(float width, float height);
    void removeBillboard(int num);
    void clearBillboards();
    int getNumBillboards() const { return billboards.size(); }

    void setPosition(int num, const vec3 &position);
    const vec3 &getPosition(int num) const { return billboards[num].position; }
    void setWidth(int num, float width);
    float getWidth(int num) const { return billboards[num].width; }
    void setHeight(int num, float height);
    float getHeight(int num) const { return billboards[num].height; }
    void setTexCoord(int num, const vec4 &texcoord);
    const vec4 &getTexCoord(int num) const { return billboards[num].texcoord; }
    void setAngle(int num, float angle);
    float getAngle(int num) const { return billboards[num].angle; }

    const BoundBox &getBoundBox() const { return bound_box; }
    const BoundSphere &getBoundSphere() const { return bound_sphere; }

    // Four vertices per billboard, in list order.
    void create_vertices(Vertex *vertices) const;
    // Six indices per billboard, farthest from the camera first.
    void create_indices(unsigned short *indices, const vec3 &camera);
    const Vector<SortPair> &getSortPairs() const { return sort_pairs; }

    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

protected:
    void updateBounds();

    unsigned char depth_sort = 0;
    unsigned char dirty = 1; // the back end rebuilds the vertex data, then clears it
    Vector<SortPair> sort_pairs;
    Vector<Billboard> billboards;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
