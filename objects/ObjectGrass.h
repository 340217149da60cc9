/* ObjectGrass: a field of grass blades in the object's x-y plane (type 34), generated cell by
 * cell around the camera by a Grass resource. It has one surface, "grass".
 *
 * The object owns the grass resource, which holds the generation parameters and the generated
 * cells, the mask image that says where each of up to four layers grows (one per channel), the
 * spacer mask matched against the spacers that cut the grass, and the shadow radius that widens
 * the main view's frustum for the shadow passes. The grass asks about masks and the ground
 * through an ObjectGrassWorld, and hands each cell's origin to the shader through an
 * ObjectGrassMaterial.
 *
 * Rules of use:
 * - The resource setters clamp as the resource does and drop the generated cells, except
 *   thinning and the spawn rate, which change only how cells are drawn and made.
 * - The mask is a streamed image shared by every object naming the file; until it has been
 *   read the grass draws nothing. A mask that is not a loaded 2D 8-bit image is reported once
 *   and its name cleared.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "math/BoundFrustum.h"
#include "objects/Object.h"
#include "objects/ObjectGrassWorld.h"
#include "render/core/RenderPtr.h"
#include "world/NodeSectorSource.h"
#include "world/WorldManager.h"

class Grass;
class Image;
class RenderState;

class ObjectGrass : public Object, public NodeSectorSource {
public:
    ObjectGrass();
    ~ObjectGrass() override;

    Node *clone() const override;
    void flush(float ifps) override;

    const BoundBox &getBoundBox() const override;
    const BoundSphere &getBoundSphere() const override;
    const BoundBox &getBoundBox(int surface) const override;
    const BoundSphere &getBoundSphere(int surface) const override;
    const char *getSurfaceName(int surface) const override;
    int hasSurfaceDistances() const override { return 0; }
    int getNumTriangles(int surface) const override;
    int hasShadows() const override { return 1; }
    int hasQuery() const override { return 1; }

    void renderHandler() override;
    using Object::render;
    using Object::renderShadow;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    RenderSurface *render(int pass, const BoundSphere &bs, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, RenderSurface *surface) override;
    RenderSurface *renderShadow(int pass, const BoundSphere &bs, RenderSurface *surface) override;

    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;

    Grass *getGrass() const { return grass.get(); }
    ObjectGrassWorld *getGrassWorld() const { return world; }

    void setSpacerMask(int mask) { spacer_mask = mask; }
    int getSpacerMask() const { return spacer_mask; }
    void setShadowRadius(float radius);
    float getShadowRadius() const { return shadow_radius; }

    // Forwarded to the grass.
    void setThinning(int enable);
    int getThinning() const;
    void setVariation(int enable);
    int getVariation() const;
    void setOrientation(int enable);
    int getOrientation() const;
    void setIntersection(int enable);
    int getIntersection() const;
    using Object::getIntersection;
    using Object::setIntersection;
    void setNumTextures(int num);
    int getNumTextures() const;
    void setSpawnRate(int rate);
    int getSpawnRate() const;
    void setSeed(int seed);
    int getSeed() const;
    void setSizeX(float size);
    float getSizeX() const;
    void setSizeY(float size);
    float getSizeY() const;
    void setStep(float step);
    float getStep() const;
    void setSubdivision(int subdivision);
    int getSubdivision() const;
    void setDensity(float density);
    float getDensity() const;
    void setThreshold(float threshold);
    float getThreshold() const;
    void setAngle(float angle);
    float getAngle() const;
    void setProbability(const vec4 &probability);
    const vec4 &getProbability() const;
    void setMinHeight(const vec4 &mean, const vec4 &spread);
    const vec4 &getMinHeightMean() const;
    const vec4 &getMinHeightSpread() const;
    void setMaxHeight(const vec4 &mean, const vec4 &spread);
    const vec4 &getMaxHeightMean() const;
    const vec4 &getMaxHeightSpread() const;
    void setAspect(const vec4 &mean, const vec4 &spread);
    const vec4 &getAspectMean() const;
    const vec4 &getAspectSpread() const;
    void setOffset(const vec4 &mean, const vec4 &spread);
    const vec4 &getOffsetMean() const;
    const vec4 &getOffsetSpread() const;

    // Mask.
    void setMaskImageName(const char *name);
    const char *getMaskImageName() const override { return mask_name.get(); }
    // The shared mask resolved at once: setMaskImage replaces it for every user of the file,
    // getMaskImage copies it out; 0 without a mask.
    int setMaskImage(const Image &image);
    int getMaskImage(Image &image);
    void setMaskFlipX(int flip);
    int getMaskFlipX() const { return world->getFlipX(); }
    void setMaskFlipY(int flip);
    int getMaskFlipY() const { return world->getFlipY(); }

    // Hands the mask of this frame to the world callback; 0 while it is still being read.
    int update_mask();

protected:
    int get_num_surfaces() const override { return 1; }

private:
    // The shader parameters of every pass, after the shader is current.
    void set_parameters(RenderState *state);
    void set_distances();
    RenderSurface *draw(int pass, RenderSurface *surface, const BoundSphere *bs);
    RenderSurface *draw_shadow(int pass, RenderSurface *surface, const BoundSphere *bs);
    void count(int triangles);

    RenderPtr<Grass> grass;
    ObjectGrassMaterial *material;
    ObjectGrassWorld *world;
    String mask_name;
    WorldStreamPtr<Image> mask;
    int spacer_mask = 1;
    float shadow_radius = 0.0f;
    BoundFrustum frustum;
    int num_triangles = 0;
};
