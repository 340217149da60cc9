// The script class Material: its 89 rows in their registration order, and the wrappers that
// select states and parameters by name or number and carry parameter arrays.

#include "bindings/render/RenderInterpreter.h"

#include "bindings/world/ScriptArrays.h"
#include "corelib/ShortVector.h"
#include "render/core/Material.h"
#include "script/ExternClass.h"
#include "script/ScriptError.h"

#include <climits>

namespace {

// The number a state or parameter selector names: an int as it is, a string through the
// material's find. The number must name an entry of the material.
struct Selector {
    // Both error messages start with this name, so each wrapper passes its own and the script
    // author can tell which call failed.
    const char *function;
    const char *what;
    // The count and the find must speak of the same kind of entry: pairing the state count with
    // the parameter find would let a number pass the range test and then index the wrong list.
    int (Material::*count)() const;
    int (Material::*find)(const char *) const;

    // Turns a selector into a number within 0 .. count - 1 or ends in a script error, so callers
    // use the result with no test of their own. In a material with 5 states, the int 4 comes back
    // as 4, while 5 and -1 are both refused.
    int number(const Material *material, const Variable &selector) const {
        int num = 0;
        // The type is matched exactly: a float such as 2.0 is not rounded to an int but refused as
        // an unknown type.
        if (selector.getType() == Variable::INT)
            num = selector.getInt();
        else if (selector.getType() == Variable::STRING)
            num = (material->*find)(selector.getString().get());
        else
            script_error("%s(): unknown type of argument (%s)\n", function,
                         Variable::getTypeName(selector.getType()));
        // One test serves both ways in: an int straight from the script that is out of range, and
        // a negative answer from find for a name the material does not have.
        if (num < 0 || num >= (material->*count)()) {
            // The message shows the selector as the script gave it rather than num, because after
            // a failed lookup the number says nothing about the name that was asked for.
            String info;
            selector.getTypeInfo(info);
            script_error("%s(): can't find \"%s\" %s in \"%s\" material\n", function, info.get(),
                         what, material->getName());
        }
        return num;
    }
};

// The values follow the field order of Selector: function, what, count, find. Reordering the
// fields means reordering both of these factories.
constexpr Selector stateSelector(const char *function) {
    return {function, "state", &Material::getNumStates, &Material::findState};
}

constexpr Selector parameterSelector(const char *function) {
    return {function, "parameter", &Material::getNumParameters, &Material::findParameter};
}

// The selector is resolved before setState is entered, so a state that cannot be found raises its
// error while the material is still unchanged.
void material_set_state(Material *material, const Variable &state, int value) {
    material->setState(stateSelector("material_set_state").number(material, state), value);
}

int material_get_state(Material *material, const Variable &state) {
    return material->getStateValue(stateSelector("material_get_state").number(material, state));
}

// Resolving comes first and in its own step, which leaves the material untouched on a bad
// selector. The value has already been through the finite check that this function's row carries.
void material_set_parameter(Material *material, const Variable &parameter, const vec4 &value) {
    int num = parameterSelector("material_set_parameter").number(material, parameter);
    material->setParameterValue(num, value);
}

vec4 material_get_parameter(Material *material, const Variable &parameter) {
    int num = parameterSelector("material_get_parameter").number(material, parameter);
    return material->getParameterValue(num);
}

// The row's index check covers num, so its item count can be asked for here. The limit on item
// depends on which state was picked, so it is tested in the wrapper: a state with 3 items takes 0
// to 2.
const char *material_get_state_switch_item(Material *material, int num, int item) {
    if (item < 0 || item >= material->getStateSwitchNumItems(num))
        script_error("Material::getStateSwitchItem(): bad item %d\n", item);
    return material->getStateSwitchItem(num, item);
}

// The array's length is a 16-bit count in the material: a longer one would wrap.
void material_set_parameter_array(Material *material, int num, int array) {
    const Vector<Variable> &values = scriptArray(array);
    // SHRT_MAX is 32767: that many values pass and 32768 raise the error. The test stands before
    // reserve, so the short vector is not asked for a size it cannot count.
    if (values.size() > SHRT_MAX)
        script_error("Material::setParameterArray(): bad values count %d\n", values.size());
    ShortVector<vec4> vectors;
    vectors.reserve(values.size());
    // The values are converted into a local list first. Should one conversion raise a script
    // error, the material has not been touched, because it receives the finished list in a single
    // call.
    for (const Variable &value : values)
        vectors.append(value.getVec4Safe());
    material->setParameterArray(num, vectors);
}

void material_get_parameter_array(Material *material, int num, int array) {
    const ShortVector<vec4> *vectors = material->getParameterArrayValues(num);
    // A parameter without a list counts as zero elements: the script gets an empty array instead
    // of an error, and the loop below does not run, so the null pointer is not followed.
    int count = vectors != nullptr ? vectors->size() : 0;
    Vector<Variable> &values = emptyArray(array, count);
    for (int i = 0; i < count; i++) {
        // Each element is appended empty and then given its vec4 in place through last(), which
        // keeps the script array in the material's order.
        values.append(Variable());
        values.last()->setVec4((*vectors)[i]);
    }
}

using MaterialTable = ExternClass<Material>;

void addTreeRows(MaterialTable *table) {
    table->addFunction("isHidden", &Material::isHidden);
    table->addFunction("isEditable", &Material::isEditable);
    table->addFunction("getName", &Material::getName);
    table->addFunction("getParent", &Material::getParent);
    table->addFunction("getNumChilds", &Material::getNumChilds);
    // The limit is the material's own child count: with 2 children, only 0 and 1 reach getChild.
    table->addFunction("getChild", &Material::getChild, nullptr,
                       ExternCheck::index(1, "child", &Material::getNumChilds));
}

void addBlendRows(MaterialTable *table) {
    table->addFunction("setBlendFunc", &Material::setBlendFunc);
    table->addFunction("getBlendSrcFunc", &Material::getBlendSrcFunc);
    table->addFunction("getBlendDestFunc", &Material::getBlendDestFunc);
    table->addFunction("isOpacity", &Material::isOpacity);
    table->addFunction("isTransparent", &Material::isTransparent);
}

// Describes an option whose setter takes one int and whose const getter returns one. A member with
// another signature does not fit and needs a row of its own.
struct OptionPair {
    const char *name;
    void (Material::*set)(int);
    int (Material::*get)() const;
};

// One spelling yields the script name and both members: MATERIAL_OPTION(Order) becomes "Order",
// setOrder and getOrder. A misspelt option therefore fails to compile instead of registering a
// wrong name.
#define MATERIAL_OPTION(NAME)                                                                      \
    { #NAME, &Material::set##NAME, &Material::get##NAME }
// The array order is the registration order. The 19 entries make 38 rows, so an entry added in the
// middle moves the rows of all later options and of the groups registered after them by two.
const OptionPair OPTIONS[] = {
    MATERIAL_OPTION(Downsize),
    MATERIAL_OPTION(Order),
    MATERIAL_OPTION(Offset),
    MATERIAL_OPTION(LightMask),
    MATERIAL_OPTION(ViewportMask),
    MATERIAL_OPTION(PostDeferred),
    MATERIAL_OPTION(PostRefraction),
    MATERIAL_OPTION(PostScattering),
    MATERIAL_OPTION(DepthMask),
    MATERIAL_OPTION(GlowMask),
    MATERIAL_OPTION(ParallaxMask),
    MATERIAL_OPTION(AlphaTest),
    MATERIAL_OPTION(TwoSided),
    MATERIAL_OPTION(CastShadow),
    MATERIAL_OPTION(ReceiveShadow),
    MATERIAL_OPTION(CastWorldShadow),
    MATERIAL_OPTION(ReceiveWorldShadow),
    MATERIAL_OPTION(CastTranslucent),
    MATERIAL_OPTION(ReceiveTranslucent),
};
#undef MATERIAL_OPTION

void addOptionRows(MaterialTable *table) {
    for (const OptionPair &option : OPTIONS) {
        // Setter and getter are registered side by side, so Downsize gives setDownsize and then
        // getDownsize before Order begins. The name is a temporary that lasts until the end of
        // this statement.
        table->addFunction(String::format("set%s", option.name).get(), option.set);
        table->addFunction(String::format("get%s", option.name).get(), option.get);
    }
}

void addStateRows(MaterialTable *table) {
    // Shared by the rows whose first argument must be a state number. findState takes a name, and
    // setState and getState accept either form, so those two rely on Selector for the same range
    // test.
    const auto state = ExternCheck::index(1, "state", &Material::getNumStates);
    table->addFunction("getNumStates", &Material::getNumStates);
    table->addFunction("getStateName", &Material::getStateName, nullptr, state);
    table->addFunction("getStateType", &Material::getStateType, nullptr, state);
    table->addFunction("isStateHidden", &Material::isStateHidden, nullptr, state);
    table->addFunction("findState", &Material::findState);
    table->addFunction("setState", &material_set_state);
    table->addFunction("getState", &material_get_state);
    table->addFunction("getStateSwitchNumItems", &Material::getStateSwitchNumItems, nullptr, state);
    table->addFunction("getStateSwitchItem", &material_get_state_switch_item, nullptr, state);
}

void addTextureRows(MaterialTable *table) {
    const auto texture = ExternCheck::index(1, "texture", &Material::getNumTextures);
    const auto image = ExternCheck::object(2, "image");
    table->addFunction("getNumTextures", &Material::getNumTextures);
    table->addFunction("getTextureName", &Material::getTextureName, nullptr, texture);
    table->addFunction("getTextureType", &Material::getTextureType, nullptr, texture);
    table->addFunction("isTextureHidden", &Material::isTextureHidden, nullptr, texture);
    table->addFunction("findTexture", &Material::findTexture);
    table->addFunction("setImageTextureName", &Material::setImageTextureName, nullptr, texture);
    table->addFunction("getImageTextureName", &Material::getImageTextureName, nullptr, texture);
    // The string holds one comma-separated slot per argument: the first two are empty and the
    // third defaults to 0, so a script may call this with just the texture number and the image.
    table->addFunction("setImageTextureImage", &Material::setImageTextureImage, ",,0", texture,
                       image);
    table->addFunction("getImageTextureImage", &Material::getImageTextureImage, nullptr, texture,
                       image);
    table->addFunction("setProceduralTextureImage", &Material::setProceduralTextureImage, nullptr,
                       texture, image);
    table->addFunction("getProceduralTextureImage", &Material::getProceduralTextureImage, nullptr,
                       texture, image);
}

void addParameterRows(MaterialTable *table) {
    const auto parameter = ExternCheck::index(1, "parameter", &Material::getNumParameters);
    table->addFunction("getNumParameters", &Material::getNumParameters);
    table->addFunction("getParameterName", &Material::getParameterName, nullptr, parameter);
    table->addFunction("getParameterType", &Material::getParameterType, nullptr, parameter);
    table->addFunction("isParameterHidden", &Material::isParameterHidden, nullptr, parameter);
    table->addFunction("findParameter", &Material::findParameter);
    // Only argument 2, the value, is checked by the row. Argument 1 may be a name, which an index
    // check cannot judge, so the wrapper resolves it.
    table->addFunction("setParameter", &material_set_parameter, nullptr, ExternCheck::finite(2));
    table->addFunction("getParameter", &material_get_parameter);
    table->addFunction("setParameterSlider", &Material::setParameterSlider, nullptr, parameter,
                       ExternCheck::finite());
    table->addFunction("getParameterSlider", &Material::getParameterSlider, nullptr, parameter);
    table->addFunction("getParameterSliderLog10", &Material::getParameterSliderLog10, nullptr,
                       parameter);
    table->addFunction("getParameterSliderMinExpand", &Material::getParameterSliderMinExpand,
                       nullptr, parameter);
    table->addFunction("getParameterSliderMaxExpand", &Material::getParameterSliderMaxExpand,
                       nullptr, parameter);
    table->addFunction("getParameterSliderMinValue", &Material::getParameterSliderMinValue, nullptr,
                       parameter);
    table->addFunction("getParameterSliderMaxValue", &Material::getParameterSliderMaxValue, nullptr,
                       parameter);
    table->addFunction("setParameterExpression", &Material::setParameterExpression, nullptr,
                       parameter);
    table->addFunction("getParameterExpression", &Material::getParameterExpression, nullptr,
                       parameter);
    // The slots match the arguments: the empty one is the parameter number and [] marks the second
    // as a script array, which reaches the wrapper as an int.
    table->addFunction("setParameterArray", &material_set_parameter_array, ",[]", parameter);
    table->addFunction("getParameterArray", &material_get_parameter_array, ",[]", parameter);
}

void addStreamRows(MaterialTable *table) {
    const auto stream = ExternCheck::object(1, "stream");
    table->addFunction("saveState", &Material::saveState, nullptr, stream);
    table->addFunction("restoreState", &Material::restoreState, nullptr, stream);
}

// Gives the same answer for whatever material it is asked about, without looking at the pointer.
int keptByManager(const Material *) {
    return 1;
}

} // namespace

// Scripts only receive materials: the manager keeps every one.
void addMaterialClass(Interpreter *interpreter) {
    // The table is filled completely before the interpreter receives it. The order of the seven
    // calls fixes the position of each row, so swapping two of them renumbers rows.
    auto *table = new MaterialTable();
    table->setKeep(&keptByManager);
    addTreeRows(table);
    addBlendRows(table);
    addOptionRows(table);
    addStateRows(table);
    addTextureRows(table);
    addParameterRows(table);
    addStreamRows(table);
    interpreter->addExternClass("Material", table);
}
