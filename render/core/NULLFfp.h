/* NULLFfp: the fixed-function layer of the null back end. It keeps the enabled flag and the
 * transform that callers set and read back, takes batches like every layer, and draws nothing.
 * The null window makes one for its lifetime. Main thread only.
 */

#pragma once

#include "platform/Ffp.h"

class NULLFfp : public Ffp {
public:
    int isEnabled() const override { return enabled; }
    // The mode is not kept: nothing is drawn in any.
    void enable(int) override { enabled = 1; }
    void disable() override { enabled = 0; }
    // The transform goes to zeros: nothing is projected.
    void setOrtho(int, int) override { transform = mat4(0.0f); }
    void setTransform(const mat4 &value) override { transform = value; }
    void getTransform(mat4 &value) const override { value = transform; }
    void renderLines(const Vertex *, int, const unsigned short *, int) override {}
    void renderTriangles(const Vertex *, int, const unsigned short *, int) override {}
    void renderScreen() override {}

private:
    int enabled = 0;
    mat4 transform = mat4(0.0f);
};
