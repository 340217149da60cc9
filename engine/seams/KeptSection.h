/* KeptSection: a world-file section whose owner is not built yet, kept as it was read.
 *
 * The owner's loadWorld keeps a copy of its element (marking what it holds as read, so the file's
 * unused-data report stays quiet about it), its saveWorld writes the copy back into the new
 * element of a saved file, and the world's clear forgets it, as the owner resets its settings.
 * So a world that is loaded and saved again keeps sections that no code reads yet.
 *
 * Rules of use: see SeamCalls; each stand-in owner of a section holds one.
 */

#pragma once

class Xml;

class KeptSection {
public:
    KeptSection() = default;
    ~KeptSection();
    KeptSection(const KeptSection &) = delete;
    KeptSection &operator=(const KeptSection &) = delete;

    // Always 1, like the owners' readers.
    int load(const Xml *xml);
    // Fills the element with what was kept; an element left empty is removed from its
    // document. Always 1.
    int save(Xml *xml) const;
    void clear();

    // Removes an element from its document: a section with nothing to write.
    static void drop(Xml *xml);
    // Marks every argument and data of the tree as read.
    static void markRead(const Xml *xml);

private:
    Xml *kept = nullptr;
};
