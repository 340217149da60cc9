// The textures of a material: records, holders and value walks, copy on write, the derived
// bindings, and the image, file and procedural textures the entries show.

#include "render/core/Material.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderManagedTexture.h"
#include "render/core/RenderManager.h"
#include "render/resources/Texture.h"
#include "render/resources/TextureImage.h"

#include <cstring>

namespace {

// An image texture of its own for a copied record: the image held is copied, never moved.
TextureImage *material_texture_copy_image(const Material::TextureRecord &record) {
    // Null means there is no image to carry over, either because the record has no image texture
    // or because that texture holds no image.
    const TextureImage *source = record.image_texture.get();
    if (source == nullptr || source->getImage() == nullptr)
        return nullptr;
    RenderManager *manager = engine_globals.render_manager;
    if (manager == nullptr) {
        Log::error("Material::TextureRecord(): no render manager for the copy of an image\n");
        return nullptr;
    }
    // The new texture gets its own copy of the pixels and the flags of the source record, so later
    // uploads to one material leave the other as it was.
    return manager->createTextureImage(*source->getImage(), record.texture_flags);
}

// Procedural textures keep the formats shaders render into; any other image goes to RGBA16F.
int material_texture_procedural_format(int format) {
    // The listed formats pass through unchanged, so an RGBA8 image stays RGBA8 in the procedural
    // texture.
    switch (format) {
    case Image::IMAGE_FORMAT_RGBA8:
    case Image::IMAGE_FORMAT_R16F:
    case Image::IMAGE_FORMAT_RG16F:
    case Image::IMAGE_FORMAT_RGBA16F:
    case Image::IMAGE_FORMAT_R32F:
    case Image::IMAGE_FORMAT_RG32F:
    case Image::IMAGE_FORMAT_RGBA32F:
        return format;
    }
    return Image::IMAGE_FORMAT_RGBA16F;
}

// A condition that names neither an option nor a state never holds.
const Material::Condition material_texture_never = {};

} // namespace

Material::TextureRecord::TextureRecord() = default;

Material::TextureRecord::~TextureRecord() = default;

// Leaves the work to the assignment, so there is one place that knows how an image texture is
// copied.
Material::TextureRecord::TextureRecord(const TextureRecord &other) {
    *this = other;
}

// Everything is copied member by member except the image texture, which is created anew. The
// procedural and given textures are taken over as pointers, so both records show the same ones.
Material::TextureRecord &Material::TextureRecord::operator=(const TextureRecord &other) {
    // Without this test, assigning a record to itself would replace its image texture with a fresh
    // copy.
    if (this == &other)
        return *this;
    name = other.name;
    type = other.type;
    stage = other.stage;
    unit = other.unit;
    flags = other.flags;
    pass_mask = other.pass_mask;
    conditions = other.conditions;
    texture = other.texture;
    image_texture.set(material_texture_copy_image(other));
    texture_flags = other.texture_flags;
    image_name = other.image_name;
    materials = other.materials;
    procedural = other.procedural;
    given = other.given;
    return *this;
}

// The nearest material with a list decides which entries exist, their order and their types. The
// lists are not merged: a material that has one has copied the inherited entries into it.
const Material *Material::texture_holder() const {
    const Material *m = this;
    while (m != nullptr && m->textures.size() == 0)
        m = m->parent;
    return m;
}

Material *Material::texture_holder() {
    return const_cast<Material *>(static_cast<const Material *>(this)->texture_holder());
}

// Starts at the parent, so it finds the list to copy from even when this material has one of its
// own.
const Material *Material::texture_holder_above() const {
    return parent != nullptr ? parent->texture_holder() : nullptr;
}

// A number that passes proves that some list exists, so callers may use texture_holder() without a
// null test.
int Material::check_texture(int num, const char *function) const {
    if (num >= 0 && num < getNumTextures())
        return 1;
    Log::error("Material::%s(): bad texture number %d\n", function, num);
    return 0;
}

// Finds whose value an entry shows: the nearest material that has set it. If a child and its root
// both have lists but only the root has set entry 1, the root's record is returned. Null means
// that no material in the chain has set it.
const Material::TextureRecord *Material::texture_value(int num) const {
    for (const Material *m = this; m != nullptr; m = m->parent) {
        // Lists may be shorter further up, since a child can add entries its ancestors lack.
        // Negative numbers are not tested, so num has to be checked first.
        if (num < m->textures.size() && (m->textures[num].flags & TEXTURE_OVERRIDDEN))
            return &m->textures[num];
    }
    return nullptr;
}

