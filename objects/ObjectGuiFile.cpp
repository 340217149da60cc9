// The GUI object's world-file element and saved state. Either one makes a new Gui for the path
// it names; the screen size starts from the new Gui's own.

#include "objects/ObjectGui.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "gui/Gui.h"
#include "objects/ObjectXmlValues.h"
#include "render/resources/StateStream.h"

namespace {

// Positions matter: these names pair by index with the flags arrays in loadWorld and saveWorld,
// and set_values takes the same order. A new flag has to go into all of them.
const char *const gui_flag_keys[4] = {"billboard", "background", "depth_test", "mouse_show"};
// Paired by index with the values arrays in the same way.
const char *const gui_float_keys[4] = {"control_distance", "polygon_offset", "physical_width",
                                       "physical_height"};

} // namespace

// The values in the order of the files, each through its setter.
void ObjectGui::set_values(const int (&flags)[4], const float (&values)[4], int width,
                           int height) {
    // Going through the setters keeps the limits on the floats and refreshes the bounds, whatever
    // the file or stream held.
    setBillboard(flags[0]);
    setBackground(flags[1]);
    setDepthTest(flags[2]);
    setMouseShow(flags[3]);
    setControlDistance(values[0]);
    setPolygonOffset(values[1]);
    setPhysicalSize(values[2], values[3]);
    // Reaches the Gui directly, so create_gui must have run before set_values.
    setScreenSize(width, height);
}

int ObjectGui::loadWorld(const Xml *xml) {
    // Checked before anything is changed, so a missing element leaves the current Gui in place.
    if (!xml->isChild("gui")) {
        Log::error("ObjectGui::loadWorld(): can't find gui node\n");
        return 0;
    }
    create_gui(xml->getChild("gui")->getData().get());
    // Starts from the present values, so a flag with no element in the file keeps what the object
    // already has.
    int flags[4] = {billboard, background, depth_test, mouse_show};
    for (int i = 0; i < 4; i++) {
        if (xml->isChild(gui_flag_keys[i]))
            flags[i] = xml->getChild(gui_flag_keys[i])->getBoolData();
    }
    float values[4] = {control_distance, polygon_offset, physical_width, physical_height};
    for (int i = 0; i < 4; i++)
        objectXmlFloat(xml, gui_float_keys[i], values[i]);
    // Read only after create_gui, so these are the sizes of the new Gui and not those of the one
    // it replaced.
    int width = getScreenWidth(), height = getScreenHeight();
    objectXmlInt(xml, "screen_width", width);
    objectXmlInt(xml, "screen_height", height);
    set_values(flags, values, width, height);
    return Object::loadWorld(xml);
}

// Writes the same element names that loadWorld looks up; the screen size is 0 by 0 when there is
// no Gui.
int ObjectGui::saveWorld(Xml *xml) const {
    xml->addChild("gui")->setData(gui_path.get());
    const int flags[4] = {billboard, background, depth_test, mouse_show};
    for (int i = 0; i < 4; i++)
        xml->addChild(gui_flag_keys[i])->setBoolData(flags[i]);
    const float values[4] = {control_distance, polygon_offset, physical_width, physical_height};
    for (int i = 0; i < 4; i++)
        xml->addChild(gui_float_keys[i])->setFloatData(values[i]);
    xml->addChild("screen_width")->setIntData(getScreenWidth());
    xml->addChild("screen_height")->setIntData(getScreenHeight());
    return Object::saveWorld(xml);
}

// The stream carries no names, only an order: path, four flags as bytes, four floats, then width
// and height as 32-bit integers. restoreState must read exactly this sequence, and the Object part
// follows it.
int ObjectGui::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.text(gui_path.get());
    for (int flag : {billboard, background, depth_test, mouse_show})
        out.byte(flag);
    for (float value : {control_distance, polygon_offset, physical_width, physical_height})
        out.f32(value);
    out.i32(getScreenWidth());
    out.i32(getScreenHeight());
    // One test after the last write covers all the fields; on failure the Object part is not
    // written.
    if (!out.ok) {
        Log::error("ObjectGui::saveState(): can't write state\n");
        return 0;
    }
    return Object::saveState(stream);
}

// Everything is read before anything changes, so that a short stream leaves the object whole.
int ObjectGui::restoreState(Stream &stream) {
    StateReader in(stream);
    String path;
    int flags[4] = {};
    float values[4] = {};
    int width = 0, height = 0;
    in.text(path);
    // The loop variables are references, so the reads fill the arrays themselves.
    for (int &flag : flags)
        in.byte(flag);
    for (float &value : values)
        in.f32(value);
    in.i32(width);
    in.i32(height);
    if (!in.ok) {
        Log::error("ObjectGui::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The Gui has to be made first, since set_values passes the screen size on to it.
    create_gui(path.get());
    set_values(flags, values, width, height);
    return Object::restoreState(stream);
}
