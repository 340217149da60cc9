#include "physics/PhysicsHost.h"

#include "corelib/Timer.h"

#include <atomic>

namespace {

PhysicsHost empty_host;
// Read by the update on a worker while the main thread waits for it.
std::atomic<PhysicsHost *> installed_host = nullptr;

} // namespace

long long PhysicsHost::getClock() const {
    return Timer::getTime();
}

void PhysicsHost::set(PhysicsHost *host) {
    installed_host.store(host, std::memory_order_release);
}

PhysicsHost *PhysicsHost::get() {
    PhysicsHost *host = installed_host.load(std::memory_order_acquire);
    return host ? host : &empty_host;
}
