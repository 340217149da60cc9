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


POINTER_EVENTS = ['onRollOver', 'onRollOut', 'onPress', 'onRelease', 'onReleaseOutside',
                  'onDragOver', 'onDragOut']


def listen(a, listener, source):
    """source.addListener(listener)."""
    a.push(listener).op('GetVariable').push(1, source).op('GetVariable').push('addListener')
    return a.op('CallMethod', 'Pop')


def pointer_movie(file, at, events=POINTER_EVENTS, prefix='', keys=None, mouse=False,
                  marks=False, ready=False, frame=(0, 11000, 0, 8000), rate=10.0):
    """A movie of one clip "p", a 100-pixel square placed at `at` (twips), whose handlers of
    `events` trace prefix + their names. keys: a Key listener that traces keys + getCode and
    getAscii; mouse: a Mouse listener of the button's edges ("listener down", "listener up");
    marks: the root's onEnterFrame traces "|"; ready: "#ready" once all is set."""
    shape = w.define_shape(2, (0, 2000, 0, 2000), [w.solid((0, 0, 255))], [],
                           w.rectangle_records(0, 0, 2000, 2000))
    sprite = w.define_sprite(5, [w.place_object2(1, 2), w.show_frame(), w.end()])
    r = w.Actions()
    for event in events:
        handler(r, 'p', event, trace(w.Actions(), prefix + event))
    if marks:
        handler(r, 'this', 'onEnterFrame', trace(w.Actions(), '|'))
    if keys is not None:
        r.push('o', 0, 'Object').op('NewObject', 'SetVariable')
        traced = w.Actions().push(keys)
        traced.push(0, 'Key').op('GetVariable').push('getCode').op('CallMethod', 'Add2')
        traced.push(' ').op('Add2')
        traced.push(0, 'Key').op('GetVariable').push('getAscii').op('CallMethod', 'Add2')
        handler(r, 'o', 'onKeyDown', traced.op('Trace'))
        listen(r, 'o', 'Key')
    if mouse:
        r.push('m', 0, 'Object').op('NewObject', 'SetVariable')
        handler(r, 'm', 'onMouseDown', trace(w.Actions(), 'listener down'))
        handler(r, 'm', 'onMouseUp', trace(w.Actions(), 'listener up'))
        listen(r, 'm', 'Mouse')
    if ready:
        trace(r, '#ready')
    tags = [w.file_attributes(), shape, sprite,
            w.place_object2(1, 5, name='p', matrix_bytes=w.matrix(translate=at)),
            w.do_action(r), w.show_frame(), w.end()]
    open(file, 'wb').write(w.movie(tags, version=8, rate=rate, frame=frame))
