/*
 * Loads a Flash movie, runs its scripts and draws it. Loading reads the header, builds the root
 * clip and its helpers, parses the tags into the dictionary and packs small bitmaps into an atlas;
 * update then advances the clips and render draws them, starting from fresh matrix and colour
 * stacks. Script objects are found by the path of instance ids that leads to them, so each
 * placement of a sprite has its own state. Deletion waits while a run is under way, because
 * scripts may drop things that are still in use.
 */
#include "flash/Flash.h"

#include "corelib/CRC32.h"
#include "corelib/Log.h"
#include "corelib/LogLimit.h"
#include "flash/FlashAction.h"
#include "flash/FlashCharacterBitmap.h"
#include "flash/FlashCharacterSprite.h"
#include "flash/FlashContext.h"
#include "flash/FlashInstance.h"
#include "flash/FlashInterpreter.h"
#include "flash/FlashObject.h"
#include "flash/FlashObjectButton.h"
#include "flash/FlashObjectEdit.h"
#include "flash/FlashObjectSprite.h"
#include "flash/FlashTessellator.h"
#include "flash/FlashVariable.h"
#include "gui/Font.h"
#include "image/ImageAtlas.h"
#include "math/Transform.h"
#include "render/resources/Texture.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int TAG_FILE_ATTRIBUTES = 69;
// Bitmaps of at most this side share the atlas; it is made for more than 3 of them.
constexpr int ATLAS_IMAGE_SIZE = 256;
constexpr int ATLAS_MIN_IMAGES = 4;
constexpr int ATLAS_SIZE = 2048;
constexpr int ATLAS_PADDING = 4;

mat4 identity() {
    mat4 m;
    m.setIdentity();
    return m;
}

// Gives null for an empty reference as well as for another type, which lets the playback controls
// below be called on a movie that is not loaded.
FlashObjectSprite *asSprite(const FlashRef<FlashObject> &object) {
    return object && object->getType() == FlashObject::TYPE_SPRITE
               ? static_cast<FlashObjectSprite *>(object.get())
               : nullptr;
}

} // namespace

Flash::Flash() {
    clear();
}

Flash::~Flash() {
    // With the count at 0, clear also frees the retired list, which it would otherwise leave to
    // the end of a run.
    runs = 0;
    clear();
}

// Loading.

int Flash::load(const char *name) {
    LogLimit limit(LOG_REPEATS, "Flash::load(): %d more errors of the file are not logged\n");
    return load(name, nullptr);
}

// Starts from clear and goes back to clear on each failure, so a movie ends up either loaded or
// empty. The importing movie is null at the top; importMovie follows these links to find cycles.
int Flash::load(const char *name, const Flash *importing) {
    clear();
    importer = importing;
    file = name;
    FlashParser parser;
    if (!parser.load(name)) {
        Log::error("Flash::load(): can't load \"%s\" file\n", name);
        clear();
        return 0;
    }
    directory = String::pathname(name);
    length = parser.getLength();
    version = parser.getVersion();
    frame_rect = FlashRect(parser);
    frame_rate = parser.readFixed8();
    num_frames = parser.readU16();
    // From version 8 on the first tag has to be the file attributes, which tell script version 3
    // from 2. In older files the first tag is not read here and stays for parseTags.
    if (version < 8) {
        script_version = 2;
    } else {
        FlashTag tag;
        parser.readTag(tag);
        if (tag.code != TAG_FILE_ATTRIBUTES) {
            Log::error("Flash::load(): bad first tag type %d\n", tag.code);
            clear();
            return 0;
        }
        int end = parser.getTagEnd();
        script_version = FlashFileAttributes(parser).actionscript3 ? 3 : 2;
        // Moves to the end of the tag however much of it was read, so that parseTags starts on a
        // tag boundary.
        parser.setOffset(end);
    }
    interpreter = std::make_unique<FlashInterpreter>(this);
    // The root instance keeps the id -1, with which every instance path starts.
    root_instance = std::make_unique<FlashInstance>(0, 0);
    root_sprite = new FlashCharacterSprite(this, 0);
    root_object = FlashRef<FlashObject>(new FlashObjectSprite(this, root_instance.get()));
    global_object = FlashRef<FlashObject>(new FlashObject(this));
    tessellator = std::make_unique<FlashTessellator>();
    if (!root_sprite->parseTags(parser)) {
        Log::error("Flash::load(): can't parse \"%s\" file\n", name);
        clear();
        return 0;
    }
    FlashContext *context = root_object->getContext();
    FlashVariable result;
    // These lists were gathered by addInitActions while the tags were parsed. They run only now,
    // when the characters and export names of the whole file are known.
    for (const FlashRef<FlashActionList> &actions : init_actions) {
        if (context)
            context->runActions(result, actions, root_object);
    }
    makeAtlas();
    return 1;
}

