/* XvfbServer: a private X server for the tests of one suite, on a display of its own that
 * Xvfb chooses, so that suites running at the same time never meet.
 *
 * Rules of use:
 * - Start it in SetUpTestSuite and stop it in TearDownTestSuite: start sets DISPLAY to its
 *   display (programs that the tests run inherit it), stop ends the server and unsets DISPLAY.
 * - It runs with -noreset: otherwise it would reset whenever its last client leaves, refusing
 *   connections meanwhile.
 */

#pragma once

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class XvfbServer {
public:
    // A fatal failure of the calling set-up when the server does not come up.
    // options go to the server as they are ("-r": held keys do not repeat).
    void start(const std::vector<std::string> &options = {}) {
        std::vector<std::string> args = {"Xvfb",   "-displayfd", "1",   "-screen",
                                         "0",      "1024x768x24", "-nolisten", "tcp",
                                         "-noreset"};
        args.insert(args.end(), options.begin(), options.end());
        server = std::make_unique<ChildProcess>(args);
        ASSERT_TRUE(server->isStarted()) << "Xvfb did not start";
        std::string number = server->readLine();
        ASSERT_FALSE(number.empty()) << "Xvfb named no display";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    // Asked to end, the server removes its lock file and socket.
    void stop() {
        if (server != nullptr) {
            server->signal(SIGTERM);
            server->wait(10000);
            server.reset();
        }
        unsetenv("DISPLAY");
    }

private:
    std::unique_ptr<ChildProcess> server;
};
