#include "gui/WidgetCanvas.h"

#include "corelib/Clamp.h"
#include "corelib/VectorStack.h"
#include "gui/Font.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "math/Intersection.h"
#include "math/QuickSort.h"
#include "render/resources/TextureImage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float CANVAS_ALPHA_MIN = 1e-6f;

const vec4 CANVAS_WHITE(1.0f, 1.0f, 1.0f, 1.0f);

// A point of a list, or the zero vector for an index of no point.
vec3 canvasPoint(const std::vector<vec3> *points, int num) {
    return points && num >= 0 && num < int(points->size()) ? (*points)[size_t(num)] : vec3(0.0f);
}

// A text position's integer part, toward zero. It stays within 2^24 pixels, where a float
// still holds every whole pixel, so that the font's pen cannot overflow an int; NaN is 0.
int canvasPixel(float value) {
    constexpr float limit = 16777216.0f;
    return std::isnan(value) ? 0 : int(clampRange(value, -limit, limit));
}

// Removes point num of a list; an index of no point changes nothing.
void canvasRemovePoint(std::vector<vec3> &points, int num) {
    if (num >= 0 && num < int(points.size()))
        points.erase(points.begin() + num);
}

} // namespace

/* The items of one kind.
 */

template <class Type>
Type &WidgetCanvas::Items<Type>::add(int id, int order) {
    auto *node = items.append(id);
    node->data = std::make_unique<Type>();
    node->data->order = order;
    ids.push_back(id);
    return *node->data;
}

template <class Type>
void WidgetCanvas::Items<Type>::remove(int id) {
    auto *node = items.remove(id);
    if (node == nullptr)
        return;
    items.release(node);
    ids.erase(std::find(ids.begin(), ids.end(), id));
}

WidgetCanvas::WidgetCanvas(Gui *gui) : Widget(WIDGET_CANVAS, gui) {}

// The items' textures go back to the cache with the items.
WidgetCanvas::~WidgetCanvas() = default;

// The counter counts in unsigned arithmetic: 2^31 items after a clear it goes on at negative
// ids instead of overflowing.
int WidgetCanvas::next_id() {
    const int id = counter;
    counter = int(unsigned(counter) + 1u);
    return id;
}

/* The canvas.
 */

void WidgetCanvas::setImage(const Image &image) {
    texture.setImage(getGui(), image);
}

void WidgetCanvas::setTexture(const char *name) {
    texture.setName(getGui(), name);
}

void WidgetCanvas::setResource(const char **resource) {
    texture.setResource(getGui(), resource);
}

void WidgetCanvas::clearItems() {
    texts.clear();
    lines.clear();
    polygons.clear();
    counter = 0;
}

/* Texts.
 */

int WidgetCanvas::addText(int order) {
    const int id = next_id();
    texts.add(id, order).size = short(getFontSize());
    return id;
}

void WidgetCanvas::removeText(int id) {
    texts.remove(id);
}

void WidgetCanvas::measure(Text &text) const {
    text.width = text.height = 0;
    if (Font *font = getFont())
        font->getSize(text.size, text.text.get(), text.width, text.height);
}

void WidgetCanvas::setTextOrder(int id, int order) {
    write(texts, id, &Text::order, order);
}

int WidgetCanvas::getTextOrder(int id) const {
    return read(texts, id, &Text::order, 0);
}

void WidgetCanvas::setTextSize(int id, int size) {
    if (Text *text = texts.find(id)) {
        text->size = short(size);
        measure(*text);
    }
}

int WidgetCanvas::getTextSize(int id) const {
    return read(texts, id, &Text::size, 0);
}

void WidgetCanvas::setTextColor(int id, const vec4 &value) {
    write(texts, id, &Text::color, value);
}

vec4 WidgetCanvas::getTextColor(int id) const {
    return read(texts, id, &Text::color, CANVAS_WHITE);
}

void WidgetCanvas::setTextOutline(int id, int outline) {
    write(texts, id, &Text::outline, outline);
}

int WidgetCanvas::getTextOutline(int id) const {
    return read(texts, id, &Text::outline, 0);
}

void WidgetCanvas::setTextPosition(int id, const vec3 &position) {
    write(texts, id, &Text::position, position);
}

vec3 WidgetCanvas::getTextPosition(int id) const {
    return read(texts, id, &Text::position, vec3(0.0f));
}

void WidgetCanvas::setTextTransform(int id, const mat4 &value) {
    write(texts, id, &Text::transform, value);
}

mat4 WidgetCanvas::getTextTransform(int id) const {
    return read(texts, id, &Text::transform, mat4_identity);
}