// Small bitmaps share one texture: each atlas matrix maps a bitmap's texture coordinates into
// its place in the atlas.
void Flash::makeAtlas() {
    ImageAtlas atlas(Image::IMAGE_FORMAT_RGBA8, ATLAS_PADDING);
    Vector<FlashCharacterBitmap *> bitmaps;
    for (auto &node : dictionary) {
        if (node.data->getType() != FlashCharacter::TYPE_BITMAP)
            continue;
        FlashCharacterBitmap *bitmap = static_cast<FlashCharacterBitmap *>(node.data);
        const Image &image = bitmap->getImage();
        // Both sides must fit: a picture of 300 x 20 stays out of the atlas.
        if (image.isLoaded() && image.getWidth() <= ATLAS_IMAGE_SIZE &&
            image.getHeight() <= ATLAS_IMAGE_SIZE && atlas.addImage(node.key, image))
            bitmaps.append(bitmap);
    }
    if (bitmaps.size() < ATLAS_MIN_IMAGES)
        return;
    atlas_image = atlas.create(ATLAS_SIZE);
    if (atlas_image == nullptr)
        return;
    for (FlashCharacterBitmap *bitmap : bitmaps) {
        int id = bitmap->getID();
        // A picture that was added may still have found no room; it gets no matrix.
        if (!atlas.isPlaced(id))
            continue;
        const Image &image = bitmap->getImage();
        // The input coordinates run from 0 to the picture's size. With an offset of 0.25, a scale
        // of 0.125 and a width of 64, x = 64 lands on 0.25 + 64 * 0.125 / 64 = 0.375.
        mat4 place = translate(atlas.getOffsetX(id), atlas.getOffsetY(id), 0.0f) *
                     scale(atlas.getScaleX(id) / float(image.getWidth()),
                           atlas.getScaleY(id) / float(image.getHeight()), 1.0f);
        atlas_matrices.append(id)->data = place;
    }
}

void Flash::clear() {
    directory.clear();
    file.clear();
    length = version = script_version = 0;
    frame_rect = FlashRect();
    frame_rate = 0.0f;
    num_frames = 0;
    mouse_pressed = mouse_x = mouse_y = 0;
    keys.clear();
    font_scale = threshold_scale = 1.0f;
    interpreter.reset();
    root_instance.reset();
    // Every object is cleared before anything is deleted, which breaks the reference cycles
    // between objects; the references held here keep each alive while it is cleared.
    Vector<FlashRef<FlashObject>> objects;
    // The objects are gathered before any is cleared, since clearing may release objects and
    // change the chain being walked.
    for (FlashObject *object = root_object.get(); object; object = object->getNext())
        objects.append(object->getSelf());
    for (FlashRef<FlashObject> &object : objects)
        object->clear();
    // The frames' instances are shared by every clip of their sprite: no object may point at
    // one once the characters are gone.
    for (FlashRef<FlashObject> &object : objects)
        object->attachInstance(nullptr);
    root_object.release();
    global_object.release();
    mouse_object.release();
    // The dictionary is emptied before the first character is deleted, so a lookup made from a
    // destructor cannot return one that is already gone.
    Vector<FlashCharacter *> characters;
    for (auto &node : dictionary)
        characters.append(node.data);
    dictionary.clear();
    root_sprite = nullptr;
    for (FlashCharacter *character : characters)
        delete character;
    for (auto &node : path_objects) {
        for (PathObject *entry : node.data)
            delete entry;
    }
    path_objects.clear();
    object_keys.clear();
    // The registry and its keys are gone by now, so a removeObject call made while these last
    // local references are dropped finds no key and answers 0.
    objects.destroy();
    init_actions.destroy();
    tessellator.reset();
    jpeg_tables.destroy();
    exports.clear();
    imported_characters.clear();
    // The imported characters belong to these movies' dictionaries, which is why the pointers to
    // them were cleared first.
    for (auto &node : imported_movies)
        delete node.data;
    imported_movies.clear();
    drop_textures(0);
    atlas_image.reset();
    atlas_matrices.clear();
    for (auto &node : fonts)
        delete node.data;
    fonts.clear();
    matrices.clear();
    // Both stacks keep at least this one entry: the push and multiply methods read the last
    // element without a check.
    matrices.append(identity());
    colors.clear();
    colors.append(FlashCXForm());
    instance_count = 0;
    nesting_reported = 0;
    objects_reported = 0;
    // During a run the retired items stay, as code further up the call stack may still use them;
    // endRun frees them.
    if (runs == 0)
        freeRetired();
}

