/* What the element targets of the bodies that live on a dynamic mesh (rope, cloth) share: the
 * input is parsed as XML and loaded into a new body on a fresh mesh; what loads keeps the body's
 * rules, is saved, loaded again into another body once the first is gone, and stepped and
 * redrawn. Kind gives the body type and its helpers: mesh(), body(mesh), check(body), run(body).
 */

#pragma once

#include "corelib/Xml.h"
#include "editor/Editor.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectMeshDynamic.h"

#include <memory>
#include <string>

template <class Kind>
int fuzzMeshBodyXml(const uint8_t *data, size_t size) {
    FuzzWorld world;
    Xml xml;
    if (!xml.parse(std::string(reinterpret_cast<const char *>(data), size).c_str()))
        return 0;
    std::string saved;
    {
        std::unique_ptr<ObjectMeshDynamic> mesh = Kind::mesh();
        auto &body = *Kind::body(*mesh);
        Editor::clearBuffers();
        int loaded = body.loadWorld(&xml);
        Kind::check(body);
        if (!loaded)
            return 0;
        Editor::clearBuffers();
        Xml out("body");
        FUZZ_CHECK(body.saveWorld(&out));
        saved = out.getSubTree().get();
    }
    Xml again;
    FUZZ_CHECK(again.parse(saved.c_str()));
    std::unique_ptr<ObjectMeshDynamic> mesh = Kind::mesh();
    auto &body = *Kind::body(*mesh);
    Editor::clearBuffers();
    FUZZ_CHECK(body.loadWorld(&again));
    Kind::check(body);
    Kind::run(body);
    return 0;
}
