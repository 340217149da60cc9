/*
 * Holds a camera's matrices and settings and carries them through frames, clones, world elements
 * and saved states. A change of the node's transform lands in transform_changed, which derives the
 * view and its inverse. The field of view and depth setters end in update_projection, while a
 * restore writes the fields directly so that a custom projection survives. Both ways of loading
 * check the float values before storing them. A registry of live players lets one static listener
 * clear the controls pointer in each player that reads a deleted object.
 */
#include "players/Player.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "corelib/Map.h"
#include "corelib/Xml.h"
#include "math/MathConstants.h"
#include "math/MathLib.h"
#include "math/Projection.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsApp.h"
#include "render/core/RenderHost.h"
#include "render/core/Visualizer.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DEFAULT_FOV = 60.0f;
constexpr float DEFAULT_ZNEAR = 0.1f;
constexpr float DEFAULT_ZFAR = 10000.0f;
constexpr float EPSILON = 1e-6f;

// Tags of the controls in a saved state.
enum { CONTROLS_NONE = 0, CONTROLS_OTHER = 1, CONTROLS_APPLICATION = 2 };

// The live players, for the one listener that hears of deleted controls.
Map<Player *> &livePlayers() {
    // Allocated once and never freed, so it outlasts static destruction and a player destroyed
    // during program exit can still take itself out.
    static Map<Player *> *players = new Map<Player *>();
    return *players;
}

using ::isFinite;

// This overload and the next would hide the global array version inside the namespace; the using
// declaration keeps it visible for the call here.
int isFinite(const mat4 &m) {
    return isFinite(m.mat, 16);
}

int isFinite(const vec3 &v) {
    return isFinite(&v.x, 3);
}

int isIdentity(const mat4 &m) {
    for (int i = 0; i < 16; i++) {
        if (std::fabs(m.mat[i] - mat4_identity.mat[i]) >= EPSILON)
            return 0;
    }
    return 1;
}

// Turns an absent key into null, which the callers take as "keep the present value".
const Xml *playerChild(const Xml *xml, const char *name) {
    return xml->isChild(name) ? xml->getChild(name) : nullptr;
}

// A float key when present: 1 when absent or finite, else 0 (logged).
int playerFloatKey(const Xml *xml, const char *name, float &value) {
    const Xml *child = playerChild(xml, name);
    if (child == nullptr)
        return 1;
    float read = child->getFloatData();
    if (!std::isfinite(read)) {
        Log::error("Player::loadWorld(): bad %s\n", name);
        return 0;
    }
    // Reached only with a finite number, so a refused key leaves the caller's value as it was.
    value = read;
    return 1;
}

// A float array key when present: 1 when absent or complete and finite, else 0 (logged).
int playerArrayKey(const Xml *xml, const char *name, float *values, int num) {
    const Xml *child = playerChild(xml, name);
    if (child == nullptr)
        return 1;
    // Room for the largest key, a 4x4 matrix; num must not exceed 16. Reading into this buffer
    // first means a short or non-finite array never half overwrites the caller's values.
    float read[16];
    if (!child->getFloatArrayData(read, num) || !isFinite(read, num)) {
        Log::error("Player::loadWorld(): bad %s\n", name);
        return 0;
    }
    std::copy(read, read + num, values);
    return 1;
}

} // namespace

// Every field of a saved state, read before any of them is applied.
struct Player::Record {
    // In the order viewport, reflection, source, reverb, which saveState writes and apply_record
    // relies on.
    int masks[4] = {};
    float fov = 0.0f, znear = 0.0f, zfar = 0.0f;
    mat4 projection, modelview, imodelview, offset;
    vec3 up, velocity;
    String post_materials;
    int controlled = 0;
    Controls *controls = nullptr;
};

Player::Player(int type)
    : Node(type), projection(mat4_identity), modelview(mat4_identity), imodelview(mat4_identity),
      old_modelview(mat4_identity), offset(mat4_identity) {
    update_projection();
    // The initialiser of a static local runs once, so the listener is added with the first player
    // and serves all later ones through livePlayers.
    static const int listening = DestroyListeners::add(&controls_deleted);
    (void)listening;
    livePlayers().append(this);
    // Goes through the setter, not a plain assignment, so that the deletion of the controls is
    // watched from the start.
    setControls(engine_globals.controls);
}

Player::~Player() {
    // Before the player's own members go: the sound thread may be reading them while the editor
    // still names this player, and the editor forgets it under the lock that thread holds.
    DestroyListeners::notify(this);
    // Gives up the watch on the controls, which may live on after the player.
    setControls(nullptr);
    delete livePlayers().remove(this);
}

