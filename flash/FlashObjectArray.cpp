/*
 * Implements script arrays: objects whose elements sit in a growable store counted by a separate
 * length, plus the natives scripts call on them. The natives cast self to the array and work
 * through get, append, remove and insert, so bounds and growth are settled in setLength and
 * reserveFor. Their element work is charged to the movie's interpreter through spend. Member names
 * that start with a digit reach elements, "length" reads or sets the count, and the rest goes to
 * FlashObject. One native table serves all arrays, taken in the constructor and given back in the
 * destructor.
 */
#include "flash/FlashObjectArray.h"

#include "flash/Flash.h"
#include "flash/FlashFunction.h"
#include "flash/FlashInterpreter.h"

#include <algorithm>
#include <cstring>

namespace {

// The cast is unchecked: self must be an array, which holds for natives reached through the table
// that the array constructor installs.
FlashObjectArray *flashArray(const FlashRef<FlashObject> &self) {
    return static_cast<FlashObjectArray *>(self.get());
}

// Null for an empty reference or another type, so script arguments can be passed here untested.
FlashObjectArray *flashArrayOf(const FlashRef<FlashObject> &object) {
    return object && object->getType() == FlashObject::TYPE_ARRAY ? flashArray(object) : nullptr;
}

// The arrays whose text is being made, innermost last.
Vector<const FlashObjectArray *> flash_array_texts;

// A new array of the movie, with its reference.
FlashRef<FlashObject> flashNewArray(Flash *movie, FlashObjectArray *&array) {
    // A new object's counter starts at 0, so the returned reference is what keeps it alive:
    // callers hold it for as long as they use the raw pointer.
    array = new FlashObjectArray(movie, nullptr);
    return FlashRef<FlashObject>(array);
}

// An index of an argument with the length added to negative values, clamped to 0..length.
long long flashArrayBound(long long index, long long length) {
    // With length 5, -2 becomes 3, -9 becomes -4 and then 0, and 7 becomes 5.
    if (index < 0)
        index += length;
    return std::clamp(index, 0LL, length);
}

// Gives the length after the push, which is unchanged when append refuses an element beyond
// MAX_LENGTH.
FlashVariable flash_array_push(const FlashRef<FlashObject> &self, const FlashVariable &value) {
    FlashObjectArray *array = flashArray(self);
    array->append(value, "flash_array_push");
    return FlashVariable(array->getLength());
}

FlashVariable flash_array_pop(const FlashRef<FlashObject> &self) {
    FlashObjectArray *array = flashArray(self);
    if (array->getLength() == 0)
        return FlashVariable();
    // Copied out first, because remove resets the slot to undefined.
    FlashVariable last = array->get(array->getLength() - 1);
    array->remove(array->getLength() - 1, 1);
    return last;
}

FlashVariable flash_array_shift(const FlashRef<FlashObject> &self) {
    FlashObjectArray *array = flashArray(self);
    if (array->getLength() == 0)
        return FlashVariable();
    FlashVariable first = array->get(0);
    // Moves all later elements down one place, so a shift costs the whole length where a pop costs
    // 1.
    array->remove(0, 1);
    return first;
}

FlashVariable flash_array_join(const FlashRef<FlashObject> &self,
                               const Vector<FlashVariable> &arguments) {
    FlashObjectArray *array = flashArray(self);
    StringStack<256> separator(arguments.size() > 0 ? arguments[0].getStringSafe().get() : ",");
    array->spend(array->getLength());
    StringStack<256> text;
    for (int i = 0; i < array->getLength(); i++) {
        if (i > 0)
            text += separator;
        text += array->get(i).getStringSafe();
        // Tested after each element, so the text stops growing at the first one that passes the
        // limit, and the result is then undefined.
        if (text.size() > FlashVariable::MAX_TEXT) {
            Log::error("flash_array_join(): string is too long\n");
            return FlashVariable();
        }
    }
    return FlashVariable(text);
}

FlashVariable flash_array_slice(const FlashRef<FlashObject> &self, FlashContext *,
                                const Vector<FlashVariable> &arguments) {
    FlashObjectArray *array = flashArray(self), *result = nullptr;
    FlashRef<FlashObject> kept = flashNewArray(self->getMovie(), result);
    long long n = array->getLength();
    // On 5 elements, slice(-2) gives start 3 and end 5, the last two. A start at or past the end
    // leaves the loop idle and the result empty.
    long long start = arguments.size() > 0 ? flashArrayBound(arguments[0].getIntSafe(), n) : 0;
    long long end = arguments.size() > 1 ? flashArrayBound(arguments[1].getIntSafe(), n) : n;
    for (long long i = start; i < end; i++)
        result->append(array->get(int(i)));
    return FlashVariable(kept);
}

FlashVariable flash_array_splice(const FlashRef<FlashObject> &self,
                                 const Vector<FlashVariable> &arguments) {
    if (arguments.size() < 1) {
        Log::error("flash_array_splice(): bad number of arguments\n");
        return FlashVariable();
    }
    FlashObjectArray *array = flashArray(self), *removed = nullptr;
    FlashRef<FlashObject> kept = flashNewArray(self->getMovie(), removed);
    long long n = array->getLength();
    long long start = flashArrayBound(arguments[0].getIntSafe(), n);
    long long end = n;
    // The count is clamped so that end stays within start..n. On [a,b,c,d], splice(1,2,x) gives
    // start 1 and end 3: b and c are returned and [a,x,d] remains.
    if (arguments.size() > 1)
        end = std::clamp(start + std::max(arguments[1].getIntSafe(), 0), start, n);
    for (long long i = start; i < end; i++)
        removed->append(array->get(int(i)));
    array->remove(int(start), int(end - start));
    // The items are gathered first (an array spliced into itself is copied as it was), so that
    // the elements after start move once.
    Vector<FlashVariable> values;
    for (int a = 2; a < arguments.size(); a++) {
        // An array argument is spread one level, its elements going in instead of the array
        // itself; other values go in whole.
        const FlashObjectArray *items =
            arguments[a].isObject() ? flashArrayOf(arguments[a].getObject()) : nullptr;
        if (items == nullptr) {
            values.append(arguments[a]);
            continue;
        }
        array->spend(items->getLength());
        // The loop may gather one item more than MAX_LENGTH, enough for insert to notice the
        // excess and log it, while a huge list is not copied in full.
        const int limit = FlashObjectArray::MAX_LENGTH;
        for (int i = 0; i < items->getLength() && values.size() <= limit; i++)
            values.append(items->get(i));
    }
    array->insert(int(start), values, "flash_array_splice");
    return FlashVariable(kept);
}

FlashVariable flash_array_concat(const FlashRef<FlashObject> &self, FlashContext *,
                                 const Vector<FlashVariable> &arguments) {
    FlashObjectArray *array = flashArray(self), *result = nullptr;
    FlashRef<FlashObject> kept = flashNewArray(self->getMovie(), result);
    for (int i = 0; i < array->getLength(); i++)
        result->append(array->get(i), "flash_array_concat");
    for (const FlashVariable &argument : arguments) {
        FlashRef<FlashObject> object = argument.getObjectSafe(self->getMovie());
        if (const FlashObjectArray *other = flashArrayOf(object)) {
            for (int i = 0; i < other->getLength(); i++)
                result->append(other->get(i), "flash_array_concat");
        }
    }
    return FlashVariable(kept);
}

void flash_array_reverse(const FlashRef<FlashObject> &self) {
    FlashObjectArray *array = flashArray(self);
    // Charged for the full length although only half as many swaps run; with an odd count the
    // middle element stays put.
    array->spend(array->getLength());
    for (int i = 0, j = array->getLength() - 1; i < j; i++, j--)
        std::swap(array->get(i), array->get(j));
}

void buildArrayNatives(FlashNatives &table) {
    table.add("push", makeFlashFunction<51>(&flash_array_push));
    table.add("pop", makeFlashFunction<50>(&flash_array_pop));
    table.add("shift", makeFlashFunction<50>(&flash_array_shift));
    table.add("join", makeFlashFunction<52>(&flash_array_join));
    table.add("slice", makeFlashFunction<72>(&flash_array_slice));
    table.add("splice", makeFlashFunction<52>(&flash_array_splice));
    table.add("concat", makeFlashFunction<72>(&flash_array_concat));
    table.add("reverse", makeFlashFunction<11>(&flash_array_reverse));
}

FlashSharedNatives array_natives(&buildArrayNatives);

} // namespace

