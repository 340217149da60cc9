// Helpers of the log tests: where a test's log file lives, reading it back with the time
// stamps masked, the XML checker, and a console that records what the log sends it.

#pragma once

#include "corelib/Log.h"
#include "tests/support/FileContents.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// One file per test, named after it, so a death test's child writes where its parent reads.
inline std::string logPath() {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char &c : name) {
        if (c == '/')
            c = '_';
    }
    // The program's own path keeps builds that run the same test at once (test and tsan)
    // apart; a death test's child runs the same program.
    char program[4096] = {};
    ssize_t size = readlink("/proc/self/exe", program, sizeof(program) - 1);
    size_t build = std::hash<std::string>()(std::string(program, size > 0 ? size_t(size) : 0));
    return testing::TempDir() + "velorin_" + name + "_" + std::to_string(build) + ".html";
}

// Every "hh:mm:ss " time stamp becomes "@ ".
inline std::string maskStamps(const std::string &text) {
    static const char pattern[] = "00:00:00 ";
    const size_t size = sizeof(pattern) - 1;
    std::string result;
    for (size_t i = 0; i < text.size();) {
        bool stamp = i + size <= text.size();
        for (size_t j = 0; stamp && j < size; j++) {
            char c = text[i + j];
            stamp = pattern[j] == '0' ? c >= '0' && c <= '9' : c == pattern[j];
        }
        result += stamp ? "@ " : text.substr(i, 1);
        i += stamp ? size : 1;
    }
    return result;
}

/* A log file read back as "<class> <text>" per entry ("m", "w", "e", "f"), the time stamps
 * dropped and the text unescaped.
 */
inline std::vector<std::string> readLogEntries(const std::string &path) {
    auto replace_all = [](std::string &text, const std::string &from, const std::string &to) {
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    std::vector<std::string> entries;
    std::string text = maskStamps(readFile(path));
    const std::string open = "<div class=\"";
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        size_t begin = text.find("\">", at) + 2;
        size_t end = text.find("</div>", begin);
        std::string entry = text.substr(begin, end - begin);
        if (entry.rfind("@ ", 0) == 0)
            entry.erase(0, 2);
        replace_all(entry, "<br/>@ ", "\n");
        replace_all(entry, "&lt;", "<");
        replace_all(entry, "&gt;", ">");
        replace_all(entry, "&amp;", "&");
        entries.push_back(text.substr(at + open.size(), 1) + " " + entry);
        at = end;
    }
    return entries;
}

// What xmllint says about a file: empty when it is well-formed. --nonet makes any attempt to
// fetch the document type an error instead of a download.
inline std::string xmllint(const std::string &path) {
    ProcessResult xmllint =
        runProgram({"xmllint", "--noout", "--nonet", path}, {.errors_too = true});
    if (xmllint.status != 0 && xmllint.output.empty())
        return "xmllint failed with status " + std::to_string(xmllint.status);
    return xmllint.output;
}

// The file that Log::open writes, up to the first entry, with the time stamps masked.
inline const char *const LOG_HEADER =
    R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd">
<html><head>
<title>Velorin log file</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8"/>
<style type="text/css">
body { background: #1a242a; color: #b4c8d2; margin-right: 20px; margin-left: 20px; font-size: 14px; font-family: Arial, sans-serif, sans; }
a { text-decoration: none; }
a:link { color: #b4c8d2; }
a:active { color: #ff9900; }
a:visited { color: #b4c8d2; }
a:hover { color: #ff9900; }
h1 { text-align: center; }
h2 { color: #ffffff; }
.m, .w, .e, .f { padding: 3px; overflow: auto; }
.m { background-color: #080c10; color: #b4c8d2; }
.w { background-color: #839ca7; color: #1a242a; }
.e { background-color: #ff9933; color: #1a242a; }
.f { background-color: #ff0000; color: #1a242a; }
</style></head><body>
<h1><a href="">Velorin</a> log file</h1>
<div>
)";

// What Log::close appends.
inline const char *const LOG_FOOTER = "<div class=\"m\">@ Shutdown</div>\n</div>\n</body></html>\n";