// Runs can nest, and only the end of the outermost one frees anything. The movie may delete itself
// here, so nothing may touch it after this call.
void Flash::endRun() {
    if (--runs > 0)
        return;
    freeRetired();
    if (released)
        delete this;
}

// Deletes the movie at once when it is idle. Called from inside a run, it only marks the movie and
// stops the interpreter, and the outermost endRun does the deletion.
void Flash::release() {
    if (runs == 0) {
        delete this;
        return;
    }
    released = 1;
    if (interpreter)
        interpreter->stop();
}

// Freeing may retire more (a context releasing the last reference to a clip): those go too.
void Flash::freeRetired() {
    // Holds the count above 0 while items are destroyed. A run that starts and ends inside a
    // destroy call goes from 1 to 2 and back to 1, so its endRun neither enters this method again
    // nor deletes the movie.
    runs++;
    while (retired.size()) {
        Vector<Retired> list;
        // The batch is moved out first, because destroy may append to retired while the list is
        // being walked.
        std::swap(list, retired);
        for (const Retired &entry : list)
            entry.destroy(entry.pointer);
    }
    runs--;
}

// Every texture the renderer made; destroy first forgets the device's objects (the device is
// being released), as a plain delete would free them.
void Flash::drop_textures(int destroy) {
    // Triangles still waiting in the batch may need one of these textures, so they are flushed
    // while the textures exist.
    flush();
    current_texture = nullptr;
    auto drop = [destroy](Texture *&texture) {
        if (texture && destroy)
            texture->destroy();
        delete texture;
        texture = nullptr;
    };
    drop(atlas_texture);
    drop(white_texture);
    drop(morph_texture);
    for (auto &node : bitmap_textures)
        drop(node.data);
    bitmap_textures.clear();
    for (auto &node : gradient_textures)
        drop(node.data);
    gradient_textures.clear();
}

// Lets go of what lives on the device but keeps the movie loaded: the bitmaps, the atlas image and
// the atlas matrices stay in memory, so textures can be made from them again.
void Flash::clear_resources() {
    if (!root_object)
        return;
    drop_textures(1);
    for (auto &node : fonts) {
        // An entry is null when its font could not be made; getFont stores those too.
        if (node.data)
            node.data->clear();
    }
}

// Frames.

void Flash::update(float ifps) {
    if (!root_object)
        return;
    LogLimit limit(LOG_REPEATS, "Flash::update(): %d more errors of the frame are not logged\n");
    // Counts as a run until the method returns, so a script that releases the movie cannot delete
    // it under this code.
    FlashRun run(this);
    interpreter->beginFrame();
    // The allowance checked by canVisit is for one update or one render, so each begins again at
    // 0.
    visits = 0;
    VectorStack<int, 128> path;
    root_sprite->update(path, root_instance.get());
    // A slow frame moves the movie on by one of its own frames at most: at 25 frames a second and
    // an ifps of 0.1 the step is 0.04. A rate of 0 sets no such limit.
    float step = frame_rate > 0.0f ? std::min(1.0f / frame_rate, ifps) : ifps;
    root_sprite->advance(path, root_instance.get(), step);
    // Keys are dropped after the clips have run, so each key press is offered to one update only.
    keys.clear();
}

