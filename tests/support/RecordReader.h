/* The start of the Python programs that read a saved record from standard input with the
 * struct module, as the tests' outside check of a binary layout: take(form) reads little-endian
 * fields in order, text() an engine string (int32 length counting the terminator, the bytes,
 * the terminator). A test appends the reads of its layout and prints the fields.
 */

#pragma once

#include <string>

inline std::string recordReader(const char *layout) {
    return std::string(R"py(
import struct, sys
data = sys.stdin.buffer.read()
at = 0
def take(form):
    global at
    values = struct.unpack_from('<' + form, data, at)
    at += struct.calcsize('<' + form)
    return values
def text():
    (size,) = take('i')
    (raw,) = take('%ds' % size)
    assert raw[-1] == 0
    return raw[:-1].decode()
)py") + layout;
}
