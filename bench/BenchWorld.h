/* The render passes' room of data/core_render in an engine started in this process, grown over
 * a grid of rooms, for the benchmarks of whole frames.
 *
 * The engine runs over a temporary folder of its own with the data of the source tree and the
 * video arguments given (the null sound back end always); the room is loaded through the
 * console, as tools/run loads it, and its opaque, transparent and glowing objects (floor,
 * pillar, glass, lamp shade) are copied over rooms x rooms places, the room itself standing in
 * the middle of the first row. The mirror ball and the lights stay alone: each mirror would add six
 * views. A camera in the first room looks along the grid. The pools fill and the mirror's cube
 * renders its six faces in the first frames, which the constructor draws.
 *
 * Rules of use: one at a time in a process; it shuts the engine down and removes its folder.
 */

#pragma once

#include "Velorin/Engine.h"
#include "engine/Game.h"
#include "players/PlayerDummy.h"
#include "math/Projection.h"
#include "math/Transform.h"
#include "platform/EngineGlobals.h"
#include "world/Node.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class BenchWorld {
public:
    static constexpr float ROOM_SIZE = 20.0f; // the room's floor is 20 m across

    BenchWorld(std::vector<std::string> video_args, int rooms) {
        char name[] = "/tmp/velorin_bench_world_XXXXXX";
        if (!mkdtemp(name))
            abort();
        folder = std::string(name) + "/";
        std::filesystem::create_directory(folder + "home");
        std::vector<std::string> words = {
            "bench",          "-sound_app",      "null", "-data_path", VELORIN_SOURCE_DIR "/",
            "-system_script", "core/velorin.cpp"};
        words.insert(words.end(), video_args.begin(), video_args.end());
        std::vector<char *> argv;
        for (std::string &word : words)
            argv.push_back(word.data());
        engine = Velorin::Engine::init(Velorin::Engine::VERSION, nullptr, folder.c_str(),
                                       (folder + "home").c_str(), int(argv.size()), argv.data());
        engine->runConsole("world_load core_render/core_render");
        frame();
        copyRooms(rooms);
        camera.setProjection(perspective(60.0f, 1.0f, 0.1f, 200.0f));
        camera.setModelview(
            lookAt(vec3(0.0f, -9.0f, 4.0f), vec3(0.0f, 1.0f, 1.0f), vec3(0.0f, 0.0f, 1.0f)));
        camera.setOldModelview(camera.getModelview());
        engine_globals.game->setPlayer(&camera);
        for (int i = 0; i < 4; i++)
            frame();
    }
    ~BenchWorld() {
        engine_globals.game->setPlayer(nullptr);
        for (Node *copy : copies)
            delete copy;
        Velorin::Engine::shutdown();
        std::filesystem::remove_all(folder);
    }
    BenchWorld(const BenchWorld &) = delete;
    BenchWorld &operator=(const BenchWorld &) = delete;

    void frame() {
        engine->update();
        engine->render();
        engine->swap();
    }

    PlayerDummy camera;

private:
    static constexpr int COPIED[] = {1001, 1002, 1004, 1011}; // floor, pillar, glass, lamp shade

    // The grid runs across the camera's view and away from it; the room keeps its own place.
    void copyRooms(int rooms) {
        for (int y = 0; y < rooms; y++) {
            for (int x = 0; x < rooms; x++) {
                if (x == rooms / 2 && y == 0)
                    continue;
                vec3 offset(float(x - rooms / 2) * ROOM_SIZE, float(y) * ROOM_SIZE, 0.0f);
                for (int id : COPIED) {
                    const Node *original = Node::getNode(id);
                    Node *copy = original->clone();
                    copy->setWorldTransform(translate(offset) * original->getWorldTransform());
                    copies.push_back(copy);
                }
            }
        }
    }

    std::string folder;
    Velorin::Engine *engine = nullptr;
    std::vector<Node *> copies;
};
