// The shaders of a material: records read from "shader" and "bind" elements, the lookup per
// pass and object type with its cache, and compiling.
//
// The cache lives in the highest material whose answers equal this one's: a child that
// overrides nothing, has no states, shader lists or binding table of its own and no forced
// options reads the shaders its parent reads, so both use the parent's cache.

#include "render/core/Material.h"

#include "corelib/Log.h"
#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "render/core/Render.h"
#include "render/core/RenderManager.h"
#include "render/resources/Shader.h"

#include <cstdint>

namespace {

// Slots lie pass by pass, with the types of a pass side by side: pass 2 and type OBJECT_DUMMY + 3
// give 2 * NUM_OBJECT_TYPES + 3. The same index serves the shader lists and the cache, so both
// must have NUM_SHADER_SLOTS entries. Nothing is range checked here; a bad pass or type has to be
// refused by the caller.
int material_shader_slot(int pass, int type) {
    return pass * Material::NUM_OBJECT_TYPES + type - Material::OBJECT_DUMMY;
}

// The result is added to the record's num_stages by create_shader(), so a load that returns 0
// counts as no stage. Any stage outside the five named cases is loaded as compute.
int material_shader_load(Shader *shader, int stage, const char *file, const char *defines) {
    switch (stage) {
    case Material::STAGE_VERTEX:
        return shader->loadVertex(file, defines);
    case Material::STAGE_CONTROL:
        return shader->loadControl(file, defines);
    case Material::STAGE_EVALUATE:
        return shader->loadEvaluate(file, defines);
    case Material::STAGE_GEOMETRY:
        return shader->loadGeometry(file, defines);
    case Material::STAGE_FRAGMENT:
        return shader->loadFragment(file, defines);
    default:
        return shader->loadCompute(file, defines);
    }
}

// One variant list: the values it names, each with its define word.
struct MaterialShaderVariant {
    // The position of the word in its attribute, later the one value the record's condition
    // accepts.
    int value;
    String word;
};

// One of option and state is set and the other stays -1, which is also how a Condition tells the
// two apart.
struct MaterialShaderDimension {
    signed char option = -1;
    signed char state = -1;
    Vector<MaterialShaderVariant> variants;
};

} // namespace

// Each step up needs the material to have nothing that could change an answer, and both it and its
// parent to be without forced options. The climb stops at the first material that fails a test, or
// at the root, so the result is never null.
Material *Material::find_shader_holder() {
    Material *holder = this;
    while (holder->parent != nullptr && holder->overrides == 0 && holder->states.size() == 0 &&
           holder->shader_lists.size() == 0 && holder->shader_binds.size() == 0 &&
           holder->forced_options == DEFAULT_OPTIONS &&
           holder->parent->forced_options == DEFAULT_OPTIONS)
        holder = holder->parent;
    return holder;
}

// Marks all slots of the shared cache as not yet looked up. The marker shader_unknown() differs
// from nullptr because nullptr is an answer too: no shader for this pass and type. The cache
// cleared may belong to an ancestor, in which case the other materials that read it look up again
// as well.
void Material::reset_shaders() {
    shader_cache_holder = find_shader_holder();
    Vector<Shader *> &cache = shader_cache_holder->shader_cache;
    cache.resize(NUM_SHADER_SLOTS);
    for (Shader *&entry : cache)
        entry = shader_unknown();
}

// A material joining a holder's cache keeps the answers already there: they are its own too.
void Material::join_shader_cache() {
    // A cache of any other size than NUM_SHADER_SLOTS has not been set up, or was destroyed, and
    // has to be filled with the unknown marker before a slot is read.
    shader_cache_holder = find_shader_holder();
    if (shader_cache_holder->shader_cache.size() != NUM_SHADER_SLOTS)
        reset_shaders();
}

// Lists or a binding table of its own stop the subtree's climb here.
void Material::forget_shader_holders() {
    // A null holder makes the next find_cached_shader() climb again. Descendants have to forget
    // theirs too, because their climb may have gone through this material to one above it.
    shader_cache_holder = nullptr;
    for (Material *child : children)
        child->forget_shader_holders();
}

// The subtree's caches may hold answers of this material's records or read its cache.
void Material::reset_shader_tree() {
    // Parents go before children, and each material finds its holder anew, so a holder that has
    // moved since the last lookup is corrected on the way.
    reset_shaders();
    for (Material *child : children)
        child->reset_shader_tree();
}