void Flash::render(int x, int y, int buttons) {
    if (!root_object)
        return;
    LogLimit limit(LOG_REPEATS, "Flash::render(): %d more errors of the frame are not logged\n");
    FlashRun run(this);
    num_dips = num_lines = num_triangles = 0;
    mouse_pressed = (buttons & (1 | 32)) != 0;
    // Converts pixels to twips, 20 to a pixel. The product is formed in 64 bits and held within
    // 2^30: 200000000 pixels would give 4000000000, more than an int holds, and become 1073741824.
    auto twips = [](int pixels) {
        return static_cast<int>(std::clamp(20LL * pixels, -(1LL << 30), 1LL << 30));
    };
    mouse_x = twips(x);
    mouse_y = twips(y);
    // The stacks are rebuilt for each render, so a push left without its pop in an earlier one has
    // no effect on this one.
    matrices.clear();
    matrices.append(identity());
    colors.clear();
    colors.append(FlashCXForm());
    mouse_object.release();
    current_texture = nullptr;
    batch = BATCH_NONE;
    // The clip starts far outside any usual stage: 1000000 twips are 50000 pixels in each
    // direction.
    clip_rect = FlashRect(-1000000, 1000000, -1000000, 1000000);
    tessellator->resetErrors();
    visits = 0;
    VectorStack<int, 128> path;
    root_sprite->render(path, root_instance.get());
    // No later change of state will push out the last batch, so it is flushed here.
    flush();
}

// Queries and controls.

int Flash::isLoaded() const {
    return !root_object.isEmpty();
}

int Flash::getWidth() const {
    if (!isLoaded())
        return 0;
    // The rectangle is in twips: from 0 to 11000 gives 550 pixels. The subtraction is done in 64
    // bits, as extreme corners in a file could differ by more than an int holds.
    return static_cast<int>((static_cast<long long>(frame_rect.xmax) - frame_rect.xmin) / 20);
}

int Flash::getHeight() const {
    if (!isLoaded())
        return 0;
    return static_cast<int>((static_cast<long long>(frame_rect.ymax) - frame_rect.ymin) / 20);
}

int Flash::getNumFrames() const {
    return isLoaded() ? num_frames : 0;
}

float Flash::getFrameRate() const {
    return isLoaded() ? frame_rate : 0.0f;
}

int Flash::setFrame(int frame) {
    FlashObjectSprite *root = asSprite(root_object);
    return root ? root->gotoFrame(frame) : 0;
}

int Flash::getFrame() const {
    FlashObjectSprite *root = asSprite(root_object);
    return root ? root->getCurrentFrame() : 0;
}

void Flash::play() {
    if (FlashObjectSprite *root = asSprite(root_object))
        root->play();
}

void Flash::stop() {
    if (FlashObjectSprite *root = asSprite(root_object))
        root->stop();
}

int Flash::isPlaying() const {
    FlashObjectSprite *root = asSprite(root_object);
    return root ? root->isPlaying() : 0;
}

int Flash::isStopped() const {
    FlashObjectSprite *root = asSprite(root_object);
    return root ? !root->isPlaying() : 1;
}

void Flash::setFontScale(float scale) {
    font_scale = std::max(scale, 0.0f);
}

// Negative scales become 0. With 0, getThreshold answers its lower bound of 1 for any matrix whose
// second column has a length above zero.
void Flash::setThresholdScale(float scale) {
    threshold_scale = std::max(scale, 0.0f);
}

// Keys wait here until the end of the next update; those given to an unloaded movie are dropped.
void Flash::addKey(int key) {
    if (isLoaded())
        keys.append(key);
}

// Bitmaps.

FlashCharacter *Flash::findBitmap(const char *name, const char *function) {
    int id = getExportID(name);
    FlashCharacter *character = id >= 0 ? getCharacter(id) : nullptr;
    if (character == nullptr) {
        Log::error("Flash::%s(): can't find \"%s\" character\n", function, name);
        return nullptr;
    }
    if (character->getType() != FlashCharacter::TYPE_BITMAP) {
        Log::error("Flash::%s(): bad \"%s\" character type %d\n", function, name,
                   character->getType());
        return nullptr;
    }
    return character;
}

