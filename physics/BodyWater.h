/* BodyWater: a simulated water surface (body type 6) on a dynamic mesh object or a water mesh.
 *
 * Attached to its object, the body reads the object's mesh as a regular grid of nodes in the
 * object's space: node (column, row) lies at (column * step_x + offset_x, row * step_y +
 * offset_y) with the water's surface height as z. Every node keeps a ground (from -depth up to
 * 0 below the node's rest point, found by casting down onto the object's parent: a mesh's
 * surfaces or a terrain's heights) and the water column above it. Each solver iteration runs a
 * shallow-water step over the inner nodes: the columns and the flow through the faces between
 * nodes are carried along the flow, the columns follow the flow's divergence, the mean height is
 * held at the rest level (volume), and the flow is driven by the height differences.
 *
 * Rigid bodies whose centre of mass lies over a simulated node float: each shape is lifted by
 * the water it displaces below the local surface plane (with the object's analytic waves of a
 * water mesh added), and dragged towards the local flow by its submerged share. They push the
 * water back, which makes waves, and each body the water moves is recorded as one contact; the
 * spark particle children of the object splash at the fast ones. Every frame the surface is
 * written back into the object's mesh, faded out towards the simulation distance.
 *
 * The water simulates only while it is active: the followed player's camera is closer than the
 * distance to the object's world bound sphere. Beyond it bodies still float, without flow, and
 * neither the water nor the mesh changes.
 *
 * Files and states (BodyWaterFile.cpp): the settings, then a "mesh" element with the grid (its
 * heights, grounds and usage), or in a state the settings, the grid and the node arrays. A grid
 * of more than MAX_NODES nodes, arrays that do not hold one value per node, or values that are
 * not finite refuse the record, which then changes nothing.
 *
 * Rules of use:
 * - Those of Body. The collision phase and the solver step run for the water's island and write
 *   only the water's own arrays and contacts and the forces of the rigid bodies they float;
 *   update_surface and flush_surface are called by the object's update and flush, outside any
 *   physics step.
 * - The mesh is drawn with 16-bit indices: a grid holds at most MAX_NODES nodes.
 * - A water body keeps no shapes: any it is given is deleted with a logged error.
 * - The queries from scripts take world points; outside the simulated grid they answer 0 and
 *   the disturbances do nothing.
 */

#pragma once

#include "math/Vec3.h"
#include "math/Vec4.h"
#include "physics/Body.h"

#include <algorithm>
#include <vector>

class BodyRigid;
class MeshDynamic;

class BodyWater : public Body {
public:
    static constexpr int MAX_NODES = 65536;

    // A rigid body the water moved in the last collision phase.
    struct BodyWaterContact {
        vec3 point;
        vec3 velocity;
        Body *body;
        int body_id;
    };

    BodyWater();
    // Becomes the object's body at once.
    explicit BodyWater(Object *object);
    ~BodyWater() override;

    // Every setting, the grid and the node arrays (not the contacts), attached to the object.
    Body *clone(Object *object) const override;

    void setAbsorption(int absorption) { this->absorption = absorption; }
    int getAbsorption() const { return absorption; }
    // Also rebuilds the grounds (the water comes to rest). The segment tests of Body keep their
    // name beside the flag's reader.
    void setIntersection(int intersection);
    int getIntersection() const { return intersection; }
    using Body::getIntersection;
    // At least 0; also rebuilds the grounds and the bounds.
    void setDepth(float depth);
    float getDepth() const { return depth; }
    // Each at least 0; a value that is not finite is refused with a logged error.
    void setDistance(float distance);
    float getDistance() const { return distance; }
    void setDensity(float density);
    float getDensity() const { return density; }
    void setLiquidity(float liquidity);
    float getLiquidity() const { return liquidity; }
    void setLinearDamping(float damping);
    float getLinearDamping() const { return linear_damping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return angular_damping; }
    void setInteractionForce(float force);
    float getInteractionForce() const { return interaction_force; }

    // The grid.
    int getSizeX() const { return size_x; }
    int getSizeY() const { return size_y; }
    float getStepX() const { return step_x; }
    float getStepY() const { return step_y; }
    float getOffsetX() const { return offset_x; }
    float getOffsetY() const { return offset_y; }
    float getVolume() const { return volume; }
    // Node arrays, row * size_x + column.
    const std::vector<float> &getColumns() const { return column; }
    const std::vector<float> &getHeights() const { return heights; }
    const std::vector<float> &getGrounds() const { return grounds; }
    const std::vector<float> &getVelocityX() const { return velocity_x; }
    const std::vector<float> &getVelocityY() const { return velocity_y; }
    const std::vector<unsigned char> &getUsage() const { return usage; }
    const std::vector<vec4> &getVertices() const { return vertices; }

    // The water at a world point (see above).
    void addParticleHeight(const vec3 &point, float height);
    float getParticleHeight(const vec3 &point) const;
    void addParticleVelocity(const vec3 &point, const vec3 &velocity);
    vec3 getParticleVelocity(const vec3 &point) const;

