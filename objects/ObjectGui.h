/* ObjectGui: a widget GUI shown on a flat rectangle in the world (type 42), optionally turned
 * towards the camera like a billboard.
 *
 * The rectangle lies in the object's XY plane, centred on the origin and facing +z, physical
 * width by physical height; u grows with x and v with y from 0 to 1 across it, and GUI pixel rows
 * grow downwards, so the GUI's y is its height times (1 - v). The object owns its Gui and an
 * ObjectGuiMaterial installed in it, through which every GUI draw lands on the rectangle. In the
 * ambient pass it casts the window's mouse ray and, when the first object along it is this one
 * within the control distance, feeds the hit to the GUI.
 *
 * Rules of use:
 * - Sizes, the control distance and the polygon offset are held at >= 0 (not a number as 0).
 * - An object made by the node factory has no Gui until loadWorld or restoreState gives it one;
 *   until then it updates, draws and picks nothing.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "objects/Object.h"
#include "render/core/RenderPtr.h"

class Gui;
class ObjectGuiMaterial;

class ObjectGui : public Object {
public:
    ObjectGui();
    ObjectGui(float width, float height, const char *name = nullptr);
    ~ObjectGui() override;

    void flush(float ifps) override;
    const BoundBox &getBoundBox() const override { return bound_box; }
    const BoundSphere &getBoundSphere() const override { return bound_sphere; }
    const BoundBox &getBoundBox(int) const override { return bound_box; }
    const BoundSphere &getBoundSphere(int) const override { return bound_sphere; }
    Node *clone() const override;
    int loadWorld(const Xml *xml) override;
    int saveWorld(Xml *xml) const override;
    int saveState(Stream &stream) const override;
    int restoreState(Stream &stream) override;
    const char *getSurfaceName(int surface) const override;
    using Object::getIntersection;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec3 &normal,
                        vec4 &texcoord, int &triangle, int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, vec3 &point, vec4 &plane, int &triangle,
                        int surface) const override;
    int getIntersection(const vec3 &p0, const vec3 &p1, int surface) const override;
    int getNumTriangles(int surface) const override { return surface == 0 ? 2 : 0; }
    using Object::render;
    RenderSurface *render(int pass, RenderSurface *surface) override;
    int hasQuery() const override { return 1; }

    Gui *getGui() const { return gui.get(); }
    void setBillboard(int billboard);
    int isBillboard() const { return billboard; }
    void setBackground(int value) { background = value; }
    int getBackground() const { return background; }
    void setDepthTest(int value) { depth_test = value; }
    int getDepthTest() const { return depth_test; }
    void setMouseShow(int value) { mouse_show = value; }
    int getMouseShow() const { return mouse_show; }
    void setControlDistance(float distance);
    float getControlDistance() const { return control_distance; }
    void setPolygonOffset(float offset);
    float getPolygonOffset() const { return polygon_offset; }
    void setPhysicalSize(float width, float height);
    float getPhysicalWidth() const { return physical_width; }
    float getPhysicalHeight() const { return physical_height; }
    // The GUI's size in pixels; 0 without a Gui.
    void setScreenSize(int width, int height);
    int getScreenWidth() const;
    int getScreenHeight() const;
    const char *getGuiPath() const { return gui_path.get(); }

    // The billboard's placement for the camera (camera to world): the object's position with
    // the camera's rotation, in object space. The identity when not a billboard.
    mat4 getBillboardTransform(const mat4 &imodelview) const;
    // The rectangle's transform for the camera: the world transform, or for a billboard the
    // world position turned like the camera.
    mat4 getRectangleTransform(const mat4 &imodelview) const;

protected:
    int get_num_surfaces() const override { return 1; }

private:
    // A new Gui of the path from the render manager (the engine's default skin for an empty
    // path), with a new material in it; the old ones go.
    void create_gui(const char *path);
    void update_bounds();
    void set_values(const int (&flags)[4], const float (&values)[4], int width, int height);
    // The GUI over the rectangle, with the mouse in the ambient pass.
    void render_gui(int pass, const mat4 &imodelview);
    void update_mouse(const mat4 &imodelview, const mat4 &projection, float distance);

    int billboard = 0;
    int background = 1;
    int depth_test = 1;
    int mouse_show = 1;
    float control_distance = 0.0f;
    float polygon_offset = 1.0f;
    float physical_width = 1.0f;
    float physical_height = 1.0f;
    String gui_path;
    RenderPtr<Gui> gui;
    ObjectGuiMaterial *material = nullptr;
    BoundBox bound_box;
    BoundSphere bound_sphere;
};
