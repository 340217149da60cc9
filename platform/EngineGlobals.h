/* EngineGlobals: the engine's singletons and the four frame values in one block, so that every
 * subsystem reaches the others without including the engine core.
 *
 * The Engine constructor zeroes the block, start-up fills it and shutdown empties it in the
 * order below. Only pointers to forward-declared classes live here: a subsystem includes the
 * header of the class it calls, never the engine's.
 *
 * Rules of use:
 * - Read a member only while the engine runs (or in a test that set it); any may be null
 *   before start-up and after shutdown.
 * - The engine alone writes the pointers; the frame values change once per frame update.
 */

#pragma once

class App;
class Config;
class Console;
class ControlsApp;
class Editor;
class Engine;
class EngineAnalyzer;
class EngineExpression;
class EngineInterpreter;
class EnginePlugins;
class EngineThreads;
class FileSystem;
class Game;
class Gui;
class MaterialManager;
class PathFind;
class Physics;
class Profiler;
class PropertyManager;
class Render;
class RenderManager;
class Sound;
class SoundManager;
class Splash;
class Visualizer;
class World;
class WorldManager;

struct EngineGlobals {
    Engine *engine;
    EngineThreads *threads;
    EnginePlugins *plugins;
    EngineAnalyzer *analyzer;
    FileSystem *filesystem;
    Config *config;
    Console *console;
    WorldManager *world_manager;
    SoundManager *sound_manager;
    RenderManager *render_manager;
    MaterialManager *material_manager;
    PropertyManager *property_manager;
    App *app;
    Gui *gui;
    Splash *splash;
    Profiler *profiler;
    ControlsApp *controls;
    Sound *sound;
    Render *render;
    Visualizer *visualizer;
    Game *game;
    Physics *physics;
    PathFind *pathfind;
    World *world;
    Editor *editor;
    EngineExpression *expression;
    EngineInterpreter *interpreter;
    int frame;
    float fps;
    float ifps;
    float ftime;
};

extern EngineGlobals engine_globals;
