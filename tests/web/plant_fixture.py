"""A plant for the plant view's tests and screenshots: a history made by real transfers
(parlix-cli read-all against parlix-sim on a loopback port, at the line's own pace), approved
sets, a point by another git client, and parlix-cli serve on 127.0.0.1."""
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

# Function texts and a memo that a page must show as text: markup in them runs nothing.
HOSTILE_FUNCTION = '<img src=x onerror="window.pwned=1">'
HOSTILE_SUBJECT = '<script>window.pwned=2</script> new trimmer'
HOSTILE_AUTHOR = 'bob" onmouseover="window.pwned=3'
HOSTILE_MACHINE = '<img src=x onerror=window.pwned=4>'

ROWS = [
    ('.  ', 'SPEED', '', '', ''),
    ('100', 'MAX SPEED (1/MIN)', ' 9900', '  200', ' 4000'),
    ('101', 'MIN SPEED (1/MIN)', ' 2550', '   50', '  180'),
    ('102', HOSTILE_FUNCTION, ' 2550', '   50', '  200'),
    ('108', 'SOFT START ON/OFF', '   ON', '  OFF', '   ON'),
    ('109', 'ACCELERATION (%)', '  100', '    1', '   55'),
]


def parameter_file(values=None):
    """The set as a parameter file (code page 850, CR LF); values: num -> value text."""
    values = values or {}
    lines = []
    for num, function, high, low, value in ROWS:
        if num == '.  ':
            lines.append('   .   %s;     ;     ;     ' % function)
        else:
            lines.append('   %s %s;%s;%s;%5s' % (num, function, high, low, values.get(num, value).strip()))
    lines += ['QM52 DEMO', '#'] + [''] * (len(ROWS) + 1) + ['#end', '%', 'MEMO <b>not bold</b>', '%end']
    return ('\r\n'.join(lines) + '\r\n').encode('cp850')


class Plant:
    def __init__(self, cli, sim, work=None):
        self.cli, self.sim = cli, sim
        self.work = work or tempfile.mkdtemp(prefix='plant-')
        self.home = os.path.join(self.work, 'home')
        os.makedirs(self.home, exist_ok=True)
        # git and libgit2 read this identity and none of the user's settings.
        with open(os.path.join(self.work, '.gitconfig'), 'w') as f:
            f.write('[user]\n\tname = anna\n\temail = anna@plant\n')
        self.env = dict(os.environ, PARLIX_HOME=self.home, HOME=self.work, XDG_CONFIG_HOME=self.work,
                        GIT_CONFIG_NOSYSTEM='1', TZ='UTC')
        self.set = os.path.join(self.work, 'set.par')
        with open(self.set, 'wb') as f:
            f.write(parameter_file())
        self.procs = []
        self.sim_port = self._start_sim()

    def _start_sim(self):
        p = subprocess.Popen([self.sim, '--listen', '0', '--pace', '--file', self.set], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.procs.append(p)
        line = p.stdout.readline()
        m = re.search(r':(\d+) \(and', line)
        if not m:
            raise RuntimeError('parlix-sim did not say its port: %r %s' % (line, p.stderr.read()))
        return int(m.group(1))

    def run(self, *args, ok=(0,)):
        r = subprocess.run([self.cli] + list(args), env=self.env, capture_output=True, text=True, timeout=120)
        if r.returncode not in ok:
            raise RuntimeError('parlix-cli %s: %d\n%s%s' % (' '.join(args), r.returncode, r.stdout, r.stderr))
        return r

    def device(self):
        return 'socket://127.0.0.1:%d' % self.sim_port

    def read(self, machine):
        out = os.path.join(self.work, machine + '.par')
        return self.run('--machine', machine, '--device', self.device(), 'read-all', self.set, out)

    def write(self, num, value):
        return self.run('--device', self.device(), 'write', num, self.file_with({num: value}))

    def file_with(self, values):
        path = os.path.join(self.work, 'changed.par')
        with open(path, 'wb') as f:
            f.write(parameter_file(values))
        return path

    def git(self, *args):
        return subprocess.run(['git', '-C', os.path.join(self.home, 'history')] + list(args), env=self.env,
                              check=True, capture_output=True, text=True)

    def build(self):
        """press-01..03 approved; press-02 drifted in 101; press-03 touched by another git
        client with markup in its message and author, who also added a machine whose name is
        markup; press-04 without an approved set."""
        for m in ('press-01', 'press-02', 'press-03', 'press-04'):
            self.read(m)
        machines = os.path.join(self.work, 'hall.machines')
        with open(machines, 'w') as f:
            f.write('press-01 socket://127.0.0.1:1\npress-02 socket://127.0.0.1:2\npress-03 socket://127.0.0.1:3\n')
        self.run('history', 'approve', '--machines', machines, self.set, '-m', 'approved <b>set</b>')
        self.write('101', '300')
        self.read('press-02')
        self.write('101', '180')
        history = os.path.join(self.home, 'history', 'press-03.par')
        with open(history, 'rb') as f:
            data = f.read()
        with open(history, 'wb') as f:
            f.write(data.replace(b'MEMO', b'MEMO BY GIT'))
        shutil.copy(history, os.path.join(self.home, 'history', HOSTILE_MACHINE + '.par'))
        self.git('add', '-A')
        self.git('commit', '-q', '--author', '%s <x@plant>' % HOSTILE_AUTHOR, '-m', HOSTILE_SUBJECT)

    def serve(self, *args, env=None):
        """parlix-cli serve with args (and another environment); returns (process, base URL)."""
        p = subprocess.Popen([self.cli, 'serve'] + list(args), env=env or self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        self.procs.append(p)
        line = p.stdout.readline()
        m = re.search(r'(http://\S+)/', line)
        if not m:
            raise RuntimeError('serve did not start: %r %s' % (line, p.stderr.read()))
        return p, m.group(1)

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
            for stream in (p.stdout, p.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.work, ignore_errors=True)


def chromium(work, width=1280, height=900):
    """Headless Chromium through chromedriver, with a new empty profile and no background
    connections."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for arg in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=%s' % tempfile.mkdtemp(prefix='profile-', dir=work),
                '--window-size=%d,%d' % (width, height), '--lang=de-DE'):
        options.add_argument(arg)
    options.add_experimental_option('prefs', {'intl.accept_languages': 'de-DE,de'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def wait_for(condition, timeout=30, step=0.1):
    """Polls condition until it gives something true; the last value, or an error at timeout."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError('not within %d s' % timeout)
        time.sleep(step)
