/* Engine: the running engine, and the two report sinks it owns.
 *
 * While an Engine exists, it is the log's message list, so every report lands here as well:
 * - the on-screen message list: each message stays fully visible for 0.875 s and fades out
 *   over the next 0.125 s; at most 33 are kept, a new one pushing out the oldest;
 * - the error text: warnings, errors and fatal reports pile up until getError takes them, or
 *   until the frame update drops them more than 4 frames after the last one arrived.
 *
 * Rules of use:
 * - One Engine at a time; it publishes itself in engine_globals and plugs its sinks into the
 *   log from its constructor to its destructor.
 * - message and error are the log's sinks: the log calls them under its lock. Everything that
 *   reads or prunes the list or the text takes the log lock itself, so the frame may run them
 *   while other threads report, but never from inside a report.
 */

#pragma once

#include "corelib/Log.h"
#include "corelib/String.h"
#include "corelib/Vector.h"

class Console;
class EngineThreads;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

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

    Vector<Message> messages;
    StringStack<256> error_text;
    int error_frame;
    Reports reports;
};

/* The engine globals that exist so far: the running Engine (null without one), the frame
 * number, which the frame update advances, the engine's service threads and the console. The
 * rest of the block joins as its owners are built.
 */
struct EngineGlobals {
    Engine *engine;
    int frame;
    EngineThreads *threads;
    Console *console;
};

extern EngineGlobals engine_globals;
