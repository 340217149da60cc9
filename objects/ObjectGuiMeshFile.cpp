// The GUI mesh object's world-file element and saved state: the mesh and the GUI path are
// required and replace the object's; the screen size starts from the new Gui's own.

#include "objects/ObjectGuiMesh.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "gui/Gui.h"
#include "objects/ObjectXmlValues.h"
#include "render/resources/StateStream.h"

// The order matters: create_gui() resets the screen size, so the size is read only after it. The
// base part comes last, when the mesh's surfaces are there.
int ObjectGuiMesh::loadWorld(const Xml *xml) {
    if (!xml->isChild("mesh")) {
        Log::error("ObjectGuiMesh::loadWorld(): can't find mesh node\n");
        return 0;
    }
    bind_mesh(xml->getChild("mesh")->getData().get());
    if (!xml->isChild("gui")) {
        Log::error("ObjectGuiMesh::loadWorld(): can't find gui node\n");
        return 0;
    }
    create_gui(xml->getChild("gui")->getData().get());
    // The elements from here on are optional; a missing one keeps the present value.
    if (xml->isChild("mouse_show"))
        setMouseShow(xml->getChild("mouse_show")->getBoolData());
    float distance = control_distance;
    objectXmlFloat(xml, "control_distance", distance);
    // The setter applies its limits to the file's value, so -5 becomes 0.
    setControlDistance(distance);
    // A file with only a screen_width of 1024 gives 1024 x 512, the height coming from the new
    // Gui.
    int width = getScreenWidth(), height = getScreenHeight();
    objectXmlInt(xml, "screen_width", width);
    objectXmlInt(xml, "screen_height", height);
    setScreenSize(width, height);
    return Object::loadWorld(xml);
}

// The element names must match those loadWorld() looks for.
int ObjectGuiMesh::saveWorld(Xml *xml) const {
    xml->addChild("mesh")->setData(mesh_name.get());
    xml->addChild("gui")->setData(gui_path.get());
    xml->addChild("mouse_show")->setBoolData(mouse_show);
    xml->addChild("control_distance")->setFloatData(control_distance);
    xml->addChild("screen_width")->setIntData(getScreenWidth());
    xml->addChild("screen_height")->setIntData(getScreenHeight());
    return Object::saveWorld(xml);
}

// The stream carries no field names, so the order and widths here must stay the same as in
// restoreState().
int ObjectGuiMesh::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(mesh_name.get());
    out.text(gui_path.get());
    out.byte(mouse_show);
    out.f32(control_distance);
    out.i32(getScreenWidth());
    out.i32(getScreenHeight());
    // One test after the last write covers all of them, as a failure stays in the flag.
    if (!out.ok) {
        Log::error("ObjectGuiMesh::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// Everything is read before anything changes, so that a short stream leaves the object whole.
int ObjectGuiMesh::restoreState(Stream &stream) {
    StateReader in(stream);
    String name, path;
    int show = 0, width = 0, height = 0;
    float distance = 0.0f;
    in.text(name);
    in.text(path);
    in.byte(show);
    in.f32(distance);
    in.i32(width);
    in.i32(height);
    if (!in.ok) {
        Log::error("ObjectGuiMesh::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The Gui must exist before its size is set, and creating it would undo a size set earlier.
    bind_mesh(name.get());
    create_gui(path.get());
    setMouseShow(show);
    setControlDistance(distance);
    setScreenSize(width, height);
    return Object::restoreState(stream);
}
