// BodyWater: cloning, the "body" element and the states.
//
// The element: the arguments "absorption" (written when on) and "intersection" (written when
// off), the children "depth", "distance", "density", "liquidity", "linear_damping",
// "angular_damping" and "interaction_force" (written where they differ from a new body's), and
// "mesh" (arguments size_x, size_y, step_x, step_y, offset_x, offset_y and volume; children
// "heights", "grounds" and "usage", one value per node), read only with all three children.
//
// The full state: absorption and intersection (bytes), the seven settings, size_x and size_y
// (int32), the steps, offsets and volume, then heights, grounds, both flows and the previous
// heights (one float32 per node each, no count) and the usage (a byte per node). The short form
// holds only the five node arrays. Each is followed by the base's part.
//
// A grid of negative sizes or more than MAX_NODES nodes, a step that is not positive, arrays
// that do not hold one value per node, usage other than 0 or 1 or a value that is not finite
// refuse the record before anything is allocated or changed; a state also refuses values beyond
// 1e9 in magnitude.

#include "physics/BodyWater.h"

#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "corelib/Vector.h"
#include "corelib/Xml.h"
#include "math/MathLib.h"
#include "render/resources/StateStream.h"

#include <cmath>

struct BodyWater::GridRecord {
    int absorption = 0;
    int intersection = 1;
    // distance, depth, density, liquidity, linear and angular damping, interaction force
    float settings[7] = {};
    int grid = 0;
    // Whether the grid's sizes, values and usage come with it (not in a short state).
    int sizes = 0;
    int size_x = 0;
    int size_y = 0;
    // step_x, step_y, offset_x, offset_y, volume
    float values[5] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> heights;
    std::vector<float> grounds;
    std::vector<float> velocity_x;
    std::vector<float> velocity_y;
    std::vector<float> previous_heights;
    std::vector<unsigned char> usage;
};

namespace {

const char *const water_keys[7] = {"distance",         "depth",          "density",
                                   "liquidity",        "linear_damping", "angular_damping",
                                   "interaction_force"};
const float water_defaults[7] = {1e9f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

/* The largest magnitude a restored setting, grid value or node value may have: the water's own
 * stand-in for no limit (its default distance). A state holds what a water body made; a finite
 * number far beyond it (a liquidity of 1e17) drives the flow beyond a float within a few steps,
 * and the grid turns infinite, then NaN.
 */
constexpr float WATER_STATE_LIMIT = 1e9f;

int waterBounded(const float *values, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (!(std::fabs(values[i]) <= WATER_STATE_LIMIT))
            return 0;
    }
    return 1;
}

int waterBounded(const std::vector<float> &array) {
    return waterBounded(array.data(), array.size());
}

// The grid's sizes and values: sizes of at most MAX_NODES nodes in all and along each side (an
// empty grid of 0 by 2^30 would still walk its rows), positive finite steps and finite offsets
// and volume.
int waterGridFits(int size_x, int size_y, const float values[5]) {
    if (size_x < 0 || size_y < 0 || size_x > BodyWater::MAX_NODES ||
        size_y > BodyWater::MAX_NODES || (long long)size_x * size_y > BodyWater::MAX_NODES ||
        !isFinite(values, 5))
        return 0;
    return (long long)size_x * size_y == 0 || (values[0] > 0.0f && values[1] > 0.0f);
}

} // namespace

Body *BodyWater::clone(Object *object) const {
    BodyWater *body = new BodyWater();
    body->absorption = absorption;
    body->intersection = intersection;
    body->distance = distance;
    body->depth = depth;
    body->density = density;
    body->liquidity = liquidity;
    body->linear_damping = linear_damping;
    body->angular_damping = angular_damping;
    body->interaction_force = interaction_force;
    body->size_x = size_x;
    body->size_y = size_y;
    body->step_x = step_x;
    body->step_y = step_y;
    body->offset_x = offset_x;
    body->offset_y = offset_y;
    body->volume = volume;
    body->column = column;
    body->heights = heights;
    body->grounds = grounds;
    body->velocity_x = velocity_x;
    body->velocity_y = velocity_y;
    body->previous_column = previous_column;
    body->previous_heights = previous_heights;
    body->previous_velocity_x = previous_velocity_x;
    body->previous_velocity_y = previous_velocity_y;
    body->wave_heights = wave_heights;
    body->wave_marks = wave_marks;
    body->usage = usage;
    body->vertices = vertices;
    copy(body);
    body->setObject(object, 0);
    return body;
}

/******************************************************************************\
 *
 * Applying a record
 *
\******************************************************************************/

