#include "engine/seams/RenderSeams.h"

#include "corelib/Xml.h"
#include "engine/seams/SeamCalls.h"

int D3D9RenderManager::init() {
    return 0;
}

int D3D11RenderManager::init() {
    return 0;
}

int D3D9Wrapper::init() {
    return 0;
}

int D3D11Wrapper::init() {
    return 0;
}

MaterialManager::MaterialManager() {
    SeamCalls::record("MaterialManager::MaterialManager");
}

MaterialManager::~MaterialManager() {
    SeamCalls::record("MaterialManager::~MaterialManager");
}

void MaterialManager::destroy() {
    SeamCalls::record("MaterialManager::destroy");
}

void MaterialManager::checkShaders() {
    SeamCalls::record("MaterialManager::checkShaders");
}

void MaterialManager::createShaders() {
    SeamCalls::record("MaterialManager::createShaders");
}

int MaterialManager::loadNode(const Xml *xml) {
    KeptSection::markRead(xml);
    return 1;
}

int MaterialManager::saveNode(Xml *xml, Node *) {
    KeptSection::drop(xml);
    return 1;
}