int Flash::getBitmapImage(const char *name, Image &image) {
    FlashCharacter *character = findBitmap(name, "getBitmapImage");
    if (character == nullptr)
        return 0;
    image = static_cast<FlashCharacterBitmap *>(character)->getImage();
    return 1;
}

int Flash::setBitmapImage(const char *name, const Image &image) {
    FlashCharacter *character = findBitmap(name, "setBitmapImage");
    if (character == nullptr)
        return 0;
    FlashCharacterBitmap *bitmap = static_cast<FlashCharacterBitmap *>(character);
    bitmap->getImage() = image;
    // A texture already made is refreshed in place; without one there is nothing to update yet.
    if (auto *node = bitmap_textures.find(bitmap->getID()); node && node->data)
        node->data->setImage(bitmap->getImage());
    // The atlas still holds the old picture, so the bitmap loses its place there.
    if (auto *node = atlas_matrices.remove(bitmap->getID()))
        atlas_matrices.release(node);
    return 1;
}

// Fonts.

StringStack<256> Flash::getFontFile(const char *name, int italic, int bold) {
    // The style letters follow the lower-case name, italic before bold: "Arial" with both gives
    // "arialib.ttf", and "_sans" in bold gives "sansb.ttf".
    StringStack<256> file;
    if (!strcmp(name, "_sans"))
        file = "sans";
    else if (!strcmp(name, "_serif"))
        file = "serif";
    else if (!strcmp(name, "_typewriter"))
        file = "typewriter";
    else
        file = String::lower(name);
    if (italic)
        file += "i";
    if (bold)
        file += "b";
    file += ".ttf";
    return file;
}

Font *Flash::getFont(const char *name, int italic, int bold) {
    StringStack<256> file = getFontFile(name, italic, bold);
    if (auto *node = fonts.find(file))
        return node->data;
    // A device font is a plain name: one that would name a path loads nothing.
    Font *font = nullptr;
    if (file.find('/') < 0 && file.find('\\') < 0 && file.find("..") < 0)
        font = create_font(file.get());
    // A failure is stored as null as well, so a missing font is tried once and not at every piece
    // of text that asks for it.
    fonts.append(file)->data = font;
    return font;
}

// The dictionary.

int Flash::addCharacter(int id, FlashCharacter *character) {
    if (dictionary.find(id))
        return 0;
    dictionary.append(id)->data = character;
    return 1;
}

FlashCharacter *Flash::getCharacter(int id) {
    FlashCharacter *character = nullptr;
    if (auto *node = dictionary.find(id))
        character = node->data;
    else if (auto *imported = imported_characters.find(id))
        character = imported->data;
    // An imported character also serves the movie it came from, so it is pointed at the movie that
    // asks, each time it is asked for.
    if (character)
        character->setMovie(this);
    return character;
}

int Flash::getFreeCharacterID() const {
    // Starting at the size keeps the search short: ids 0, 1 and 2 give 3 at once, while 0, 1 and 3
    // try 3, find it taken and give 4.
    int id = dictionary.size();
    while (dictionary.find(id))
        id++;
    return id;
}

// The character is found by its address, so that one removed already answers 0.
int Flash::removeCharacter(FlashCharacter *character) {
    auto found = dictionary.find_data(character);
    if (character == nullptr || found == dictionary.end())
        return 0;
    int id = found->key;
    // The waiting triangles may use this character's texture, so they go out before it is deleted.
    flush();
    current_texture = nullptr;
    if (auto *texture = bitmap_textures.remove(id)) {
        delete texture->data;
        bitmap_textures.release(texture);
    }
    // Ramps are cached by the address of their records, which a later character may reuse.
    for (auto &node : gradient_textures)
        delete node.data;
    gradient_textures.clear();
    dictionary.release(dictionary.remove(id));
    // The character is retired and not deleted, since a run under way may still be working inside
    // it.
    retire(character);
    return 1;
}

int Flash::getExportID(const char *name) const {
    auto *node = exports.find(String(name));
    return node ? node->data : -1;
}

