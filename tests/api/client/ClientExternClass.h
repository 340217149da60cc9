/* ClientExternClass: an application script class that has nothing: no bases, constructors,
 * methods or saved objects, under the two type ids it is given. Cases derive from it and give
 * the slots they need (the client's classes, the fuzz target of class states).
 *
 * Rules of use: public headers only, as an application.
 */

#pragma once

#include "Velorin/Interpreter.h"
#include "Velorin/Stream.h"

class ClientExternClass : public Velorin::ExternClassBase {
public:
    ClientExternClass(Velorin::TypeInfo type, Velorin::TypeInfo const_type)
        : type(type), const_type(const_type) {}

    Velorin::TypeInfo getTypeInfo() override { return type; }
    Velorin::TypeInfo getConstTypeInfo() override { return const_type; }
    int isConstructedSaveRestore() override { return 0; }
    void saveConstructed(Velorin::Ptr<Velorin::Stream>, void *) override {}
    void *restoreConstructed(Velorin::Ptr<Velorin::Stream>) override { return nullptr; }
    int isObjectSaveRestore() override { return 0; }
    void saveObject(Velorin::Ptr<Velorin::Stream>, void *) override {}
    void *restoreObject(Velorin::Ptr<Velorin::Stream>) override { return nullptr; }
    int getNumBaseClasses() override { return 0; }
    Velorin::ExternClassBase *getBaseClass(int) override { return nullptr; }
    int getNumConstructors() override { return 0; }
    int getConstructorNumArgs(int) override { return 0; }
    const char *getConstructorArgs(int) override { return ""; }
    void *runConstructor(int, const Velorin::Variable *) override { return nullptr; }
    void runDestructor(void *) override {}
    int getNumFunctions() override { return 0; }
    const char *getFunctionName(int) override { return ""; }
    int getFunctionNumArgs(int) override { return 0; }
    const char *getFunctionArgs(int) override { return ""; }
    Velorin::Variable runFunction(void *, int, const Velorin::Variable *) override {
        return Velorin::Variable();
    }

private:
    Velorin::TypeInfo type;
    Velorin::TypeInfo const_type;
};
