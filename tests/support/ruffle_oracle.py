"""Plays SWF movies in Ruffle, an independent Flash player, and reports what they did.

Ruffle (the npm package @ruffle-rs/ruffle 0.6.0, which tools/setup installs into a cache
folder) runs inside Debian's headless Chromium (chromium-headless-shell), driven over the
DevTools protocol on a pipe (--remote-debugging-pipe), standard library only. The package and
the movies are served by a private HTTP server on 127.0.0.1. One browser serves every movie of
a run, so a test program batches its movies into one run.

Input, on standard input, JSON:
    {"movies": [{"file": "a.swf",            the movie
                 "width": 320, "height": 240, the player's size in pixels (default 320 x 240)
                 "until": "#end",             wait for this trace line (default: "#end")
                 "timeout": 20,               seconds to wait for it (default 20)
                 "events": [...],             then these input events, in order
                 "screenshot": "a.png",       and last a screenshot of the player,
                 "quality": "low",            drawn at this quality (default "high"),
                 "networking": "internal",    the player's allowNetworking (default "none")
                 "files": {"/a.png": "a.png"}}]}  more files the server gives, by URL path
An event is {"mouse": "move"|"down"|"up", "x": X, "y": Y}, {"key": "down"|"up", "code": C,
"key_name": K}, {"wait": SECONDS} or {"screenshot": "b.png"} (one taken there). A screenshot
is taken again until two in a row are the same.

With "shared_page": true beside "movies", every movie after the first plays in the page of the
one before, in a new player (Ruffle is compiled once: far less work than a page per movie).

Output, on standard output, JSON: one entry per movie, {"traces": [lines], "errors": [lines],
"done": true when the awaited line came}. The exit status is 0 once the browser ran, whatever
the movies did; a browser or package that cannot be had ends the run with status 2 and says
why on standard error.
"""

import base64
import http.server
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

RUFFLE_VERSION = '0.6.0'
BROWSER = 'chromium-headless-shell'


def ruffle_folder():
    cache = os.environ.get('VELORIN_CACHE') or os.path.join(
        os.environ.get('XDG_CACHE_HOME') or os.path.join(os.path.expanduser('~'), '.cache'),
        'velorin')
    return os.path.join(cache, 'ruffle-' + RUFFLE_VERSION, 'node_modules', '@ruffle-rs', 'ruffle')


PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; padding: 0; overflow: hidden; background: #000; }
ruffle-player { display: block; }
</style></head><body>
<script>
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {
    publicPath: "/ruffle/", autoplay: "on", unmuteOverlay: "hidden", splashScreen: false,
    logLevel: "info", letterbox: "off", contextMenu: "off", preferredRenderer: "wgpu-webgl",
    warnOnUnsupportedContent: false, showSwfDownload: false, polyfills: false,
    openUrlMode: "deny"
};
// A new player for the movie, in place of the one before.
window.playMovie = (index, width, height, quality, networking) => {
    document.querySelectorAll("ruffle-player").forEach((old) => old.remove());
    window.RufflePlayer.config.quality = quality;
    window.RufflePlayer.config.allowNetworking = networking;
    const player = window.RufflePlayer.newest().createPlayer();
    player.style.width = width + "px";
    player.style.height = height + "px";
    document.body.appendChild(player);
    player.ruffle().load({url: "/movies/" + index + ".swf", quality: quality,
                          allowNetworking: networking});
};
window.addEventListener("load", () => playMovie(%(movie)s));
</script>
<script src="/ruffle/ruffle.js"></script>
</body></html>
"""


class Files(http.server.SimpleHTTPRequestHandler):
    """Serves /ruffle/ from the package, /movies/N.swf and /pages/N.html from the job."""

    routes = {}

    def translate_path(self, path):
        path = path.split('?', 1)[0]
        if path in self.routes:
            return self.routes[path]
        if path.startswith('/ruffle/'):
            name = os.path.normpath(path[len('/ruffle/'):])
            if not name.startswith('..'):
                return os.path.join(ruffle_folder(), name)
        return '/nonexistent'

    def guess_type(self, path):
        if path.endswith('.wasm'):
            return 'application/wasm'
        if path.endswith('.swf'):
            return 'application/x-shockwave-flash'
        return super().guess_type(path)

    def log_message(self, *args):
        pass


class DevTools:
    """The browser and its DevTools pipe: commands by id, events collected as they come."""

    def __init__(self, width, height, folder):
        to_browser = os.pipe()
        from_browser = os.pipe()

        def pipes():
            os.dup2(to_browser[0], 3)
            os.dup2(from_browser[1], 4)

        args = [BROWSER, '--remote-debugging-pipe', '--no-sandbox', '--headless',
                '--user-data-dir=' + os.path.join(folder, 'profile'), '--no-first-run',
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--force-device-scale-factor=1', '--hide-scrollbars', '--mute-audio',
                '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                '--window-size=%d,%d' % (width, height), 'about:blank']
        self.process = subprocess.Popen(args, preexec_fn=pipes, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        close_fds=False)
        os.close(to_browser[0])
        os.close(from_browser[1])
        self.output = os.fdopen(to_browser[1], 'wb', buffering=0)
        self.input = os.fdopen(from_browser[0], 'rb', buffering=0)
        self.next_id = 0
        self.pending = b''
        self.events = []

    def close(self):
        try:
            self.command('Browser.close')
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def fill(self, deadline):
        """Reads what the browser sent, waiting until the deadline: False when nothing came."""
        left = deadline - time.time()
        if left <= 0:
            return False
        ready, _, _ = select.select([self.input], [], [], min(left, 0.1))
        if not ready:
            return False
        chunk = self.input.read(65536)
        if not chunk:
            raise EOFError('the browser closed its pipe')
        self.pending += chunk
        return True

    def take_messages(self):
        while b'\0' in self.pending:
            message, self.pending = self.pending.split(b'\0', 1)
            yield json.loads(message)

    def read_message(self, deadline):
        while b'\0' not in self.pending:
            if time.time() > deadline:
                raise TimeoutError('the browser did not answer')
            self.fill(deadline)
        return next(self.take_messages())

    def command(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        self.output.write(json.dumps(message).encode() + b'\0')
        deadline = time.time() + timeout
        while True:
            reply = self.read_message(deadline)
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError('%s: %s' % (method, reply['error']))
                return reply.get('result', {})
            self.events.append(reply)

    def wait_event(self, test, timeout):
        """Waits until test(event) holds for an event; False at the deadline."""
        deadline = time.time() + timeout
        index = 0
        while True:
            while index < len(self.events):
                if test(self.events[index]):
                    return True
                index += 1
            if time.time() >= deadline:
                return False
            self.fill(deadline)
            self.events.extend(self.take_messages())


def console_text(event):
    """The type and the first argument of a console call, or None."""
    if event.get('method') != 'Runtime.consoleAPICalled':
        return None
    args = event['params'].get('args', [])
    first = args[0].get('value', args[0].get('description', '')) if args else ''
    return event['params'].get('type', 'log'), str(first)


# Ruffle's log lines: "%cLEVEL%c SOURCE:LINE%c TEXT" (the %c are the console's styles). The
# movie's traces are the info lines of its trace adapter.
LOG_LINE = re.compile(r'^%c(\w+)%c (\S+):\d+%c ?(.*)$', re.S)
TRACE_SOURCE = 'log_adapter.rs'


def trace_line(kind, text):
    """A trace of the movie, or None."""
    match = LOG_LINE.match(text)
    if match and match.group(1) == 'INFO' and match.group(2).endswith('/' + TRACE_SOURCE):
        return match.group(3)
    return None


def log_error(kind, text):
    """A warning or error that Ruffle logged, or None."""
    match = LOG_LINE.match(text)
    if match and match.group(1) in ('WARN', 'ERROR'):
        return '%s %s: %s' % (match.group(1), match.group(2), match.group(3))
    return text if kind in ('error', 'warning') else None


def key_event(devtools, session, event):
    kind = {'down': 'keyDown', 'up': 'keyUp'}[event['key']]
    params = {'type': kind, 'windowsVirtualKeyCode': event['code'],
              'nativeVirtualKeyCode': event['code']}
    if 'key_name' in event:
        params['key'] = event['key_name']
        params['code'] = event.get('code_name', event['key_name'])
        if kind == 'keyDown' and len(event['key_name']) == 1:
            params['text'] = event['key_name']
    devtools.command('Input.dispatchKeyEvent', params, session)


HIDE_NOTICE = """(() => {
    const style = document.createElement('style');
    style.textContent = '#hardware-acceleration-modal { display: none !important; }';
    document.querySelector('ruffle-player').shadowRoot.appendChild(style);
})()"""


PLAYER_GONE = 'document.querySelectorAll("ruffle-player").forEach((old) => old.remove())'


def mouse_event(devtools, session, event):
    kind = {'move': 'mouseMoved', 'down': 'mousePressed', 'up': 'mouseReleased'}[event['mouse']]
    params = {'type': kind, 'x': event['x'], 'y': event['y'], 'button': 'left',
              'buttons': 1 if event['mouse'] == 'down' else 0, 'clickCount': 1}
    if kind == 'mouseMoved':
        params['button'] = 'none'
    devtools.command('Input.dispatchMouseEvent', params, session)


def screenshot(devtools, session, width, height, file):
    """The player's picture, once two taken 0.2 s apart are the same (at most ten tries): a
    player that has just started may not have drawn its frame yet."""
    def take():
        return devtools.command('Page.captureScreenshot',
                                {'format': 'png', 'clip': {'x': 0, 'y': 0, 'width': width,
                                                           'height': height, 'scale': 1}},
                                session)['data']
    shot = take()
    for _ in range(10):
        devtools.wait_event(lambda e: False, 0.2)
        last, shot = shot, take()
        if shot == last:
            break
    with open(file, 'wb') as out:
        out.write(base64.b64decode(shot))


def movie_arguments(index, job):
    """The arguments of the page's playMovie for the movie, as JavaScript."""
    return '%d, %d, %d, %s, %s' % (index, job.get('width', 320), job.get('height', 240),
                                   json.dumps(job.get('quality', 'high')),
                                   json.dumps(job.get('networking', 'none')))