// The lookup runs at most once per slot until the cache is reset. Changes that alter an answer
// therefore have to reset the cache or forget the holder, or the old pointer is returned.
Shader *Material::find_cached_shader(int pass, int type) {
    if (pass < 0 || pass >= NUM_PASSES || type < OBJECT_DUMMY || type > OBJECT_SKY) {
        Log::error("Material::getShader(): bad pass %d or object type %d\n", pass, type);
        return nullptr;
    }
    // Joining is put off until the first lookup, so loading can change lists and tables without
    // keeping caches up to date.
    if (shader_cache_holder == nullptr)
        join_shader_cache();
    // A reference into the cache, so the assignment after the search stores the answer for the
    // next call.
    Shader *&entry = shader_cache_holder->shader_cache[material_shader_slot(pass, type)];
    if (entry != shader_unknown())
        return entry;
    // The search begins at the nearest material with lists, while this material is passed along as
    // the asker, whose options and states decide the conditions.
    Material *start = this;
    while (start != nullptr && start->shader_lists.size() == 0)
        start = start->parent;
    // A missing shader is stored as nullptr, so a pass the material does not draw in costs one
    // search, not one per call.
    entry = start != nullptr ? start->find_shader(pass, type, this) : nullptr;
    return entry;
}

// A binding table remaps the type for this material and every ancestor after it.
Shader *Material::find_shader(int pass, int type, const Material *asker) {
    for (Material *m = this; m != nullptr; m = m->parent) {
        if (m->shader_lists.size() == 0)
            continue;
        // The new type is carried on upwards, so tables add up: if this one maps A to B and the
        // parent's maps B to C, the parent's list is searched for C.
        if (m->shader_binds.size() != 0)
            type = m->shader_binds[type - OBJECT_DUMMY];
        // The first record whose conditions hold ends the search, even when get_shader() then
        // returns nullptr. The order of records in a list thus matters, and a child's records win
        // over those of its ancestors.
        for (ShaderRecord &record : m->shader_lists[material_shader_slot(pass, type)]) {
            if (asker->conditions_hold(record.conditions))
                return get_shader(record);
        }
    }
    return nullptr;
}

// Shaders are built on first need. A record whose files gave no stage keeps its empty shader
// object, so loading is not tried again, yet the caller gets nullptr.
Shader *Material::get_shader(ShaderRecord &record) {
    if (record.shader == nullptr) {
        if (engine_globals.render_manager == nullptr)
            return nullptr;
        record.shader = engine_globals.render_manager->createShader();
        if (record.shader == nullptr)
            return nullptr;
        create_shader(record);
    }
    return record.num_stages != 0 ? record.shader : nullptr;
}

// The renderer's defines come first and the record's follow after a comma: "X" from the renderer
// and "A" in the record give "X,A". The text depends on the renderer's state at the time of the
// call, so a shader has to be recompiled to pick up a change there.
String Material::getShaderDefines(const ShaderRecord &record) {
    String defines;
    if (engine_globals.render != nullptr)
        engine_globals.render->getShaderDefines(defines);
    if (!record.defines.empty()) {
        defines += ",";
        defines += record.defines;
    }
    return defines;
}

// Expects record.shader to exist and to be empty, either new or just cleared. The stage count
// starts from zero so that a recompile does not add to the old one.
void Material::create_shader(ShaderRecord &record) {
    String defines = getShaderDefines(record);
    record.num_stages = 0;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        if (!record.files[stage].empty())
            record.num_stages += material_shader_load(record.shader, stage,
                                                      record.files[stage].get(), defines.get());
    }
    // With no stage loaded there is nothing to compile, and the count of 0 tells get_shader() to
    // answer nullptr. A failed compile is logged for each file of the record and leaves the count
    // as it is.
    if (record.num_stages == 0 || record.shader->compile())
        return;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        if (!record.files[stage].empty())
            Log::error("Material::create_shader(): can't compile \"%s\" %s shader\ndefines: %s\n",
                       record.files[stage].get(), getShaderStageName(stage), defines.get());
    }
}

int Material::getNumShaders() const {
    int count = 0;
    for (const Vector<ShaderRecord> &list : shader_lists)
        count += list.size();
    return count;
}

