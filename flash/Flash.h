/* Flash: one loaded SWF movie and the player that runs it.
 *
 * A movie holds the header values, the dictionary of characters read from the file (the root
 * sprite of id 0 holds the movie's own frames), the ActionScript machinery (interpreter, root
 * clip object, _global object), the registry that gives every placed instance, by its instance
 * path, one ActionScript object, imported and exported assets, and the drawing state of a
 * render: a matrix stack (twips of the character drawn to screen twips), a colour-transform
 * stack and the clip rectangle of the mask being drawn.
 *
 * The class is abstract: its last eight virtual operations (create to begin_mask_test) are
 * the renderer of a graphics back end (NULLFlash, GLFlash), which the render manager makes
 * with the movie's file name.
 *
 * Rules of use:
 * - Main thread only. load clears first; a failed load leaves an empty movie whose queries
 *   answer 0 and whose update and render do nothing.
 * - Every engine frame: update (input pass, then a time pass of at most one frame period),
 *   then render with the mouse position in movie pixels and the GUI's button bits.
 * - clear_resources drops what the renderer made on the device; it is made again on use.
 * - Outside input is bounded: imports nest at most 16 deep and never load a movie that is
 *   being loaded along the chain; font names that would be paths load no device font.
 * - Delete a movie with release: a script that it runs may delete its owner (a button whose
 *   handler deletes the widget).
 * - Scripts may remove what a pass or a run is walking (a clip removing itself in its own
 *   handler). Open a FlashRun around every pass and run; whatever is given to retire while one
 *   is open (contexts, instances, frames, characters) is freed when the outermost one closes.
 */

#pragma once

#include "corelib/Map.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "flash/FlashObject.h"
#include "flash/FlashParser.h"
#include "flash/FlashRef.h"
#include "math/Mat4.h"
#include "math/Vec2.h"

#include <memory>

class Font;
class FlashActionList;
struct FlashFillBatch;
struct FlashGradientRecord;
class FlashCharacter;
class FlashCharacterSprite;
class FlashInstance;
class FlashInterpreter;
class FlashTessellator;
class Image;
class Texture;

class Flash {
public:
    // The deepest chain of imported movies.
    static constexpr int MAX_IMPORT_DEPTH = 16;
    // The most instances a movie's frames may hold in all.
    static constexpr int MAX_INSTANCES = 1 << 22;
    // The most instance paths that get an object: sprites that place themselves more than
    // once would otherwise make objects without end.
    static constexpr int MAX_PATH_OBJECTS = 1 << 13;
    // How often one error is logged while the movie loads, or in one update or render: a list
    // looping over a bad record would otherwise write a line per pass.
    static constexpr int LOG_REPEATS = 256;

    Flash();
    virtual ~Flash();
    Flash(const Flash &) = delete;
    Flash &operator=(const Flash &) = delete;

    int load(const char *name);

    virtual void clear();
    virtual void update(float ifps);
    virtual void clear_resources();
    // x and y: the mouse in movie pixels; buttons: the GUI's mouse button bits.
    virtual void render(int x, int y, int buttons);

    // The renderer of the back end.
    virtual Flash *create() = 0;
    virtual Font *create_font(const char *name) = 0;
    virtual Texture *create_texture(const Image &image) = 0;
    virtual void bind_texture(Texture *texture) = 0;
    virtual void begin_mask() = 0;
    virtual void end_mask() = 0;
    virtual void begin_mask_write() = 0;
    virtual void begin_mask_test() = 0;

    // Queries and controls: 0 or nothing while no movie is loaded.
    int isLoaded() const;
    int getWidth() const;
    int getHeight() const;
    int getNumFrames() const;
    float getFrameRate() const;
    int getVersion() const { return version; }
    int getScriptVersion() const { return script_version; }
    int getLength() const { return length; }
    const FlashRect &getFrameRect() const { return frame_rect; }
    // 1 when the root timeline has frames and went to the frame (clamped), else 0.
    int setFrame(int frame);
    int getFrame() const;
    void play();
    void stop();
    int isPlaying() const;
    int isStopped() const;
    void setFontScale(float scale);
    float getFontScale() const { return font_scale; }
    void setThresholdScale(float scale);
    float getThresholdScale() const { return threshold_scale; }
    const FlashRef<FlashObject> &getMouseObject() const { return mouse_object; }
    void setMouseObject(const FlashRef<FlashObject> &object) { mouse_object = object; }
    int getNumDips() const { return num_dips; }
    int getNumLines() const { return num_lines; }
    int getNumTriangles() const { return num_triangles; }

    // Keys pressed since the last update, for the clips' input step.
    void addKey(int key);
    int getNumKeys() const { return keys.size(); }
    int getKey(int num) const { return keys[num]; }
    // The mouse as the last render saw it (twips).
    int getMouseX() const { return mouse_x; }
    int getMouseY() const { return mouse_y; }
    int getMouseButton() const { return mouse_pressed; }

