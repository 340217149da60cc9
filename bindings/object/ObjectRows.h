/* Row helpers of the object type classes: most of their rows are a value's setter and getter
 * (or a mean and spread setter with two getters), whose floating values scripts must give
 * finite. The helpers add such rows under their names and in their order:
 *
 *   valueRow(table, "setSize", &T::setSize)            finite() when it takes a float, vector or
 *                                                      matrix; the specs (index checks) first
 *   pairRows(table, "Size", &T::setSize, &T::getSize)  "setSize" then "getSize"
 *   pairRows(table, "Enabled", set, is, "is")          "setEnabled" then "isEnabled"
 *   spreadRows(table, "Delay", set, mean, spread)      "setDelay", "getDelayMean",
 *                                                      "getDelaySpread"
 *
 * The specs given to a pair (the index of an element the pair addresses) check both rows.
 *
 * Rules of use: add the rows in their registration order; the names are copied.
 */

#pragma once

#include "corelib/String.h"
#include "script/ExternClass.h"

// Whether a row takes a floating argument, which must then be finite.
template <class T, class F>
constexpr bool takesFloating() {
    using Kinds = ExternArgumentKinds<typename MethodSignatureOf<T, F>::Signature>;
    for (int i = 0; i < Kinds::num_args; i++) {
        if (Kinds::kinds[i] == ExternArgumentKind::FLOAT)
            return true;
    }
    return false;
}

template <class T, class F, class... Specs>
void valueRow(ExternClass<T> *table, const char *name, F function, const Specs &...specs) {
    if constexpr (takesFloating<T, F>())
        table->addFunction(name, function, nullptr, specs..., ExternCheck::finite());
    else if constexpr (sizeof...(Specs) > 0)
        table->addFunction(name, function, nullptr, specs...);
    else
        table->addFunction(name, function);
}

template <class T, class S, class G, class... Specs>
void pairRows(ExternClass<T> *table, const char *name, S set, G get, const char *getter,
              const Specs &...specs) {
    valueRow(table, String::format("set%s", name).get(), set, specs...);
    valueRow(table, String::format("%s%s", getter, name).get(), get, specs...);
}

template <class T, class S, class G>
void pairRows(ExternClass<T> *table, const char *name, S set, G get) {
    pairRows(table, name, set, get, "get");
}

template <class T, class S, class G>
void spreadRows(ExternClass<T> *table, const char *name, S set, G mean, G spread) {
    valueRow(table, String::format("set%s", name).get(), set);
    valueRow(table, String::format("get%sMean", name).get(), mean);
    valueRow(table, String::format("get%sSpread", name).get(), spread);
}
