/*
 * Keeps texts, lines and polygons under integer ids, draws them by order and finds the one under a
 * point. The three lists share one id counter and stay sorted by id, which makes lookup a binary
 * search. For drawing, gather collects pointers to the items into one list sorted by order; render
 * walks it, and the line and polygon steps consume runs of neighbours that share their state. Hit
 * tests work on the id lists directly, taking the point back through the same transforms that
 * drawing applies.
 */
#include "gui/WidgetCanvas.h"

#include "corelib/Clamp.h"
#include "corelib/Log.h"
#include "corelib/VectorStack.h"
#include "gui/Font.h"
#include "gui/Gui.h"
#include "image/Image.h"
#include "math/Intersection.h"
#include "math/QuickSort.h"
#include "render/resources/TextureImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The background needs more alpha than this to be drawn; a text, or the first item of a line or
// polygon run, is skipped below it.
constexpr float CANVAS_ALPHA_MIN = 1e-6f;

// What the colour getters give for an id of no item.
const vec4 CANVAS_WHITE(1.0f, 1.0f, 1.0f, 1.0f);

// A field of point num of a list, or the zero vector for an index of no point.
template <class Point, class Field>
vec3 canvasPoint(const std::vector<Point> *points, int num, Field field) {
    // A null list stands for an unknown id, so the point getters need no check of their own. The
    // index is tested for being negative before it is cast to the unsigned size_t.
    return points && num >= 0 && num < int(points->size()) ? field((*points)[size_t(num)])
                                                           : vec3(0.0f);
}

// A text position's integer part, toward zero. It stays within 2^24 pixels, where a float
// still holds every whole pixel, so that the font's pen cannot overflow an int; NaN is 0.
int canvasPixel(float value) {
    constexpr float limit = 16777216.0f;
    // NaN is sorted out first because casting it to int is undefined. The cast drops the fraction:
    // 3.7 gives 3 and -3.7 gives -3.
    return std::isnan(value) ? 0 : int(clampRange(value, -limit, limit));
}

// Transforms within 1e-6 in every element are the same; most are the very same bits.
bool canvasSameTransform(const mat4 &a, const mat4 &b) {
    // The byte comparison is the quick way out; equal matrices whose bits differ, as with 0 and
    // -0, are left to the operator.
    return std::memcmp(a.mat, b.mat, sizeof(a.mat)) == 0 || a == b;
}

// Removes point num of a list; an index of no point changes nothing.
template <class Point>
void canvasRemovePoint(std::vector<Point> &points, int num) {
    if (num >= 0 && num < int(points.size()))
        points.erase(points.begin() + num);
}

} // namespace

/* The items of one kind.
 */

template <class Type>
auto WidgetCanvas::Items<Type>::locate(int id) const {
    // Needs the list sorted by id. The return type is deduced, so this definition has to stand
    // before the methods that call it.
    auto found = std::lower_bound(
        items.begin(), items.end(), id,
        [](const std::unique_ptr<Type> &item, int key) { return item->id < key; });
    // lower_bound stops at the first id not below the one sought: among 0, 2, 5 a search for 3
    // stops at 5, and the comparison turns that into "not found".
    return found != items.end() && (*found)->id == id ? found : items.end();
}

template <class Type>
Type *WidgetCanvas::Items<Type>::find(int id) const {
    auto found = locate(id);
    return found != items.end() ? found->get() : nullptr;
}

// Ids only grow until a clear, so a new item goes last.
template <class Type>
Type &WidgetCanvas::Items<Type>::add(int id, int order) {
    // Items are allocated one by one, so their addresses hold when the vector grows. Appending
    // keeps the list sorted only as long as the id passed is greater than those already in it.
    items.push_back(std::make_unique<Type>());
    Type &item = *items.back();
    item.id = id;
    item.order = order;
    return item;
}