FlashObjectArray::FlashObjectArray(Flash *movie, const Vector<FlashVariable> *arguments)
    : FlashObject(TYPE_ARRAY, movie) {
    setNatives(array_natives.acquire());
    if (arguments == nullptr)
        return;
    // A single integer is a length, not an element: 5 makes five undefined elements. Any other
    // argument list becomes the elements.
    if (arguments->size() == 1 && (*arguments)[0].getType() == FlashVariable::TYPE_INT) {
        setLength((*arguments)[0].getInt(), "FlashObjectArray::FlashObjectArray");
        return;
    }
    for (const FlashVariable &argument : *arguments)
        append(argument);
}

FlashObjectArray::~FlashObjectArray() {
    // The base destructor still runs after this one, so the pointer is dropped before the table is
    // given up.
    setNatives(nullptr);
    array_natives.release();
}

// The elements may hold objects that reach back here: they are released with the storage
// already empty.
void FlashObjectArray::clear() {
    Vector<FlashVariable> released = elements;
    elements.destroy();
    length = 0;
    FlashObject::clear();
}

// Returns 0 and leaves the array as it was when the value is above MAX_LENGTH; negative values
// count as 0. Afterwards the store holds at least length elements, possibly more, so loops must
// stop at length and not at the store's size. The name in who only serves the log.
int FlashObjectArray::setLength(int value, const char *who) {
    if (value > MAX_LENGTH) {
        Log::error("%s(): bad length %d\n", who, value);
        return 0;
    }
    length = std::max(value, 0);
    if (elements.size() < length)
        elements.resize(length);
    return 1;
}

