/* Identifier: a running number per object of a class family, for names in messages and for
 * keys that must not depend on addresses.
 *
 * Every construction of an object derived from Identifier<Type> takes the next number of that
 * Type's counter, which starts at 0 and is never reused.
 *
 * Rules of use:
 * - Objects of a family are constructed by one thread (the rendering thread for shaders).
 * - Copies would share a number, so objects with an identifier are not copied.
 */

#pragma once

template <class Type>
class Identifier {
public:
    Identifier() : id(counter++) {}
    Identifier(const Identifier &) = delete;
    Identifier &operator=(const Identifier &) = delete;

    int getID() const { return id; }

private:
    static inline int counter = 0;
    int id;
};