// The settings (full states only), the grid (when the record has one: its sizes and values
// unless the record is a short state's) and the node arrays; the derived arrays are rebuilt.
void BodyWater::apply(const GridRecord &record, int full) {
    if (full) {
        absorption = record.absorption;
        intersection = record.intersection;
        setDistance(record.settings[0]);
        depth = record.settings[1];
        setDensity(record.settings[2]);
        setLiquidity(record.settings[3]);
        setLinearDamping(record.settings[4]);
        setAngularDamping(record.settings[5]);
        setInteractionForce(record.settings[6]);
    }
    if (!record.grid)
        return;
    if (record.sizes) {
        size_x = record.size_x;
        size_y = record.size_y;
        step_x = record.values[0];
        step_y = record.values[1];
        offset_x = record.values[2];
        offset_y = record.values[3];
        volume = record.values[4];
        resize_nodes();
        usage = record.usage;
    }
    const size_t n = size_t(size_x) * size_t(size_y);
    heights = record.heights;
    grounds = record.grounds;
    velocity_x = record.velocity_x.size() == n ? record.velocity_x : std::vector<float>(n, 0.0f);
    velocity_y = record.velocity_y.size() == n ? record.velocity_y : std::vector<float>(n, 0.0f);
    previous_heights = record.previous_heights.size() == n ? record.previous_heights : heights;
    for (size_t i = 0; i < n; i++) {
        column[i] = heights[i] - grounds[i];
        previous_column[i] = previous_heights[i] - grounds[i];
    }
    previous_velocity_x = velocity_x;
    previous_velocity_y = velocity_y;
    set_vertices();
    update_bounds();
}

/******************************************************************************\
 *
 * Element
 *
\******************************************************************************/

int BodyWater::read_settings(const Xml *xml, GridRecord &record) const {
    record.absorption = xml->isArg("absorption") ? xml->getBoolArg("absorption") : absorption;
    record.intersection =
        xml->isArg("intersection") ? xml->getBoolArg("intersection") : intersection;
    const float current[7] = {distance,       depth,           density,          liquidity,
                              linear_damping, angular_damping, interaction_force};
    for (int k = 0; k < 7; k++) {
        record.settings[k] = current[k];
        if (!xml->isChild(water_keys[k]))
            continue;
        record.settings[k] = xml->getChild(water_keys[k])->getFloatData();
        if (!std::isfinite(record.settings[k])) {
            Log::error("BodyWater::loadWorld(): bad %s\n", water_keys[k]);
            return 0;
        }
    }
    return 1;
}

int BodyWater::read_grid(const Xml *xml, GridRecord &record) const {
    const Xml *mesh = xml->isChild("mesh") ? xml->getChild("mesh") : nullptr;
    if (mesh == nullptr || !mesh->isChild("heights") || !mesh->isChild("grounds") ||
        !mesh->isChild("usage"))
        return 1;
    const char *keys[5] = {"step_x", "step_y", "offset_x", "offset_y", "volume"};
    record.size_x = mesh->getIntArg("size_x");
    record.size_y = mesh->getIntArg("size_y");
    for (int k = 0; k < 5; k++)
        record.values[k] = mesh->isArg(keys[k]) ? mesh->getFloatArg(keys[k]) : 0.0f;
    if (!waterGridFits(record.size_x, record.size_y, record.values)) {
        Log::error("BodyWater::loadWorld(): bad grid %d x %d\n", record.size_x, record.size_y);
        return 0;
    }
    const int n = record.size_x * record.size_y;
    Vector<float> heights, grounds;
    Vector<int> usage;
    mesh->getChild("heights")->getFloatArrayData(heights);
    mesh->getChild("grounds")->getFloatArrayData(grounds);
    mesh->getChild("usage")->getIntArrayData(usage);
    int ok = heights.size() == n && grounds.size() == n && usage.size() == n &&
             isFinite(heights.get(), n) && isFinite(grounds.get(), n);
    for (int i = 0; ok && i < n; i++)
        ok = usage[i] == 0 || usage[i] == 1;
    if (!ok) {
        Log::error("BodyWater::loadWorld(): bad mesh\n");
        return 0;
    }
    record.grid = 1;
    record.sizes = 1;
    record.heights.assign(heights.begin(), heights.end());
    record.grounds.assign(grounds.begin(), grounds.end());
    record.usage.assign(usage.begin(), usage.end());
    return 1;
}

int BodyWater::loadWorld(const Xml *xml) {
    GridRecord record;
    if (!read_settings(xml, record) || !read_grid(xml, record))
        return 0;
    absorption = record.absorption;
    setDistance(record.settings[0]);
    setDensity(record.settings[2]);
    setLiquidity(record.settings[3]);
    setLinearDamping(record.settings[4]);
    setAngularDamping(record.settings[5]);
    setInteractionForce(record.settings[6]);
    if (xml->isArg("intersection"))
        setIntersection(record.intersection);
    if (xml->isChild("depth"))
        setDepth(record.settings[1]);
    apply(record, 0);
    return Body::loadWorld(xml);
}

