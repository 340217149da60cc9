// Fuzz target of the render settings in XML, as world files and settings files bring them: the
// text is read as a render element by Render::loadWorld and as a settings file by
// Render::loadSettings. What a render element leaves is written back; that element reads back
// to the same settings, so it writes the very same text.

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
    Xml again;
    FUZZ_CHECK(again.parse(first.c_str()));
    render.setDefaults();
    if (again.isChild("render"))
        FUZZ_CHECK(render.loadWorld(again.getChild("render")));
    FUZZ_CHECK(render_settings_written(render) == first);
    return 0;
}