int Flash::addInstances(int count) {
    // Written as a subtraction so that a huge count cannot overflow the sum: with a limit of 100
    // and 90 in use, 20 more fail because 90 > 80.
    if (instance_count > MAX_INSTANCES - count) {
        if (instance_count <= MAX_INSTANCES)
            Log::error("FlashCharacterSprite::parseTags(): too many instances\n");
        // One past the limit is a lasting mark: later calls fail too, even for a count of 0, and
        // the error is not logged again until clear.
        instance_count = MAX_INSTANCES + 1;
        return 0;
    }
    instance_count += count;
    return 1;
}

// Depths from 0 up to one less than the limit pass. The error is logged once for a loaded movie,
// as only clear resets the flag.
int Flash::canDescend(int depth, const char *function) {
    if (depth < FlashCharacterSprite::MAX_DEPTH)
        return 1;
    if (!nesting_reported)
        Log::error("FlashCharacterSprite::%s(): instances are nested too deep\n", function);
    nesting_reported = 1;
    return 0;
}

// Limits the instances visited in one update or render, however they are nested or repeated. The
// flag is shared with getPathObject, so only the first of the two limits to be hit is logged.
int Flash::canVisit(const char *function) {
    if (visits++ < MAX_PATH_OBJECTS)
        return 1;
    if (!objects_reported)
        Log::error("FlashCharacterSprite::%s(): too many instances\n", function);
    objects_reported = 1;
    return 0;
}

// The object registry.

FlashRef<FlashObject> Flash::getObject(FlashInstance *instance) {
    if (instance == root_instance.get())
        return root_object;
    VectorStack<int, 128> path;
    FlashInstance *step = instance;
    // Climbs from the instance to the root, so the ids come innermost first: 9, 5, -1 is reversed
    // to -1, 5, 9. The depth limit also ends the climb if the parents ever form a loop.
    for (int i = 0; step && i < FlashCharacterSprite::MAX_DEPTH; i++) {
        path.append(step->getID());
        FlashObject *parent = step->parent.get();
        step = parent ? parent->getInstance() : nullptr;
    }
    std::reverse(path.begin(), path.end());
    return getPathObject(path, instance);
}

FlashRef<FlashObject> Flash::getPathObject(const Vector<int> &path, FlashInstance *instance) {
    if (instance == root_instance.get())
        return root_object;
    // The key is the CRC-32 of the ids as little-endian bytes; paths that share a key are told
    // apart by comparing them.
    VectorStack<unsigned char, 512> bytes;
    for (int id : path) {
        // The byte order is fixed by the shifts, whatever the machine: id 258 gives 2, 1, 0, 0.
        for (int i = 0; i < 4; i++)
            bytes.append(static_cast<unsigned char>(static_cast<unsigned int>(id) >> (8 * i)));
    }
    unsigned int key = CRC32::calc(bytes.get(), bytes.size());
    if (auto *found = path_objects.find(key)) {
        for (PathObject *entry : found->data) {
            bool same = entry->path.size() == path.size();
            for (int i = 0; same && i < path.size(); i++)
                same = entry->path[i] == path[i];
            if (same) {
                // The same path can be reached through another instance. The object keeps its
                // script state and is only pointed at the current instance.
                entry->object->attachInstance(instance);
                return entry->object;
            }
        }
    }
    // Tested after the search, so a full registry still finds the objects it has. A new path gets
    // an empty reference, which callers have to expect.
    if (object_keys.size() >= MAX_PATH_OBJECTS) {
        if (!objects_reported)
            Log::error("Flash::getPathObject(): too many objects\n");
        objects_reported = 1;
        return FlashRef<FlashObject>();
    }
    auto *node = path_objects.append(key);
    FlashCharacter *character = getCharacter(instance->character);
    FlashObject *object = nullptr;
    int kind = character ? character->getType() : -1;
    // An instance whose character is missing or of another type still gets a plain object, so that
    // scripts can address it.
    if (kind == FlashCharacter::TYPE_SPRITE)
        object = new FlashObjectSprite(this, instance);
    else if (kind == FlashCharacter::TYPE_EDIT)
        object = new FlashObjectEdit(this, instance);
    else if (kind == FlashCharacter::TYPE_BUTTON)
        object = new FlashObjectButton(this, instance);
    else
        object = new FlashObject(this);
    object->attachInstance(instance);
    PathObject *entry = new PathObject;
    entry->path = path;
    entry->object = FlashRef<FlashObject>(object);
    // The entry is registered before the class function below runs. A lookup of the same path from
    // that function then finds this object and does not make a second one.
    node->data.append(entry);
    object_keys.append(object)->data = key;
    // A sprite's registered class: its prototype, and its function run once on the new clip.
    if (character && character->getType() == FlashCharacter::TYPE_SPRITE) {
        FlashRef<FlashObject> klass = static_cast<FlashCharacterSprite *>(character)->getClass();
        if (klass && klass->getType() == FlashObject::TYPE_FUNCTION) {
            // The function may remove its own clip, and removeObject then deletes the entry. This
            // reference keeps the object alive, and the return below uses it and not the entry.
            FlashRef<FlashObject> made = entry->object;
            made->setPrototype(klass->getPrototype());
            FlashRef<FlashActionList> actions = FlashVariable(klass).getActionsSafe();
            if (actions && made->getContext()) {
                FlashVariable dropped;
                made->getContext()->callActions(dropped, actions, made);
            }
            return made;
        }
    }
    return entry->object;
}