def play(devtools, port, index, job, shared=None):
    """Plays the movie in a page of its own, or in the shared page {target, session} when given
    (the page that played the one before, where Ruffle is already compiled): its answer."""
    width, height = job.get('width', 320), job.get('height', 240)
    if shared and 'session' in shared:
        target, session = shared['target'], shared['session']
    else:
        target = devtools.command('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = devtools.command('Target.attachToTarget',
                                   {'targetId': target, 'flatten': True})['sessionId']
        devtools.command('Runtime.enable', session=session)
        devtools.command('Page.enable', session=session)
    devtools.command('Emulation.setDeviceMetricsOverride',
                     {'width': width, 'height': height, 'deviceScaleFactor': 1,
                      'mobile': False}, session)
    first = len(devtools.events)
    if shared and 'session' in shared:
        devtools.command('Runtime.evaluate',
                         {'expression': 'playMovie(%s)' % movie_arguments(index, job)}, session)
    else:
        devtools.command('Page.navigate',
                         {'url': 'http://127.0.0.1:%d/pages/%d.html' % (port, index)}, session)
    until = job.get('until', '#end')

    def finished(event):
        if event.get('sessionId') != session:
            return False
        text = console_text(event)
        return text is not None and trace_line(*text) == until

    done = devtools.wait_event(finished, job.get('timeout', 20))
    if job.get('events'):
        # The notice on software rendering that the player opens on the first pointer move
        # would cover the movie and take the pointer's events.
        devtools.command('Runtime.evaluate', {'expression': HIDE_NOTICE}, session)
    for event in job.get('events', []):
        if 'wait' in event:
            devtools.wait_event(lambda e: False, event['wait'])
        elif 'screenshot' in event:
            screenshot(devtools, session, width, height, event['screenshot'])
        elif 'mouse' in event:
            mouse_event(devtools, session, event)
        else:
            key_event(devtools, session, event)
    if job.get('events'):
        devtools.wait_event(lambda e: False, job.get('settle', 0.5))
    if 'screenshot' in job:
        screenshot(devtools, session, width, height, job['screenshot'])
    traces, errors = [], []
    for event in devtools.events[first:]:
        if event.get('sessionId') != session:
            continue
        if event.get('method') == 'Runtime.exceptionThrown':
            details = event['params']['exceptionDetails']
            what = details.get('exception', {}).get('description')
            errors.append(details.get('text', 'exception') + (' ' + what if what else ''))
        text = console_text(event)
        if text is None:
            continue
        line = trace_line(*text)
        if line is not None:
            traces.append(line)
        elif log_error(*text) is not None:
            errors.append(log_error(*text))
    if shared is None:
        devtools.command('Target.closeTarget', {'targetId': target})
    else:
        # The player goes now, so that what its end reports (its sound closing) comes before
        # the next movie.
        devtools.command('Runtime.evaluate', {'expression': PLAYER_GONE}, session)
        devtools.wait_event(lambda e: False, 0.2)
        shared.update(target=target, session=session)
    return {'traces': traces, 'errors': errors, 'done': done}


def main():
    job = json.load(sys.stdin)
    if not os.path.isfile(os.path.join(ruffle_folder(), 'ruffle.js')):
        sys.exit('ruffle_oracle.py: no Ruffle %s in %s (tools/setup installs it)' %
                 (RUFFLE_VERSION, ruffle_folder()))
    if shutil.which(BROWSER) is None:
        sys.exit('ruffle_oracle.py: no %s (tools/setup installs it)' % BROWSER)
    folder = tempfile.mkdtemp(prefix='ruffle_oracle_')
    server = None
    devtools = None
    try:
        movies = job['movies']
        for index, movie in enumerate(movies):
            page = os.path.join(folder, '%d.html' % index)
            with open(page, 'w') as out:
                out.write(PAGE % {'movie': movie_arguments(index, movie)})
            Files.routes['/pages/%d.html' % index] = page
            Files.routes['/movies/%d.swf' % index] = os.path.abspath(movie['file'])
            for url, file in movie.get('files', {}).items():
                Files.routes[url] = os.path.abspath(file)
        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Files)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        width = max([m.get('width', 320) for m in movies] + [320])
        height = max([m.get('height', 240) for m in movies] + [240])
        devtools = DevTools(width, height, folder)
        shared = {} if job.get('shared_page') else None
        results = [play(devtools, server.server_address[1], i, m, shared)
                   for i, m in enumerate(movies)]
        json.dump(results, sys.stdout)
        sys.stdout.write('\n')
    finally:
        if devtools:
            devtools.close()
        if server:
            server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