void WidgetCanvas::setTextText(int id, const char *str) {
    if (Text *text = texts.find(id)) {
        text->text = str;
        measure(*text);
    }
}

const char *WidgetCanvas::getTextText(int id) const {
    const Text *text = texts.find(id);
    return text ? text->text.get() : "";
}

int WidgetCanvas::getTextWidth(int id) const {
    return read(texts, id, &Text::width, 0);
}

int WidgetCanvas::getTextHeight(int id) const {
    return read(texts, id, &Text::height, 0);
}

/* Lines.
 */

int WidgetCanvas::addLine(int order) {
    const int id = next_id();
    lines.add(id, order);
    return id;
}

void WidgetCanvas::removeLine(int id) {
    lines.remove(id);
}

void WidgetCanvas::setLineOrder(int id, int order) {
    write(lines, id, &Line::order, order);
}

int WidgetCanvas::getLineOrder(int id) const {
    return read(lines, id, &Line::order, 0);
}

void WidgetCanvas::setLineColor(int id, const vec4 &value) {
    write(lines, id, &Line::color, value);
}

vec4 WidgetCanvas::getLineColor(int id) const {
    return read(lines, id, &Line::color, CANVAS_WHITE);
}

void WidgetCanvas::setLineTransform(int id, const mat4 &value) {
    write(lines, id, &Line::transform, value);
}

mat4 WidgetCanvas::getLineTransform(int id) const {
    return read(lines, id, &Line::transform, mat4_identity);
}

void WidgetCanvas::clearLinePoints(int id) {
    if (Line *line = lines.find(id))
        line->points.clear();
}

int WidgetCanvas::getNumLinePoints(int id) const {
    const Line *line = lines.find(id);
    return line ? int(line->points.size()) : 0;
}

void WidgetCanvas::removeLinePoint(int id, int num) {
    if (Line *line = lines.find(id))
        canvasRemovePoint(line->points, num);
}

int WidgetCanvas::addLinePoint(int id, const vec3 &point) {
    Line *line = lines.find(id);
    if (line == nullptr)
        return -1;
    line->points.push_back(point);
    return int(line->points.size()) - 1;
}

vec3 WidgetCanvas::getLinePoint(int id, int num) const {
    const Line *line = lines.find(id);
    return canvasPoint(line ? &line->points : nullptr, num);
}

/* Polygons.
 */

int WidgetCanvas::addPolygon(int order) {
    const int id = next_id();
    polygons.add(id, order);
    return id;
}

void WidgetCanvas::removePolygon(int id) {
    polygons.remove(id);
}

void WidgetCanvas::setPolygonOrder(int id, int order) {
    write(polygons, id, &Polygon::order, order);
}

int WidgetCanvas::getPolygonOrder(int id) const {
    return read(polygons, id, &Polygon::order, 0);
}

void WidgetCanvas::setPolygonColor(int id, const vec4 &value) {
    write(polygons, id, &Polygon::color, value);
}

vec4 WidgetCanvas::getPolygonColor(int id) const {
    return read(polygons, id, &Polygon::color, CANVAS_WHITE);
}

void WidgetCanvas::setPolygonTransform(int id, const mat4 &value) {
    write(polygons, id, &Polygon::transform, value);
}

mat4 WidgetCanvas::getPolygonTransform(int id) const {
    return read(polygons, id, &Polygon::transform, mat4_identity);
}

void WidgetCanvas::setPolygonWrapRepeat(int id, int repeat) {
    write(polygons, id, &Polygon::wrap_repeat, repeat);
}

int WidgetCanvas::getPolygonWrapRepeat(int id) const {
    return read(polygons, id, &Polygon::wrap_repeat, 0);
}

void WidgetCanvas::setPolygonBlendFunc(int id, int src, int dest) {
    write(polygons, id, &Polygon::blend_src, src);
    write(polygons, id, &Polygon::blend_dest, dest);
}

int WidgetCanvas::getPolygonBlendSrcFunc(int id) const {
    return read(polygons, id, &Polygon::blend_src, 0);
}

int WidgetCanvas::getPolygonBlendDestFunc(int id) const {
    return read(polygons, id, &Polygon::blend_dest, 0);
}

void WidgetCanvas::setPolygonImage(int id, const Image &image) {
    if (Polygon *polygon = polygons.find(id))
        polygon->texture.updateImage(getGui(), image);
}

const Image &WidgetCanvas::getPolygonImage(int id) const {
    static const Image empty;
    const Polygon *polygon = polygons.find(id);
    return polygon ? polygon->texture.getImage() : empty;
}

