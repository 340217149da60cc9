/* WidgetCanvas: a retained drawing surface of texts, poly-lines and filled polygons.
 *
 * Scripts add items, edit them through integer ids and ask which item lies under a point.
 * Every item has its colour, its 4 x 4 transform (applied after the canvas's own) and its
 * drawing order; a polygon also has a texture (else the canvas's, else none), a wrap mode and
 * a blend pair, and a texture coordinate per point. One counter numbers the items of all three
 * kinds, so an id names one item of one kind; clearItems empties the canvas and starts the
 * counter at 0 again. A canvas has no size of its own: it measures what was set, or what an expanding
 * place in the flow gives it.
 *
 * Drawing: the background rectangle when the canvas colour has alpha, then the items by
 * increasing order. Items of equal order come in the order the sort leaves them, from texts,
 * lines and polygons gathered in that order, each kind by id. Neighbouring lines of one
 * transform share a transform push; neighbouring polygons of one own texture, wrap mode, blend
 * pair and transform share one triangle batch, each in its own colour, and an item of too few
 * points among them is passed over. Polygons blend by their own pair; the background, texts
 * and lines by their alpha, whatever the widget drawn before left in force. A polygon's wrap mode is written into its texture's
 * flags, which a file's texture shares with every other user of that file.
 *
 * Hit tests bring the point into each item's space through the inverse of the canvas and item
 * transforms and answer the id of the item hit with the greatest order, the greater id among
 * equal orders, -1 for none; items of negative order are drawn but never found. A text is hit
 * inside its measured box from its position, a line closer than a distance to one of its
 * segments, a polygon inside one of the fan triangles from its first point.
 *
 * Setting an image on a polygon that holds a texture writes the image into that texture,
 * whatever it came from: a file's texture then shows the image to every holder of that file.
 *
 * Rules of use:
 * - The 8-bit and 16-bit fields keep the low bits of what is set and read back sign-extended.
 * - An id or a point index that names nothing is ignored by setters and gives the default
 *   (0, an empty text, white, the identity, the zero vector, an empty image, -1) from getters.
 * - Ids run up to the int range between clears: an add past it reports an error and gives -1.
 * - Texts are measured with the widget's font when their text or their size is set.
 * - Main thread only.
 */

#pragma once

#include "corelib/String.h"
#include "gui/Gui.h"
#include "gui/WidgetTexture.h"
#include "math/Mat4.h"
#include "math/MathConstants.h"

#include <memory>
#include <vector>

class Image;

class WidgetCanvas : public Widget {
public:
    explicit WidgetCanvas(Gui *gui);
    ~WidgetCanvas() override;

    /* The canvas: its texture (the default of polygons without one), background colour and
     * transform.
     */
    void setImage(const Image &image);
    const Image &getImage() const { return texture.getImage(); }
    void setTexture(const char *name);
    const char *getTexture() const { return texture.getName(); }
    void setResource(const char **resource);
    const char **getResource() const { return texture.getResource(); }
    void setColor(const vec4 &value) { color = value; }
    const vec4 &getColor() const { return color; }
    void setTransform(const mat4 &value) { transform = value; }
    const mat4 &getTransform() const { return transform; }
    // Every item goes, polygon textures with them; the next id is 0 again. (Widget::clear
    // releases device resources when the device is lost and keeps the items.)
    void clearItems();

    /* Texts.
     */
    int addText(int order = 0);
    void removeText(int id);
    int getNumTexts() const { return texts.getNum(); }
    // The id at place num in the order of creation, -1 for none.
    int getText(int num) const { return texts.getId(num); }
    int getTextIntersection(int x, int y) const;
    // Whether the id names a text (a line, a polygon) of the canvas.
    int isText(int id) const;
    void setTextOrder(int id, int order);
    int getTextOrder(int id) const;
    // Measures the text again.
    void setTextSize(int id, int size);
    int getTextSize(int id) const;
    void setTextColor(int id, const vec4 &color);
    vec4 getTextColor(int id) const;
    void setTextOutline(int id, int outline);
    int getTextOutline(int id) const;
    void setTextPosition(int id, const vec3 &position);
    vec3 getTextPosition(int id) const;
    void setTextTransform(int id, const mat4 &transform);
    mat4 getTextTransform(int id) const;
    // Measures the text again.
    void setTextText(int id, const char *str);
    const char *getTextText(int id) const;
    int getTextWidth(int id) const;
    int getTextHeight(int id) const;

    /* Lines.
     */
    int addLine(int order = 0);
    void removeLine(int id);
    int getNumLines() const { return lines.getNum(); }
    int getLine(int num) const { return lines.getId(num); }
    int isLine(int id) const;
    // The line passing closer than distance to the point.
    int getLineIntersection(int x, int y, float distance) const;
    void setLineOrder(int id, int order);
    int getLineOrder(int id) const;
    void setLineColor(int id, const vec4 &color);
    vec4 getLineColor(int id) const;
    void setLineTransform(int id, const mat4 &transform);
    mat4 getLineTransform(int id) const;
    void clearLinePoints(int id);
    int getNumLinePoints(int id) const;
    void removeLinePoint(int id, int num);
    // The point's index, -1 without the line.
    int addLinePoint(int id, const vec3 &point);
    vec3 getLinePoint(int id, int num) const;