    // Whether the small bitmaps share one texture (made at load for more than three).
    int hasAtlas() const { return atlas_image != nullptr; }
    // The image of an exported bitmap, read or replaced: 1, or 0 with an error.
    int getBitmapImage(const char *name, Image &image);
    int setBitmapImage(const char *name, const Image &image);

    // Services for characters and objects.
    FlashInterpreter *getInterpreter() const { return interpreter.get(); }
    FlashInstance *getRootInstance() const { return root_instance.get(); }
    FlashCharacterSprite *getRootSprite() const { return root_sprite; }
    const FlashRef<FlashObject> &getRootObject() const { return root_object; }
    const FlashRef<FlashObject> &getGlobalObject() const { return global_object; }
    FlashTessellator *getTessellator() const { return tessellator.get(); }
    int getJPEGTablesSize() const { return jpeg_tables.size(); }
    const unsigned char *getJPEGTables() const { return jpeg_tables.get(); }
    // The font file sans, serif, typewriter or the name in lower case, with "i" and "b";
    // created on first use and cached, also when it cannot be made (null).
    Font *getFont(const char *name, int italic, int bold);
    static StringStack<256> getFontFile(const char *name, int italic, int bold);

    // The dictionary: 1 when the id was free and the character entered, else 0.
    int addCharacter(int id, FlashCharacter *character);
    // In the dictionary, else among the imported characters; the character then draws with
    // this movie.
    FlashCharacter *getCharacter(int id);
    int getFreeCharacterID() const;
    int removeCharacter(FlashCharacter *character);
    int getExportID(const char *name) const;
    // Counts instances copied into the frames: 0 past the movie's limit, after an error.
    int addInstances(int count);

    // The object registry: one object per instance path.
    FlashRef<FlashObject> getObject(FlashInstance *instance);
    FlashRef<FlashObject> getPathObject(const Vector<int> &path, FlashInstance *instance);
    int removeObject(FlashObject *object);

    // Tag handlers of the tag loop.
    int parseJPEGTables(FlashParser &parser, int length);
    int parseExportAssets(FlashParser &parser);
    int addInitActions(FlashParser &parser);
    int parseImportAssets2(FlashParser &parser);

    // The drawing state of a render.
    void pushMatrix();
    void popMatrix();
    void mulMatrix(const mat4 &m);
    void translateMatrix(float x, float y);
    const mat4 &getMatrix() const { return *matrices.last(); }
    void pushColor();
    void popColor();
    void mulColor(const FlashCXForm &c);
    const FlashCXForm &getColor() const { return *colors.last(); }
    // The curve-flattening tolerance of the top matrix, in twips of the character: 1..32768.
    int getThreshold() const;
    const FlashRect &getClipRect() const { return clip_rect; }
    void setClipRect(const FlashRect &rect) { clip_rect = rect; }
    // Draws what is still batched.
    void flush();

    /* Batches of the fixed-function layer (vertices in movie pixels, 16-bit indices). A bind
     * makes its texture current, flushing the open batch when the texture or the batch kind
     * changes; the render calls add to the open batch; the checks flush a batch that holds
     * BATCH_VERTICES or more. Without a texture a bitmap or gradient fill draws white.
     */
    void beginTriangles();
    void beginLines();
    // Clipped fills (0x41, 0x43) clamp their texture and use the atlas when it holds the
    // bitmap; repeating fills (0x40, 0x42) use the bitmap's own texture without clamping.
    void bindBitmap(int id, int type);
    // The ramp of the records, cached by their array; a changing gradient (a morph shape's)
    // rewrites the one reusable texture instead.
    void bindGradient(const Vector<FlashGradientRecord> &records, float focal, int changing,
                      int type);
    void checkTriangles();
    void checkLines();
    // The batch's points (twips) through the top matrix, in the colour through the top
    // colour transform.
    void renderTriangles(const FlashFillBatch &batch, const FlashColor &color);
    // Texture coordinates through the texture matrix times fill (shape twips to the fill's
    // space); tinted by what the colour transform makes of white.
    void renderTexturedTriangles(const FlashFillBatch &batch, const mat4 &fill);
    // Every edge of the tessellator as a line between its two points.
    void renderLines(const FlashTessellator &lines, const FlashColor &color);
    const mat4 &getTextureMatrix() const { return texture_matrix; }
    // The extra texture coordinates p and q: the focus and 1 for radial gradients, else 0.
    const vec2 &getTextureParams() const { return texture_params; }
    // The texture of the open batch (null for none, or where the renderer made none).
    Texture *getCurrentTexture() const { return current_texture; }
    // The 64 x 2 RGBA8 ramp of gradient records (ratios 0..255).
    static void makeGradientImage(const Vector<FlashGradientRecord> &records, Image &image);

