#!/usr/bin/python3
"""What chromium makes of the launcher's page, to check what the launcher's QtWebKit made of it.

Run in the launcher's folder, with the launcher's environment (HOME, XDG_CONFIG_HOME,
XDG_DATA_HOME) and DISPLAY naming its X server.

The launcher's page reports what it made of itself through the recorder, percent-encoded as one
argument of a run: RECORDS LINE ARGUMENT name the recorder's file, the run's line (from 0) and
the argument's place in it (from 0).

  page_text.py text PAGE RECORDS LINE ARGUMENT
    PAGE is the page file as configured. Its placeholders are replaced as the launcher must
    replace them, from what this machine says: the screen's size by xdpyinfo, the data location
    (the XDG data folder and the program's name, "launcher"), the home folder, the desktop and
    documents folders by xdg-user-dir, the current directory, the platform and the processor
    family. Chromium reads the result (--dump-dom); the text of its body is compared with
    the text of the body that the launcher's page reported.

  page_text.py dom CONFIGURED RECORDS LINE ARGUMENT
    Chromium reads the configured markup and the markup the page reported; their element trees,
    with the attributes and the text apart from white space, must be the same.

Prints "same", or what differs.
"""

import html.parser
import json
import os
import platform
import subprocess
import sys
import tempfile
import urllib.parse

PLACEHOLDERS = ['$width', '$height', '$data', '$home', '$desktop', '$documents', '$directory',
                '$platform', '$arch']


def run(args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def machine_values():
    dimensions = [line for line in run(['xdpyinfo']).splitlines() if 'dimensions:' in line][0]
    width, height = dimensions.split()[1].split('x')
    data_home = os.environ.get('XDG_DATA_HOME') or os.path.expanduser('~/.local/share')
    arch = {'x86_64': 'x64'}.get(platform.machine(), 'x86')
    return {
        '$width': width,
        '$height': height,
        '$data': os.path.join(data_home, 'launcher'),
        '$home': os.path.expanduser('~'),
        '$desktop': run(['xdg-user-dir', 'DESKTOP']).strip(),
        '$documents': run(['xdg-user-dir', 'DOCUMENTS']).strip(),
        '$directory': os.getcwd(),
        '$platform': 'linux',
        '$arch': arch,
    }


def dump_dom(path):
    with tempfile.TemporaryDirectory() as profile:
        args = ['chromium', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--user-data-dir=' + profile]
        if os.geteuid() == 0:
            args.append('--no-sandbox')
        return run(args + ['--dump-dom', 'file://' + os.path.abspath(path)])


class Tree(html.parser.HTMLParser):
    """The start and end tags with their attributes, and the body's text."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.items = []
        self.depth_in_body = 0
        self.body_text = ''

    def handle_starttag(self, tag, attrs):
        self.items.append(('<', tag, tuple(attrs)))
        if tag == 'body' or self.depth_in_body:
            self.depth_in_body += 1

    def handle_endtag(self, tag):
        self.items.append(('>', tag))
        if self.depth_in_body:
            self.depth_in_body -= 1

    def handle_data(self, data):
        if self.depth_in_body:
            self.body_text += data
        if data.strip():
            self.items.append(('text', ' '.join(data.split())))


def parse(text):
    tree = Tree()
    tree.feed(text)
    tree.close()
    return tree


def reported(records, line, argument):
    run_arguments = json.loads(open(records).read().splitlines()[int(line)])
    return urllib.parse.unquote(run_arguments[int(argument)])


def main():
    mode, first = sys.argv[1:3]
    report = reported(*sys.argv[3:6])
    if mode == 'text':
        page = open(first, encoding='latin-1').read()
        values = machine_values()
        for name in PLACEHOLDERS:
            page = page.replace(name, values[name])
        with tempfile.NamedTemporaryFile('w', suffix='.html', dir='.', delete=False) as f:
            f.write(page)
        expected = parse(dump_dom(f.name)).body_text
        os.unlink(f.name)
        print('same' if expected == report else 'chromium %r\nlauncher %r' % (expected, report))
    else:
        with tempfile.NamedTemporaryFile('w', suffix='.html', dir='.', delete=False) as f:
            f.write(report)
        a, b = parse(dump_dom(first)).items, parse(dump_dom(f.name)).items
        os.unlink(f.name)
        print('same' if a == b else 'chromium %r\nlauncher %r' % (a, b))


if __name__ == '__main__':
    main()
