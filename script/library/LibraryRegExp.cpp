// The script class RegExp and the functions re_match, re_search and re_replace.
//
// Scripts number the groups of a search from the whole match: group 0 is the matched text,
// groups 1 and on are the parenthesised parts, up to the first that did not take part. The
// engine's RegExp stores only the parenthesised parts and keeps the whole match apart
// (getMatch), so the group methods are bound through the functions below; compile, match and
// replace are the engine's own.

#include "corelib/Log.h"
#include "corelib/RegExp.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/Interpreter.h"
#include "script/library/LibraryFamilies.h"

namespace {

int getNumGroups(const RegExp *regexp) {
    return regexp->getMatch() != nullptr ? regexp->getNumGroups() + 1 : 0;
}

const char *getGroup(const RegExp *regexp, int num) {
    if (num < 0 || num >= getNumGroups(regexp)) {
        Log::error("RegExp::getGroup(): bad group number %d\n", num);
        return "";
    }
    return num == 0 ? regexp->getMatch() : regexp->getGroup(num - 1);
}

int search(RegExp *regexp, const char *text) {
    regexp->search(text);
    return getNumGroups(regexp);
}

// The array becomes the groups of the search, as strings; the result is their number.
int searchIntoArray(RegExp *regexp, const char *text, int array) {
    int count = search(regexp, text);
    Vector<Variable> &groups = Interpreter::get()->getArrayVector(array);
    groups.clear();
    for (int i = 0; i < count; i++) {
        Variable group;
        group.setString(getGroup(regexp, i));
        groups.append(group);
    }
    return count;
}

// The functions compile their pattern for the one call. The text arguments point into the
// entry that receives the result, so the result is stored last.
void reMatch(Variable &ret, const char *text, const char *pattern) {
    RegExp regexp(pattern);
    ret.setInt(regexp.match(text));
}

void reSearch(Variable &ret, const char *text, const char *pattern, int array) {
    RegExp regexp(pattern);
    ret.setInt(searchIntoArray(&regexp, text, array));
}

void reReplace(Variable &ret, const char *text, const char *pattern, const char *replacement) {
    RegExp regexp(pattern);
    String result = regexp.replace(text, replacement);
    ret.setString(result);
}

} // namespace

void addRegExpClass(Interpreter *interpreter) {
    auto *regexp = new ExternClass<RegExp>();
    regexp->addConstructor<>();
    regexp->addConstructor<const char *>();
    regexp->addFunction("compile", &RegExp::compile);
    regexp->addFunction("isCompiled", &RegExp::isCompiled);
    regexp->addFunction("match", &RegExp::match);
    regexp->addFunction("search", &search);
    regexp->addFunction("search", &searchIntoArray, ",[]");
    regexp->addFunction("getNumGroups", &getNumGroups);
    regexp->addFunction("getGroup", &getGroup);
    regexp->addFunction("replace", &RegExp::replace);
    interpreter->addExternClass("RegExp", regexp);
}

void addRegExpFunctions(Interpreter *interpreter) {
    interpreter->addExternFunction("re_match", makeExternRetFunction(&reMatch));
    interpreter->addExternFunction("re_search", makeExternRetFunction(&reSearch, ",,[]"));
    interpreter->addExternFunction("re_replace", makeExternRetFunction(&reReplace));
}