    // Runs and passes in progress (see FlashRun), and the things they may still be using.
    void beginRun() { runs++; }
    void endRun();
    int isRunning() const { return runs > 0; }
    // Deleted at once outside runs, else when the outermost run closes.
    template <class Type>
    void retire(Type *pointer);
    // The owner is done with the movie (a widget deleted): deleted at once outside runs; inside
    // one the scripts stop, no new one starts, and the movie is deleted when the outermost run
    // closes, with nothing after.
    void release();
    int isReleased() const { return released; }

    // Whether a pass may walk one level deeper; reports the first refusal of the movie.
    int canDescend(int depth, const char *function);
    // Whether a walk may visit one more sprite: the walks of one update or render visit at
    // most MAX_PATH_OBJECTS in all; reports the first refusal of the movie.
    int canVisit(const char *function);

    // A batch is flushed by the checks once it holds this many vertices.
    static constexpr int BATCH_VERTICES = 8192;

private:
    struct PathObject {
        Vector<int> path;
        FlashRef<FlashObject> object;
    };
    using PathObjects = Vector<PathObject *>;
    struct Retired {
        void *pointer;
        void (*destroy)(void *pointer);
    };

    enum { BATCH_NONE, BATCH_LINES, BATCH_TRIANGLES };

    int load(const char *name, const Flash *importer);
    void makeAtlas();
    // Makes the texture current in an open triangle batch.
    void bind_batch(Texture *texture);
    // The plain white texture of solid fills and lines, made on first use.
    void make_white();
    void freeRetired();
    // The fallback of a fill without texture: white, with zero texture coordinates.
    void bind_nothing();
    void drop_textures(int destroy);
    Flash *importMovie(const char *url);
    FlashCharacter *findBitmap(const char *name, const char *function);

    String directory;
    String file;
    const Flash *importer = nullptr;
    int length = 0;
    int version = 0;
    int script_version = 0;
    FlashRect frame_rect;
    float frame_rate = 0.0f;
    int num_frames = 0;
    int mouse_pressed = 0;
    int mouse_x = 0;
    int mouse_y = 0;
    Vector<int> keys;
    float font_scale = 1.0f;
    float threshold_scale = 1.0f;
    std::unique_ptr<FlashInterpreter> interpreter;
    std::unique_ptr<FlashInstance> root_instance;
    FlashCharacterSprite *root_sprite = nullptr;
    FlashRef<FlashObject> root_object;
    FlashRef<FlashObject> global_object;
    FlashRef<FlashObject> mouse_object;
    FlashRect clip_rect;
    Map<int, FlashCharacter *> dictionary;
    // CRC-32 of a path to the paths of that key, each with its object.
    Map<unsigned int, PathObjects> path_objects;
    Map<FlashObject *, unsigned int> object_keys;
    Vector<FlashRef<FlashActionList>> init_actions;
    std::unique_ptr<FlashTessellator> tessellator;
    Vector<mat4> matrices;
    Vector<FlashCXForm> colors;
    Vector<unsigned char> jpeg_tables;
    Map<String, int> exports;
    Map<int, FlashCharacter *> imported_characters;
    Map<String, Flash *> imported_movies;
    std::unique_ptr<Image> atlas_image;
    Texture *atlas_texture = nullptr;
    Map<int, mat4> atlas_matrices;
    Map<String, Font *> fonts;
    Map<int, Texture *> bitmap_textures;
    Map<const void *, Texture *> gradient_textures;
    Texture *white_texture = nullptr;
    Texture *morph_texture = nullptr;
    Texture *current_texture = nullptr;
    int batch = BATCH_NONE;
    mat4 texture_matrix;
    vec2 texture_params;
    int num_dips = 0;
    int num_lines = 0;
    int num_triangles = 0;
    int instance_count = 0;
    int nesting_reported = 0;
    int objects_reported = 0;
    int visits = 0;
    int runs = 0;
    int released = 0;
    Vector<Retired> retired;
};

template <class Type>
void Flash::retire(Type *pointer) {
    if (pointer == nullptr)
        return;
    if (runs == 0) {
        delete pointer;
        return;
    }
    retired.append({pointer, [](void *retired_pointer) { delete static_cast<Type *>(retired_pointer); }});
}

// A run or pass of the movie while it is in scope.
class FlashRun {
public:
    explicit FlashRun(Flash *movie) : movie(movie) {
        if (movie)
            movie->beginRun();
    }
    ~FlashRun() {
        if (movie)
            movie->endRun();
    }
    FlashRun(const FlashRun &) = delete;
    FlashRun &operator=(const FlashRun &) = delete;

private:
    Flash *movie;
};