    /* Polygons.
     */
    int addPolygon(int order = 0);
    void removePolygon(int id);
    int getNumPolygons() const { return polygons.getNum(); }
    int getPolygon(int num) const { return polygons.getId(num); }
    int isPolygon(int id) const;
    int getPolygonIntersection(int x, int y) const;
    void setPolygonOrder(int id, int order);
    int getPolygonOrder(int id) const;
    void setPolygonColor(int id, const vec4 &color);
    vec4 getPolygonColor(int id) const;
    void setPolygonTransform(int id, const mat4 &transform);
    mat4 getPolygonTransform(int id) const;
    void setPolygonWrapRepeat(int id, int repeat);
    int getPolygonWrapRepeat(int id) const;
    void setPolygonBlendFunc(int id, int src, int dest);
    int getPolygonBlendSrcFunc(int id) const;
    int getPolygonBlendDestFunc(int id) const;
    // Into the texture the polygon holds (see above), else a texture of its own.
    void setPolygonImage(int id, const Image &image);
    const Image &getPolygonImage(int id) const;
    void setPolygonTexture(int id, const char *name);
    const char *getPolygonTexture(int id) const;
    void setPolygonResource(int id, const char **resource);
    const char **getPolygonResource(int id) const;
    // No points and no texture coordinates.
    void clearPolygonPoints(int id);
    int getNumPolygonPoints(int id) const;
    void removePolygonPoint(int id, int num);
    // Appends the point with the texture coordinate (0, 0, 0); the point's index, -1 without
    // the polygon.
    int addPolygonPoint(int id, const vec3 &point);
    vec3 getPolygonPoint(int id, int num) const;
    // The texture coordinate of the last point; nothing without points.
    void setPolygonTexCoord(int id, const vec3 &texcoord);
    vec3 getPolygonTexCoord(int id, int num) const;

    void updateMouse(int x, int y) override;
    void arrange() override;
    void expand(int width, int height) override;
    using Widget::render;
    void render() override;

private:
    enum Kind {
        KIND_TEXT,
        KIND_LINE,
        KIND_POLYGON,
    };

    struct Item {
        vec4 color = vec4(1.0f, 1.0f, 1.0f, 1.0f);
        mat4 transform = mat4_identity;
        int order = 0;
        int id = 0;
    };

    struct Text : Item {
        vec3 position = vec3(0.0f);
        short size = 0;
        signed char outline = 0;
        int width = 0;
        int height = 0;
        String text;
    };

    struct Line : Item {
        std::vector<vec3> points;
    };

    // What drawing reads comes first.
    struct Polygon : Item {
        signed char wrap_repeat = 0;
        signed char blend_src = GUI_BLEND_SRC_ALPHA;
        signed char blend_dest = GUI_BLEND_ONE_MINUS_SRC_ALPHA;
        std::vector<GuiCorner> corners;
        WidgetTexture texture;
    };

    // The items of one kind in the order of creation, which is increasing id order: found by
    // id with a binary search.
    template <class Type>
    class Items {
    public:
        Type *find(int id) const;
        Type &add(int id, int order);
        void remove(int id);
        void clear() { items.clear(); }
        int getNum() const { return int(items.size()); }
        int getId(int num) const {
            return num >= 0 && num < int(items.size()) ? items[size_t(num)]->id : -1;
        }
        auto begin() const { return items.begin(); }
        auto end() const { return items.end(); }

    private:
        // The place of the item of the id, or the end.
        auto locate(int id) const;

        std::vector<std::unique_ptr<Type>> items;
    };

    // One entry of the draw list: the item, its kind and its order, the sort's key.
    struct DrawItem {
        int order;
        int kind;
        Item *item;
    };

    // The next id, -1 (reported) when the ids of the int range are used up.
    int next_id(const char *function);
    // The hit test of one kind: the id of the item whose test holds for the point brought
    // into its space.
    template <class Type, class Test>
    int intersect(const Items<Type> &items, int x, int y, Test test) const;
    // A field of an item (of the kind or of every item), or the default for an id of no item.
    template <class Type, class Owner, class Field, class Value>
    static Value read(const Items<Type> &items, int id, Field Owner::*field, Value fallback) {
        const Type *found = items.find(id);
        return found ? Value(found->*field) : fallback;
    }
    // Stores (converted to the field's type) into an existing item only.
    template <class Type, class Owner, class Field, class Given>
    static void write(Items<Type> &items, int id, Field Owner::*field, const Given &value) {
        if (Type *found = items.find(id))
            found->*field = Field(value);
    }
    void measure(Text &text) const;
    // The texts, lines and polygons in drawing order.
    template <class List>
    void gather(List &list) const;
    void render_text(const Text &text, const vec4 &tint);
    // The run of lines from list[i] on; the place after it.
    template <class List>
    int render_lines(const List &list, int i, const vec4 &tint);
    template <class List>
    int render_polygons(const List &list, int i, const vec4 &tint);

    WidgetTexture texture;
    vec4 color = vec4(0.0f);
    mat4 transform = mat4_identity;
    int counter = 0;
    Items<Text> texts;
    Items<Line> lines;
    Items<Polygon> polygons;
};
