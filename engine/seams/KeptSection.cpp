/*
 * Holds a deep copy of a section between load and save, so that the element can be written again
 * after its source document is gone.
 */
#include "engine/seams/KeptSection.h"

#include "corelib/Xml.h"

KeptSection::~KeptSection() {
    delete kept;
}

int KeptSection::load(const Xml *xml) {
    markRead(xml);
    delete kept;
    kept = new Xml(*xml);
    return 1;
}

int KeptSection::save(Xml *xml) const {
    if (kept == nullptr ||
        (kept->getNumChilds() == 0 && kept->getNumArgs() == 0 && kept->getData().empty())) {
        // An attached element is deleted here, so the caller must not use xml after save.
        drop(xml);
        return 1;
    }
    for (int i = 0; i < kept->getNumArgs(); i++)
        xml->setArg(kept->getArgName(i).get(), kept->getArgValue(i).get());
    if (!kept->getData().empty())
        xml->setData(kept->getData().get());
    // Children are copied, not handed over, so the kept tree stays whole for another save.
    for (int i = 0; i < kept->getNumChilds(); i++)
        xml->addChild(new Xml(*kept->getChild(i)));
    return 1;
}

void KeptSection::clear() {
    delete kept;
    kept = nullptr;
}

void KeptSection::markRead(const Xml *xml) {
    // The values are fetched and dropped, because fetching is what marks them as read.
    for (int i = 0; i < xml->getNumArgs(); i++)
        xml->getArgValue(i);
    xml->getData();
    for (int i = 0; i < xml->getNumChilds(); i++)
        markRead(xml->getChild(i));
}

void KeptSection::drop(Xml *xml) {
    if (xml->getParent())
        delete xml->getParent()->removeChild(xml);
}
