/* ObjectTerrainMaterial: what a terrain object draws on each cell of its terrain's surface grid.
 *
 * It holds a list of terrain materials (detail layers, each with a detail mode, a texture
 * transform, overlap value and threshold, diffuse and normal textures and their scales), one
 * record per terrain surface (its own streamed diffuse, normal and mask textures, the triplanar
 * and cast-shadow flags and the indices of the materials it blends, in layer order) and three
 * object-wide textures used where a surface has none and for the far stages. The terrain object
 * owns one and keeps its surface grid the size of the terrain's.
 *
 * Layers: only the first four entries of a surface's list are drawn (getSurfaceLayers). An
 * index that no longer names a material (a material removed after the list was made: removal
 * moves later materials down and leaves the lists alone) draws as an empty layer.
 *
 * Rules of use:
 * - Material indices, surface coordinates and list positions from callers are checked: an
 *   index outside its list is refused with a logged error ("ObjectTerrainMaterial::function():
 *   ...") and the getters then answer 0, an empty name or the default transform. Detail modes
 *   are 0, 1 or 2 and triplanar 0 or 1; other values are refused the same way.
 * - A surface blends at most MAX_SURFACE_MATERIALS entries, so that a saved state, which
 *   stores a list's length and its indices as bytes, holds every list whole; a state of a
 *   material index above 255 is refused as well.
 * - reset follows the owner's terrain: the grid is empty while the terrain is not loaded, and
 *   the file and state readers then fail.
 * - Texture names load through the engine's render manager (with none the handles stay empty);
 *   material textures repeat, surface and object-wide ones are clamped; normal textures are
 *   signed. Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/VectorStack.h"
#include "math/Vec4.h"
#include "render/core/RenderSharedPtr.h"
#include "render/resources/TerrainMaterialBase.h"

#include <bitset>
#include <memory>
#include <vector>

class Image;
class Material;
class ObjectTerrain;
struct RenderSurface;
class Shader;
class Stream;
class Texture;
class Xml;

class ObjectTerrainMaterial : public TerrainMaterialBase {
public:
    // The drawing stages, in the order the object draws them.
    enum {
        STAGE_DETAIL = 0,
        STAGE_COARSE,
        STAGE_DISTANT,
    };
    // The detail modes of a material: none, overlay, overlap.
    enum { DETAIL_NONE = 0, DETAIL_OVERLAY, DETAIL_OVERLAP };
    static constexpr int MAX_LAYERS = 4;
    static constexpr int MAX_SURFACE_MATERIALS = 255;
    static constexpr int NUM_DETAILS = DETAIL_OVERLAP + 1;
    // One shader per combination of the four layers' detail modes and the triplanar flag.
    static constexpr int NUM_SHADERS = NUM_DETAILS * NUM_DETAILS * NUM_DETAILS * NUM_DETAILS * 2;
    // Texture flags: anisotropy, bilinear filter, clamp in x, y and z, signed format.
    enum {
        TEXTURE_ANISOTROPY = 0x8000,
        TEXTURE_FILTER = 0x2000,
        TEXTURE_CLAMP = 0x70,
        TEXTURE_SIGNED = 0x2,
        MATERIAL_DIFFUSE_FLAGS = TEXTURE_ANISOTROPY | TEXTURE_FILTER,
        MATERIAL_NORMAL_FLAGS = MATERIAL_DIFFUSE_FLAGS | TEXTURE_SIGNED,
        SURFACE_DIFFUSE_FLAGS = MATERIAL_DIFFUSE_FLAGS | TEXTURE_CLAMP,
        SURFACE_NORMAL_FLAGS = SURFACE_DIFFUSE_FLAGS | TEXTURE_SIGNED,
    };

    // One drawn layer of a surface: what the shader receives for it. An empty layer (past the
    // surface's list or naming no material) has material -1 and the values below.
    struct Layer {
        int material = -1;
        int detail = 0;
        float overlap_value = 0.5f;
        float overlap_ithreshold = 1e9f;
        float diffuse_scale = 0.0f;
        float normal_scale = 0.0f;
    };

    explicit ObjectTerrainMaterial(ObjectTerrain *owner);
    ~ObjectTerrainMaterial() override;
    ObjectTerrainMaterial(const ObjectTerrainMaterial &) = delete;
    ObjectTerrainMaterial &operator=(const ObjectTerrainMaterial &) = delete;

    // Empties everything; the grid becomes 0 x 0.
    void clear();
    // clear, then one default surface record per surface of the owner's loaded terrain.
    void reset();
    // Grid, materials, surfaces and object-wide textures; texture handles are shared.
    void copy(const ObjectTerrainMaterial &other);

    int getSurfacesX() const { return surfaces_x; }
    int getSurfacesY() const { return surfaces_y; }

    // Materials.
    int getNumMaterials() const { return int(materials.size()); }
    int addMaterial();
    void removeMaterial(int num);
    void setMaterialName(int num, const char *name);
    const char *getMaterialName(int num) const;
    void setMaterialDetail(int num, int detail);
    int getMaterialDetail(int num) const;
    void setMaterialTransform(int num, const vec4 &transform);
    vec4 getMaterialTransform(int num) const;
    void setMaterialOverlapValue(int num, float value);
    float getMaterialOverlapValue(int num) const;
    void setMaterialOverlapThreshold(int num, float threshold);
    float getMaterialOverlapThreshold(int num) const;
    void setMaterialDiffuseTextureName(int num, const char *name);
    const char *getMaterialDiffuseTextureName(int num) const;
    void setMaterialDiffuseScale(int num, float scale);
    float getMaterialDiffuseScale(int num) const;
    void setMaterialNormalTextureName(int num, const char *name);
    const char *getMaterialNormalTextureName(int num) const;
    void setMaterialNormalScale(int num, float scale);
    float getMaterialNormalScale(int num) const;

    // Surfaces, by grid column and row.
    void setSurfaceTriplanar(int x, int y, int triplanar);
    int isSurfaceTriplanar(int x, int y) const;
    void setSurfaceCastShadow(int x, int y, int cast);
    int isSurfaceCastShadow(int x, int y) const;
    void setSurfaceDiffuseTextureName(int x, int y, const char *name);
    const char *getSurfaceDiffuseTextureName(int x, int y) const;
    void setSurfaceNormalTextureName(int x, int y, const char *name);
    const char *getSurfaceNormalTextureName(int x, int y) const;
    void setSurfaceMaskTextureName(int x, int y, const char *name);
    const char *getSurfaceMaskTextureName(int x, int y) const;
    // 0 without a name or a texture for it, else what the texture's image transfer answers.
    int setSurfaceDiffuseTextureImage(int x, int y, const Image &image);
    int getSurfaceDiffuseTextureImage(int x, int y, Image &image);
    int setSurfaceNormalTextureImage(int x, int y, const Image &image);
    int getSurfaceNormalTextureImage(int x, int y, Image &image);
    int setSurfaceMaskTextureImage(int x, int y, const Image &image);
    int getSurfaceMaskTextureImage(int x, int y, Image &image);
    // The position of the appended entry, or -1 when refused.
    int addSurfaceMaterial(int x, int y, int material);
    void removeSurfaceMaterial(int x, int y, int num);
    void clearSurfaceMaterials(int x, int y);
    int getNumSurfaceMaterials(int x, int y) const;
    int getSurfaceMaterial(int x, int y, int num) const;
    // The four drawn layers of a surface; the number of list entries drawn (at most four).
    int getSurfaceLayers(int x, int y, Layer layers[MAX_LAYERS]) const;

    // Object-wide textures.
    void setDiffuseTextureName(const char *name);
    const char *getDiffuseTextureName() const { return diffuse_texture_name.get(); }
    void setNormalTextureName(const char *name);
    const char *getNormalTextureName() const { return normal_texture_name.get(); }
    void setMaskTextureName(const char *name);
    const char *getMaskTextureName() const { return mask_texture_name.get(); }

    /* Drawing (ObjectTerrainMaterialRender.cpp), through the engine's render. beginStage sets
     * the material state "surface" to the stage; the far stages (and the shadow pass's detail
     * stage) make the shader and the object's material current with the object's axes in view
     * space. In the detail stage of other passes each surface's layer detail modes and
     * triplanar flag go to the material states "detail_0" ... "detail_3" and "triplanar" once
     * per combination and drawing, and the shader then taken is reused for that combination.
     * In the shadow pass a surface draws in the detail and coarse stages only when it casts
     * shadows; the distant stage always draws. With render_show_normals on, the detail layers'
     * and the far stages' diffuse textures are the render's gray one.
     */
    void beginStage(int stage, int pass, RenderSurface *surface, Material *material);
    int bindPatchMaterial(int x, int y) override;
    int bindSurfaceMaterial(int x, int y) override;
    void setSurfacePosition(float x, float y) override;
    void setLodDistance(float distance) override;
    void setParameters(const vec4 &parameters) override;

    // The "material" element and the state: 1, or 0 after a logged error. Reading resets first
    // and fails while the owner's terrain is not loaded.
    int loadWorld(const Xml *xml);
    int saveWorld(Xml *xml) const;
    int saveState(Stream &stream) const;
    int restoreState(Stream &stream);

