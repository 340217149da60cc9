// The script classes of the picture widgets: WidgetSprite, the stack of textured layers, and
// WidgetCanvas, the surface of texts, lines and polygons.
//
// The engine members ignore a layer, an id, a position or a point index that names nothing;
// a script that passes one hears of it: the rows refuse it with an error naming the index.
// The layer-0 rows of a sprite need a layer 0, which a script can remove.

#include "bindings/gui/GuiExterns.h"

#include "bindings/gui/GuiClassTable.h"
#include "gui/WidgetCanvas.h"
#include "gui/WidgetSprite.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

#include <algorithm>
#include <cstddef>

namespace {

// A row's script name as a template argument, for the error its wrapper reports.
template <size_t N>
struct SpriteRowName {
    constexpr SpriteRowName(const char (&text)[N]) { std::copy_n(text, N, name); }
    char name[N];
};

void needBaseLayer(const WidgetSprite *sprite, const char *name) {
    if (sprite->getNumLayers() == 0)
        script_error("WidgetSprite::%s(): bad layer 0\n", name);
}

// A row of layer 0: the member, or a function of the sprite, once the layer is there.
template <SpriteRowName name, auto member>
struct SpriteBaseRow;

template <SpriteRowName name, class R, class... A, R (WidgetSprite::*member)(A...)>
struct SpriteBaseRow<name, member> {
    static R row(WidgetSprite *sprite, A... args) {
        needBaseLayer(sprite, name.name);
        return (sprite->*member)(args...);
    }
};

template <SpriteRowName name, class R, class... A, R (WidgetSprite::*member)(A...) const>
struct SpriteBaseRow<name, member> {
    static R row(WidgetSprite *sprite, A... args) {
        needBaseLayer(sprite, name.name);
        return (sprite->*member)(args...);
    }
};

template <SpriteRowName name, class R, class... A, R (*function)(WidgetSprite *, A...)>
struct SpriteBaseRow<name, function> {
    static R row(WidgetSprite *sprite, A... args) {
        needBaseLayer(sprite, name.name);
        return function(sprite, args...);
    }
};

using SpriteTable = ExternClass<WidgetSprite>;

template <SpriteRowName name, auto member, class... Checks>
void addBaseRow(SpriteTable *table, const char *args = nullptr, const Checks &...checks) {
    table->addFunction(name.name, &SpriteBaseRow<name, member>::row, args, checks...);
}

void spriteBaseRows(SpriteTable *table) {
    addBaseRow<"setColor", &WidgetSprite::setColor>(table);
    addBaseRow<"getColor", &WidgetSprite::getColor>(table);
    addBaseRow<"setWrapRepeat", &WidgetSprite::setWrapRepeat>(table);
    addBaseRow<"getWrapRepeat", &WidgetSprite::getWrapRepeat>(table);
    addBaseRow<"setBufferMask", &WidgetSprite::setBufferMask>(table);
    addBaseRow<"getBufferMask", &WidgetSprite::getBufferMask>(table);
    addBaseRow<"setBlendFunc", &WidgetSprite::setBlendFunc>(table);
    addBaseRow<"getBlendSrcFunc", &WidgetSprite::getBlendSrcFunc>(table);
    addBaseRow<"getBlendDestFunc", &WidgetSprite::getBlendDestFunc>(table);
    addBaseRow<"setTexCoord", &WidgetSprite::setTexCoord>(table);
    addBaseRow<"getTexCoord", &WidgetSprite::getTexCoord>(table);
    addBaseRow<"setTransform", &WidgetSprite::setTransform>(table);
    addBaseRow<"getTransform", &WidgetSprite::getTransform>(table);
    addBaseRow<"setImage", &WidgetSprite::setImage>(table, ",0", ExternCheck::object(1, "image"));
    addBaseRow<"getImage", &GuiImageRow<&WidgetSprite::getImage>::row>(table, nullptr,
                                                                       ExternCheck::kept());
    addBaseRow<"setTexture", &WidgetSprite::setTexture>(table);
    addBaseRow<"getTexture", &WidgetSprite::getTexture>(table);
}

void spriteLayerRows(SpriteTable *table) {
    const auto layer = ExternCheck::index(1, "layer", &WidgetSprite::getNumLayers);
    table->addFunction("setLayerEnabled", &WidgetSprite::setLayerEnabled, nullptr, layer);
    table->addFunction("isLayerEnabled", &WidgetSprite::isLayerEnabled, nullptr, layer);
    table->addFunction("getLayerWidth", &WidgetSprite::getLayerWidth, nullptr, layer);
    table->addFunction("getLayerHeight", &WidgetSprite::getLayerHeight, nullptr, layer);
    table->addFunction("setLayerColor", &WidgetSprite::setLayerColor, nullptr, layer);
    table->addFunction("getLayerColor", &WidgetSprite::getLayerColor, nullptr, layer);
    table->addFunction("setLayerWrapRepeat", &WidgetSprite::setLayerWrapRepeat, nullptr, layer);
    table->addFunction("getLayerWrapRepeat", &WidgetSprite::getLayerWrapRepeat, nullptr, layer);
    table->addFunction("setLayerBufferMask", &WidgetSprite::setLayerBufferMask, nullptr, layer);
    table->addFunction("getLayerBufferMask", &WidgetSprite::getLayerBufferMask, nullptr, layer);
    table->addFunction("setLayerBlendFunc", &WidgetSprite::setLayerBlendFunc, nullptr, layer);
    table->addFunction("getLayerBlendSrcFunc", &WidgetSprite::getLayerBlendSrcFunc, nullptr, layer);
    table->addFunction("getLayerBlendDestFunc", &WidgetSprite::getLayerBlendDestFunc, nullptr,
                       layer);
    table->addFunction("setLayerTexCoord", &WidgetSprite::setLayerTexCoord, nullptr, layer);
    table->addFunction("getLayerTexCoord", &WidgetSprite::getLayerTexCoord, nullptr, layer);
    table->addFunction("setLayerTransform", &WidgetSprite::setLayerTransform, nullptr, layer);
    table->addFunction("getLayerTransform", &WidgetSprite::getLayerTransform, nullptr, layer);
    table->addFunction("setLayerImage", &WidgetSprite::setLayerImage, ",,0", layer,
                       ExternCheck::object(2, "image"));
    addGuiImageRow<&WidgetSprite::getLayerImage>(table, "getLayerImage", layer);
    table->addFunction("setLayerTexture", &WidgetSprite::setLayerTexture, nullptr, layer);
    table->addFunction("getLayerTexture", &WidgetSprite::getLayerTexture, nullptr, layer);
}

void spriteRows(SpriteTable *table) {
    addGuiConstructor<WidgetSprite, const char *>(table, ",0");
    table->addFunction("addLayer", &WidgetSprite::addLayer);
    table->addFunction("removeLayer", &WidgetSprite::removeLayer, nullptr,
                       ExternCheck::index(1, "layer", &WidgetSprite::getNumLayers));
    table->addFunction("getNumLayers", &WidgetSprite::getNumLayers);
    spriteBaseRows(table);
    spriteLayerRows(table);
}

using CanvasTable = ExternClass<WidgetCanvas>;

// The texture coordinate goes to the polygon's last point: one must be there.
void canvasSetPolygonTexCoord(WidgetCanvas *canvas, int id, const vec3 &texcoord) {
    if (canvas->getNumPolygonPoints(id) == 0)
        script_error("WidgetCanvas::setPolygonTexCoord(): polygon %d has no points\n", id);
    canvas->setPolygonTexCoord(id, texcoord);
}

void canvasOwnRows(CanvasTable *table) {
    table->addFunction("setImage", &WidgetCanvas::setImage, nullptr,
                       ExternCheck::object(1, "image"));
    addGuiImageRow<&WidgetCanvas::getImage>(table, "getImage");
    table->addFunction("setTexture", &WidgetCanvas::setTexture);
    table->addFunction("getTexture", &WidgetCanvas::getTexture);
    table->addFunction("setColor", &WidgetCanvas::setColor);
    table->addFunction("getColor", &WidgetCanvas::getColor);
    table->addFunction("setTransform", &WidgetCanvas::setTransform);
    table->addFunction("getTransform", &WidgetCanvas::getTransform);
    table->addFunction("clear", &WidgetCanvas::clearItems);
}

void canvasTextRows(CanvasTable *table) {
    const auto text = ExternCheck::id(1, "text", &WidgetCanvas::isText);
    table->addFunction("addText", &WidgetCanvas::addText, "0");
    table->addFunction("removeText", &WidgetCanvas::removeText, nullptr, text);
    table->addFunction("getNumTexts", &WidgetCanvas::getNumTexts);
    table->addFunction("getText", &WidgetCanvas::getText, nullptr,
                       ExternCheck::index(1, "text number", &WidgetCanvas::getNumTexts));
    table->addFunction("getTextIntersection", &WidgetCanvas::getTextIntersection);
    table->addFunction("setTextOrder", &WidgetCanvas::setTextOrder, nullptr, text);
    table->addFunction("getTextOrder", &WidgetCanvas::getTextOrder, nullptr, text);
    table->addFunction("setTextSize", &WidgetCanvas::setTextSize, nullptr, text);
    table->addFunction("getTextSize", &WidgetCanvas::getTextSize, nullptr, text);
    table->addFunction("setTextColor", &WidgetCanvas::setTextColor, nullptr, text);
    table->addFunction("getTextColor", &WidgetCanvas::getTextColor, nullptr, text);
    table->addFunction("setTextOutline", &WidgetCanvas::setTextOutline, nullptr, text);
    table->addFunction("getTextOutline", &WidgetCanvas::getTextOutline, nullptr, text);
    table->addFunction("setTextPosition", &WidgetCanvas::setTextPosition, nullptr, text);
    table->addFunction("getTextPosition", &WidgetCanvas::getTextPosition, nullptr, text);
    table->addFunction("setTextTransform", &WidgetCanvas::setTextTransform, nullptr, text);
    table->addFunction("getTextTransform", &WidgetCanvas::getTextTransform, nullptr, text);
    table->addFunction("setTextText", &WidgetCanvas::setTextText, nullptr, text);
    table->addFunction("getTextText", &WidgetCanvas::getTextText, nullptr, text);
    table->addFunction("getTextWidth", &WidgetCanvas::getTextWidth, nullptr, text);
    table->addFunction("getTextHeight", &WidgetCanvas::getTextHeight, nullptr, text);
}

void canvasLineRows(CanvasTable *table) {
    const auto line = ExternCheck::id(1, "line", &WidgetCanvas::isLine);
    const auto point = ExternCheck::index(2, "point", &WidgetCanvas::getNumLinePoints, 1);
    table->addFunction("addLine", &WidgetCanvas::addLine, "0");
    table->addFunction("removeLine", &WidgetCanvas::removeLine, nullptr, line);
    table->addFunction("getNumLines", &WidgetCanvas::getNumLines);
    table->addFunction("getLine", &WidgetCanvas::getLine, nullptr,
                       ExternCheck::index(1, "line number", &WidgetCanvas::getNumLines));
    table->addFunction("getLineIntersection", &WidgetCanvas::getLineIntersection);
    table->addFunction("setLineOrder", &WidgetCanvas::setLineOrder, nullptr, line);
    table->addFunction("getLineOrder", &WidgetCanvas::getLineOrder, nullptr, line);
    table->addFunction("setLineColor", &WidgetCanvas::setLineColor, nullptr, line);
    table->addFunction("getLineColor", &WidgetCanvas::getLineColor, nullptr, line);
    table->addFunction("setLineTransform", &WidgetCanvas::setLineTransform, nullptr, line);
    table->addFunction("getLineTransform", &WidgetCanvas::getLineTransform, nullptr, line);
    table->addFunction("clearLinePoints", &WidgetCanvas::clearLinePoints, nullptr, line);
    table->addFunction("getNumLinePoints", &WidgetCanvas::getNumLinePoints, nullptr, line);
    table->addFunction("removeLinePoint", &WidgetCanvas::removeLinePoint, nullptr, line, point);
    table->addFunction("addLinePoint", &WidgetCanvas::addLinePoint, nullptr, line);
    table->addFunction("getLinePoint", &WidgetCanvas::getLinePoint, nullptr, line, point);
}

void canvasPolygonRows(CanvasTable *table) {
    const auto polygon = ExternCheck::id(1, "polygon", &WidgetCanvas::isPolygon);
    const auto point = ExternCheck::index(2, "point", &WidgetCanvas::getNumPolygonPoints, 1);
    table->addFunction("addPolygon", &WidgetCanvas::addPolygon, "0");
    table->addFunction("removePolygon", &WidgetCanvas::removePolygon, nullptr, polygon);
    table->addFunction("getNumPolygons", &WidgetCanvas::getNumPolygons);
    table->addFunction("getPolygon", &WidgetCanvas::getPolygon, nullptr,
                       ExternCheck::index(1, "polygon number", &WidgetCanvas::getNumPolygons));
    table->addFunction("getPolygonIntersection", &WidgetCanvas::getPolygonIntersection);
    table->addFunction("setPolygonOrder", &WidgetCanvas::setPolygonOrder, nullptr, polygon);
    table->addFunction("getPolygonOrder", &WidgetCanvas::getPolygonOrder, nullptr, polygon);
    table->addFunction("setPolygonColor", &WidgetCanvas::setPolygonColor, nullptr, polygon);
    table->addFunction("getPolygonColor", &WidgetCanvas::getPolygonColor, nullptr, polygon);
    table->addFunction("setPolygonWrapRepeat", &WidgetCanvas::setPolygonWrapRepeat, nullptr,
                       polygon);
    table->addFunction("getPolygonWrapRepeat", &WidgetCanvas::getPolygonWrapRepeat, nullptr,
                       polygon);
    table->addFunction("setPolygonBlendFunc", &WidgetCanvas::setPolygonBlendFunc, nullptr, polygon);
    table->addFunction("getPolygonBlendSrcFunc", &WidgetCanvas::getPolygonBlendSrcFunc, nullptr,
                       polygon);
    table->addFunction("getPolygonBlendDestFunc", &WidgetCanvas::getPolygonBlendDestFunc, nullptr,
                       polygon);
    table->addFunction("setPolygonTransform", &WidgetCanvas::setPolygonTransform, nullptr, polygon);
    table->addFunction("getPolygonTransform", &WidgetCanvas::getPolygonTransform, nullptr, polygon);
    table->addFunction("setPolygonImage", &WidgetCanvas::setPolygonImage, nullptr, polygon,
                       ExternCheck::object(2, "image"));
    addGuiImageRow<&WidgetCanvas::getPolygonImage>(table, "getPolygonImage", polygon);
    table->addFunction("setPolygonTexture", &WidgetCanvas::setPolygonTexture, nullptr, polygon);
    table->addFunction("getPolygonTexture", &WidgetCanvas::getPolygonTexture, nullptr, polygon);
    table->addFunction("clearPolygonPoints", &WidgetCanvas::clearPolygonPoints, nullptr, polygon);
    table->addFunction("getNumPolygonPoints", &WidgetCanvas::getNumPolygonPoints, nullptr, polygon);
    table->addFunction("removePolygonPoint", &WidgetCanvas::removePolygonPoint, nullptr, polygon,
                       point);
    table->addFunction("addPolygonPoint", &WidgetCanvas::addPolygonPoint, nullptr, polygon);
    table->addFunction("getPolygonPoint", &WidgetCanvas::getPolygonPoint, nullptr, polygon, point);
    table->addFunction("setPolygonTexCoord", &canvasSetPolygonTexCoord, nullptr, polygon);
    table->addFunction("getPolygonTexCoord", &WidgetCanvas::getPolygonTexCoord, nullptr, polygon,
                       point);
}

void canvasRows(CanvasTable *table) {
    addGuiConstructor<WidgetCanvas>(table);
    canvasOwnRows(table);
    canvasTextRows(table);
    canvasLineRows(table);
    canvasPolygonRows(table);
}

} // namespace

ExternClassBase *addSpriteClasses(Interpreter *interpreter, ExternClassBase *widget) {
    ExternClassBase *sprite = registerWidgetClass(interpreter, "WidgetSprite", widget, &spriteRows);
    registerWidgetClass(interpreter, "WidgetCanvas", widget, &canvasRows);
    return sprite;
}