// The first step of copy on write, called while this material has no list. The copies lose the
// overridden flag, so texture_value() passes over them and the entries go on showing the
// ancestor's values.
void Material::copy_textures() {
    const Material *holder = texture_holder_above();
    if (holder == nullptr)
        return;
    textures.allocate(textures.size() + holder->textures.size());
    for (const TextureRecord &texture : holder->textures) {
        textures.append(texture);
        textures.last()->flags &= ~TEXTURE_OVERRIDDEN;
    }
}

// Gives the list up once nothing in it is overridden, and the material reads its ancestor's list
// again. References to entries are dead after this call, so it has to come last.
void Material::check_textures() {
    for (const TextureRecord &texture : textures) {
        if (texture.flags & TEXTURE_OVERRIDDEN)
            return;
    }
    textures.destroy();
}

int Material::addTexture(const TextureRecord &texture) {
    if (!append_check(getNumTextures(), "addTexture"))
        return -1;
    // The inherited entries come first, so their numbers stay the same and the new one follows:
    // with three inherited entries the new texture gets number 3. Without the copy, the short list
    // of this material would hide the ones above.
    if (textures.size() == 0)
        copy_textures();
    textures.append(texture);
    textures.last()->flags |= TEXTURE_OVERRIDDEN;
    return textures.size() - 1;
}

// Makes a record from a finished binding and a texture the caller supplies. A binding that is not
// enabled gets a condition that never holds, so update_textures() leaves it disabled whatever the
// options and states are.
int Material::addTexture(const TextureBinding &binding, Texture *texture) {
    TextureRecord record;
    record.type = binding.type;
    record.stage = binding.stage;
    record.unit = binding.unit;
    record.pass_mask = binding.pass_mask;
    record.flags = (binding.flags & BINDING_HIDDEN) ? ENTRY_HIDDEN : 0;
    if ((binding.flags & BINDING_ENABLED) == 0)
        record.conditions.append(material_texture_never);
    record.given = texture;
    return addTexture(record);
}

int Material::getNumTextures() const {
    const Material *holder = texture_holder();
    return holder ? holder->textures.size() : 0;
}

const char *Material::getTextureName(int num) const {
    return check_texture(num, "getTextureName") ? texture_holder()->textures[num].name.get()
                                                : nullptr;
}

int Material::getTextureType(int num) const {
    return check_texture(num, "getTextureType") ? texture_holder()->textures[num].type : -1;
}

// Returns the first entry of that name, as a number the other texture methods of this material
// accept. A missing name gives -1 without a message.
int Material::findTexture(const char *name) const {
    const Material *holder = texture_holder();
    if (holder == nullptr || name == nullptr)
        return -1;
    for (int i = 0; i < holder->textures.size(); i++) {
        if (strcmp(holder->textures[i].name.get(), name) == 0)
            return i;
    }
    return -1;
}

// The name is a value, so it comes from the material that set the entry, which can be further up
// than the one holding the list. Null means a bad number or an entry nobody has set.
const char *Material::getImageTextureName(int num) const {
    if (!check_texture(num, "getImageTextureName"))
        return nullptr;
    const TextureRecord *texture = texture_value(num);
    return texture ? texture->image_name.get() : nullptr;
}

// A result of 0 can mean no flags, an entry nobody has set, or a bad number; the last one is
// logged.
unsigned int Material::getTextureFlags(int num) const {
    if (!check_texture(num, "getTextureFlags"))
        return 0;
    const TextureRecord *texture = texture_value(num);
    return texture ? texture->texture_flags : 0;
}

const char *Material::getTextureMaterials(int num) const {
    return check_texture(num, "getTextureMaterials")
               ? texture_holder()->textures[num].materials.get()
               : nullptr;
}

