/* Guards for steps that could block for ever (a lost wake-up, a lock left held, a job never
 * run): the step runs on its own thread and a fault aborts the suite instead of hanging it.
 * The limit is far beyond any scheduling delay, so it never decides a passing run.
 */

#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sched.h>
#include <thread>

template <class Step>
void finishes(Step step) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread runner([&] {
        step();
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "a step never finished\n");
        std::abort();
    }
    runner.join();
}

template <class Condition>
void waitUntil(Condition condition) {
    finishes([&] {
        while (!condition())
            sched_yield();
    });
}
