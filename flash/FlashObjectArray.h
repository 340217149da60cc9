/* FlashObjectArray: ActionScript's Array object (type 6).
 *
 * The elements live in storage that shortening keeps: an array set to length 1 and back to 3
 * shows its old second and third elements again. "length" reads and writes the length; a name
 * that begins with a digit is an element index (reads past the length fall through to the
 * members; writes raise the length). Lengths past MAX_LENGTH log "FlashObjectArray::setMember():
 * bad length N" (the natives their own name) and change nothing; negative counts and lengths
 * count as 0, and slice and splice bounds are clamped to the elements.
 *
 * The text joins the elements' texts with ","; inside its own text an array reads as "", and
 * texts nest at most MAX_TEXT_DEPTH arrays deep. A text (or a "join") longer than
 * FlashVariable::MAX_TEXT is logged and gives "" (undefined).
 */

#pragma once

#include "corelib/Vector.h"
#include "flash/FlashObject.h"
#include "flash/FlashVariable.h"

class FlashObjectArray : public FlashObject {
public:
    static constexpr int MAX_LENGTH = 1 << 20;
    static constexpr int MAX_TEXT_DEPTH = 256;

    // The constructor "Array": no list, or an empty one, gives an empty array; one int n gives n
    // undefined elements; any other list gives a copy of the arguments.
    FlashObjectArray(Flash *movie, const Vector<FlashVariable> *arguments);
    ~FlashObjectArray() override;

    void clear() override;
    StringStack<256> getText() const override;
    int setMember(const char *name, const FlashVariable &value) override;
    int getMember(const char *name, FlashVariable &result) override;

    int getLength() const { return length; }
    // 0 after logging "<who>(): bad length N" for a length past MAX_LENGTH; negative gives 0.
    int setLength(int value, const char *who);
    FlashVariable &get(int index) { return elements[index]; }
    const FlashVariable &get(int index) const { return elements[index]; }
    // Appends one element; 0 when the array is full.
    int append(const FlashVariable &value, const char *who = "FlashObjectArray::append");
    // Removes count elements from index (both within the length).
    void remove(int index, int count);
    // Inserts the values before index (within 0..length), as many as fit within MAX_LENGTH
    // (logging "<who>(): bad length N" when not all do); the number inserted.
    int insert(int index, const Vector<FlashVariable> &values, const char *who);
    // Counts elements walked or copied as records of the movie's running list.
    void spend(long long elements) const;

private:
    void reserveFor(int count);

    Vector<FlashVariable> elements;
    int length = 0;
};
