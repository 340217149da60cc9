// The path-finding classes of the game module, with the wrappers that move a route's exclusion
// lists and its intersection through script arrays.

#include "pathfind/GameClasses.h"

#include "bindings/world/NodeClassTable.h"
#include "pathfind/GameArrays.h"
#include "pathfind/NavigationMesh.h"
#include "pathfind/NavigationSector.h"
#include "pathfind/ObstacleBox.h"
#include "pathfind/ObstacleCapsule.h"
#include "pathfind/ObstacleSphere.h"
#include "pathfind/PathRoute.h"
#include "script/ExternClass.h"

namespace {

// A class whose script-made objects save themselves with the interpreter's state.
template <class T>
ExternClass<T> *savedClass() {
    return new ExternClass<T>(&ExternClassSaveState<T>, &ExternClassRestoreState<T>);
}

template <class T>
ExternClass<T> *addClass(Interpreter *interpreter, const char *name, ExternClass<T> *table,
                         void (*rows)(ExternClass<T> *), ExternClassBase *base) {
    rows(table);
    if (base != nullptr)
        table->addBaseClass(base);
    interpreter->addExternClass(name, table);
    return table;
}

void navigationRows(ExternClass<Navigation> *table) {
    const auto finite = ExternCheck::finite();
    table->addFunction("setNavigationMask", &Navigation::setNavigationMask);
    table->addFunction("getNavigationMask", &Navigation::getNavigationMask);
    table->addFunction("setVelocity", &Navigation::setVelocity, nullptr, finite);
    table->addFunction("getVelocity", &Navigation::getVelocity);
    table->addFunction("setDangerous", &Navigation::setDangerous, nullptr, finite);
    table->addFunction("getDangerous", &Navigation::getDangerous);
    table->addFunction("getNumNavigations", &Navigation::getNumNavigations);
    table->addFunction("getNavigation", &Navigation::getNavigation);
    table->addFunction("inside2D", &Navigation::inside2D, nullptr, finite);
    table->addFunction("inside3D", &Navigation::inside3D, nullptr, finite);
    table->addFunction("clone", &nodeCloneAs<Navigation>);
}

// A box of a size: the navigation sector and the box obstacle.
template <class Box>
void boxRows(ExternClass<Box> *table) {
    const auto finite = ExternCheck::finite();
    table->template addConstructor<const vec3 &>(nullptr, finite);
    table->addFunction("setSize", &Box::setSize, nullptr, finite);
    table->addFunction("getSize", &Box::getSize);
    table->addFunction("clone", &nodeCloneAs<Box>);
}

void meshRows(ExternClass<NavigationMesh> *table) {
    table->addConstructor<>();
    table->addConstructor<const char *>();
    table->addFunction("load", &NavigationMesh::load);
    table->addFunction("save", &NavigationMesh::save);
    table->addFunction("setHeight", &NavigationMesh::setHeight, nullptr, ExternCheck::finite());
    table->addFunction("getHeight", &NavigationMesh::getHeight);
    table->addFunction("clone", &nodeCloneAs<NavigationMesh>);
}

void obstacleRows(ExternClass<Obstacle> *table) {
    table->addFunction("setObstacleMask", &Obstacle::setObstacleMask);
    table->addFunction("getObstacleMask", &Obstacle::getObstacleMask);
    table->addFunction("clone", &nodeCloneAs<Obstacle>);
}

void sphereRows(ExternClass<ObstacleSphere> *table) {
    const auto finite = ExternCheck::finite();
    table->addConstructor<float>(nullptr, finite);
    table->addFunction("setRadius", &ObstacleSphere::setRadius, nullptr, finite);
    table->addFunction("getRadius", &ObstacleSphere::getRadius);
    table->addFunction("clone", &nodeCloneAs<ObstacleSphere>);
}

void capsuleRows(ExternClass<ObstacleCapsule> *table) {
    const auto finite = ExternCheck::finite();
    table->addConstructor<float, float>(nullptr, finite);
    table->addFunction("setRadius", &ObstacleCapsule::setRadius, nullptr, finite);
    table->addFunction("getRadius", &ObstacleCapsule::getRadius);
    table->addFunction("setHeight", &ObstacleCapsule::setHeight, nullptr, finite);
    table->addFunction("getHeight", &ObstacleCapsule::getHeight);
    table->addFunction("clone", &nodeCloneAs<ObstacleCapsule>);
}

/******************************************************************************\
*
* Routes
*
\******************************************************************************/

// Every element is converted before the route changes.
void path_route_set_exclude_navigations(PathRoute *route, int nodes) {
    GameNodeList list;
    gameReadNodes(nodes, list);
    route->setExcludeNavigations(list);
}

void path_route_set_exclude_obstacles(PathRoute *route, int nodes) {
    GameNodeList list;
    gameReadNodes(nodes, list);
    route->setExcludeObstacles(list);
}

void fillNodes(int id, const Vector<Node *> &list) {
    Vector<Variable> &array = gameEmptyArray(id, list.size());
    for (Node *node : list) {
        array.append(Variable());
        array.last()->setExternClassObject(classTypeInfo<Node>(), node);
    }
}

void path_route_get_exclude_navigations(PathRoute *route, int nodes) {
    fillNodes(nodes, route->getExcludeNavigations());
}

void path_route_get_exclude_obstacles(PathRoute *route, int nodes) {
    fillNodes(nodes, route->getExcludeObstacles());
}

void path_route_add_exclude_navigation(PathRoute *route, Node *node) {
    route->addExcludeNavigation(node);
}

void path_route_remove_exclude_navigation(PathRoute *route, Node *node) {
    route->removeExcludeNavigation(node);
}

void path_route_add_exclude_obstacle(PathRoute *route, Node *node) {
    route->addExcludeObstacle(node);
}

void path_route_remove_exclude_obstacle(PathRoute *route, Node *node) {
    route->removeExcludeObstacle(node);
}

// The hit point and the number of the route point where the hit segment starts.
Obstacle *path_route_get_intersection(PathRoute *route, int ret) {
    Vector<Variable> &array = gameEmptyArray(ret, 2);
    vec3 point;
    int num = 0;
    Obstacle *obstacle = route->getIntersection(point, num);
    if (obstacle != nullptr) {
        array.append(Variable());
        array.last()->setVec3(vec3(point.x, point.y, point.z));
        array.append(Variable());
        array.last()->setInt(num);
    }
    return obstacle;
}

void routeSettingRows(ExternClass<PathRoute> *table) {
    const auto finite = ExternCheck::finite();
    table->addFunction("setNavigationMask", &PathRoute::setNavigationMask);
    table->addFunction("getNavigationMask", &PathRoute::getNavigationMask);
    table->addFunction("setObstacleMask", &PathRoute::setObstacleMask);
    table->addFunction("getObstacleMask", &PathRoute::getObstacleMask);
    table->addFunction("setRadius", &PathRoute::setRadius, nullptr, finite);
    table->addFunction("getRadius", &PathRoute::getRadius);
    table->addFunction("setHeight", &PathRoute::setHeight, nullptr, finite);
    table->addFunction("getHeight", &PathRoute::getHeight);
    table->addFunction("setVelocity", &PathRoute::setVelocity, nullptr, finite);
    table->addFunction("getVelocity", &PathRoute::getVelocity);
    table->addFunction("setMaxTime", &PathRoute::setMaxTime, nullptr, finite);
    table->addFunction("getMaxTime", &PathRoute::getMaxTime);
    table->addFunction("setMaxAngle", &PathRoute::setMaxAngle, nullptr, finite);
    table->addFunction("getMaxAngle", &PathRoute::getMaxAngle);
    table->addFunction("setMaxHeight", &PathRoute::setMaxHeight, nullptr, finite);
    table->addFunction("getMaxHeight", &PathRoute::getMaxHeight);
    table->addFunction("setMaxDangerous", &PathRoute::setMaxDangerous, nullptr, finite);
    table->addFunction("getMaxDangerous", &PathRoute::getMaxDangerous);
    table->addFunction("setExcludeNavigations", &path_route_set_exclude_navigations, "[]");
    table->addFunction("getExcludeNavigations", &path_route_get_exclude_navigations, "[]");
    table->addFunction("addExcludeNavigation", &path_route_add_exclude_navigation);
    table->addFunction("removeExcludeNavigation", &path_route_remove_exclude_navigation);
    table->addFunction("setExcludeObstacles", &path_route_set_exclude_obstacles, "[]");
    table->addFunction("getExcludeObstacles", &path_route_get_exclude_obstacles, "[]");
    table->addFunction("addExcludeObstacle", &path_route_add_exclude_obstacle);
    table->addFunction("removeExcludeObstacle", &path_route_remove_exclude_obstacle);
}

void routeResultRows(ExternClass<PathRoute> *table) {
    const auto finite = ExternCheck::finite();
    table->addFunction("create2D", &PathRoute::create2D, ",,0", finite);
    table->addFunction("create3D", &PathRoute::create3D, ",,0", finite);
    table->addFunction("isReady", &PathRoute::isReady);
    table->addFunction("isQueued", &PathRoute::isQueued);
    table->addFunction("isReached", &PathRoute::isReached);
    table->addFunction("getTime", &PathRoute::getTime);
    table->addFunction("getDistance", &PathRoute::getDistance);
    table->addFunction("getDangerous", &PathRoute::getDangerous);
    table->addFunction("getNumPoints", &PathRoute::getNumPoints);
    table->addFunction("getPoint", &PathRoute::getPoint);
    table->addFunction("getNavigation", &PathRoute::getNavigation);
    table->addFunction("getObstacle", &PathRoute::getObstacle);
    table->addFunction("getIntersection", &path_route_get_intersection, "[]");
    table->addFunction("renderVisualizer", &PathRoute::renderVisualizer, nullptr, finite);
}

void routeRows(ExternClass<PathRoute> *table) {
    table->addConstructor<float>("0.0f", ExternCheck::finite());
    routeSettingRows(table);
    routeResultRows(table);
}

} // namespace

void addPathClasses(Interpreter *interpreter) {
    ExternClassBase *node = interpreter->getExternClass("Node");
    auto *navigation =
        addClass(interpreter, "Navigation", new ExternClass<Navigation>(), &navigationRows, node);
    addClass(interpreter, "NavigationSector", savedClass<NavigationSector>(),
             &boxRows<NavigationSector>, navigation);
    addClass(interpreter, "NavigationMesh", savedClass<NavigationMesh>(), &meshRows, navigation);
    auto *obstacle =
        addClass(interpreter, "Obstacle", new ExternClass<Obstacle>(), &obstacleRows, node);
    addClass(interpreter, "ObstacleBox", savedClass<ObstacleBox>(), &boxRows<ObstacleBox>,
             obstacle);
    addClass(interpreter, "ObstacleSphere", savedClass<ObstacleSphere>(), &sphereRows, obstacle);
    addClass(interpreter, "ObstacleCapsule", savedClass<ObstacleCapsule>(), &capsuleRows, obstacle);
    addClass(interpreter, "PathRoute", savedClass<PathRoute>(), &routeRows, nullptr);
}
