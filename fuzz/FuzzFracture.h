/* What the fracture body's fuzz targets share: a fracture body on a small dynamic mesh box (a
 * hull of volume 8), the properties every loaded or restored body keeps, and a break of what
 * loaded, which runs the cuts over whatever hull and settings the input gave.
 */

#pragma once

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzWorld.h"
#include "objects/ObjectMeshDynamic.h"
#include "physics/BodyFracture.h"

#include <memory>

// A mesh box from -1 to 1 carrying a new fracture body, which it owns.
inline std::unique_ptr<ObjectMeshDynamic> fuzzFractureBox() {
    auto mesh = std::make_unique<ObjectMeshDynamic>();
    const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                 {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto &quad : quads) {
        mesh->addQuads(1);
        for (int corner : quad)
            mesh->addVertex(vec3(corners[corner][0], corners[corner][1], corners[corner][2]));
    }
    mesh->addSurface("box");
    mesh->updateBounds();
    new BodyFracture(mesh.get());
    return mesh;
}

inline BodyFracture *fuzzFractureBody(ObjectMeshDynamic &mesh) {
    return static_cast<BodyFracture *>(mesh.getBody());
}

// Pieces belong to the body, and a broken body hides its object's surfaces.
inline void fuzzFractureCheck(const BodyFracture &body) {
    for (int i = 0; i < body.getNumPieces(); i++) {
        FUZZ_CHECK(body.getChild(i) != nullptr);
        FUZZ_CHECK(body.getChild(i)->getParent() == &body);
        FUZZ_CHECK(body.getPiece(i)->getBody() == body.getChild(i));
    }
    if (body.getObject() != nullptr)
        FUZZ_CHECK(body.getObject()->isEnabled(0) == !body.isBroken());
}

// A whole body breaks in two when its hull allows; the pieces keep the rules. An element may
// list pieces of a body it does not mark broken: the two new pieces join them.
inline void fuzzFractureBreak(BodyFracture &body) {
    if (body.isBroken())
        return;
    body.setThreshold(0.0f);
    const int before = body.getNumPieces();
    if (body.createSlicePieces(vec3(0.1f, 0.0f, 0.0f), vec3(1.0f, 0.2f, 0.1f)))
        FUZZ_CHECK(body.getNumPieces() == before + 2);
    fuzzFractureCheck(body);
}