// Counts the records whose shader object has been created, whether or not it compiled;
// getNumShaders() counts the records themselves.
int Material::getNumShaderObjects() const {
    int count = 0;
    for (const Vector<ShaderRecord> &list : shader_lists) {
        for (const ShaderRecord &record : list)
            count += record.shader != nullptr;
    }
    return count;
}

// Numbers run through all lists in slot order. With lists of 2, 0 and 3 records, number 3 becomes
// 1 after the first list, stays 1 after the empty one and finds the second record of the third.
// The number of a record shifts when an earlier list grows, and the pointer lasts only as long as
// the lists are unchanged.
Material::ShaderRecord *Material::shader_record(int num, const char *function) {
    int index = num;
    if (index >= 0) {
        for (Vector<ShaderRecord> &list : shader_lists) {
            if (index < list.size())
                return &list[index];
            index -= list.size();
        }
    }
    // The caller's name goes into the message, and the number as it was passed in, not the reduced
    // index.
    Log::error("Material::%s(): bad shader number %d\n", function, num);
    return nullptr;
}

// The cast lets both versions share one walk; shader_record() itself changes nothing.
const Material::ShaderRecord *Material::getShaderRecord(int num) const {
    return const_cast<Material *>(this)->shader_record(num, "getShaderRecord");
}

void Material::compileShader(int num) {
    ShaderRecord *record = shader_record(num, "compileShader");
    if (record == nullptr)
        return;
    // An existing shader is cleared and filled again in place, so cached pointers to it stay
    // valid.
    if (record->shader != nullptr)
        record->shader->clear();
    else if (engine_globals.render_manager != nullptr)
        record->shader = engine_globals.render_manager->createShader();
    if (record->shader != nullptr)
        create_shader(*record);
}

// Touches shaders that already exist and leaves the others to be built by get_shader(), so
// recompiling all numbers does not create shaders nobody has asked for.
void Material::recompileShader(int num) {
    ShaderRecord *record = shader_record(num, "recompileShader");
    if (record == nullptr || record->shader == nullptr)
        return;
    record->shader->clear();
    create_shader(*record);
}

// Cached answers may point at the deleted shader.
void Material::destroyShader(int num) {
    ShaderRecord *record = shader_record(num, "destroyShader");
    if (record == nullptr || record->shader == nullptr)
        return;
    // The pointer is cleared and the count zeroed so that a later lookup builds the shader again
    // from the record, which stays in its list. The caches are reset for the whole subtree, since
    // descendants can find this record through their parents.
    delete record->shader;
    record->shader = nullptr;
    record->num_stages = 0;
    reset_shader_tree();
}

// Frees the shaders of the whole subtree but keeps the records. Dropping the cache along with the
// holder makes the next lookup set up a new one, and shaders are then built again one at a time.
void Material::destroyShaders() {
    shader_cache_holder = nullptr;
    shader_cache.destroy();
    for (Vector<ShaderRecord> &list : shader_lists) {
        for (ShaderRecord &record : list) {
            if (record.shader == nullptr)
                continue;
            record.shader->destroy();
            delete record.shader;
            record.shader = nullptr;
            record.num_stages = 0;
        }
    }
    for (Material *child : children)
        child->destroyShaders();
}

// The records hold plain pointers, so the shaders have to be deleted before the lists go. Deleting
// the null pointer of a record not yet built does nothing.
void Material::delete_shader_records() {
    for (Vector<ShaderRecord> &list : shader_lists) {
        for (ShaderRecord &record : list)
            delete record.shader;
    }
    shader_lists.destroy();
    shader_binds.destroy();
}

// The lists come all at once, one per slot, so there are either none or NUM_SHADER_SLOTS. Other
// methods rely on this: they test the size against 0 and then index any slot.
void Material::make_shader_lists() {
    if (shader_lists.size() != 0)
        return;
    shader_lists.resize(NUM_SHADER_SLOTS);
    if (parent != nullptr)
        shader_binds = parent->shader_binds;
    // Owning lists ends the sharing of an ancestor's cache, both for this material and for
    // descendants that climbed through it.
    forget_shader_holders();
}