// An entry the parent has inherits again when it is given the parent's name or none; a root's
// entries, and those a child added, have nothing to inherit and stay overridden.
void Material::setImageTextureName(int num, const char *name) {
    if (!check_texture(num, "setImageTextureName"))
        return;
    // The number has been checked against the visible list, so once that list is copied the entry
    // exists here.
    if (textures.size() == 0)
        copy_textures();
    TextureRecord &texture = textures[num];
    int inherits = 0;
    // Entries past the end of the parent's list were added by this material: if the parent has
    // three, number 3 cannot inherit and stays overridden even when name is null.
    if (parent != nullptr && num < parent->getNumTextures()) {
        const char *inherited = parent->getImageTextureName(num);
        inherits = name == nullptr || (inherited != nullptr && strcmp(inherited, name) == 0);
    }
    texture.texture.clear();
    texture.image_name.clear();
    if (inherits)
        texture.flags &= ~TEXTURE_OVERRIDDEN;
    else
        texture.flags |= TEXTURE_OVERRIDDEN;
    // The file is loaded with the flags of this material's own entry. A null name on an entry that
    // cannot inherit leaves it overridden with no file.
    if (!inherits && name != nullptr) {
        texture.image_name = name;
        if (RenderManager *manager = engine_globals.render_manager)
            texture.texture = manager->loadTexture(name, texture.texture_flags);
        else
            Log::error("Material::setImageTextureName(): no render manager for \"%s\"\n", name);
    }
    // Comes last because it may free the list that the reference above points into.
    check_textures();
}

// One record answers: the nearest one that is set. Within it an image texture wins over a given
// texture, and that over the loaded file. If the record has none of them, ancestors are not asked.
Texture *Material::getTexture(int num) const {
    if (!check_texture(num, "getTexture"))
        return nullptr;
    const TextureRecord *texture = texture_value(num);
    if (texture == nullptr)
        return nullptr;
    if (TextureImage *image = texture->image_texture.get())
        return image->getTexture();
    if (texture->given != nullptr)
        return texture->given;
    return texture->texture.get();
}

// Uploading into a loaded file replaces what that material shows, so its own image texture,
// which would win over the file, goes.
int Material::setImageTextureImage(int num, const Image &image, int own) {
    if (!check_texture(num, "setImageTextureImage"))
        return 0;
    if (own == 0) {
        // Walks up to the nearest overridden entry with a loaded file and writes into that
        // texture, so with own == 0 this material gets no list and the change shows wherever that
        // texture is used. Entries without a file are passed over, and 0 means none was found.
        for (Material *m = this; m != nullptr; m = m->parent) {
            if (num >= m->textures.size() || (m->textures[num].flags & TEXTURE_OVERRIDDEN) == 0)
                continue;
            TextureRecord &texture = m->textures[num];
            if (Texture *loaded = texture.texture.getForce()) {
                loaded->setImage(image);
                texture.image_texture.set(nullptr);
                return 1;
            }
        }
        return 0;
    }
    // Checked before the list is copied, so a failure leaves this material still inheriting.
    RenderManager *manager = engine_globals.render_manager;
    if (manager == nullptr) {
        Log::error("Material::setImageTextureImage(): no render manager\n");
        return 0;
    }
    if (textures.size() == 0)
        copy_textures();
    TextureRecord &texture = textures[num];
    // The entry now stands for the image alone: the file name and the loaded file go, and the flag
    // keeps check_textures() from dropping the list.
    texture.flags |= TEXTURE_OVERRIDDEN;
    texture.image_name.clear();
    texture.texture.clear();
    // An existing image texture takes the new image in place, so the object stays the same and
    // only its contents change.
    if (texture.image_texture.get() != nullptr)
        return texture.image_texture->setImage(image, texture.texture_flags);
    texture.image_texture.set(manager->createTextureImage(image, texture.texture_flags));
    return texture.image_texture.get() != nullptr;
}

// The image is read from what the entry shows: the held image of an image texture, else the
// loaded file.
int Material::getImageTextureImage(int num, Image &image) const {
    if (!check_texture(num, "getImageTextureImage"))
        return 0;
    // Unlike getTexture(), the walk goes on when an overridden entry has neither a held image nor
    // a loaded file, so the image can come from further up. Given textures are not read.
    for (const Material *m = this; m != nullptr; m = m->parent) {
        if (num >= m->textures.size() || (m->textures[num].flags & TEXTURE_OVERRIDDEN) == 0)
            continue;
        const TextureRecord &texture = m->textures[num];
        if (const TextureImage *held = texture.image_texture.get();
            held != nullptr && held->getImage() != nullptr) {
            image = *held->getImage();
            return 1;
        }
        if (Texture *loaded = texture.texture.getForce())
            return loaded->getImage(image);
    }
    return 0;
}

