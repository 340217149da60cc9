/* ObjectVolumeOmni: a glow around a flat rectangle (type 40) with one surface, "volume".
 *
 * The rectangle lies in the object's xy plane, centred at the origin, facing +z. Every frame the
 * object writes a view-space halo into the omni volumes' shared mesh: the rectangle, a band
 * of width radius x sqrt(2) around it extruded across the view rays, and rounded corners (36
 * vertices, 18 triangles). Each vertex carries the view-space corner it glows from and the glow
 * values (intensity, radius); the intensity falls with the viewing angle (the cosine to +z to
 * the power of the attenuation) and with the distance fade. Seen from behind its plane the
 * halo is not written. Consecutive records of omni volumes with one material draw in one call.
 *
 * Rules of use:
 * - Width, height and radius are held within [0, NODE_BOX_SIZE_MAX], the attenuation at >= 1e-6;
 *   the setters refuse a value that is not finite.
 * - Main thread only.
 */

#pragma once

#include "objects/ObjectVolume.h"

class ObjectVolumeOmni : public ObjectVolume {
public:
    ObjectVolumeOmni();
    ObjectVolumeOmni(float width, float height, float radius);

    Node *clone() const override;

    void setSize(float width, float height);
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    void setRadius(float radius);
    float getRadius() const { return radius; }
    void setAttenuation(float attenuation);
    float getAttenuation() const { return attenuation; }

    RenderSurface *render(int pass, RenderSurface *surface) override;
    // Appends the halo for the current view of the engine's render to a mesh in the halo format
    // (position, glow centre, glow values); keeps the triangles written when it writes any.
    void writeHalo(MeshDynamic *mesh);

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    void write_merged(MeshDynamic *mesh) override { writeHalo(mesh); }

private:
    void update_bounds();

    float width = 1.0f;
    float height = 1.0f;
    float radius = 1.0f;
    float attenuation = 1.0f;
};