void Player::controls_deleted(const void *object) {
    Map<Player *> &players = livePlayers();
    for (auto it = players.begin(); it != players.end(); ++it) {
        Player *player = it->key;
        // Only addresses are compared; the object is on its way out and must not be used.
        // setControls leaves the map alone, so the loop may go on, and several players can share
        // the same controls.
        if (player->controls == object)
            player->setControls(nullptr);
    }
}

void Player::setControls(Controls *value) {
    // Each watch is paired with one unwatch of the same pointer. Setting the controls already held
    // drops the watch and takes it again, so the pairing still holds.
    if (controls)
        DestroyListeners::unwatch(controls);
    controls = value;
    if (controls)
        DestroyListeners::watch(controls);
}

/* Frame.
 */

void Player::update(float ifps) {
    if (!need_update())
        return;
    // The input is handled before the node's own update, so that update already sees what the
    // controls changed in this frame.
    updateControls(ifps);
    Node::update(ifps);
}

void Player::flush(float ifps) {
    if (!need_flush())
        return;
    flushTransform();
    Node::flush(ifps);
}

void Player::updateControls(float) {}

void Player::flushTransform() {}

// The view of the previous frame is kept however often the transform changes in this one.
void Player::transform_changed() {
    // Two changes in frame 10: the first saves the view left from before that frame and records
    // 10; the second finds 10 already recorded and leaves old_modelview alone. Without the test
    // the second would store a view from the middle of frame 10.
    if (modelview_frame != engine_globals.frame) {
        modelview_frame = engine_globals.frame;
        old_modelview = modelview;
    }
    // The view matrix is the inverse of the camera's world transform, so the node's own pair fills
    // both fields and nothing has to be inverted here.
    modelview = getIWorldTransform();
    imodelview = getWorldTransform();
}

void Player::renderHandler() {
    Visualizer *visualizer = engine_globals.visualizer;
    // The player the game looks through gets no box, as it would be drawn around the viewer's own
    // position.
    if (visualizer && RenderHost::get()->getGamePlayer() != this)
        visualizer->renderBoxHandler(this, vec3(1.0f / 3.0f), vec4_one);
}

void Player::renderVisualizer() {
    Visualizer *visualizer = engine_globals.visualizer;
    if (visualizer == nullptr)
        return;
    mat4 view, transform;
    // The offset stands in front of the view, as in rendering, so the inverse of the product
    // places the frustum where the picture is really taken from, not just at the node.
    mul(view, offset, modelview);
    inverse(transform, view);
    visualizer->renderFrustum(projection, transform, vec4_one);
}

/* Settings.
 */

void Player::setFov(float value) {
    // 200 becomes 180 and -5 becomes 0; NaN fails the first comparison and becomes 0 as well.
    fov = value > 0.0f ? (value < 180.0f ? value : 180.0f) : 0.0f;
    update_projection();
}

void Player::setZNear(float value) {
    // Written so that NaN, which fails every comparison, ends as 0 along with the negative values;
    // setZFar does the same.
    znear = value > 0.0f ? value : 0.0f;
    update_projection();
}

void Player::setZFar(float value) {
    zfar = value > 0.0f ? value : 0.0f;
    update_projection();
}

// A field of view of 0 or a depth range of 0 would make the matrix infinite or NaN.
void Player::update_projection() {
    float far = zfar;
    // The step grows with znear because a fixed 1e-6 would be lost to float rounding: with both
    // planes at 100, far becomes about 100.0001, whereas 100 + 1e-6 is 100 again. Only the local
    // value moves; zfar keeps what was set.
    if (std::fabs(far - znear) < EPSILON)
        far = znear + std::max(EPSILON, znear * EPSILON);
    // The aspect is 1 because the projection describes a square view. Any custom matrix from
    // setProjection is replaced here.
    projection = perspective(std::max(fov, 1e-4f), 1.0f, znear, far);
}

void Player::setModelview(const mat4 &value) {
    modelview = value;
    // The given matrix need not match the node's transform, so its inverse has to be computed to
    // keep the two fields a pair.
    inverse(imodelview, modelview);
}

// Its squared length must be a normal number too, or normalising it would give zero.
int Player::is_valid_up(const vec3 &value) {
    // The limit 1e-18 stands for a length of 1e-9. A finite vector can fail too: (1e20, 0, 0) has
    // a squared length beyond float range, which is infinite and refused.
    float length2 = dot(value, value);
    return std::isfinite(length2) && length2 >= 1e-18f;
}