void WidgetCanvas::setPolygonTexture(int id, const char *name) {
    if (Polygon *polygon = polygons.find(id))
        polygon->texture.setName(getGui(), name);
}

const char *WidgetCanvas::getPolygonTexture(int id) const {
    const Polygon *polygon = polygons.find(id);
    return polygon ? polygon->texture.getName() : "";
}

void WidgetCanvas::setPolygonResource(int id, const char **resource) {
    if (Polygon *polygon = polygons.find(id))
        polygon->texture.setResource(getGui(), resource);
}

const char **WidgetCanvas::getPolygonResource(int id) const {
    const Polygon *polygon = polygons.find(id);
    return polygon ? polygon->texture.getResource() : nullptr;
}

void WidgetCanvas::clearPolygonPoints(int id) {
    if (Polygon *polygon = polygons.find(id)) {
        polygon->points.clear();
        polygon->texcoords.clear();
    }
}

int WidgetCanvas::getNumPolygonPoints(int id) const {
    const Polygon *polygon = polygons.find(id);
    return polygon ? int(polygon->points.size()) : 0;
}

void WidgetCanvas::removePolygonPoint(int id, int num) {
    if (Polygon *polygon = polygons.find(id)) {
        canvasRemovePoint(polygon->points, num);
        canvasRemovePoint(polygon->texcoords, num);
    }
}

int WidgetCanvas::addPolygonPoint(int id, const vec3 &point) {
    Polygon *polygon = polygons.find(id);
    if (polygon == nullptr)
        return -1;
    polygon->points.push_back(point);
    polygon->texcoords.push_back(vec3(0.0f));
    return int(polygon->points.size()) - 1;
}

vec3 WidgetCanvas::getPolygonPoint(int id, int num) const {
    const Polygon *polygon = polygons.find(id);
    return canvasPoint(polygon ? &polygon->points : nullptr, num);
}

void WidgetCanvas::setPolygonTexCoord(int id, const vec3 &texcoord) {
    Polygon *polygon = polygons.find(id);
    if (polygon && !polygon->texcoords.empty())
        polygon->texcoords.back() = texcoord;
}

vec3 WidgetCanvas::getPolygonTexCoord(int id, int num) const {
    const Polygon *polygon = polygons.find(id);
    return canvasPoint(polygon ? &polygon->texcoords : nullptr, num);
}

/* Hit tests: in increasing id order, an item of an order below the best found so far is not
 * tested, so the greatest order wins, the greater id among equal orders, and the best order
 * starting at 0 leaves negative orders out.
 */

template <class Type, class Test>
int WidgetCanvas::intersect(const Items<Type> &items, int x, int y, Test test) const {
    int best = 0;
    int result = -1;
    const vec3 point(float(x), float(y), 0.0f);
    for (auto it = items.begin(); it != items.end(); ++it) {
        const Type &item = *it->data;
        if (item.order < best)
            continue;
        mat4 to_local;
        inverse(to_local, transform * item.transform);
        if (test(item, to_local * point)) {
            best = item.order;
            result = it->key;
        }
    }
    return result;
}

int WidgetCanvas::getTextIntersection(int x, int y) const {
    return intersect(texts, x, y, [](const Text &text, const vec3 &p) {
        const float dx = p.x - text.position.x, dy = p.y - text.position.y;
        return dx >= 0.0f && dy >= 0.0f && dx < float(text.width) && dy < float(text.height);
    });
}

int WidgetCanvas::getLineIntersection(int x, int y, float distance) const {
    return intersect(lines, x, y, [distance](const Line &line, const vec3 &p) {
        for (size_t i = 1; i < line.points.size(); i++) {
            vec3 closest;
            getClosestPointOnSegment(p, line.points[i - 1], line.points[i], closest);
            if (length(p - closest) < distance)
                return true;
        }
        return false;
    });
}

int WidgetCanvas::getPolygonIntersection(int x, int y) const {
    return intersect(polygons, x, y, [](const Polygon &polygon, const vec3 &p) {
        const std::vector<vec3> &points = polygon.points;
        for (size_t i = 2; i < points.size(); i++) {
            if (pointTriangleInside(p, points[0], points[i - 1], points[i]))
                return true;
        }
        return false;
    });
}

/* The mouse and the layout: a canvas measures only what was set.
 */

void WidgetCanvas::updateMouse(int x, int y) {
    update_clickable(x, y);
}

void WidgetCanvas::arrange() {
    resize(getRequestedWidth(), getRequestedHeight());
}

void WidgetCanvas::expand(int width, int height) {
    if ((getFlags() & GUI_ALIGN_OVERLAP) || !(getFlags() & GUI_ALIGN_EXPAND))
        return;
    resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
}