private:
    struct MaterialRecord {
        String name;
        int detail = 1;
        vec4 transform = vec4(1.0f, 1.0f, 0.0f, 0.0f);
        float overlap_value = 0.5f;
        float overlap_threshold = 0.5f;
        String diffuse_texture_name;
        RenderSharedPtr<Texture> diffuse_texture;
        float diffuse_scale = 0.5f;
        String normal_texture_name;
        float normal_scale = 0.5f;
        RenderSharedPtr<Texture> normal_texture;
    };

    // A surface's streamed textures, in the order diffuse, normal, mask.
    enum {
        SURFACE_DIFFUSE = 0,
        SURFACE_NORMAL,
        SURFACE_MASK,
        NUM_SURFACE_TEXTURES,
    };

    struct SurfaceRecord {
        int triplanar = 0;
        int cast_shadow = 0;
        String texture_names[NUM_SURFACE_TEXTURES];
        RenderStreamPtr<Texture> textures[NUM_SURFACE_TEXTURES];
        VectorStack<int, MAX_LAYERS> materials;
    };

    MaterialRecord *find_material(int num, const char *function) const;
    SurfaceRecord *find_surface(int x, int y, const char *function) const;
    void set_surface_texture_name(int x, int y, int kind, const char *name, const char *function);
    const char *get_surface_texture_name(int x, int y, int kind, const char *function) const;
    // The named surface texture resolved at once, or null.
    Texture *force_surface_texture(int x, int y, int kind, const char *function);
    static void load_texture(String &name, RenderSharedPtr<Texture> &texture, const char *value,
                             int flags);

    // The file and state readers' steps (ObjectTerrainMaterialFile.cpp).
    int load_material(const Xml *xml);
    int load_surface(const Xml *xml);
    void save_material(Xml *xml, const MaterialRecord &material) const;
    void save_surface(Xml *xml, int index) const;
    int restore_materials(Stream &stream);
    int restore_surfaces(Stream &stream);

    // The material states a layer combination sets, in this order: "detail_0" ... "detail_3",
    // "triplanar". All 0 is the combination the shadow pass draws with.
    enum { NUM_SHADER_STATES = MAX_LAYERS + 1 };
    struct ShaderKey {
        int values[NUM_SHADER_STATES] = {};
        int index() const;
    };

    void find_states(int stage);
    void set_states(const ShaderKey &key);
    Shader *material_shader() const;
    Shader *find_shader(const Layer *layers, int triplanar);
    void set_axes() const;
    void bind_stage_textures();
    void bind_textures(SurfaceRecord &surface, const Layer *layers);

    ObjectTerrain *owner;
    int pass = -1;
    RenderSurface *render_surface = nullptr;
    Material *render_material = nullptr;
    int state_indices[NUM_SHADER_STATES] = {-1, -1, -1, -1, -1};
    Shader *shaders[NUM_SHADERS] = {};
    std::bitset<NUM_SHADERS> shaders_found;
    int surfaces_x = 0;
    int surfaces_y = 0;
    std::vector<std::unique_ptr<MaterialRecord>> materials;
    std::vector<std::unique_ptr<SurfaceRecord>> surfaces;
    String diffuse_texture_name;
    RenderSharedPtr<Texture> diffuse_texture;
    String normal_texture_name;
    RenderSharedPtr<Texture> normal_texture;
    String mask_texture_name;
    RenderSharedPtr<Texture> mask_texture;
};