// A vector of unit length already is kept as it is: normalising again may move its last bits,
// and a saved up must come back exactly.
vec3 Player::unit_up(const vec3 &value) {
    return std::fabs(dot(value, value) - 1.0f) < EPSILON ? value : normalize(value);
}

void Player::setUp(const vec3 &value) {
    if (!is_valid_up(value)) {
        Log::error("Player::setUp(): bad up vector\n");
        return;
    }
    up = unit_up(value);
}

// The order matters: the three setters before setProjection each rebuild the projection, so a
// custom matrix copied earlier would be lost. The clone shares the controls pointer and takes its
// own watch on it.
void Player::copy_player(Player *clone) const {
    clone->viewport_mask = viewport_mask;
    clone->reflection_mask = reflection_mask;
    clone->source_mask = source_mask;
    clone->reverb_mask = reverb_mask;
    clone->setFov(fov);
    clone->setZNear(znear);
    clone->setZFar(zfar);
    clone->setProjection(projection);
    clone->setModelview(modelview);
    clone->setUp(up);
    clone->setOffset(offset);
    clone->velocity = velocity;
    clone->post_materials = post_materials;
    clone->controlled = controlled;
    clone->setControls(controls);
    copy(clone);
}

/* World element.
 */

int Player::loadWorld(const Xml *xml) {
    static const char *const MASK_KEYS[] = {"viewport_mask", "reflection_mask", "source_mask",
                                            "reverb_mask"};
    int *masks[] = {&viewport_mask, &reflection_mask, &source_mask, &reverb_mask};
    // The locals start from the present values, so an absent key keeps its setting, and a bad key
    // returns before any field of the player has changed.
    float read_fov = fov, read_znear = znear, read_zfar = zfar;
    vec3 read_up = up;
    mat4 read_offset = offset;
    if (!playerFloatKey(xml, "fov", read_fov) || !playerFloatKey(xml, "znear", read_znear) ||
        !playerFloatKey(xml, "zfar", read_zfar) || !playerArrayKey(xml, "up", &read_up.x, 3) ||
        !playerArrayKey(xml, "offset", read_offset.mat, 16))
        return 0;
    if (!is_valid_up(read_up)) {
        Log::error("Player::loadWorld(): bad up\n");
        return 0;
    }
    // From here on the player is changed; everything that these checks can refuse has been refused
    // above.
    for (int i = 0; i < 4; i++) {
        if (const Xml *child = playerChild(xml, MASK_KEYS[i]))
            *masks[i] = child->getIntData();
    }
    // The setters clamp what was read and rebuild the projection. An element has no key for a
    // custom matrix, so one set before the load does not outlive it.
    setFov(read_fov);
    setZNear(read_znear);
    setZFar(read_zfar);
    setUp(read_up);
    offset = read_offset;
    if (const Xml *child = playerChild(xml, "post_materials"))
        post_materials = child->getData().get();
    if (const Xml *child = playerChild(xml, "controlled"))
        controlled = child->getBoolData();
    return Node::loadWorld(xml);
}

int Player::saveWorld(Xml *xml) const {
    const char *const mask_keys[] = {"viewport_mask", "reflection_mask", "source_mask",
                                     "reverb_mask"};
    const int masks[] = {viewport_mask, reflection_mask, source_mask, reverb_mask};
    for (int i = 0; i < 4; i++) {
        // -1, all bits set, is the initial value of each mask, so leaving it out brings it back
        // when a new player is loaded.
        if (masks[i] != -1)
            xml->addChild(mask_keys[i])->setIntData(masks[i]);
    }
    // Only settings that differ from a new player's are written. The DEFAULT_ constants must
    // therefore equal the initial values in the class: a left-out key loads as whatever the new
    // player holds.
    if (std::fabs(fov - DEFAULT_FOV) >= EPSILON)
        xml->addChild("fov")->setFloatData(fov);
    if (std::fabs(znear - DEFAULT_ZNEAR) >= EPSILON)
        xml->addChild("znear")->setFloatData(znear);
    if (std::fabs(zfar - DEFAULT_ZFAR) >= EPSILON)
        xml->addChild("zfar")->setFloatData(zfar);
    if (std::fabs(up.x) >= EPSILON || std::fabs(up.y) >= EPSILON ||
        std::fabs(up.z - 1.0f) >= EPSILON)
        xml->addChild("up")->setFloatArrayData(&up.x, 3);
    if (!isIdentity(offset))
        xml_set_mat4(xml->addChild("offset"), offset);
    if (post_materials.size())
        xml->addChild("post_materials")->setData(post_materials.get());
    // A new player is controlled, so only the 0 needs a key.
    if (controlled == 0)
        xml->addChild("controlled")->setBoolData(0);
    return Node::saveWorld(xml);
}

