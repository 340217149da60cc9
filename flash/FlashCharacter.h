/* FlashCharacter: the base of every character of a movie's dictionary (fonts, texts, shapes,
 * morph shapes, buttons, bitmaps, sprites), and the drawing services characters reach through
 * their movie.
 *
 * Every engine frame a sprite walks its instances three times, passing each one's character
 * the instance path that names ActionScript objects (the ids of the instances from the root
 * down): the input pass (update), the time pass (advance) and the drawing pass (render).
 * Characters override what they take part in; the base does nothing, hits nothing and has
 * empty bounds.
 *
 * Rules of use:
 * - A character enters its movie's dictionary when it is made; the dictionary owns it. When
 *   its id is taken already it stays out of the dictionary and its maker deletes it.
 * - The movie the character draws with is the one that asked for it last (an imported
 *   character draws with the importing movie's state).
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/Flash.h"
#include "flash/FlashParser.h"
#include "flash/FlashTessellator.h"

class Flash;
class FlashInstance;

class FlashCharacter {
public:
    enum {
        TYPE_FONT = 0,
        TYPE_TEXT,
        TYPE_EDIT,
        TYPE_SHAPE,
        TYPE_MORPH,
        TYPE_BUTTON,
        TYPE_BITMAP,
        TYPE_SPRITE,
    };

    FlashCharacter(int type, Flash *movie, int id);
    // Reads the id (U16).
    FlashCharacter(int type, Flash *movie, FlashParser &parser);
    virtual ~FlashCharacter() = default;
    FlashCharacter(const FlashCharacter &) = delete;
    FlashCharacter &operator=(const FlashCharacter &) = delete;

    virtual void update(Vector<int> &path, FlashInstance *instance);
    virtual void advance(Vector<int> &path, FlashInstance *instance, float step);
    // With the scaling grid of the parent sprite; the base ignores it.
    virtual void render(Vector<int> &path, FlashInstance *instance, const FlashRect &grid);
    virtual void render(Vector<int> &path, FlashInstance *instance);
    // x and y in twips, in the parent's space.
    virtual int hitTest(FlashInstance *instance, int x, int y);
    virtual void getBounds(FlashRect &bounds, FlashInstance *instance);
    // A copy under a new id, entered into the dictionary; null for characters that do not copy.
    virtual FlashCharacter *clone(int id);

    int getType() const { return type; }
    Flash *getMovie() const { return movie; }
    void setMovie(Flash *owner) { movie = owner; }
    int getID() const { return id; }
    // Whether the dictionary took the character under its id.
    int isDefined() const { return defined; }
    // Characters that scripts made go when the clip using them is removed.
    int isRuntime() const { return runtime; }
    void setRuntime(int made) { runtime = made; }

protected:
    // The movie's drawing services.
    void pushMatrix();
    void popMatrix();
    void mulMatrix(const mat4 &m);
    void translateMatrix(float x, float y);
    const mat4 &getMatrix() const;
    int getThreshold() const;
    void pushColor();
    void popColor();
    void mulColor(const FlashCXForm &c);
    const FlashCXForm &getColor() const;
    void beginMask();
    void endMask();
    void beginMaskWrite();
    void beginMaskTest();
    void flush();
    // The instance's matrix and colour transform pushed onto the movie's stacks: the curve
    // tolerance under them. popInstance takes both off again.
    int pushInstance(const FlashInstance *instance);
    void popInstance();
    // The edges of the movie's tessellator as one-pixel lines in the colour, when it has any.
    void renderTessellatorLines(const FlashColor &color);
    // For each fill style in order, each non-empty batch of the movie's tessellator of its
    // index: draw(style, batch) binds and adds it (false for a style that draws nothing), and
    // a drawn batch is followed by the check that flushes a full vertex buffer.
    template <class Style, class Draw>
    void renderTessellatorFills(const Vector<Style> &styles, Draw &&draw);

private:
    int type;
    Flash *movie;
    int id;
    int defined;
    int runtime = 0;
};

template <class Style, class Draw>
void FlashCharacter::renderTessellatorFills(const Vector<Style> &styles, Draw &&draw) {
    FlashTessellator *tessellator = movie->getTessellator();
    for (int i = 0; i < styles.size(); i++) {
        for (int b = 0; b < tessellator->getNumBatches(); b++) {
            const FlashFillBatch &batch = tessellator->getBatch(b);
            if (batch.fill == i && batch.indices.size() != 0 && draw(styles[i], batch))
                movie->checkTriangles();
        }
    }
}