int BodyWater::saveWorld(Xml *xml) const {
    if (absorption)
        xml->setBoolArg("absorption", 1);
    if (!intersection)
        xml->setBoolArg("intersection", 0);
    const float current[7] = {distance,       depth,           density,          liquidity,
                              linear_damping, angular_damping, interaction_force};
    const int order[7] = {1, 0, 2, 3, 4, 5, 6};
    for (int k : order) {
        if (current[k] != water_defaults[k])
            xml->addChild(water_keys[k])->setFloatData(current[k]);
    }
    if (size_x != 0 && size_y != 0) {
        Xml *mesh = xml->addChild("mesh");
        mesh->setIntArg("size_x", size_x);
        mesh->setIntArg("size_y", size_y);
        mesh->setFloatArg("step_x", step_x);
        mesh->setFloatArg("step_y", step_y);
        mesh->setFloatArg("offset_x", offset_x);
        mesh->setFloatArg("offset_y", offset_y);
        mesh->setFloatArg("volume", volume);
        const int n = size_x * size_y;
        mesh->addChild("heights")->setFloatArrayData(heights.data(), n);
        mesh->addChild("grounds")->setFloatArrayData(grounds.data(), n);
        Vector<int> used;
        for (unsigned char u : usage)
            used.append(u);
        mesh->addChild("usage")->setIntArrayData(used);
    }
    return Body::saveWorld(xml);
}

/******************************************************************************\
 *
 * States
 *
\******************************************************************************/

namespace {

void waterWrite(Stream &stream, StateWriter &out, const std::vector<float> &array) {
    out.ok = out.ok && (array.empty() || stream.writeFloatArray(array.data(), int(array.size())));
}

void waterRead(Stream &stream, StateReader &in, std::vector<float> &array, size_t n) {
    array.assign(n, 0.0f);
    in.ok = in.ok && (n == 0 || stream.readFloatArray(array.data(), int(n)));
}

} // namespace

int BodyWater::write_state(Stream &stream, int full) const {
    StateWriter out(stream);
    if (full) {
        out.byte(absorption ? 1 : 0);
        out.byte(intersection ? 1 : 0);
        for (float v : {distance, depth, density, liquidity, linear_damping, angular_damping,
                        interaction_force})
            out.f32(v);
        out.i32(size_x);
        out.i32(size_y);
        for (float v : {step_x, step_y, offset_x, offset_y, volume})
            out.f32(v);
    }
    for (const std::vector<float> *array :
         {&heights, &grounds, &velocity_x, &velocity_y, &previous_heights})
        waterWrite(stream, out, *array);
    if (full && !usage.empty())
        out.ok = out.ok && stream.write(usage.data(), 1, usage.size()) == usage.size();
    return out.ok;
}

int BodyWater::read_state(Stream &stream, GridRecord &record, int full) const {
    const char *function = full ? "restoreState" : "restore_flags";
    StateReader in(stream);
    record.size_x = size_x;
    record.size_y = size_y;
    if (full) {
        in.byte(record.absorption);
        in.byte(record.intersection);
        for (float &v : record.settings)
            in.f32(v);
        in.i32(record.size_x);
        in.i32(record.size_y);
        for (float &v : record.values)
            in.f32(v);
        if (in.ok && (!waterBounded(record.settings, 7) || !waterBounded(record.values, 5) ||
                      !waterGridFits(record.size_x, record.size_y, record.values))) {
            Log::error("BodyWater::%s(): bad grid %d x %d\n", function, record.size_x,
                       record.size_y);
            return 0;
        }
    }
    const size_t n = in.ok ? size_t(record.size_x) * size_t(record.size_y) : 0;
    for (std::vector<float> *array : {&record.heights, &record.grounds, &record.velocity_x,
                                      &record.velocity_y, &record.previous_heights})
        waterRead(stream, in, *array, n);
    if (full) {
        record.usage.assign(n, 0);
        in.ok = in.ok && (n == 0 || stream.read(record.usage.data(), 1, n) == n);
    }
    int ok = in.ok;
    for (const std::vector<float> *array : {&record.heights, &record.grounds, &record.velocity_x,
                                            &record.velocity_y, &record.previous_heights})
        ok = ok && waterBounded(*array);
    for (size_t i = 0; ok && full && i < n; i++)
        ok = record.usage[i] <= 1;
    if (!ok) {
        Log::error("BodyWater::%s(): bad water\n", function);
        return 0;
    }
    record.grid = 1;
    record.sizes = full;
    return 1;
}

int BodyWater::saveState(Stream &stream) const {
    return write_state(stream, 1) && Body::saveState(stream);
}

int BodyWater::restoreState(Stream &stream) {
    GridRecord record;
    if (!read_state(stream, record, 1) || !Body::restoreState(stream))
        return 0;
    apply(record, 1);
    return 1;
}

int BodyWater::save_flags(Stream &stream) const {
    return write_state(stream, 0) && Body::save_flags(stream);
}

int BodyWater::restore_flags(Stream &stream) {
    GridRecord record;
    if (!read_state(stream, record, 0) || !Body::restore_flags(stream))
        return 0;
    apply(record, 0);
    return 1;
}