// The texture goes into the list's holder, so all materials that read that list show it, not just
// this one.
int Material::setProceduralTextureImage(int num, const Image &image) {
    Material *holder = texture_holder();
    if (holder == nullptr || !check_texture(num, "setProceduralTextureImage"))
        return 0;
    Render *render = engine_globals.render;
    if (render == nullptr) {
        Log::error("Material::setProceduralTextureImage(): no render\n");
        return 0;
    }
    TextureRecord &texture = holder->textures[num];
    int format = material_texture_procedural_format(image.getFormat());
    Texture *current = texture.procedural;
    // A texture not yet marked as rendered is replaced by one from the renderer in the image's
    // size and the chosen format; one already marked is used again. The entry keeps its old
    // texture when the renderer has none to give.
    if (!render->isProceduralRendered(current)) {
        current = render->getTextureProcedural(image.getWidth(), image.getHeight(), format);
        if (current == nullptr)
            return 0;
        texture.procedural = current;
    }
    render->setProceduralRendered(current);
    return current->setImage(image);
}

int Material::getProceduralTextureImage(int num, Image &image) const {
    const Material *holder = texture_holder();
    if (holder == nullptr || !check_texture(num, "getProceduralTextureImage"))
        return 0;
    Texture *texture = holder->textures[num].procedural;
    Render *render = engine_globals.render;
    // A texture that has not been marked as rendered has no image to read yet, so the call reports
    // 0 and leaves the caller's image alone.
    if (texture == nullptr || render == nullptr || !render->isProceduralRendered(texture))
        return 0;
    return texture->getImage(image);
}

// Set in every list from here to the root that has the entry, because getProceduralTexture() reads
// the nearest list without looking for an overridden entry. Children with lists of their own keep
// what they have.
void Material::setProceduralTexture(int num, Texture *texture) {
    if (!check_texture(num, "setProceduralTexture"))
        return;
    for (Material *m = this; m != nullptr; m = m->parent) {
        if (num < m->textures.size())
            m->textures[num].procedural = texture;
    }
}

Texture *Material::getProceduralTexture(int num) const {
    return check_texture(num, "getProceduralTexture") ? texture_holder()->textures[num].procedural
                                                      : nullptr;
}

// The bindings and the reflection and procedural flags of this material, from the list of its
// holder with the conditions evaluated here.
void Material::update_textures() {
    const Material *holder = texture_holder();
    if (holder == nullptr)
        return;
    // Cleared first because the loop only sets flags; otherwise a reflection whose conditions no
    // longer hold would stay set.
    flags &= ~(FLAG_REFLECTION_2D | FLAG_REFLECTION_CUBE | FLAG_PROCEDURAL);
    int count = holder->textures.size();
    bindings.resize(count);
    for (int i = 0; i < count; i++) {
        const TextureRecord &texture = holder->textures[i];
        // The list may be an ancestor's, but the conditions are tested with this material's
        // options and states, so two children of one parent can end up with different bindings.
        int enabled = conditions_hold(texture.conditions);
        // Disabled entries keep their place, so binding i always belongs to texture i. Hidden is
        // stored apart from enabled, as an entry can be bound without being shown.
        bindings[i] = TextureBinding{
            static_cast<unsigned char>((enabled ? BINDING_ENABLED : 0) |
                                       ((texture.flags & ENTRY_HIDDEN) ? BINDING_HIDDEN : 0)),
            texture.type, texture.stage, texture.unit, texture.pass_mask};
        // The material's flags count enabled entries alone, and a procedural texture counts only
        // if it names materials.
        if (!enabled)
            continue;
        if (texture.type == TEXTURE_REFLECTION_2D)
            flags |= FLAG_REFLECTION_2D;
        else if (texture.type == TEXTURE_REFLECTION_CUBE)
            flags |= FLAG_REFLECTION_CUBE;
        else if (texture.type == TEXTURE_PROCEDURAL && !texture.materials.empty())
            flags |= FLAG_PROCEDURAL;
    }
}

// Built on first use and again when the list has changed length; a chain without textures
// binds none.
const Vector<Material::TextureBinding> &Material::getTextureBindings() {
    // Only the length is compared, so a change of options, states or entry flags with the same
    // number of textures needs a call of update_textures(). The reference returned is to this
    // material's own vector and changes with the next update.
    if (getNumTextures() == 0)
        bindings.clear();
    else if (bindings.size() != getNumTextures())
        update_textures();
    return bindings;
}

// An entry whose conditions do not hold counts as hidden too. The number is checked first, which
// also makes sure the bindings are long enough to index.
int Material::isTextureHidden(int num) {
    if (!check_texture(num, "isTextureHidden"))
        return 0;
    const TextureBinding &binding = getTextureBindings()[num];
    return (binding.flags & BINDING_ENABLED) == 0 || (binding.flags & BINDING_HIDDEN) != 0;
}
