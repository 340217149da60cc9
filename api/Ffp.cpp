// Velorin::Ffp: a singleton holding the graphics back end's fixed-function layer, refreshed by
// every get; the batch operations are the engine layer's own.

#include "api/MathTypes.h"
#include "api/Singleton.h"
#include "platform/Ffp.h"

#include "Velorin/Ffp.h"

namespace Velorin {

// Mode and transform calls go to the object in internal, while the batch calls are static ones
// that don't use it. The pointer is null until Ffp::get() fills it, so the interface must be
// obtained through get().
class FfpInterface : public Ffp, public Singleton<FfpInterface, ShutdownStep::FFP> {
public:
    void enable(int mode) override { internal->enable(mode); }
    void disable() override { internal->disable(); }
    void setOrtho(int width, int height) override { internal->setOrtho(width, height); }
    void setTransform(const mat4 &transform) override {
        internal->setTransform(engineOf(transform));
    }
    // The engine fills a matrix of its own type, which is then converted into the caller's;
    // setTransform() converts the other way.
    void getTransform(mat4 &transform) override {
        ::mat4 m;
        internal->getTransform(m);
        transform = exportedOf(m);
    }
    void beginLines() override { ::Ffp::beginLines(); }
    void endLines() override { ::Ffp::endLines(); }
    void beginTriangles() override { ::Ffp::beginTriangles(); }
    void endTriangles() override { ::Ffp::endTriangles(); }
    int getNumVertices() override { return ::Ffp::getNumVertices(); }
    void addVertex(float x, float y, float z) override { ::Ffp::addVertex(x, y, z); }
    void setTexCoord(float s, float t, float p, float q) override {
        ::Ffp::setTexCoord(s, t, p, q);
    }
    // 0xAARRGGBB, stored as the bytes R, G, B, A.
    void setColor(unsigned int color) override {
        ::Ffp::setColor((unsigned char)(color >> 16), (unsigned char)(color >> 8),
                        (unsigned char)color, (unsigned char)(color >> 24));
    }
    // Components pass straight through in r, g, b, a order; only the packed form above needs its
    // bytes picked apart.
    void setColor(float r, float g, float b, float a) override { ::Ffp::setColor(r, g, b, a); }
    int getNumIndices() override { return ::Ffp::getNumIndices(); }
    void addIndex(int index) override { ::Ffp::addIndex(index); }
    void addLineIndices(int num) override { ::Ffp::addLineIndices(num); }
    void addTriangleIndices(int num) override { ::Ffp::addTriangleIndices(num); }
    void addQuadIndices(int num) override { ::Ffp::addQuadIndices(num); }

    ::Ffp *internal = nullptr;
};

Ffp::~Ffp() = default;

Ffp *Ffp::get() {
    FfpInterface *ffp = Singleton<FfpInterface, ShutdownStep::FFP>::get();
    // The singleton object stays the same while its target is renewed, so a pointer the
    // application kept from an earlier get() also follows the new target after this call.
    ffp->internal = ::Ffp::get();
    return ffp;
}

} // namespace Velorin
