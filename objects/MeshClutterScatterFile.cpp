// MeshClutterParameters in files and states: the blocks every clutter writes alike.

#include "objects/MeshClutterScatter.h"

#include "corelib/Xml.h"
#include "render/resources/StateStream.h"

namespace {

// The values read through the clamps, in file and state order.
const float MeshClutterParameters::*const SCATTER_CLAMPED[] = {
    &MeshClutterParameters::size_x,    &MeshClutterParameters::size_y,
    &MeshClutterParameters::step,      &MeshClutterParameters::density,
    &MeshClutterParameters::threshold, &MeshClutterParameters::angle,
};

// Entry i names the field at entry i of SCATTER_CLAMPED, so both tables must change together.
const char *const SCATTER_CLAMPED_KEYS[] = {"size_x",  "size_y",    "step",
                                            "density", "threshold", "angle"};

} // namespace

void MeshClutterParameters::saveScatter(Xml *xml) const {
    // The bound is the length of both parallel tables; a new clamped value needs it raised too.
    for (int i = 0; i < 6; i++)
        xml->addChild(SCATTER_CLAMPED_KEYS[i])->setFloatData(this->*SCATTER_CLAMPED[i]);
    for (const MeshClutterRawKey &key : MESH_CLUTTER_RAW_KEYS)
        xml->addChild(key.name)->setFloatData(this->*key.field);
    // Passes the address of x and a count of 3, so the components are read as consecutive floats.
    xml->addChild("rotation_mean")->setFloatArrayData(&rotation_mean.x, 3);
    xml->addChild("rotation_spread")->setFloatArrayData(&rotation_spread.x, 3);
}

// The values go out without names, so their order alone identifies them: six clamped values, six
// raw ones, then the two rotations.
void MeshClutterParameters::writeScatter(StateWriter &out) const {
    for (const float MeshClutterParameters::*field : SCATTER_CLAMPED)
        out.f32(this->*field);
    for (const MeshClutterRawKey &key : MESH_CLUTTER_RAW_KEYS)
        out.f32(this->*key.field);
    out.v3(rotation_mean);
    out.v3(rotation_spread);
}

// A null name and an empty one both mean no mask file, and then no element is written.
void MeshClutterParameters::saveMask(Xml *xml, const char *name) const {
    if (name != nullptr && name[0] != '\0')
        xml->addChild("mask_image")->setData(name);
    if (flip_x)
        xml->addChild("mask_flip_x")->setBoolData(1);
    if (flip_y)
        xml->addChild("mask_flip_y")->setBoolData(1);
}

void MeshClutterParameters::writeMask(StateWriter &out, const char *name) const {
    // This byte tells a reader whether a name follows. Unlike in saveMask, the flips are written
    // even when unset, which keeps the record's layout predictable.
    int named = name != nullptr && name[0] != '\0';
    out.byte(named);
    if (named)
        out.text(name);
    out.byte(flip_x);
    out.byte(flip_y);
}