/* Drawing.
 */

template <class List>
void WidgetCanvas::gather(List &list) const {
    for (auto it = texts.begin(); it != texts.end(); ++it)
        list.append({it->data->order, KIND_TEXT, it->data.get()});
    for (auto it = lines.begin(); it != lines.end(); ++it)
        list.append({it->data->order, KIND_LINE, it->data.get()});
    for (auto it = polygons.begin(); it != polygons.end(); ++it)
        list.append({it->data->order, KIND_POLYGON, it->data.get()});
    quickSort(list.get(), list.size(), [](const DrawItem &a, const DrawItem &b) {
        return a.order < b.order ? 1 : (a.order > b.order ? -1 : 0);
    });
}

void WidgetCanvas::render() {
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    Font *font = getFont();
    if (font) {
        font->setOutline(getFontOutline());
        font->setHSpacing(getFontHSpacing());
        font->setVSpacing(getFontVSpacing());
    }
    VectorStack<DrawItem, 1024> list;
    gather(list);
    const vec4 tint = get_color(1);
    if (color.w > CANVAS_ALPHA_MIN) {
        beginTriangles(nullptr);
        renderQuad(0, 0, getWidth(), getHeight(), color * tint);
        endTriangles();
    }
    for (int i = 0; i < list.size();) {
        switch (list[i].kind) {
        case KIND_TEXT:
            if (font)
                render_text(static_cast<const Text &>(*list[i].item), tint);
            i++;
            break;
        case KIND_LINE:
            i = render_lines(list, i, tint);
            break;
        default:
            i = render_polygons(list, i, tint);
            break;
        }
    }
    popTransform();
    Widget::render();
}

void WidgetCanvas::render_text(const Text &text, const vec4 &tint) {
    if (text.color.w < CANVAS_ALPHA_MIN || text.text.empty())
        return;
    Font *font = getFont();
    pushTransform();
    mulTransform(transform * text.transform);
    font->setOutline(text.outline);
    font->setColor(text.color * tint);
    font->render(canvasPixel(text.position.x), canvasPixel(text.position.y), text.size,
                 text.text.get());
    popTransform();
}

// Lines after the first join its run while their transform equals its own; each still has a
// batch of its own, and a line of fewer than two points among them is passed over.
template <class List>
int WidgetCanvas::render_lines(const List &list, int i, const vec4 &tint) {
    const Line &first = static_cast<const Line &>(*list[i++].item);
    if (first.color.w < CANVAS_ALPHA_MIN || first.points.size() < 2)
        return i;
    pushTransform();
    mulTransform(transform * first.transform);
    beginLines();
    renderLineStrip(first.points.data(), int(first.points.size()), first.color * tint);
    for (; i < list.size() && list[i].kind == KIND_LINE; i++) {
        const Line &line = static_cast<const Line &>(*list[i].item);
        if (line.points.size() < 2)
            continue;
        if (line.transform != first.transform)
            break;
        endLines();
        beginLines();
        renderLineStrip(line.points.data(), int(line.points.size()), line.color * tint);
    }
    endLines();
    popTransform();
    return i;
}

// Polygons after the first join its batch while they share its own texture (or both have
// none), wrap mode, blend pair and transform, each in its own colour whatever its alpha.
template <class List>
int WidgetCanvas::render_polygons(const List &list, int i, const vec4 &tint) {
    const Polygon &first = static_cast<const Polygon &>(*list[i++].item);
    if (first.color.w < CANVAS_ALPHA_MIN || first.points.size() < 3)
        return i;
    const TextureImage *own = first.texture.get();
    Texture *bound = own ? first.texture.getTexture() : texture.getTexture();
    if (bound)
        WidgetTexture::setWrap(bound, first.wrap_repeat);
    pushTransform();
    mulTransform(transform * first.transform);
    setBlendFunc(first.blend_src, first.blend_dest);
    beginTriangles(bound);
    renderFan(first.points.data(), first.texcoords.data(), int(first.points.size()),
              first.color * tint);
    for (; i < list.size() && list[i].kind == KIND_POLYGON; i++) {
        const Polygon &polygon = static_cast<const Polygon &>(*list[i].item);
        if (polygon.points.size() < 3)
            continue;
        if (polygon.texture.get() != own || polygon.wrap_repeat != first.wrap_repeat ||
            polygon.blend_src != first.blend_src || polygon.blend_dest != first.blend_dest ||
            polygon.transform != first.transform)
            break;
        renderFan(polygon.points.data(), polygon.texcoords.data(), int(polygon.points.size()),
                  polygon.color * tint);
    }
    endTriangles();
    popTransform();
    return i;
}
