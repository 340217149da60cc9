/* ScriptStateReader: the stream through which a saved interpreter state is read.
 *
 * It reads through to another stream and raises the script error "Interpreter::restore_state():
 * unexpected end of state" at the first read that comes up short. Plain streams answer a read
 * past their end with zeros, so a damaged count could otherwise make a restore read zeros for
 * ever, or build millions of records from them.
 *
 * Rules of use:
 * - Everything that restores part of a saved interpreter state (values, scopes, arrays, classes,
 *   threads, the objects of bound classes) reads through one, as Interpreter::restore_state
 *   does; it writes nothing.
 * - A read of a single element may stop short of its bytes only at the end of the state.
 */

#pragma once

#include "corelib/Stream.h"
#include "script/ScriptError.h"

class ScriptStateReader : public Stream {
public:
    explicit ScriptStateReader(Stream *stream) : stream(stream) {}
    int isOpened() override { return stream->isOpened(); }
    size_t read(void *ptr, size_t size, size_t nmemb) override {
        size_t done = stream->read(ptr, size, nmemb);
        if (done != nmemb)
            script_error("Interpreter::restore_state(): unexpected end of state\n");
        return done;
    }
    size_t write(const void *, size_t, size_t) override { return 0; }

private:
    Stream *stream;
};
