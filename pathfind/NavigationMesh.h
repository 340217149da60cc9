/* NavigationMesh: a navigation node whose walkable surface is a set of convex polygons built
 * from a triangle mesh, with a clearance height above it (node type 56).
 *
 * The triangles come from a mesh file (every surface, at most 65535 positions), and are merged
 * into convex polygons of at most 8 vertices that lie within 0.01 of one plane; world files and
 * saved states carry the polygons themselves. A bound tree over the polygons (leaves of at most
 * 3) answers which polygon holds a point. Routes in the plane whose start and goal lie on the
 * mesh are planned inside it by a greedy depth-first walk over the polygons, each edge chosen
 * by an estimate of the corridor left to the goal, each hop bent round obstacles within its
 * polygon, the result smoothed. A mesh is never linked to other navigation nodes and takes no
 * part in searches in space.
 *
 * The walk and the estimates mark the polygons they visit with 32-bit stamps; when a counter
 * comes round, every mark is cleared first, so a stale mark never reads as current.
 *
 * Rules of use:
 * - Vertices live in the node's local space; points given to the operations are in world space.
 * - Files, elements and saved states are outside input: a surface whose indices, polygons or
 *   values do not hold together is refused with a logged error and leaves the mesh empty.
 * - A third triangle on one edge is logged as a wrong edge; it takes the edge's first triangle
 *   as its neighbour there, without a link back.
 * - One walk at a time (the route search's rule): the walk writes the polygons' scratch fields.
 */

#pragma once

#include "math/BoundBox.h"
#include "math/BoundSphere.h"
#include "pathfind/Navigation.h"
#include "render/resources/MeshPositions.h"

class NavigationMesh : public Navigation {
public:
    static constexpr int MAX_VERTICES = MESH_POSITIONS_MAX;
    static constexpr int MAX_POLYGON_VERTICES = 8;
    // The leaves of the bound tree hold at most this many polygons.
    static constexpr int MAX_LEAF_POLYGONS = 3;
    // A stamp that no walk or estimate gives: the mark of a polygon not visited.
    static constexpr unsigned int NO_STAMP = ~0u;

    // One convex polygon, its vertices counter-clockwise about its normal.
    struct alignas(16) Polygon {
        vec4 plane;  // unit normal and d: dot(normal, p) + d = 0 on the polygon
        vec3 centre; // the average of the vertices
        vec3 entry;  // scratch of the walk: where it entered the polygon
        unsigned int search_id = NO_STAMP;
        unsigned int cost_id = NO_STAMP;
        int path_count = 0; // scratch: the number of path points when the walk entered
        int num_vertices = 0;
        unsigned short vertices[MAX_POLYGON_VERTICES] = {};
        // Entry i: the polygon across the edge from vertex i to vertex i + 1, -1 for a wall.
        int neighbours[MAX_POLYGON_VERTICES] = {};
        // Scratch: the corridor estimate through each edge; -1 closes an edge for one walk.
        float costs[MAX_POLYGON_VERTICES] = {};
    };

    // A node of the bound tree: two children, or (left = right = -1) the leaves first .. last.
    struct PolygonNode {
        BoundBox bound_box;
        int left = -1;
        int right = -1;
        int first = 0;
        int last = 0;
    };

    NavigationMesh();
    // Loads the mesh file.
    explicit NavigationMesh(const char *name);
    ~NavigationMesh() override;

    int load(const char *name);
    int save(const char *name) const;

    // Values below 0 (and NaN) give 0.
    void setHeight(float value);
    float getHeight() const { return height; }
    float getArea() const { return area; }

    int getNumVertices() const { return vertices.size(); }
    const vec3 &getVertex(int num) const { return vertices[num]; }
    int getNumIndices() const { return indices.size(); }
    const unsigned short *getIndices() const { return indices.get(); }
    int getNumPolygons() const { return polygons.size(); }
    const Polygon &getPolygon(int num) const { return polygons[num]; }
    int getNumPolygonNodes() const { return nodes.size(); }
    const PolygonNode &getPolygonNode(int num) const { return nodes[num]; }
    // The polygons of the leaves, leaf after leaf, as polygon numbers.
    const Vector<int> &getLeaves() const { return leaves; }

    // The polygon of a point in local space within the radius, or -1.
    int get_polygon(const vec3 &point, float radius) const;

    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }

    void renderVisualizer() override;
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    float getMeasure() const override;
    int inside2D(const vec3 &point, float radius) const override;
    int inside3D(const vec3 &point, float radius) const override;
    int isConnected(const Navigation *) const override { return 0; }
    int findPath2D(PathRoute *route, const vec3 &from, const vec3 &to) override;
    int findPath3D(PathRoute *, const vec3 &, const vec3 &) override { return 0; }
    int hasPath2D(PathRoute *route, const vec3 &from, const vec3 &to) const override;
    int hasPath3D(PathRoute *route, const vec3 &from, const vec3 &to) const override;
    int getPassage2D(PathRoute *, const vec3 &, Navigation *, vec3 &) const override { return 0; }
    int getPassage3D(PathRoute *, const vec3 &, Navigation *, vec3 &) const override { return 0; }
    int checkInside2D(const vec3 &point, float radius, int polygon) const override;

    // The stamps of the last walk and the last corridor estimate.
    unsigned int search_id = 0;
    unsigned int cost_id = 0;

private:
    struct Surface;
    struct MeshPoint;

    float triangles_area() const;
    void clear_surface();
    int set_surface(Surface &surface, const char *function, int sum_area);
    int load_elements(const Xml *xml, Surface &surface) const;
    int load_polygons(const Xml *child, Surface &surface) const;
    void create_polygons();
    void merge_polygon(const Vector<Polygon> &current, Vector<int> &taken, int index,
                       Polygon &polygon) const;
    void update_polygons();
    void create_tree();
    void update_bounds();

    template <class Visit>
    void get_polygons(const vec3 &point, Visit visit) const;
    int inside_polygon(const Polygon &polygon, const vec3 &point) const;
    int clear_of_walls(const Polygon &polygon, const vec3 &point, float radius) const;
    vec3 project(const Polygon &polygon, const vec3 &point) const;

    unsigned int next_stamp(unsigned int &counter, unsigned int Polygon::*mark);
    void update_costs(PathRoute *route, int polygon, int goal, const vec3 &to);
    float get_cost(int polygon, int goal, const vec3 &entry, const vec3 &to, int edge);
    int add_path(PathRoute *route, int polygon, const vec3 &from, const vec3 &to);
    int add_path_around(PathRoute *route, int polygon, const vec3 &from, const vec3 &to);
    int is_blocked(PathRoute *route, const MeshPoint &a, const MeshPoint &b) const;
    void smooth_mesh_path(PathRoute *route);

    float height = 1.0f;
    float area = 0.0f;
    Vector<vec3> vertices;
    Vector<unsigned short> indices;
    Vector<Polygon> polygons;
    Vector<PolygonNode> nodes;
    Vector<int> leaves;
    // The midpoint of every polygon's edges, MAX_POLYGON_VERTICES to a polygon.
    Vector<vec3> middles;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