    // The contacts: point, velocity and body of each record (the body null once deleted); the
    // other readers answer zero or null. An index outside the list is logged.
    int getNumContacts() const override { return contacts.size(); }
    int getContactID(int num) const override;
    const vec3 &getContactPoint(int num) const override;
    const vec3 &getContactNormal(int num) const override;
    const vec3 &getContactVelocity(int num) const override;
    float getContactTime(int num) const override;
    float getContactDepth(int num) const override;
    float getContactFriction(int num) const override;
    float getContactRestitution(int num) const override;
    Body *getContactBody0(int num) const override;
    Body *getContactBody1(int num) const override;
    Shape *getContactShape0(int num) const override;
    Shape *getContactShape1(int num) const override;
    Object *getContactObject(int num) const override;
    int getContactSurface(int num) const override;
    void clear_contacts() override { contacts.clear(); }

    void update_collision(float ifps) override;
    void solve_iteration(float ifps) override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int save_flags(Stream &stream) const override;
    int restore_flags(Stream &stream) override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    void update_object() override;
    void update_transform(int mode) override;
    void update_shapes() override;
    void update_bounds() override;
    void update_surface() override;
    void flush_surface() override;

    // Builds the grid from the mesh and rewrites the mesh as the grid's triangles.
    void create_mesh(MeshDynamic *mesh);
    // The grounds under the nodes; the water is at rest afterwards.
    void update_grounds();
    // Whether the water simulates now (see above).
    int is_active() const;

private:
    struct GridRecord;

    int check_contact(const char *function, int num) const;
    void set_defaults();
    void reset_grid();
    void resize_nodes();
    void set_vertices();
    // The bounds of the grid's box between the heights lo and hi (object space).
    void bound_heights(float lo, float hi);
    void ground_mesh(const Object *parent);
    void ground_terrain(Object *parent);
    // The rest state: columns, cleared flows, the previous arrays, the edges emptied.
    void settle();
    // The bilinear sample of the array at grid coordinates, held inside the grid.
    float sample(const std::vector<float> &array, float x, float y) const;
    // Grid coordinates of a world point: 1 when it lies over a simulated node.
    int grid_point(const vec3 &point, float &gx, float &gy) const;
    void float_body(BodyRigid *rigid, int waves, float time, int active, float ifps);
    void splash();
    void write_surface(MeshDynamic *mesh);
    void write_indices(MeshDynamic *mesh) const;
    float fade() const;
    // The object's mesh made its own, when it is one the body can draw on.
    MeshDynamic *object_mesh() const;

    // The grid part of a file or state read aside, applied only when whole.
    int read_settings(const Xml *xml, GridRecord &record) const;
    int read_grid(const Xml *xml, GridRecord &record) const;
    int read_state(Stream &stream, GridRecord &record, int full) const;
    void apply(const GridRecord &record, int full);
    int write_state(Stream &stream, int full) const;

    int absorption = 0;
    int intersection = 1;
    float distance = 1e9f;
    float depth = 1.0f;
    float density = 1.0f;
    float liquidity = 1.0f;
    float linear_damping = 1.0f;
    float angular_damping = 1.0f;
    float interaction_force = 1.0f;
    int size_x = 0;
    int size_y = 0;
    float step_x = 1.0f;
    float step_y = 1.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float volume = 0.0f;

    std::vector<float> column;
    std::vector<float> heights;
    std::vector<float> grounds;
    std::vector<float> velocity_x;
    std::vector<float> velocity_y;
    std::vector<float> previous_column;
    std::vector<float> previous_heights;
    std::vector<float> previous_velocity_x;
    std::vector<float> previous_velocity_y;
    std::vector<float> wave_heights;
    std::vector<unsigned char> wave_marks;
    std::vector<unsigned char> usage;
    std::vector<vec4> vertices;

    Vector<BodyWaterContact> contacts;
    unsigned char dropping_shapes = 0;
};

// The bilinear sample of a grid of sx x sy values at grid coordinates: the coordinates are held
// to the grid (a value that is not a number to its first node) and the corner to the last cell,
// so all four samples lie inside the array.
inline float bodyWaterSample(const float *array, int sx, int sy, float x, float y) {
    const float mx = float(sx - 1), my = float(sy - 1);
    x = x >= 0.0f ? (x <= mx ? x : mx) : 0.0f;
    y = y >= 0.0f ? (y <= my ? y : my) : 0.0f;
    const int c = std::min(int(x), sx - 2), r = std::min(int(y), sy - 2);
    const float fx = x - float(c), fy = y - float(r);
    const float *p = array + r * sx + c;
    const float a = p[0] + (p[1] - p[0]) * fx;
    const float b = p[sx] + (p[sx + 1] - p[sx]) * fx;
    return a + (b - a) * fy;
}

inline float BodyWater::sample(const std::vector<float> &array, float x, float y) const {
    return bodyWaterSample(array.data(), size_x, size_y, x, y);
}
