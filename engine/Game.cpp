#include "engine/Game.h"

#include "corelib/Clamp.h"
#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "corelib/Timer.h"
#include "corelib/Vector.h"
#include "corelib/Xml.h"
#include "engine/Engine.h"
#include "engine/World.h"
#include "players/Player.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

#include <cmath>

namespace {

// Frame times and minimum frame times at or below this are not set.
constexpr float TIME_SET = 0.000001f;

constexpr float MAX_SCALE = 32.0f;

// The frame counter continues at 0 after this value.
constexpr int GAME_MAX_FRAME = 0x3fffffff;

double systemClock() {
    return Timer::getSeconds();
}

// The games alive, for the listener that hears of their players' deletion (on any thread).
SpinLock live_lock;
Vector<Game *> &liveGames() {
    static Vector<Game *> *games = new Vector<Game *>();
    return *games;
}

} // namespace

Game::Game(Clock clock) : clock(clock ? clock : systemClock), random(0) {
    static const int listening = DestroyListeners::add(&player_deleted);
    (void)listening;
    {
        SpinLockGuard guard(live_lock);
        liveGames().append(this);
    }
    clear();
}

Game::~Game() {
    setPlayer(nullptr);
    SpinLockGuard guard(live_lock);
    Vector<Game *> &games = liveGames();
    games.remove(int(games.find(this) - games.begin()), 1);
}

void Game::clear() {
    enabled = 1;
    frame = -1;
    ifps = -1.0f;
    ftime = -1.0f;
    scale = 1.0f;
    time = 0.0f;
    setSeed(0);
    noise.setSeed(0);
    setPlayer(nullptr);
}

void Game::setEnabled(int value) {
    enabled = value;
}

void Game::setFrame(int value) {
    frame = value;
}

// A frame time that is not a finite number (from a world file, a saved state or a script)
// leaves none set: an infinite minimum frame time would hold the swap for ever.
void Game::setIFps(float value) {
    ifps = std::isfinite(value) ? value : -1.0f;
}

void Game::setFTime(float value) {
    ftime = std::isfinite(value) ? value : -1.0f;
}

void Game::setScale(float value) {
    scale = clampRange(value, 0.0f, MAX_SCALE);
}

void Game::setTime(float value) {
    time = value;
}

float Game::frameTime(float measured) const {
    if (!enabled)
        return 0.0f;
    return scale * (ifps > TIME_SET ? ifps : measured);
}

float Game::getIFps() const {
    return frameTime(engine_globals.ifps);
}

float Game::getFTime() const {
    return frameTime(engine_globals.ftime);
}

void Game::setSeed(unsigned int seed) {
    SpinLockGuard guard(lock);
    random.setSeed(int(seed));
}

unsigned int Game::getSeed() const {
    return unsigned(random.getSeed());
}

int Game::getRandom() {
    SpinLockGuard guard(lock);
    unsigned int state = (unsigned(random.getSeed()) * 1664525u + 1013904223u) & 0x7fffffffu;
    random.setSeed(int(state));
    return int(state);
}

int Game::getRandomInt(int from, int to) {
    SpinLockGuard guard(lock);
    return random.getInt(from, to);
}

float Game::getRandomFloat(float from, float to) {
    SpinLockGuard guard(lock);
    return random.getFloat(from, to);
}

double Game::getRandomDouble(double from, double to) {
    SpinLockGuard guard(lock);
    return random.getDouble(from, to);
}

float Game::getNoise(float x, float size, int frequency) const {
    return noise.getTileableOctaves1(x, size, frequency);
}

float Game::getNoise(const vec2 &point, const vec2 &size, int frequency) const {
    return noise.getTileableOctaves2(point.x, point.y, size.x, size.y, frequency);
}

float Game::getNoise(const vec3 &point, const vec3 &size, int frequency) const {
    return noise.getTileableOctaves3(point.x, point.y, point.z, size.x, size.y, size.z, frequency);
}

// The new camera starts without motion from the old one. The game does not own its player:
// it watches it, so that a player deleted meanwhile (by a script) leaves the game without one.
void Game::setPlayer(Player *value) {
    if (value == player)
        return;
    if (player != nullptr)
        DestroyListeners::unwatch(player);
    if (value != nullptr) {
        DestroyListeners::watch(value);
        value->setOldModelview(value->getModelview());
    }
    SpinLockGuard guard(live_lock);
    player = value;
}

void Game::player_deleted(const void *object) {
    SpinLockGuard guard(live_lock);
    for (Game *game : liveGames()) {
        if (game->player == object) {
            DestroyListeners::unwatch(object);
            game->player = nullptr;
        }
    }
}

void Game::update() {
    if (!enabled)
        return;
    if (++frame > GAME_MAX_FRAME)
        frame = 0;
    time += getIFps();
    if (player && (engine_globals.editor == nullptr || engine_globals.editor->getPlayer() == nullptr)) {
        player->update(getIFps());
        player->flushTransform();
    }
}

void Game::swap(double spent) {
    if (!enabled || ftime <= TIME_SET)
        return;
    double start = clock();
    double wait = double(ftime) - spent;
    while (clock() - start < wait) {
    }
}

int Game::load(const Xml *xml) {
    if (xml->isChild("enabled"))
        setEnabled(xml->getChild("enabled")->getBoolData());
    if (xml->isChild("ifps"))
        setIFps(xml->getChild("ifps")->getFloatData());
    if (xml->isChild("scale"))
        setScale(xml->getChild("scale")->getFloatData());
    return 1;
}

// Only what differs from the defaults is written; an element left empty is removed.
int Game::save(Xml *xml) const {
    if (!enabled)
        xml->addChild("enabled")->setBoolData(0);
    if (ifps != -1.0f)
        xml->addChild("ifps")->setFloatData(ifps);
    if (scale != 1.0f)
        xml->addChild("scale")->setFloatData(scale);
    if (xml->getNumChilds() == 0 && xml->getParent())
        delete xml->getParent()->removeChild(xml);
    return 1;
}

int Game::saveState(Stream *stream) const {
    int has_player = player != nullptr &&
                     (engine_globals.editor == nullptr || engine_globals.editor->getPlayer() != player);
    stream->writeUChar((unsigned char)enabled);
    stream->writeFloat(ifps);
    stream->writeFloat(scale);
    stream->writeFloat(time);
    stream->writeUInt(getSeed());
    stream->writeUInt(unsigned(noise.getSeed()));
    stream->writeUChar((unsigned char)has_player);
    if (has_player) {
        stream->writeInt(player->getID());
        stream->writeUChar((unsigned char)player->getType());
    }
    return 1;
}

int Game::restoreState(Stream *stream) {
    enabled = stream->readUChar();
    ifps = stream->readFloat();
    setScale(stream->readFloat());
    time = stream->readFloat();
    setSeed(stream->readUInt());
    noise.setSeed(int(stream->readUInt()));
    if (stream->readUChar() == 0)
        return 1;
    int id = stream->readInt();
    int type = stream->readUChar();
    // The id and type come from the state: the node they name must really be a player.
    Node *node = Node::getNode(id);
    Player *player_node = dynamic_cast<Player *>(node);
    if (player_node == nullptr || node->getType() != type) {
        Log::error("Game::restoreState(): can't find 0x%08x player node id\n", id);
        return 0;
    }
    setPlayer(player_node);
    return 1;
}
