// Fuzz target of the render settings in XML, as world files and settings files bring them: the
// text is read as a render element by Render::loadWorld and as a settings file by
// Render::loadSettings. What a render element leaves is written back, and that element read
// again writes itself once more. The writer compares a float with its default before printing
// it with "%g", so a value a hair away from its default is written as a text that reads back as
// the default itself: the second element keeps every other child of the first with the same
// text, and what it leaves out reads back as its default.

#include "corelib/Xml.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRender.h"

#include <string>

namespace {

std::string render_settings_written(Render &render) {
    Xml root("settings");
    Xml *element = root.addChild("render");
    FUZZ_CHECK(render.saveWorld(element));
    return root.getSubTree().get();
}

const Xml *render_settings_element(const Xml &written) {
    return written.isChild("render") ? written.getChild("render") : nullptr;
}

int render_settings_child_matches(const Xml *element, const Xml *child) {
    return element != nullptr && element->isChild(child->getName().get()) &&
           element->getChild(child->getName().get())->getData() == child->getData();
}

// The one child alone, read over the defaults, leaves nothing to write.
int render_settings_child_is_default(Render &render, const Xml *child) {
    render.setDefaults();
    Xml element("render");
    element.addChild(child->getName().get())->setData(child->getData().get());
    FUZZ_CHECK(render.loadWorld(&element));
    return render_settings_written(render) == "<settings/>";
}

void render_settings_compare(Render &render, const std::string &first,
                             const std::string &second) {
    Xml first_xml, second_xml;
    FUZZ_CHECK(first_xml.parse(first.c_str()) && second_xml.parse(second.c_str()));
    const Xml *was = render_settings_element(first_xml);
    const Xml *is = render_settings_element(second_xml);
    for (int i = 0; is != nullptr && i < is->getNumChilds(); i++)
        FUZZ_CHECK(render_settings_child_matches(was, is->getChild(i)));
    for (int i = 0; was != nullptr && i < was->getNumChilds(); i++) {
        const Xml *child = was->getChild(i);
        FUZZ_CHECK(render_settings_child_matches(is, child) ||
                   render_settings_child_is_default(render, child));
    }
}

// The settings of the written text, read over the defaults, written again.
std::string render_settings_rewritten(Render &render, const std::string &written) {
    Xml xml;
    FUZZ_CHECK(xml.parse(written.c_str()));
    render.setDefaults();
    if (const Xml *element = render_settings_element(xml))
        FUZZ_CHECK(render.loadWorld(element));
    return render_settings_written(render);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    Render &render = FuzzRender::get();
    TempFile file(text.data(), text.size(), "settings");
    render.loadSettings(file.get());
    Xml xml;
    if (!xml.parse(text.c_str()))
        return 0;
    FUZZ_CHECK(render.loadWorld(&xml));
    std::string first = render_settings_written(render);
    std::string second = render_settings_rewritten(render, first);
    FUZZ_CHECK(render_settings_rewritten(render, second) == second);
    render_settings_compare(render, first, second);
    return 0;
}
