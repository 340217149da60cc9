/* ObjectTerrain: a height-field terrain placed in the world as an object (type 33).
 *
 * The object holds one Terrain resource, made empty by the render manager's factory (a plain
 * Terrain without one) and shared, not copied, by clones: an edit through a clone changes what
 * the original draws. It has a single Object surface, "terrain", whose material shades every
 * cell; what differs from cell to cell (detail layers, textures, triplanar mapping, shadow
 * casting) is the business of its ObjectTerrainMaterial, whose grid always has the terrain's
 * surfaces-x by surfaces-y size: every successful create or load through the object resets it
 * (dropping every terrain material and per-surface setting), while height and hole edits keep
 * it.
 *
 * Views: findSurfaces answers which terrain surfaces one pass draws, at which detail, keeping
 * two lists (the shadow pass and every other pass). A pass whose object-space frustum equals
 * the one of its list's last query reuses the list; flush clears both frusta once per frame, so
 * the first query of each kind in a frame looks again. The shadow pass is limited to the
 * nearest of the visible, the object's shadow and the render's shadow distance, and to what the
 * main view of the same frame (widened by the shadow radius) can see.
 *
 * Rules of use:
 * - Every query answers as for an empty object while the terrain is not loaded.
 * - Sample indices are the terrain's (outside ones touch nothing). Surface coordinates are
 *   checked against the grid: outside ones are refused with a logged error, and the getters
 *   then give 0 (the flatness threshold -1) or an empty bound.
 * - getTerrain gives the resource to the engine's other parts (grass, clutter, decals,
 *   collision, the editor); they must not keep it past the object.
 * - Main thread only; the cached lists are not locked.
 */

#pragma once

#include "math/BoundFrustum.h"
#include "math/Occluder.h"
#include "objects/Object.h"
#include "render/core/RenderPtr.h"
#include "render/resources/TerrainRenderList.h"

#include <memory>

class Image;
class ObjectTerrainMaterial;
class Terrain;

class Render;

// What one pass of the renderer sees: the camera in world space, the modelview, the frustum and
// the software occluder in view space (null for none), and the render's distance settings.
struct ObjectTerrainView {
    vec3 camera;
    mat4 modelview;
    BoundFrustum frustum;
    const Occluder *occluder = nullptr;
    float distance_scale = 1.0f;
    float shadow_distance = 1e9f;

    // The view the render's renderer draws now.
    static ObjectTerrainView current(const Render &render);
};

class ObjectTerrain : public Object {
public:
    ObjectTerrain();
    // Loads the terrain file of that name (a failure leaves an empty terrain).
    explicit ObjectTerrain(const char *name);
    ~ObjectTerrain() override;

    Node *clone() const override;
    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override;
    const BoundSphere &getBoundSphere() const override;
    const BoundBox &getBoundBox(int surface) const override;
    const BoundSphere &getBoundSphere(int surface) const override;
    const char *getSurfaceName(int surface) const override;
    int getNumTriangles(int surface) const override;
    int isLoaded() const override;
    int hasShadows() const override { return 1; }

