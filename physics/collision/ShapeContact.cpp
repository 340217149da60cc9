/*
 * Appends contacts to a caller's list and drops any of negative depth; the unique variant scans
 * the list for a match first and then appends through the plain one.
 */
#include "physics/collision/ShapeContact.h"

#include <cmath>

namespace {

int nearly_equal(const vec3 &a, const vec3 &b) {
    return std::fabs(a.x - b.x) <= 1e-6f && std::fabs(a.y - b.y) <= 1e-6f &&
           std::fabs(a.z - b.z) <= 1e-6f;
}

} // namespace

void add_contact(int id, const vec3 &point, const vec3 &normal, float time, float depth,
                 Vector<ShapeContact> &contacts) {
    if (depth < 0.0f)
        return;
    ShapeContact contact = {};
    contact.id = id;
    contact.time = time;
    contact.depth = depth;
    contact.point = point;
    contact.normal = normal;
    contacts.append(contact);
}

void add_contact_unique(int id, const vec3 &point, const vec3 &normal, float time, float depth,
                        int first, Vector<ShapeContact> &contacts) {
    if (depth < 0.0f)
        return;
    // A negative first scans the whole list. Neither id nor depth is compared, so of two matching
    // contacts the one reported earlier stays, even if the later is deeper.
    for (int i = first > 0 ? first : 0; i < contacts.size(); i++) {
        const ShapeContact &c = contacts[i];
        if (std::fabs(c.time - time) <= 1e-6f && nearly_equal(c.point, point) &&
            nearly_equal(c.normal, normal))
            return;
    }
    add_contact(id, point, normal, time, depth, contacts);
}
