/* Engine: the running engine. It brings every subsystem up in a fixed order, drives the frame
 * and takes everything down again, and it owns two report sinks of the log.
 *
 * Start-up (the constructor with a command line) reads the command line in two passes, fixes
 * the application, data, home, save and cache paths, opens the log, loads the configuration,
 * creates the console and every manager, chooses the graphics and sound back ends (falling
 * back to another one when the chosen one cannot start), creates or adopts the window, starts
 * the service threads and the plugins, and loads and starts the system script. Every failure
 * that leaves the engine unusable is fatal. The destructor undoes it all in a fixed order.
 *
 * The frame: the window calls update, render and swap through its callbacks; main loops until
 * the window is done. While the splash is shown the three steps and all input do nothing.
 *
 * While an Engine exists, it is the log's message list, so every report lands here as well:
 * - the on-screen message list: each message stays fully visible for 0.875 s and fades out
 *   over the next 0.125 s; at most 33 are kept, a new one pushing out the oldest;
 * - the error text: warnings, errors and fatal reports pile up until getError takes them, or
 *   until the frame update drops them more than 4 frames after the last one arrived.
 *
 * Rules of use:
 * - One Engine at a time; it publishes itself in engine_globals and plugs its sinks into the
 *   log from its constructor to its destructor. Velorin::Engine::init is the only creator of a
 *   started engine; the constructor without arguments makes one with its report sinks only.
 * - message and error are the log's sinks: the log calls them under its lock. Everything that
 *   reads or prunes the list or the text takes the log lock itself, so the frame may run them
 *   while other threads report, but never from inside a report.
 */

#pragma once

#include "corelib/ConsoleCommand.h"
#include "corelib/Log.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "platform/EngineGlobals.h"

class App;
class WidgetDialogMessage;

class Engine {
public:
    // An engine with its report sinks only, for code that needs the message list alone.
    Engine();
    // The started engine: runs the whole start-up. Null paths are found by start-up; a null
    // App makes the render manager create the window.
    Engine(App *app, const char *app_path, const char *home_path, int argc, char **argv,
           const char *project, const char *password);
    virtual ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The second pass over the command line: the console variables it names.
    void setCommandLine(int argc, char **argv);

    int getNumArgs() const;
    const char *getArg(int num) const;
    const char *getAppPath() const { return app_path.get(); }
    const char *getDataPath() const { return data_path.get(); }
    const char *getHomePath() const { return home_path.get(); }
    const char *getSavePath() const { return save_path.get(); }
    const char *getCachePath() const { return cache_path.get(); }

    // The main loop: runs frames until the window is done and returns its isDone value. Ctrl+C
    // and SIGTERM quit after the frame; a second one ends the process.
    int main();

    // The frame's three steps and the device-lost handler, which the window's callbacks run.
    void do_update();
    void render();
    void swap();
    void destroy();

    void setRestorePending(int pending) { restore_pending = pending; }
    // The next render lets the render manager drop what the new world no longer uses, with the
    // frame timer stopped and the mouse released meanwhile.
    void requestResourceUpdate() { restore_pending = 1; }
    int isRestorePending() const { return restore_pending; }

    // The console commands of the engine object; each takes the typed words of its line.
    void quit();
    void system_reload();
    void system_analyze(int argc, char **argv);
    void system_disassemble(int argc, char **argv);
    void system_memory_usage(int argc, char **argv);
    void video_grab(int argc, char **argv);
    void video_restart(int argc, char **argv);
    void state_save(int argc, char **argv);
    void state_restore(int argc, char **argv);
    void config_load(int argc, char **argv);
    void config_save(int argc, char **argv);
    void memory_info();
    void memory_dump();
    void memory_save(int argc, char **argv);

    // The log's sinks.
    void message(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // The newest message ("" when none), and the error text, which taking clears.
    const char *getMessage() const;
    StringStack<256> getError();

    // Show the newest message or the error text in the engine's message dialog.
    void dialogMessage(const char *title);
    void dialogError(const char *title);

    // The frame's side: the error text expires, messages fade by the frame time.
    void updateError();
    void updateMessages(float ifps);
    void clearMessages();

    // What the render step draws, oldest first; the alpha scales the font colour's.
    int getNumMessages() const;
    StringStack<256> getMessageText(int num) const;
    float getMessageAlpha(int num) const;

private:
    // What the log sees of the engine: every report joins the message list, every warning
    // and error the error text as well; a fatal report shows the error text as it stands.
    class Reports : public LogSink {
    public:
        explicit Reports(Engine *engine) : engine(engine) {}
        void message(const char *text) override;
        void warning(const char *text) override;
        void error(const char *text) override;
        const char *getPendingErrors() const override;

    private:
        Engine *engine;
    };

    struct Message {
        StringStack<256> text;
        float time;
    };

    // Publishes the engine in the globals and as the log's message list.
    void publish(App *app);

    // The files that the first pass over the command line names.
    struct StartupFiles {
        String log;
        String config;
        String project;
    };

    // Start-up in its order; each returns only after success.
    void init(const char *app, const char *home, int argc, char **argv, const char *project,
              const char *password);
    void init_app_path(const char *app);
    void read_first_pass(int argc, char **argv, StartupFiles &files);
    void init_log(const StartupFiles &files);
    void init_config(const String &project_name, const String &config_name);
    void init_back_ends();
    void init_render_manager();
    void init_sound_manager();
    void init_window();
    void init_dialog();
    void install_callbacks();
    void log_system();
    void init_subsystems();
    void init_information();
    void init_commands();
    void init_system_script();
    void load_system_script(const char *caller);
    void shutdown();

    // The frame's parts.
    StringStack<256> state_path(const char *caller, const char *name);
    int restore_state(const char *name);
    void save_state_picture(const char *name);
    void draw_messages();
    void save_screenshot();
    void finish_quit();
    void drop_grab_for_quit();
    void report_statistics();
    void report_render_statistics();
    void report_physics_statistics();
    void show_dialog(const char *title, const char *text);
    void close_dialog();

    int app_owned = 0;
    Vector<String> args;
    StringStack<256> app_path;
    StringStack<256> data_path;
    StringStack<256> home_path;
    StringStack<256> save_path;
    StringStack<256> cache_path;
    WidgetDialogMessage *dialog = nullptr;
    Vector<Message> messages;
    StringStack<256> error_text;
    int error_frame;
    int restore_pending = 0;
    int grab_pending = 0;
    // A quit asked while a grab waits for its swap.
    int quit_pending = 0;
    String grab_name;
    float frame_work_time = 0.0f;
    double update_time = 0.0;
    int started = 0;
    int video_fallback = 0;
    int sound_fallback = 0;
    ConsoleCommands commands;
    Reports reports;
};
