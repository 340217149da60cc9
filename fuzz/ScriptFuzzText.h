/* Which script texts a fuzz target may compile and run.
 *
 * The targets run what they compile, and every interpreter carries the core library: a text
 * could start programs, write or delete files, open sockets or loop for ever. Such texts are
 * skipped; the compiler and the machine, not the programs, are the subject.
 *
 * Rules of use:
 * - Call it on the whole text before compiling; pass the target's own further words in more.
 * - Names built at run time reach through dynamic calls, new by name and Expression, so those
 *   forms are skipped whatever name they carry.
 */

#pragma once

#include <cctype>
#include <initializer_list>
#include <string>

inline bool skippedScriptText(const std::string &text,
                              std::initializer_list<const char *> more = {}) {
    static const char *const words[] = {
        // loops that may never end, and texts read from this machine
        "while", "for", "goto", "include", "/*", "\\", "\r",
        // processes, files, directories, sockets and the time of this machine
        "system", "usleep", "chdir", "mkdir", "rmdir", "remove", "rename", "preprocessor",
        "File", "Socket", "Dir", "Image", "Xml", "save", "load",
        // names built at run time
        "call", "Expression"};
    for (const char *word : words) {
        if (text.find(word) != std::string::npos) {
            return true;
        }
    }
    for (const char *word : more) {
        if (text.find(word) != std::string::npos) {
            return true;
        }
    }
    // new followed by an opening parenthesis, blanks between: a class named at run time
    for (size_t at = text.find("new"); at != std::string::npos; at = text.find("new", at + 1)) {
        size_t next = at + 3;
        while (next < text.size() && isspace(static_cast<unsigned char>(text[next]))) {
            next++;
        }
        if (next < text.size() && text[next] == '(') {
            return true;
        }
    }
    return false;
}
