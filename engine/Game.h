/* Game: the game-side clock of the engine, its random numbers and noise, and its player.
 *
 * Game time runs while the game is enabled: every update counts a frame (back to 0 after
 * 0x3fffffff) and adds the frame time to the game time. The frame time is a fixed ifps when one
 * is set (above 0.000001), else the engine's measured one, multiplied by the time scale (kept
 * within 0..32, a NaN taken as 0); a disabled game reports 0. A minimum frame time (ftime
 * above 0.000001) limits the frame rate: the swap busy-waits until that much time has passed
 * since the frame's update began. An ifps or ftime that is not a finite number leaves none set.
 * The game's random generator and gradient noise are seeded 0 by clear, and a saved state brings
 * both back exactly. The player is the camera the game drives (not owned): a player deleted
 * while it is the game's leaves the game without one.
 *
 * World files keep the settings that differ from the defaults in a `game` element; saved states
 * keep enabled, ifps, scale, time, both seeds and the player's node.
 *
 * Rules of use:
 * - One Game, created at start-up; clear runs whenever the world is cleared.
 * - The random draws and setSeed may run on any thread (they take the game's lock); everything
 *   else belongs to the main thread.
 * - The clock given to the constructor (seconds) is what swap waits on; tests give their own.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "math/Noise.h"
#include "math/Random.h"

class Player;
class Stream;
class Xml;
struct vec2;
struct vec3;

class Game {
public:
    using Clock = double (*)();

    explicit Game(Clock clock = nullptr);
    virtual ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    void setEnabled(int enabled);
    int isEnabled() const { return enabled; }
    void setFrame(int frame);
    int getFrame() const { return frame; }
    void setIFps(float ifps);
    float getIFps() const;
    void setFTime(float ftime);
    float getFTime() const;
    void setScale(float scale);
    float getScale() const { return scale; }
    void setTime(float time);
    float getTime() const { return time; }

    void setSeed(unsigned int seed);
    unsigned int getSeed() const;
    int getRandom();
    int getRandomInt(int from, int to);
    float getRandomFloat(float from, float to);
    double getRandomDouble(double from, double to);

    float getNoise(float x, float size, int frequency) const;
    float getNoise(const vec2 &point, const vec2 &size, int frequency) const;
    float getNoise(const vec3 &point, const vec3 &size, int frequency) const;

    void setPlayer(Player *player);
    Player *getPlayer() const { return player; }

    void update();
    // spent: seconds of the frame since its update began.
    void swap(double spent);
    void clear();

    int load(const Xml *xml);
    int save(Xml *xml) const;
    int saveState(Stream *stream) const;
    int restoreState(Stream *stream);

private:
    // The fixed frame time when one is set, else the engine's measured value; both scaled.
    float frameTime(float measured) const;
    static void player_deleted(const void *object);

    Clock clock;
    mutable SpinLock lock;
    int enabled;
    int frame;
    float ifps;
    float ftime;
    float scale;
    float time;
    Random random;
    Noise noise;
    Player *player = nullptr;
};
