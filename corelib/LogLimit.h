#pragma once

/* Bounds the repeats of a report within a scope of the calling thread: while the limit lives,
 * each warning or error format is reported at most `repeats` times, so that outside input (an
 * action list looping over a bad record) cannot flood the log. When the scope closes, the
 * reports it held back are counted in one error of the summary format (one %d). Messages and
 * fatal errors always go out. Limits nest: a report goes out when every limit around it takes
 * it, and is counted as held back by the innermost one that does not. At most NUM_FORMATS
 * formats are told apart; reports of further ones are held back.
 */
class LogLimit {
public:
    LogLimit(int repeats, const char *summary);
    ~LogLimit();
    LogLimit(const LogLimit &) = delete;
    LogLimit &operator=(const LogLimit &) = delete;

    // Whether a report of the format goes out, counted by the thread's limits.
    static int admit(const char *format);

private:
    static constexpr int NUM_FORMATS = 64;
    struct Seen {
        const char *format;
        int count;
    };

    int take(const char *format);

    Seen seen[NUM_FORMATS];
    int num_seen = 0;
    int repeats;
    int held = 0;
    const char *summary;
    LogLimit *outer;
};