// The stored key leads straight to the list that holds the object, without building its path
// again. An object that is not registered, or no longer is, gives 0.
int Flash::removeObject(FlashObject *object) {
    auto *node = object_keys.find(object);
    if (node == nullptr)
        return 0;
    unsigned int key = node->data;
    object_keys.release(object_keys.remove(object));
    // The registry's reference goes last: releasing it may delete the object.
    FlashRef<FlashObject> released;
    if (auto *paths = path_objects.find(key)) {
        PathObjects &entries = paths->data;
        for (int i = 0; i < entries.size(); i++) {
            if (entries[i]->object.get() == object) {
                released = std::move(entries[i]->object);
                delete entries[i];
                entries.remove(i, 1);
                break;
            }
        }
        // A list left empty goes too, so the registry does not gather keys of clips that are gone.
        if (entries.size() == 0)
            path_objects.release(path_objects.remove(key));
    }
    return 1;
}

// Tags.

int Flash::parseJPEGTables(FlashParser &parser, int size) {
    // A tag without data still leaves a small fixed table, so jpeg_tables is not empty after it.
    if (size == 0) {
        static const unsigned char empty[4] = {0xff, 0xd8, 0xff, 0xd9};
        jpeg_tables.resize(4);
        std::copy(empty, empty + 4, jpeg_tables.get());
        return 1;
    }
    jpeg_tables.resize(size);
    return parser.readData(jpeg_tables.get(), size);
}

int Flash::parseExportAssets(FlashParser &parser) {
    int count = parser.readU16();
    String name;
    for (int i = 0; i < count && !parser.isFailed(); i++) {
        int id = parser.readU16();
        parser.readString(name);
        // Tested again after reading, so an entry cut short by the end of the data is not
        // exported.
        if (!parser.isFailed())
            exports.append(name)->data = id;
    }
    return !parser.isFailed();
}

int Flash::addInitActions(FlashParser &parser) {
    // The sprite id that begins the tag is read only to get past it: load runs all these actions
    // on the root.
    parser.readU16();
    init_actions.append(FlashRef<FlashActionList>(new FlashActionList(parser)));
    return !parser.isFailed();
}

Flash *Flash::importMovie(const char *url) {
    StringStack<256> path = directory + url;
    int depth = 0;
    bool cycle = false;
    // Walks up the chain of importers, this movie included. If A imports B and B asks for A, the
    // walk from B meets A's file name and stops the import. The depth limit ends long chains that
    // have no cycle.
    for (const Flash *movie = this; movie; movie = movie->importer) {
        cycle = cycle || movie->file == path;
        depth++;
    }
    Flash *movie = nullptr;
    if (!cycle && depth <= MAX_IMPORT_DEPTH) {
        movie = create();
        if (movie && !movie->load(path.get(), this)) {
            delete movie;
            movie = nullptr;
        }
    }
    if (movie == nullptr)
        Log::error("Flash::parseImportAssets2(): can't load \"%s\" file\n", url);
    return movie;
}

