/* Resource: data compiled into the engine as source text.
 *
 * A resource is an array of zero-terminated lines that a compiler takes as source: element 0
 * is the header "<compressed size> <uncompressed size>", the following elements hold the
 * Base64 text (standard alphabet, '=' padding) of a zlib stream of the data, 160 characters
 * (120 bytes) per element, only the last one shorter and only its last group padded.
 *
 * Rules of use:
 * - Resource::save makes the declaration "static const char *<name>[] = { ... };" with every
 *   '.' of the name turned into '_'; tools write it into a source file. The engine only loads.
 * - Resource::load returns the data followed by one zero byte, so a text resource is a C
 *   text. Free the results of both functions with delete[].
 * - Failures are logged as errors and answered with null (size 0). A header that promises
 *   more lines than the array has cannot be noticed, since the array carries no end mark:
 *   arrays come from Resource::save and are never edited by hand.
 */

#pragma once

class Resource {
public:
    static char *load(const char **resource, int &size);
    static char *load(const char **resource);
    static char *save(const char *name, const void *data, int size);
};