template <class Type>
void WidgetCanvas::Items<Type>::remove(int id) {
    auto found = locate(id);
    // Erasing closes the gap without disturbing the id order, and an unknown id changes nothing.
    if (found != items.end())
        items.erase(found);
}

WidgetCanvas::WidgetCanvas(Gui *gui) : Widget(WIDGET_CANVAS, gui) {}

// The items' textures go back to the cache with the items.
WidgetCanvas::~WidgetCanvas() = default;

// Ids increase with every item made until a clear: the last of the int range is the end.
int WidgetCanvas::next_id(const char *function) {
    // Tested before the increment, which would otherwise overflow. The greatest id handed out is
    // INT_MAX - 1, and the add methods pass the -1 on to their caller without making an item. The
    // counter serves all three kinds, so a text and a line do not share an id.
    if (counter == INT_MAX) {
        Log::error("WidgetCanvas::%s(): too many items\n", function);
        return -1;
    }
    return counter++;
}

/* The canvas.
 */

void WidgetCanvas::setImage(const Image &image) {
    // The canvas's own texture is what polygons without a texture of their own are drawn with.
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
    // Restarting at 0 is possible only because the three lists have just been emptied. Ids the
    // caller kept from before may name new items afterwards.
    counter = 0;
}

/* Texts.
 */

int WidgetCanvas::addText(int order) {
    const int id = next_id("addText");
    // The text takes the widget's font size at this moment as its own; setTextSize changes it
    // later.
    if (id >= 0)
        texts.add(id, order).size = short(getFontSize());
    return id;
}

void WidgetCanvas::removeText(int id) {
    texts.remove(id);
}

int WidgetCanvas::isText(int id) const {
    return texts.find(id) != nullptr;
}

// Refreshes the stored size that the getters and the text hit test use, so it has to run after a
// change of string or size. Without a font the size is 0 x 0, and such a text cannot be hit.
void WidgetCanvas::measure(Text &text) const {
    text.width = text.height = 0;
    if (Font *font = getFont())
        font->getSize(text.size, text.text.get(), text.width, text.height);
}

void WidgetCanvas::setTextOrder(int id, int order) {
    // The item keeps its place in the list, which is sorted by id; the new order counts from the
    // next gather or hit test, since both read it from the item.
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
    // No new measuring here: the outline is not among the values the size is computed from.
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
    // The pointer leads into the item's own string, so it must not be kept beyond a change or the
    // removal of the text.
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
    const int id = next_id("addLine");
    // The new line has no points yet and draws nothing until it has two.
    if (id >= 0)
        lines.add(id, order);
    return id;
}

void WidgetCanvas::removeLine(int id) {
    lines.remove(id);
}

int WidgetCanvas::isLine(int id) const {
    return lines.find(id) != nullptr;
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
    // The points behind the removed one move down by one, so indices returned earlier by
    // addLinePoint shift with them.
    if (Line *line = lines.find(id))
        canvasRemovePoint(line->points, num);
}

int WidgetCanvas::addLinePoint(int id, const vec3 &point) {
    Line *line = lines.find(id);
    if (line == nullptr)
        return -1;
    line->points.push_back(point);
    // The index of the point just added, counted from 0; -1 above means there is no such line.
    return int(line->points.size()) - 1;
}

vec3 WidgetCanvas::getLinePoint(int id, int num) const {
    const Line *line = lines.find(id);
    // The lambda returns the point itself, as a line's list holds bare positions; polygons use the
    // same helper to pick one field of a corner.
    return canvasPoint(line ? &line->points : nullptr, num, [](const vec3 &p) { return p; });
}

/* Polygons.
 */

int WidgetCanvas::addPolygon(int order) {
    const int id = next_id("addPolygon");
    if (id >= 0)
        polygons.add(id, order);
    return id;
}

void WidgetCanvas::removePolygon(int id) {
    polygons.remove(id);
}

