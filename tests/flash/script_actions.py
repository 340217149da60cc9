"""ActionScript as the compiler would write it, for the clip tests' movies: small builders over
swf_writer's Actions (each returns the list, so that calls chain). Paths are dotted: the first
name is a variable, the rest members ("this._currentframe", "a.b").
"""

import swf_writer as w


def get(a, path):
    """Pushes the value of the path."""
    parts = path.split('.')
    a.push(parts[0]).op('GetVariable')
    for p in parts[1:]:
        a.push(p).op('GetMember')
    return a


def trace(a, text):
    return a.push(text).op('Trace')


def trace_value(a, text, path):
    a.push(text)
    get(a, path)
    return a.op('Add2', 'Trace')


def call(a, path, method, *args):
    """path.method(args...), the result dropped."""
    for v in reversed(args):
        a.push(v)
    a.push(len(args))
    get(a, path)
    return a.push(method).op('CallMethod', 'Pop')


def handler(a, path, member, body):
    """path.member = function () { body }."""
    get(a, path)
    return a.push(member).define_function('', [], body).op('SetMember')


def counter(a, name):
    return a.push(name).push(name).op('GetVariable', 'Increment', 'SetVariable')


def when(a, name, value, then, label):
    """if (name == value) then(a); label names the branch target."""
    a.push(name).op('GetVariable').push(value).op('Equals2', 'Not').if_(label)
    then(a)
    return a.label(label)


def timer(a, kind, delay, body):
    """Pushes the id of setTimeout or setInterval (function () { body }, delay)."""
    a.push(delay).define_function('', [], body).push(2, kind).op('CallFunction')
    return a
