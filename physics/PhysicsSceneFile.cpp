// PhysicsScene: the snapshots of the simulated bodies and joints, and their binary form.
//
// A snapshot's entries name a body or joint by pointer and id with the size of its bytes; a
// restore takes each entry's bytes as a record of their own, so an entry that reads another
// length fails there instead of shifting the entries after it.
//
// The binary form: the next id (int32), the count (int32), then per snapshot in ascending id
// order its id, frame, body count and per body entry its id and size, joint count and per joint
// entry its id and size (int32 each), the buffer size (int32) and the bytes. The reader takes in
// every snapshot before it stores any: negative counts and sizes, entry sizes that do not add up
// to their buffer, and a short state are refused and change nothing.

#include "physics/PhysicsScene.h"

#include "corelib/Log.h"
#include "physics/Body.h"
#include "physics/Physics.h"
#include "physics/collision/Joint.h"
#include "render/resources/StateStream.h"

#include <algorithm>
#include <memory>

namespace {

// An entry's bytes as a stream of their own.
void snapshotEntry(const Buffer &buffer, int offset, int size, Buffer &entry) {
    entry.clear();
    entry.write(buffer.getData() + offset, 1, size_t(size));
    entry.seekSet(0);
}

template <class Entry>
void writeEntries(StateWriter &out, const Vector<Entry> &entries) {
    out.i32(entries.size());
    for (const Entry &entry : entries) {
        out.i32(entry.id);
        out.i32(entry.size);
    }
}

// Entries as they arrive, so that a count larger than the record fails at its end; sizes are
// never negative and their sum is returned through total.
template <class Entry, class Find>
int readEntries(StateReader &in, Vector<Entry> &entries, long long &total, Find find) {
    int num = 0;
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        Entry entry = {};
        in.i32(entry.id);
        in.i32(entry.size);
        if (!in.ok)
            break;
        if (entry.size < 0)
            return 0;
        total += entry.size;
        entries.append(entry);
    }
    for (Entry &entry : entries)
        find(entry);
    return 1;
}

} // namespace

int PhysicsScene::saveScene() {
    auto snapshot = std::make_unique<PhysicsSceneSnapshot>();
    snapshot->frame = physics->getFrame();
    Buffer &buffer = snapshot->buffer;
    buffer.reserve(8192);
    for (Body *body : bodies) {
        if (!Body::isBody(body))
            continue;
        int before = buffer.getSize();
        if (!body->save_flags(buffer)) {
            Log::error("PhysicsScene::saveScene(): can't save \"%s\" body\n", body->getTypeName());
            return -1;
        }
        snapshot->bodies.append({body->getID(), body, buffer.getSize() - before});
    }
    for (Joint *joint : joints) {
        if (!Joint::is_joint(joint))
            continue;
        int before = buffer.getSize();
        if (!joint->save_scene(buffer)) {
            Log::error("PhysicsScene::saveScene(): can't save \"%s\" joint\n",
                       joint->getTypeName());
            return -1;
        }
        snapshot->joints.append({joint->getID(), joint, buffer.getSize() - before});
    }
    int id = next_scene_id++;
    scenes.append(id)->data = snapshot.release();
    return id;
}

int PhysicsScene::restoreScene(int id, float time) {
    auto *node = scenes.find(id);
    if (node == nullptr) {
        Log::error("PhysicsScene::restoreScene(): can't find %d scene id\n", id);
        return 0;
    }
    const PhysicsSceneSnapshot &snapshot = *node->data;
    physics->setFrame(snapshot.frame);
    Buffer entry;
    int offset = 0;
    for (const PhysicsSceneSnapshot::BodyEntry &e : snapshot.bodies) {
        if (Body::isBody(e.body) && e.body->getID() == e.id) {
            snapshotEntry(snapshot.buffer, offset, e.size, entry);
            if (!e.body->restore_flags(entry) || entry.tell() != e.size) {
                Log::error("PhysicsScene::restoreScene(): can't restore \"%s\" body\n",
                           e.body->getTypeName());
                return 0;
            }
            e.body->flush_object(time);
        }
        offset += e.size;
    }
    for (const PhysicsSceneSnapshot::JointEntry &e : snapshot.joints) {
        if (Joint::is_joint(e.joint) && e.joint->getID() == e.id) {
            snapshotEntry(snapshot.buffer, offset, e.size, entry);
            if (!e.joint->restore_scene(entry) || entry.tell() != e.size) {
                Log::error("PhysicsScene::restoreScene(): can't restore \"%s\" joint\n",
                           e.joint->getTypeName());
                return 0;
            }
        }
        offset += e.size;
    }
    return 1;
}

int PhysicsScene::removeScene(int id) {
    auto *node = scenes.remove(id);
    if (node == nullptr) {
        Log::error("PhysicsScene::removeScene(): can't find %d scene id\n", id);
        return 0;
    }
    delete node->data;
    delete node;
    return 1;
}

int PhysicsScene::saveState(Stream &stream) const {
    StateWriter out(stream);
    out.i32(next_scene_id);
    out.i32(scenes.size());
    for (auto it = scenes.begin(); it != scenes.end() && out.ok; ++it) {
        const PhysicsSceneSnapshot &snapshot = *it->data;
        out.i32(it->key);
        out.i32(snapshot.frame);
        writeEntries(out, snapshot.bodies);
        writeEntries(out, snapshot.joints);
        out.i32(snapshot.buffer.getSize());
        out.ok = out.ok &&
                 stream.write(snapshot.buffer.getData(), 1, size_t(snapshot.buffer.getSize())) ==
                     size_t(snapshot.buffer.getSize());
    }
    return out.ok ? 1 : 0;
}

int PhysicsScene::restoreState(Stream &stream) {
    struct Read {
        int id;
        std::unique_ptr<PhysicsSceneSnapshot> snapshot;
    };
    std::vector<Read> read;
    StateReader in(stream);
    int next_id = 0, num = 0;
    in.i32(next_id);
    in.count(num);
    for (int i = 0; i < num && in.ok; i++) {
        Read r{0, std::make_unique<PhysicsSceneSnapshot>()};
        PhysicsSceneSnapshot &snapshot = *r.snapshot;
        long long total = 0;
        in.i32(r.id);
        in.i32(snapshot.frame);
        int sizes_ok =
            readEntries(in, snapshot.bodies, total,
                        [](PhysicsSceneSnapshot::BodyEntry &e) { e.body = Body::getBody(e.id); }) &&
            readEntries(in, snapshot.joints, total, [](PhysicsSceneSnapshot::JointEntry &e) {
                e.joint = Joint::getJoint(e.id);
            });
        int bytes = -1;
        in.i32(bytes);
        if (in.ok && (!sizes_ok || bytes < 0 || total != bytes)) {
            Log::error("PhysicsScene::restoreState(): bad sizes of %d scene\n", r.id);
            return 0;
        }
        // The bytes arrive in pieces, so a size larger than the state fails at its end rather
        // than allocating first.
        unsigned char piece[4096];
        for (int left = bytes; in.ok && left > 0;) {
            int take = std::min(left, int(sizeof(piece)));
            in.ok = stream.read(piece, 1, size_t(take)) == size_t(take);
            if (in.ok)
                snapshot.buffer.write(piece, 1, size_t(take));
            left -= take;
        }
        read.push_back(std::move(r));
    }
    if (!in.ok) {
        Log::error("PhysicsScene::restoreState(): unexpected end of stream\n");
        return 0;
    }
    next_scene_id = next_id;
    for (Read &r : read) {
        auto *node = scenes.append(r.id);
        delete node->data;
        node->data = r.snapshot.release();
    }
    return 1;
}