// The options first, then the material's own states, each looked up as an attribute in
// turn without a list of the names to ask for.
int Material::load_conditions(const Xml *xml, Vector<Condition> &conditions) const {
    // Returns 1 both for an attribute that is absent and for one read well; 0 stops the loading.
    // An attribute with the values 1 and 2 becomes one condition of count 2, and one that is
    // absent adds none, which leaves that option or state unrestricted.
    auto read = [&](const char *name, int option, int state) {
        if (!xml->isArg(name))
            return 1;
        const char *kind = option != -1 ? "option" : "state";
        Vector<int> values;
        if (!xml->getIntArrayArg(name, values)) {
            Log::error("Material::load_conditions(): can't load conditions for \"%s\" %s in "
                       "\"%s\" material\n",
                       name, kind, getName() ? getName() : "");
            return 0;
        }
        // The condition holds a fixed array, so the count has to be checked before the copy below.
        if (values.size() > MAX_CONDITION_VALUES) {
            Log::error("Material::load_conditions(): can't load conditions values for \"%s\" %s "
                       "in \"%s\" material\n",
                       name, kind, getName() ? getName() : "");
            return 0;
        }
        Condition condition;
        condition.option = static_cast<signed char>(option);
        condition.state = static_cast<signed char>(state);
        condition.count = static_cast<signed char>(values.size());
        for (int i = 0; i < values.size(); i++)
            condition.values[i] = static_cast<signed char>(values[i]);
        conditions.append(condition);
        return 1;
    };
    for (int option = FIRST_OPTION; option < NUM_OPTIONS; option++) {
        if (!read(getOptionName(option), option, -1))
            return 0;
    }
    // States are stored by index, not by name, so the states have to be loaded before the shaders
    // that refer to them.
    for (int state = 0; state < states.size(); state++) {
        if (!read(states[state].name.get(), -1, state))
            return 0;
    }
    return 1;
}

namespace {

// The variant lists of the element: for each option, then each of the states, an attribute
// named after it with "_defines". Word v stands for the value v; "0" names no variant.
Vector<MaterialShaderDimension> material_shader_dimensions(const Xml *xml, const Material &m,
                                                           int num_states) {
    Vector<MaterialShaderDimension> dimensions;
    // One counter covers both ranges: option numbers up to NUM_OPTIONS, then states. Were
    // FIRST_OPTION 2 and NUM_OPTIONS 5, i = 2 would be option 4 and i = 3 state 0.
    for (int i = 0; i < Material::NUM_OPTIONS - Material::FIRST_OPTION + num_states; i++) {
        MaterialShaderDimension dimension;
        int option = Material::FIRST_OPTION + i;
        String name;
        if (option < Material::NUM_OPTIONS) {
            dimension.option = static_cast<signed char>(option);
            name = Material::getOptionName(option);
        } else {
            dimension.state = static_cast<signed char>(option - Material::NUM_OPTIONS);
            name = m.getStateName(dimension.state);
        }
        name += "_defines";
        Vector<String> words;
        if (!xml->isArg(name.get()))
            continue;
        xml->getStringArrayArg(name.get(), words);
        for (int value = 0; value < words.size(); value++) {
            // The position still counts when a word is skipped: "0", "A", "B" give the variants 1
            // with A and 2 with B, and no record for value 0. An empty word is kept and makes a
            // variant without a define.
            if (!(words[value] == "0"))
                dimension.variants.append({value, words[value]});
        }
        // A list made of "0" words alone is added as well, without variants, which load_shader()
        // takes as a reason to make no records.
        dimensions.append(dimension);
    }
    return dimensions;
}

} // namespace

