/* ObjectSky: the sky around the camera (type 46), drawn as three surfaces: "sphere" (a dome or
 * a full sphere of directions), "volume" (a layer of clouds drawn as view-aligned slices
 * through a 3D density texture) and "shadow" (a screen quad that darkens what lies under the
 * clouds).
 *
 * Every sky shares one cloud simulation: the first sky made creates it and the last one gone
 * deletes it. Its grids are made on first need (a density image or a simulation step) and
 * seeded from the game's random draws, and the density image, converted to a 3D RGB8 image,
 * belongs to the simulation, so the last sky that names one decides it for all. A sky steps the
 * simulation in its flush only while it simulates or shows its volume, with a volume material
 * that has the sky's ambient shader; every full step fills that surface's own "volume" texture
 * with the clouds and its "density" texture with their middle slice.
 *
 * The cloud layer is the slab |z| <= size.z / 2 of the sky's own space; the slice count grows
 * from the minimum within one layer thickness of its middle plane to the maximum from two
 * thicknesses on, in steps of 32. The slices start the renderer's near offset beyond the near
 * plane; the second surface pass draws them with the calm (turbulence off) shader.
 *
 * Rules of use:
 * - Sizes are held at >= 0, slices within 0..4096, distribute within 2..4, humidity,
 *   transition and extinction within 0..1. Divisions by a size component use at least 1e-6,
 *   so a flat layer gives the maximum slice count instead of an undefined one.
 * - The sky is never culled: its bounds are infinite.
 * - Main thread only; the shared clouds are driven from flush.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "objects/Object.h"
#include "render/core/RenderSharedPtr.h"

class Clouds;
class MeshDynamic;

class ObjectSky : public Object {
public:
    enum { SURFACE_SPHERE = 0, SURFACE_VOLUME, SURFACE_SHADOW, NUM_SURFACES };
    static constexpr int MAX_SLICES = 4096;

    ObjectSky();
    ~ObjectSky() override;

    Node *clone() const override;
    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }
    const char *getSurfaceName(int surface) const override;
    int update_transparent_surface(const vec3 &camera, int surface) override;
    int hasSurfaceDistances() const override { return 0; }
    int getNumTriangles(int surface) const override;

    void renderHandler() override;
    using Object::render;
    RenderSurface *render(int pass, RenderSurface *surface) override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void setSpherical(int spherical) { this->spherical = spherical; }
    int isSpherical() const { return spherical; }
    void setSimulation(int simulation) { this->simulation = simulation; }
    int getSimulation() const { return simulation; }
    void setSize(const vec3 &size);
    const vec3 &getSize() const { return size; }
    void setMinSlices(int slices);
    int getMinSlices() const { return min_slices; }
    void setMaxSlices(int slices);
    int getMaxSlices() const { return max_slices; }
    void setDistribute(float distribute);
    float getDistribute() const { return distribute; }
    void setHumidity(float humidity);
    float getHumidity() const { return humidity; }
    void setTransition(float transition);
    float getTransition() const { return transition; }
    void setExtinction(float extinction);
    float getExtinction() const { return extinction; }
    // 0 after a logged failure, which clears the name and the shared density image.
    int setDensityImageName(const char *name);
    const char *getDensityImageName() const { return density_name.get(); }
    void setDensityVelocity(const vec3 &velocity) { density_velocity = velocity; }
    const vec3 &getDensityVelocity() const { return density_velocity; }
    const vec3 &getDensityOffset() const { return density_offset; }
    void setDensityLayer(int layer) { density_layer = layer; }
    int getDensityLayer() const { return density_layer; }

    // The clouds every sky shares; null while no sky lives.
    static Clouds *getClouds();

    // The slices for a camera at height h of the sky's space (halved for off-screen and
    // second-pass views by the caller).
    int getNumSlices(float height) const;
    // The distances along the view rays of every slice, far to near, as fractions of the
    // near-to-far edge: (c / n) ^ distribute for c = 2n, 2n - 2, .., n + 2, then n, .., 0.
    static void getSliceSteps(int num, float distribute, Vector<float> &steps);
    // Appends the unit directions of the sphere (33 rings from pole to pole) or of the dome (17
    // rings from the horizon up, closer together towards the zenith), 65 vertices a ring, and
    // their triangles, to a mesh of one three-float attribute.
    static void buildSphere(MeshDynamic *mesh, int spherical);
    // Appends, for every step s, the quad near[k] + s * edges[k] (k = 0, 1, 3, 2) clipped to
    // both planes, as a fan of four-float vertices (w = 0), to a mesh of one such attribute.
    static void writeSlices(MeshDynamic *mesh, const vec3 (&near)[4], const vec3 (&edges)[4],
                            const vec4 (&planes)[2], const Vector<float> &steps);

protected:
    int get_num_surfaces() const override { return NUM_SURFACES; }

private:
    vec3 size_divisors() const;
    // The shared clouds' grids, made on first need: 1 when this call made them.
    static int make_grids();
    // The same, seeded from the game's draws when made.
    static void create_clouds();
    void update_materials(int inscattering);
    void update_clouds(float ifps, const vec3 &sun);
    // The first world light reaching the sky with scattering, else the first; 0 without.
    int find_sun(vec3 &direction) const;
    // The shared mesh of the name in the format of one attribute of that many floats.
    MeshDynamic *mesh(int num, const char *name, int floats);
    // The same, emptied for this draw.
    MeshDynamic *empty_mesh(int num, const char *name, int floats);
    void draw(int surface, MeshDynamic *mesh);
    void render_sphere();
    void render_volume(int pass, Material *material);
    void set_calm_shader(int pass, Material *material);
    void render_shadow();

    int spherical = 0;
    int simulation = 0;
    vec3 size = vec3(8000.0f, 8000.0f, 1000.0f);
    int min_slices = 256;
    int max_slices = 512;
    float distribute = 4.0f;
    float humidity = 0.01f;
    float transition = 0.005f;
    float extinction = 0.1f;
    String density_name;
    vec3 density_velocity = vec3(0.0f);
    vec3 density_offset = vec3(0.0f);
    int density_layer = 0;
    int num_triangles[NUM_SURFACES] = {};
    // Dome, sphere, volume and shadow.
    RenderSharedPtr<MeshDynamic> meshes[4];
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