// Element copies are work of the running list: a loop of concats would otherwise copy a million
// elements per record.
void FlashObjectArray::spend(long long elements) const {
    Flash *movie = getMovie();
    if (movie != nullptr && movie->getInterpreter() != nullptr)
        movie->getInterpreter()->spend(elements);
}

// Growing doubles the storage (up to MAX_LENGTH elements), so that n appends or inserts copy
// O(n) elements, not O(n^2); an explicit length sizes the storage exactly.
void FlashObjectArray::reserveFor(int count) {
    // Clipped to MAX_LENGTH, since refusing a longer array is left to setLength. With capacity 8,
    // length 8 and count 1, needed is 9 and the store grows to 16.
    const int needed = std::min(length + count, int(MAX_LENGTH));
    if (needed <= elements.capacity())
        return;
    elements.allocate(std::min(std::max(2 * elements.capacity(), needed), int(MAX_LENGTH)));
}

int FlashObjectArray::append(const FlashVariable &value, const char *who) {
    int index = length;
    spend(1);
    reserveFor(1);
    if (!setLength(index + 1, who))
        return 0;
    elements[index] = value;
    return 1;
}

// Callers keep index + count within length. Removing 2 at index 1 of [a,b,c,d,e] moves d and e
// down to 1 and 2, then resets slots 3 and 4.
void FlashObjectArray::remove(int index, int count) {
    if (count <= 0)
        return;
    spend(length - index);
    for (int i = index; i + count < length; i++)
        elements[i] = std::move(elements[i + count]);
    // The vacated slots stay in the store, so they are made undefined to let go of any object they
    // still refer to.
    for (int i = length - count; i < length; i++)
        elements[i] = FlashVariable();
    length -= count;
}

// Inserts as many values as fit below MAX_LENGTH and returns that number; the excess is logged and
// dropped. Values must not be this array's own storage, which is moved while they are read.
int FlashObjectArray::insert(int index, const Vector<FlashVariable> &values, const char *who) {
    const int count = std::min(values.size(), MAX_LENGTH - length);
    if (count < values.size())
        Log::error("%s(): bad length %lld\n", who, static_cast<long long>(length) + values.size());
    if (count <= 0)
        return 0;
    spend(length - index + count);
    reserveFor(count);
    // Taken before setLength, which changes length.
    const int moved = length - index;
    setLength(length + count, who);
    // Runs from the last element down, so that none is overwritten before it has moved. With
    // length 3, index 1 and count 2, element 2 goes to 4, then 1 to 3.
    for (int i = moved - 1; i >= 0; i--)
        elements[index + count + i] = std::move(elements[index + i]);
    for (int i = 0; i < count; i++)
        elements[index + i] = values[i];
    return count;
}

StringStack<256> FlashObjectArray::getText() const {
    // An array already being written gives an empty text, which ends cycles: an array holding 1,
    // itself and 2 reads "1,,2". The depth limit bounds nesting of distinct arrays.
    if (flash_array_texts.size() >= MAX_TEXT_DEPTH ||
        std::find(flash_array_texts.begin(), flash_array_texts.end(), this) !=
            flash_array_texts.end())
        return StringStack<256>();
    flash_array_texts.append(this);
    spend(length);
    StringStack<256> text;
    for (int i = 0; i < length && text.size() <= FlashVariable::MAX_TEXT; i++) {
        if (i > 0)
            text += ",";
        text += elements[i].getStringSafe();
    }
    // Must be reached once for each append above; an early return in between would leave this
    // array listed and its later texts empty.
    flash_array_texts.resize(flash_array_texts.size() - 1);
    if (text.size() > FlashVariable::MAX_TEXT) {
        Log::error("FlashObjectArray::getText(): string is too long\n");
        text.clear();
    }
    return text;
}

int FlashObjectArray::setMember(const char *name, const FlashVariable &value) {
    if (strcmp(name, "length") == 0) {
        setLength(value.getIntSafe(), "FlashObjectArray::setMember");
        return 1;
    }
    if (name[0] >= '0' && name[0] <= '9') {
        int index = String::atoi(name);
        // A negative parse result is no element index, so the name is kept as an ordinary member.
        if (index < 0)
            return FlashObject::setMember(name, value);
        if (index >= MAX_LENGTH) {
            Log::error("FlashObjectArray::setMember(): bad length %lld\n", index + 1LL);
            return 0;
        }
        // The value may be an element of this array, and setLength can reallocate the store under
        // it, hence the copy.
        FlashVariable kept = value;
        // Writing past the end extends the array: index 5 on length 2 makes the length 6.
        if (index >= length && !setLength(index + 1, "FlashObjectArray::setMember"))
            return 0;
        elements[index] = std::move(kept);
        return 1;
    }
    return FlashObject::setMember(name, value);
}

int FlashObjectArray::getMember(const char *name, FlashVariable &result) {
    if (strcmp(name, "length") == 0) {
        result = FlashVariable(length);
        return 1;
    }
    if (name[0] >= '0' && name[0] <= '9') {
        int index = String::atoi(name);
        // An index outside the array is not an error here: the lookup goes on in the base like
        // that of any other name.
        if (index >= 0 && index < length) {
            result = elements[index];
            return 1;
        }
    }
    return FlashObject::getMember(name, result);
}
