/* ObjectGuiMesh: a widget GUI rendered into a texture that an ordinary static mesh shows, such as
 * a screen inside a model (type 43). The mesh's materials sample the GUI through texture unit 4.
 *
 * The GUI is drawn one frame late: drawing the mesh asks for it, and the next per-frame pass
 * renders the GUI into a render target of its pixel size, taking the mouse from the texture
 * coordinates of the first hit along the camera's mouse ray when that hit is this object within
 * the control distance. GUI y is v times the GUI height, unflipped.
 *
 * Rules of use:
 * - The control distance is held at >= 0 (not a number as 0).
 * - An object made by the node factory has no Gui and no mesh until loadWorld or restoreState
 *   gives them; until then it updates, draws and picks nothing.
 * - The render target is made again when the GUI's size changes or a lost device took it.
 * - Main thread only, but for the mesh handle's own lock.
 */

#pragma once

#include "corelib/String.h"
#include "objects/Object.h"
#include "render/core/RenderPtr.h"
#include "render/core/RenderSharedPtr.h"

class Gui;
class Mesh;

class ObjectGuiMesh : public Object {
public:
    // The texture flags of the render target the GUI is drawn into.
    static constexpr int TEXTURE_FLAGS = 0x68502;

    ObjectGuiMesh();
    ObjectGuiMesh(const char *mesh_name, const char *gui_path);
    ~ObjectGuiMesh() override;

    void flush(float ifps) override;
    const BoundBox &getBoundBox() const override;
    const BoundSphere &getBoundSphere() const override;
    const BoundBox &getBoundBox(int surface) const override;
    const BoundSphere &getBoundSphere(int surface) const override;
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    int findSurface(const char *name) const override;
    const char *getSurfaceName(int surface) const override;
    using Object::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                        vec4 &texcoord, int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane, int &triangle,
                        int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override;
    int getNumTriangles(int surface) const override;
    using Object::render;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    int hasQuery() const override { return 1; }

    const char *getMeshName() const { return mesh_name.get(); }
    // The mesh with its geometry, resolved once per engine frame; null without one.
    Mesh *getMesh() const;
    Gui *getGui() const { return gui.get(); }
    // The render target the GUI was last drawn into; null before the first GUI render.
    TextureRender *getTextureRender() const { return texture.get(); }
    void setMouseShow(int value) { mouse_show = value; }
    int getMouseShow() const { return mouse_show; }
    void setControlDistance(float distance);
    float getControlDistance() const { return control_distance; }
    void setScreenSize(int width, int height);
    int getScreenWidth() const;
    int getScreenHeight() const;
    const char *getGuiPath() const { return gui_path.get(); }

protected:
    int get_num_surfaces() const override;

private:
    void bind_mesh(const char *name);
    void create_gui(const char *path);
    // The surface's mesh, or null for a surface the mesh does not have.
    Mesh *surface_mesh(int surface) const;
    void render_gui(float ifps, const mat4 &imodelview, const mat4 &projection);
    int update_texture();

    String mesh_name;
    mutable RenderSharedPtr<Mesh> mesh;
    int mouse_show = 1;
    float control_distance = 0.0f;
    int render_request = 0;
    String gui_path;
    RenderPtr<Gui> gui;
    RenderClearPtr<TextureRender> texture;
};