int Flash::parseImportAssets2(FlashParser &parser) {
    String url;
    parser.readString(url);
    if (parser.isFailed())
        return 0;
    Flash *movie = nullptr;
    if (auto *node = imported_movies.find(url)) {
        movie = node->data;
    } else {
        movie = importMovie(url.get());
        // Null is stored as well, so a file that failed is neither loaded nor reported again when
        // another tag names it.
        imported_movies.append(url)->data = movie;
    }
    parser.readU8();
    parser.readU8();
    int count = parser.readU16();
    String name;
    for (int i = 0; i < count && !parser.isFailed(); i++) {
        int local = parser.readU16();
        parser.readString(name);
        // Entries are read even without a movie, which leaves the parser at the end of the list.
        if (movie == nullptr || parser.isFailed())
            continue;
        int id = movie->getExportID(name.get());
        // Looks only among the characters the other movie defines itself, not those it imports.
        // The pointer is borrowed: that movie stays the owner and lives in imported_movies until
        // clear.
        auto *character = id >= 0 ? movie->dictionary.find(id) : nullptr;
        if (character)
            imported_characters.append(local)->data = character->data;
    }
    return !parser.isFailed();
}

// Drawing state.

void Flash::pushMatrix() {
    // Copied first, because appending may move the storage that a reference to the last element
    // points into. pushColor does the same.
    mat4 top = *matrices.last();
    matrices.append(top);
}

void Flash::popMatrix() {
    // The bottom entry stays even if there are more pops than pushes, so there is always a top to
    // read.
    if (matrices.size() > 1)
        matrices.remove(matrices.size() - 1, 1);
}

// The new matrix goes on the right: it acts on a point first, and the matrices of the parents
// follow.
void Flash::mulMatrix(const mat4 &m) {
    mat4 &top = *matrices.last();
    mul(top, top, m);
}

void Flash::translateMatrix(float x, float y) {
    if (x == 0.0f && y == 0.0f)
        return;
    mulMatrix(translate(x, y, 0.0f));
}

void Flash::pushColor() {
    FlashCXForm top = *colors.last();
    colors.append(top);
}

void Flash::popColor() {
    if (colors.size() > 1)
        colors.remove(colors.size() - 1, 1);
}

// The child's transform applies first and the accumulated one of its parents to what it gives,
// as every Flash player composes them: parent(child(c)) = pm * (cm * c + ca) + pa. Terms are
// held within 2^22, far past any visible tint, so that deep nests of large multipliers cannot
// overflow here or where the transform is applied.
void Flash::mulColor(const FlashCXForm &c) {
    FlashCXForm &top = *colors.last();
    auto held = [](long long value) { return int(std::clamp(value, -(1LL << 22), 1LL << 22)); };
    auto channel = [&](int &mult, int &add, int child_mult, int child_add) {
        // The add term comes first because it needs the parent's old multiplier. 256 stands for 1:
        // a parent of 128 and +10 with a child of 128 and +40 gives an add of 10 + 20 = 30 and a
        // multiplier of 64.
        add = held(add + ((static_cast<long long>(mult) * child_add) >> 8));
        mult = held((static_cast<long long>(mult) * child_mult) >> 8);
    };
    channel(top.mult_r, top.add_r, c.mult_r, c.add_r);
    channel(top.mult_g, top.add_g, c.mult_g, c.add_g);
    channel(top.mult_b, top.add_b, c.mult_b, c.add_b);
    channel(top.mult_a, top.add_a, c.mult_a, c.add_a);
}

// Gives the size of about one pixel in the units of the current matrix, for splitting curves: with
// both scales at 1 it is 20, and a matrix that doubles the size gives 10, so larger shapes are
// split more finely.
int Flash::getThreshold() const {
    const mat4 &m = getMatrix();
    // Clamped as a float: a zero column gives infinity (or NaN with a zero scale), which no
    // int holds, and means no curve needs splitting.
    float threshold = threshold_scale * 20.0f / std::sqrt(m.m01 * m.m01 + m.m11 * m.m11);
    // NaN needs its own test: comparisons with it are false, so clamp would let it through to the
    // cast.
    if (std::isnan(threshold))
        return 32768;
    return static_cast<int>(std::clamp(threshold, 1.0f, 32768.0f));
}