    // Segment hits with the height field (holes let the segment through); the texture
    // coordinates of a hit are its x and y over the terrain's extent.
    using Object::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal, vec4 &texcoord,
                        int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane, int &triangle,
                        int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override;
    // The first form with the choice: holes 0 makes the holes stop the segment as well.
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal, vec4 &texcoord,
                        int &triangle, int surface, int holes) const;

    // The terrain surfaces the pass sees (Material::PASS_SHADOW or any other pass).
    const TerrainRenderList &findSurfaces(int pass, const ObjectTerrainView &view);

    // Drawing through the engine's render, in three stages of decreasing detail; the sphere
    // and light forms draw only what meets their bounds. Nothing while the terrain is not
    // loaded or without a render. The shadow forms are the same draws.
    using Object::render;
    using Object::renderShadow;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    RenderSurface *render(int pass, const BoundSphere &bs, RenderSurface *surface) override;
    RenderSurface *render(int pass, Light *light, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, const BoundSphere &bs, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, Light *light, RenderSurface *surface) override;

    // Parameters; distances below 0 become 0. The name is only stored.
    void setTerrainName(const char *name);
    const char *getTerrainName() const { return terrain_name.get(); }
    void setVisibleDistance(float distance);
    float getVisibleDistance() const { return visible_distance; }
    void setShadowDistance(float distance);
    float getShadowDistance() const { return shadow_distance; }
    void setShadowRadius(float radius);
    float getShadowRadius() const { return shadow_radius; }
    void setLodDistance(float distance);
    float getLodDistance() const;
    void setFlatnessThreshold(int threshold);
    int getFlatnessThreshold() const;

    // The height field: 1 on success, which resets the terrain materials; 0 leaves them. The
    // terrain name is not changed by load or save. A saved state holds the height field whole
    // when no file of the terrain name holds it (made by create, or loaded or saved under
    // another name), else it names the file.
    int create(const Image &image, float step, float height);
    int create(int size_x, int size_y, float step, float height);
    int load(const char *name);
    int save(const char *name);
    int getSizeX() const;
    int getSizeY() const;
    float getStep() const;
    float getHeight() const;
    int getSurfacesX() const;
    int getSurfacesY() const;

    // Samples and windows of samples.
    void setHeight(int x, int y, float height);
    float getHeight(int x, int y);
    float getHeight(float x, float y);
    int setHeights(int x, int y, const Image &image);
    int getHeights(int x, int y, int width, int height, Image &image);
    void setHole(int x, int y, int hole);
    int getHole(int x, int y);
    int getHole(float x, float y);
    int setHoles(int x, int y, const Image &image);
    int getHoles(int x, int y, int width, int height, Image &image);
    vec3 getNormal(int x, int y);
    vec3 getNormal(float x, float y);
    int getNormals(int x, int y, int width, int height, Image &image);

    // Terrain surfaces, by grid column and row.
    void setSurfaceEnabled(int x, int y, int enable);
    int isSurfaceEnabled(int x, int y) const;
    void setSurfaceFlatnessThreshold(int x, int y, int threshold);
    int getSurfaceFlatnessThreshold(int x, int y) const;
    vec3 getSurfaceBoundMin(int x, int y) const;
    vec3 getSurfaceBoundMax(int x, int y) const;
    vec3 getSurfaceBoundCenter(int x, int y) const;
    float getSurfaceBoundRadius(int x, int y) const;

    Terrain *getTerrain() const { return terrain.get(); }
    ObjectTerrainMaterial *getTerrainMaterial() const { return material.get(); }
    // The terrain materials, and the entries of a surface's list (0 for a surface outside the
    // grid, logged), as the terrain material counts them.
    int getNumMaterials() const;
    int getNumSurfaceMaterials(int x, int y) const;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

protected:
    int get_num_surfaces() const override { return 1; }

private:
    int check_surface(int x, int y, const char *function) const;
    // The three stages; box limits them (object space). The triangles drawn.
    int draw(int pass, RenderSurface *surface, const BoundBox *box);
    // The terrain file of the current name, then a material grid of its size.
    void load_terrain();
    // After a new height field: a material grid of its size, and its bounds gathered and told.
    int height_field_changed();
    // Whether a saved state must carry the height field: no file of the terrain name holds it.
    int holds_heights() const;
    // The height field a state holds, then a material grid of its size.
    int restore_heights(Stream &stream);

    String terrain_name;
    // The file the height field was last loaded from or saved to; empty after create.
    String heights_file;
    RenderSmartPtr<Terrain> terrain;
    std::unique_ptr<ObjectTerrainMaterial> material;
    float visible_distance = 1e9f;
    float shadow_distance = 1e9f;
    float shadow_radius = 0.0f;
    BoundFrustum main_frustum;
    TerrainRenderList main_list;
    Occluder occluder;
    BoundFrustum shadow_frustum;
    TerrainRenderList shadow_list;
    int num_triangles = 0;
};