int WidgetCanvas::isPolygon(int id) const {
    return polygons.find(id) != nullptr;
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
    // The pair is part of what decides whether neighbouring polygons can share a batch, so mixing
    // blend modes among neighbours in the drawing order splits batches.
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
    // The method returns a reference, so the image given for an unknown id has to outlive the
    // call; a static one does.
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
    if (Polygon *polygon = polygons.find(id))
        polygon->corners.clear();
}

int WidgetCanvas::getNumPolygonPoints(int id) const {
    const Polygon *polygon = polygons.find(id);
    return polygon ? int(polygon->corners.size()) : 0;
}

void WidgetCanvas::removePolygonPoint(int id, int num) {
    if (Polygon *polygon = polygons.find(id))
        canvasRemovePoint(polygon->corners, num);
}

int WidgetCanvas::addPolygonPoint(int id, const vec3 &point) {
    Polygon *polygon = polygons.find(id);
    if (polygon == nullptr)
        return -1;
    // A corner starts with a zero texture coordinate, to be filled in by setPolygonTexCoord.
    polygon->corners.push_back({point, vec3(0.0f)});
    return int(polygon->corners.size()) - 1;
}

vec3 WidgetCanvas::getPolygonPoint(int id, int num) const {
    const Polygon *polygon = polygons.find(id);
    return canvasPoint(polygon ? &polygon->corners : nullptr, num,
                       [](const GuiCorner &corner) { return corner.point; });
}

void WidgetCanvas::setPolygonTexCoord(int id, const vec3 &texcoord) {
    Polygon *polygon = polygons.find(id);
    // The coordinate goes to the corner added last, so callers add a point first and then set its
    // coordinate. The test for corners is needed because back() on an empty vector is undefined.
    if (polygon && !polygon->corners.empty())
        polygon->corners.back().texcoord = texcoord;
}

vec3 WidgetCanvas::getPolygonTexCoord(int id, int num) const {
    const Polygon *polygon = polygons.find(id);
    return canvasPoint(polygon ? &polygon->corners : nullptr, num,
                       [](const GuiCorner &corner) { return corner.texcoord; });
}

/* Hit tests: in increasing id order, an item of an order below the best found so far is not
 * tested, so the greatest order wins, the greater id among equal orders, and the best order
 * starting at 0 leaves negative orders out.
 */

template <class Type, class Test>
int WidgetCanvas::intersect(const Items<Type> &items, int x, int y, Test test) const {
    // With ids 0, 1, 2, 3 of orders 0, 2, 2, 1 all under the point, best goes 0, 2, 2, item 3 is
    // passed over, and the result is 2. When nothing is hit the result stays -1.
    int best = 0;
    int result = -1;
    const vec3 point(float(x), float(y), 0.0f);
    for (const auto &held : items) {
        const Type &item = *held;
        // Placed before the matrix inverse, so an item that cannot win costs no more than this
        // comparison.
        if (item.order < best)
            continue;
        mat4 to_local;
        // The item's points are drawn through transform * item.transform, so the inverse brings
        // the tested point into their space. The widget's position is not part of this product: x
        // and y count from the canvas's corner. Colour plays no part, so a fully transparent item
        // can be hit.
        inverse(to_local, transform * item.transform);
        if (test(item, to_local * point)) {
            best = item.order;
            result = item.id;
        }
    }
    return result;
}

int WidgetCanvas::getTextIntersection(int x, int y) const {
    return intersect(texts, x, y, [](const Text &text, const vec3 &p) {
        const float dx = p.x - text.position.x, dy = p.y - text.position.y;
        // The left and top edges belong to the text, the right and bottom ones do not: a width of
        // 10 covers offsets from 0 up to but not including 10.
        return dx >= 0.0f && dy >= 0.0f && dx < float(text.width) && dy < float(text.height);
    });
}

