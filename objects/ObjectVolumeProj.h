/* ObjectVolumeProj: a projected beam (type 41) with one surface, "volume".
 *
 * The beam starts at the object's origin and runs along +z for radius units, widening with the
 * field of view. It is drawn as a stack of camera-facing squares (slices): the first has half
 * size `size`, each next one is c = 1 + step x tan(fov / 2) times larger and lies step x its
 * predecessor's size further along, so the stack fills the cone evenly. With n slices, each
 * drifts one place along the beam every n / velocity seconds of game time, and slice k is turned
 * by k / n x `rotation` degrees about the beam (the drift carries the turn along). Each vertex
 * carries its texture coordinate, its relative distance along the beam, the half size of its
 * slice and the squared distance fade.
 * Consecutive records of projected volumes with one material draw in one call.
 *
 * Rules of use:
 * - Size is held at [0.001, NODE_BOX_SIZE_MAX], radius at [0, NODE_BOX_SIZE_MAX], fov at [10, 90]
 *   degrees, step at [0.1, 1]; the setters refuse a value that is not finite. A stack never has
 *   more than 1024 slices.
 * - Sector and trigger membership follow the bound sphere's centre, as for lights.
 * - Main thread only.
 */

#pragma once

#include "objects/ObjectVolume.h"

class ObjectVolumeProj : public ObjectVolume {
public:
    static constexpr int MAX_SLICES = 1024;

    ObjectVolumeProj();
    ObjectVolumeProj(float size, float radius, float fov);

    Node *clone() const override;

    void setSize(float size);
    float getSize() const { return size; }
    void setRadius(float radius);
    float getRadius() const { return radius; }
    void setFov(float fov);
    float getFov() const { return fov; }
    void setStep(float step);
    float getStep() const { return step; }
    void setVelocity(float velocity);
    float getVelocity() const { return velocity; }
    void setRotation(float rotation);
    float getRotation() const { return rotation; }

    // The number of slices the current values give.
    int getNumSlices() const;

    RenderSurface *render(int pass, RenderSurface *surface) override;
    // Appends the slices for the current view of the engine's render to a mesh in the slice
    // format (position and fade, texture coordinate, relative distance and half size); keeps the
    // triangles written when it writes any.
    void writeSlices(MeshDynamic *mesh);

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_transform() override;

protected:
    void write_merged(MeshDynamic *mesh) override { writeSlices(mesh); }

private:
    float get_growth() const;
    void update_bounds();
    // Applies the six values in the order of the element and the state.
    void set_values(const float (&values)[6]);

    float size = 0.01f;
    float radius = 1.0f;
    float fov = 60.0f;
    float step = 0.2f;
    float velocity = 0.0f;
    float rotation = 0.0f;
};