/* Saved state.
 */

int Player::saveState(Stream &stream) const {
    // The order and width of these writes are the format: read_record must take the same fields in
    // the same order, and a change to one needs the same change in the other.
    StateWriter out(stream);
    for (int mask : {viewport_mask, reflection_mask, source_mask, reverb_mask})
        out.i32(mask);
    out.f32(fov);
    out.f32(znear);
    out.f32(zfar);
    out.m4(projection);
    out.m4(modelview);
    out.m4(imodelview);
    out.v3(up);
    out.m4(offset);
    out.v3(velocity);
    out.text(post_materials.get());
    // Reduced to 0 or 1, so a flag set to 5 comes back as 1.
    out.byte(controlled != 0);
    // Null is tested first, so a player without controls is never taken for one on the application
    // controls when the engine has none either. The application controls need no id: the tag alone
    // names whichever object the engine holds at restore time.
    if (controls == nullptr) {
        out.byte(CONTROLS_NONE);
    } else if (controls == static_cast<Controls *>(engine_globals.controls)) {
        out.byte(CONTROLS_APPLICATION);
    } else {
        out.byte(CONTROLS_OTHER);
        out.i32(controls->getID());
    }
    return out.ok && Node::saveState(stream);
}

int Player::read_record(Stream &stream, Record &record) const {
    StateReader in(stream);
    for (int &mask : record.masks)
        in.i32(mask);
    in.f32(record.fov);
    in.f32(record.znear);
    in.f32(record.zfar);
    in.m4(record.projection);
    in.m4(record.modelview);
    in.m4(record.imodelview);
    in.v3(record.up);
    in.m4(record.offset);
    in.v3(record.velocity);
    in.text(record.post_materials);
    int tag = CONTROLS_NONE;
    in.byte(record.controlled);
    in.byte(tag);
    int controls_id = 0;
    // Follows saveState, where an id comes only after the tag for other controls; reading one in
    // the remaining cases would eat into the node's part of the stream.
    if (tag != CONTROLS_NONE && tag != CONTROLS_APPLICATION)
        in.i32(controls_id);
    // One test covers all the reads above, before any value is checked or an id is looked up.
    if (!in.ok) {
        Log::error("Player::restoreState(): unexpected end of stream\n");
        return 0;
    }
    // The masks need no check, since any int is a valid mask; the floats do, because apply_record
    // stores them without the clamping setters.
    float values[] = {record.fov, record.znear, record.zfar};
    if (!isFinite(values, 3) || !isFinite(record.projection) || !isFinite(record.modelview) ||
        !isFinite(record.imodelview) || !isFinite(record.offset) || !isFinite(record.velocity) ||
        !is_valid_up(record.up)) {
        Log::error("Player::restoreState(): bad player state\n");
        return 0;
    }
    // An id that no controls answer to fails the whole restore here, while the player is still
    // untouched.
    if (tag == CONTROLS_APPLICATION)
        record.controls = engine_globals.controls;
    else if (tag != CONTROLS_NONE && (record.controls = Controls::getControls(controls_id)) == nullptr)
        return 0;
    return 1;
}

// As saved: no setter runs, so the projection comes back exactly (up is made unit length).
void Player::apply_record(const Record &record) {
    viewport_mask = record.masks[0];
    reflection_mask = record.masks[1];
    source_mask = record.masks[2];
    reverb_mask = record.masks[3];
    fov = record.fov;
    znear = record.znear;
    zfar = record.zfar;
    projection = record.projection;
    modelview = record.modelview;
    imodelview = record.imodelview;
    // The kinds build their orientation from a unit up.
    up = unit_up(record.up);
    offset = record.offset;
    velocity = record.velocity;
    post_materials = record.post_materials;
    controlled = record.controlled;
    // Through the setter even here, so the watch moves from the old controls to the restored ones.
    setControls(record.controls);
}

// The whole record, the controls included, is read before anything changes; the node part
// follows, and the player's fields are applied once it is back.
int Player::restoreState(Stream &stream) {
    Record record;
    // read_record must run first because its fields precede the node's in the stream; if it fails,
    // || keeps the node from being touched.
    if (!read_record(stream, record) || !Node::restoreState(stream))
        return 0;
    // Comes after the node part because a transform change rewrites the view matrices; applied
    // last, the saved ones stand.
    apply_record(record);
    return 1;
}
