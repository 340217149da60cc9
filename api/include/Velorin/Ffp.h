/* Velorin::Ffp: lines and triangles drawn through the engine's immediate-mode layer.
 *
 * The singleton from get forwards to the fixed-function layer of the running graphics back
 * end. A batch: beginTriangles (or beginLines); the indices of whole primitives, numbered from
 * the current vertex count (so added before their vertices: addLineIndices gives v, v + 1 per
 * line, addTriangleIndices v, v + 1, v + 2, addQuadIndices v, v + 1, v + 2, v + 2, v + 3, v), or
 * single ones with addIndex; each vertex with addVertex (white, texture coordinates 0), then
 * setTexCoord and setColor on that last vertex; endTriangles (or endLines) draws the batch with
 * the program of enable's mode (0 to 10) and the transform (setOrtho maps pixels, origin at the
 * top left and y downwards, onto the viewport). setColor takes 0xAARRGGBB or four floats scaled
 * by 255. Indices are 16-bit.
 *
 * Rules of use:
 * - enable, disable, setOrtho, setTransform and getTransform need a graphics back end: get
 *   refreshes the layer it reaches, and without one (before the engine's render exists, or on
 *   the null back end) calling them is an error the library does not catch.
 * - Valid between Velorin::Engine::init and Velorin::Engine::shutdown; the library deletes the
 *   object at shutdown. Never delete it. Main thread only.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Math.h"

namespace Velorin {

class VELORIN_API Ffp {
public:
    static Ffp *get();

    virtual ~Ffp();

    virtual void enable(int mode) = 0;
    virtual void disable() = 0;
    virtual void setOrtho(int width, int height) = 0;
    virtual void setTransform(const mat4 &transform) = 0;
    virtual void getTransform(mat4 &transform) = 0;
    virtual void beginLines() = 0;
    virtual void endLines() = 0;
    virtual void beginTriangles() = 0;
    virtual void endTriangles() = 0;
    virtual int getNumVertices() = 0;
    virtual void addVertex(float x, float y, float z) = 0;
    virtual void setTexCoord(float s, float t, float p, float q) = 0;
    virtual void setColor(unsigned int color) = 0;
    virtual void setColor(float r, float g, float b, float a) = 0;
    virtual int getNumIndices() = 0;
    virtual void addIndex(int index) = 0;
    virtual void addLineIndices(int num) = 0;
    virtual void addTriangleIndices(int num) = 0;
    virtual void addQuadIndices(int num) = 0;

protected:
    Ffp() = default;
};

} // namespace Velorin