// Turns one element into as many records as there are combinations of its variants, all put in the
// list of one pass and object type. An unknown pass or object type is refused before any list is
// made.
void Material::load_shader(const Xml *xml) {
    const char *pass_name = xml->getArg("pass").get();
    int pass = findPass(pass_name);
    if (pass == -1) {
        Log::error("Material::load(): unknown shader pass type \"%s\" in \"%s\" material\n",
                   pass_name, getName() ? getName() : "");
        return;
    }
    int type = OBJECT_DUMMY;
    if (xml->isArg("object")) {
        const char *object = xml->getArg("object").get();
        type = findObjectType(object);
        if (type == -1) {
            Log::error("Material::load(): unknown shader object type \"%s\" in \"%s\" material\n",
                       object, getName() ? getName() : "");
            return;
        }
    }
    make_shader_lists();
    // Holds what the variants share: the stage files and the plain conditions. Each combination
    // starts as a copy of it.
    ShaderRecord base;
    for (int stage = 0; stage < NUM_STAGES; stage++) {
        if (xml->isArg(getShaderStageName(stage)))
            base.files[stage] = xml->getArg(getShaderStageName(stage));
    }
    if (!load_conditions(xml, base.conditions))
        return;
    Vector<MaterialShaderDimension> dimensions =
        material_shader_dimensions(xml, *this, getNumStates());
    // An empty dimension makes the number of combinations zero. Leaving here also protects the
    // loop below, which reads the first variant of each dimension without a check.
    for (const MaterialShaderDimension &dimension : dimensions) {
        if (dimension.variants.size() == 0)
            return;
    }
    Vector<ShaderRecord> &list = shader_lists[material_shader_slot(pass, type)];
    // An odometer over the dimensions, the last one turning fastest.
    Vector<int> chosen;
    chosen.resize(dimensions.size());
    for (int &c : chosen)
        c = 0;
    // Two dimensions of 2 and 3 variants give six records, in the order (0,0), (0,1), (0,2),
    // (1,0), (1,1), (1,2). With no dimensions the body runs once and adds the one plain record.
    for (;;) {
        ShaderRecord record = base;
        if (xml->isArg("defines"))
            record.defines = xml->getArg("defines");
        for (int d = 0; d < dimensions.size(); d++) {
            const MaterialShaderVariant &variant = dimensions[d].variants[chosen[d]];
            if (!variant.word.empty()) {
                record.defines += ",";
                record.defines += variant.word;
            }
            // Ties the define to the value it was compiled for, so that find_shader() picks this
            // record just when the option or state has that value.
            Condition condition;
            condition.option = dimensions[d].option;
            condition.state = dimensions[d].state;
            condition.count = 1;
            condition.values[0] = static_cast<signed char>(variant.value);
            record.conditions.append(condition);
        }
        list.append(record);
        // From (0,2) with sizes 2 and 3 the last digit reaches 3, goes back to 0 and carries,
        // giving (1,0). After (1,2) both digits wrap and d ends at -1, which is the end.
        int d = dimensions.size() - 1;
        while (d >= 0 && ++chosen[d] == dimensions[d].variants.size())
            chosen[d--] = 0;
        if (d < 0)
            return;
    }
}

// Has two forms. Without "defines" the object type is redirected to another in the table; with it,
// the object type gets records of its own, copied from the other type and compiled with the extra
// defines.
void Material::load_bind(const Xml *xml) {
    int types[2];
    const char *args[2] = {"object", "to"};
    for (int i = 0; i < 2; i++) {
        const char *keyword = xml->getArg(args[i]).get();
        types[i] = findObjectType(keyword);
        if (types[i] == -1) {
            Log::error("Material::load(): unknown binding object type \"%s\" in \"%s\" material\n",
                       keyword, getName() ? getName() : "");
            return;
        }
    }
    if (!xml->isArg("defines")) {
        if (shader_binds.size() == 0) {
            // A new table starts with each type mapped to itself, so the one entry written below
            // is the only redirection.
            shader_binds.resize(NUM_OBJECT_TYPES);
            for (int i = 0; i < NUM_OBJECT_TYPES; i++)
                shader_binds[i] = static_cast<unsigned char>(OBJECT_DUMMY + i);
            forget_shader_holders();
        }
        shader_binds[types[0] - OBJECT_DUMMY] = static_cast<unsigned char>(types[1]);
        return;
    }
    make_shader_lists();
    for (int pass = 0; pass < NUM_PASSES; pass++) {
        // A copy by value, since the added defines must not reach the records of the source type.
        // It also keeps the data apart from the target when both types are the same list.
        Vector<ShaderRecord> copy = shader_lists[material_shader_slot(pass, types[1])];
        for (ShaderRecord &record : copy) {
            // The copy must not share the source's shader: both records would delete it, and it
            // was built without the added defines.
            record.shader = nullptr;
            record.num_stages = 0;
            record.defines += ",";
            record.defines += xml->getArg("defines");
        }
        Vector<ShaderRecord> &target = shader_lists[material_shader_slot(pass, types[0])];
        // The records replaced here own their shaders, which would be lost once the list is
        // overwritten.
        for (ShaderRecord &record : target)
            delete record.shader;
        target = copy;
    }
}

// The copied records start without shaders, so each material builds and deletes its own.
void Material::copy_shaders(const Material &other) {
    shader_lists = other.shader_lists;
    shader_binds = other.shader_binds;
    for (Vector<ShaderRecord> &list : shader_lists) {
        for (ShaderRecord &record : list) {
            record.shader = nullptr;
            record.num_stages = 0;
        }
    }
}