int WidgetCanvas::getLineIntersection(int x, int y, float distance) const {
    return intersect(lines, x, y, [distance](const Line &line, const vec3 &p) {
        // Starts at the second point, so a line of fewer than two has no segment to test.
        for (size_t i = 1; i < line.points.size(); i++) {
            vec3 closest;
            getClosestPointOnSegment(p, line.points[i - 1], line.points[i], closest);
            // The distance is measured in the line's own space: under a transform that scales by
            // 2, a distance of 4 reaches 8 units on the canvas. The comparison is strict, so a
            // distance of 0 hits nothing.
            if (length(p - closest) < distance)
                return true;
        }
        return false;
    });
}

int WidgetCanvas::getPolygonIntersection(int x, int y) const {
    return intersect(polygons, x, y, [](const Polygon &polygon, const vec3 &p) {
        const std::vector<GuiCorner> &corners = polygon.corners;
        // The polygon is tested as a fan around corner 0: five corners give the triangles 0 1 2, 0
        // 2 3 and 0 3 4. Fewer than three corners give none.
        for (size_t i = 2; i < corners.size(); i++) {
            if (pointTriangleInside(p, corners[0].point, corners[i - 1].point, corners[i].point))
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
    // The items do not enter into the size, so content may reach beyond the box the layout sees.
    resize(getRequestedWidth(), getRequestedHeight());
}

void WidgetCanvas::expand(int width, int height) {
    if ((getFlags() & GUI_ALIGN_OVERLAP) || !(getFlags() & GUI_ALIGN_EXPAND))
        return;
    // Each side is the larger of what it was and what is offered, so expanding cannot shrink the
    // canvas.
    resize(std::max(getArrangedWidth(), width), std::max(getArrangedHeight(), height));
}

/* Drawing.
 */

template <class List>
void WidgetCanvas::gather(List &list) const {
    // Sized for the three lists together, since the loops below write through a bare pointer
    // without checking for room. The entries point at the items themselves and hold only while no
    // item is removed.
    list.resize(texts.getNum() + lines.getNum() + polygons.getNum());
    DrawItem *out = list.get();
    for (const auto &text : texts)
        *out++ = {text->order, KIND_TEXT, text.get()};
    for (const auto &line : lines)
        *out++ = {line->order, KIND_LINE, line.get()};
    for (const auto &polygon : polygons)
        *out++ = {polygon->order, KIND_POLYGON, polygon.get()};
    // Orders are compared rather than subtracted, as the difference of two far apart ints could
    // overflow. Equal orders compare as 0, whatever the kind or id.
    quickSort(list.get(), list.size(), [](const DrawItem &a, const DrawItem &b) {
        return a.order < b.order ? 1 : (a.order > b.order ? -1 : 0);
    });
}

void WidgetCanvas::render() {
    pushTransform();
    translateTransform(getPositionX(), getPositionY());
    Font *font = getFont();
    // The spacing set here serves the texts that follow; the outline is replaced by each text's
    // own in render_text.
    if (font) {
        font->setOutline(getFontOutline());
        font->setHSpacing(getFontHSpacing());
        font->setVSpacing(getFontVSpacing());
    }
    VectorStack<DrawItem, 1024> list;
    gather(list);
    const vec4 tint = get_color(1);
    // Whatever the widget drawn before left in force (a multiplying sprite layer) is not the
    // canvas's: its background, texts and lines blend by their alpha.
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    // Drawn before the items, and under the widget's position alone: the canvas transform is
    // applied later, item by item.
    if (color.w > CANVAS_ALPHA_MIN) {
        beginTriangles(nullptr);
        renderQuad(0, 0, getWidth(), getHeight(), color * tint);
        endTriangles();
    }
    // The loop header has no increment because a run can take up several entries. The line and
    // polygon steps return the index after what they consumed, which is at least one further on,
    // so the loop comes to its end.
    for (int i = 0; i < list.size();) {
        switch (list[i].kind) {
        case KIND_TEXT:
            // Without a font the text is still stepped over; render_text relies on this test and
            // uses the font unchecked.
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
    // Multiplies onto the translation render has set up, so the text's transform applies first,
    // then the canvas's, then the widget's position.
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
    // The index has already moved past this line, so returning it skips just the one. The alpha
    // test is for the first line only; those that join its run are not tested.
    if (first.color.w < CANVAS_ALPHA_MIN || first.points.size() < 2)
        return i;
    pushTransform();
    mulTransform(transform * first.transform);
    beginLines();
    renderLineStrip(first.points.data(), int(first.points.size()), first.color * tint);
    for (; i < list.size() && list[i].kind == KIND_LINE; i++) {
        const Line &line = static_cast<const Line &>(*list[i].item);
        // Passed over before the transforms are compared, so a line with nothing to draw does not
        // end the run.
        if (line.points.size() < 2)
            continue;
        // The index stays on the differing line, which then becomes the first of the next run.
        if (!canvasSameTransform(line.transform, first.transform))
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
    if (first.color.w < CANVAS_ALPHA_MIN || first.corners.size() < 3)
        return i;
    const TextureImage *own = first.texture.get();
    // A polygon without its own texture falls back to the canvas's, and that may be null as well.
    Texture *bound = own ? first.texture.getTexture() : texture.getTexture();
    // The wrap mode is set on the texture, not passed with the triangles, so it has to be in place
    // before the batch and one batch can hold only one mode.
    if (bound)
        WidgetTexture::setWrap(bound, first.wrap_repeat);
    pushTransform();
    mulTransform(transform * first.transform);
    setBlendFunc(first.blend_src, first.blend_dest);
    beginTriangles(bound);
    renderFan(first.corners.data(), int(first.corners.size()), first.color * tint);
    for (; i < list.size() && list[i].kind == KIND_POLYGON; i++) {
        // Sorted by order, the polygons come from anywhere in memory: the records of those a
        // few places ahead, then the corners of those whose records have come, are asked for
        // early. (In a function of their own, the compiler takes prefetches for no work.)
        constexpr int RECORDS_AHEAD = 8, CORNERS_AHEAD = 4;
        // The bound is checked before the entry is read, and the kind before its item is treated
        // as a Polygon.
        if (i + RECORDS_AHEAD < list.size() && list[i + RECORDS_AHEAD].kind == KIND_POLYGON) {
            const char *record = reinterpret_cast<const char *>(list[i + RECORDS_AHEAD].item);
            // One prefetch for every 64 bytes, the usual cache line, covers the whole record.
            for (size_t line = 0; line < sizeof(Polygon); line += 64)
                __builtin_prefetch(record + line);
        }
        // Finding the corners means reading the record, which was asked for four steps earlier,
        // when this entry was eight ahead. The prefetch itself is a hint and does not fault on the
        // null data() of an empty list.
        if (i + CORNERS_AHEAD < list.size() && list[i + CORNERS_AHEAD].kind == KIND_POLYGON)
            __builtin_prefetch(
                static_cast<const Polygon *>(list[i + CORNERS_AHEAD].item)->corners.data());
        const Polygon &polygon = static_cast<const Polygon &>(*list[i].item);
        // Skipped ahead of the state comparison, so an unfinished polygon with another texture
        // does not split the batch.
        if (polygon.corners.size() < 3)
            continue;
        // Own textures are compared, not the bound ones. Neighbours with textures A, A, B make two
        // batches, the second started by the next call from render.
        if (polygon.texture.get() != own || polygon.wrap_repeat != first.wrap_repeat ||
            polygon.blend_src != first.blend_src || polygon.blend_dest != first.blend_dest ||
            !canvasSameTransform(polygon.transform, first.transform))
            break;
        renderFan(polygon.corners.data(), int(polygon.corners.size()), polygon.color * tint);
    }
    endTriangles();
    popTransform();
    // Texts and lines do not set a blend mode themselves, so the one render chose at its start has
    // to be back in force before the next item.
    setBlendFunc(GUI_BLEND_SRC_ALPHA, GUI_BLEND_ONE_MINUS_SRC_ALPHA);
    return i;
}
