"""The plant view in a real browser: headless Chromium through WebDriver against parlix-cli
serve on 127.0.0.1, over a history made by real transfers against parlix-sim.
Usage: plant_browser_test.py PARLIX-CLI PARLIX-SIM"""
import http.client
import os
import subprocess
import sys
import unittest

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from plant_fixture import HOSTILE_AUTHOR, HOSTILE_FUNCTION, HOSTILE_MACHINE, HOSTILE_SUBJECT, Plant, chromium, wait_for  # noqa: E402

CLI, SIM = sys.argv[1], sys.argv[2]
plant = browser = base = None


def setUpModule():
    global plant, browser, base
    plant = Plant(CLI, SIM)
    plant.build()
    _, base = plant.serve('--listen', '127.0.0.1:0')
    browser = chromium(plant.work)


def tearDownModule():
    if browser:
        browser.quit()
    if plant:
        plant.close()


def rows(table_id):
    """The table's rows by machine name or parameter number, read at one moment."""
    return browser.execute_script(
        'const m = {}; for (const tr of document.querySelectorAll("#" + arguments[0] + " tbody tr"))'
        ' m[tr.dataset.name || tr.dataset.num] = tr.innerText; return m;', table_id)


def hall():
    browser.get(base + '/')
    return wait_for(lambda: len(rows('machines')) >= 4 and rows('machines'))


class PlantView(unittest.TestCase):
    def assertNothingRan(self):
        self.assertIsNone(browser.execute_script('return window.pwned'))
        with self.assertRaises(NoAlertPresentException):
            browser.switch_to.alert.text

    def test_hall_lists_every_machine_with_its_drift(self):
        got = hall()
        self.assertIn('IDENTISCH', got['press-01'])
        self.assertIn('1 ZEILE', got['press-02'])
        self.assertIn('IDENTISCH', got['press-03'])
        self.assertIn('KEIN FREIGEGEBENER SATZ', got['press-04'])
        self.assertIn('read-all', got['press-02'])

    def test_filter_by_state_keeps_the_drifted_machine(self):
        hall()
        Select(browser.find_element(By.ID, 'state-filter')).select_by_value('drifted')
        self.assertEqual(list(wait_for(lambda: len(rows('machines')) == 1 and rows('machines'))), ['press-02'])

    def test_a_click_opens_the_machine_and_two_points_show_their_rows(self):
        hall()
        browser.find_element(By.LINK_TEXT, 'press-02').click()
        wait_for(lambda: browser.current_url.endswith('/machine/press-02'))
        points = wait_for(lambda: browser.find_elements(By.CSS_SELECTOR, '#point-list tbody tr'))
        self.assertEqual(len(points), 2)
        points[1].find_element(By.CSS_SELECTOR, 'input[name=from]').click()
        points[0].find_element(By.CSS_SELECTOR, 'input[name=to]').click()
        browser.find_element(By.ID, 'compare').click()
        diff = wait_for(lambda: rows('diff-rows'))
        self.assertEqual(list(diff), ['101'])
        self.assertIn('180', diff['101'])
        self.assertIn('300', diff['101'])
        drift = wait_for(lambda: rows('drift-rows'))
        self.assertEqual(list(drift), ['101'])

    def test_the_chart_of_a_parameter_is_drawn(self):
        browser.get(base + '/machine/press-02')
        select = wait_for(lambda: browser.find_elements(By.CSS_SELECTOR, '#chart-parameter option') and
                          browser.find_element(By.ID, 'chart-parameter'))
        Select(select).select_by_value('101')
        wait_for(lambda: browser.find_element(By.ID, 'chart').get_attribute('data-points') == '2')
        points = browser.execute_script(
            'const c = Chart.getChart(document.getElementById("chart"));'
            'return c.data.datasets[0].data.map(p => p.y);')
        self.assertEqual(points, [180, 300])
        # Something was painted on the canvas.
        painted = browser.execute_script(
            'const c = document.getElementById("chart"); const d = c.getContext("2d")'
            '.getImageData(0, 0, c.width, c.height).data; let n = 0;'
            'for (let i = 3; i < d.length; i += 4) if (d[i]) n++; return n;')
        self.assertGreater(painted, 1000)

    def test_the_parameter_page_lists_the_machines_that_differ(self):
        browser.get(base + '/parameter/101')
        got = wait_for(lambda: len(rows('machines')) >= 4 and rows('machines'))
        differing = [tr.get_attribute('data-name')
                     for tr in browser.find_elements(By.CSS_SELECTOR, '#machines tbody tr.drifted')]
        self.assertEqual(differing, ['press-02'])
        self.assertIn('300', got['press-02'])
        self.assertIn('1 VON 3 MASCHINEN WEICHEN AB', browser.find_element(By.ID, 'summary').text)

    def test_the_language_switch_changes_the_texts(self):
        hall()
        self.assertIn('HALLE', browser.find_element(By.TAG_NAME, 'h1').text)
        Select(browser.find_element(By.ID, 'language')).select_by_value('en')
        wait_for(lambda: 'HALL: MACHINES' in browser.find_element(By.TAG_NAME, 'h1').text)
        self.assertIn('NO APPROVED SET', wait_for(lambda: rows('machines'))['press-04'])
        Select(browser.find_element(By.ID, 'language')).select_by_value('de')
        wait_for(lambda: 'HALLE' in browser.find_element(By.TAG_NAME, 'h1').text)

    def test_a_new_point_appears_on_an_open_page(self):
        hall()
        self.assertNotIn('press-09', rows('machines'))
        plant.read('press-09')
        wait_for(lambda: 'press-09' in rows('machines'), timeout=30)

    def test_markup_from_files_and_remotes_runs_nothing(self):
        got = hall()
        self.assertIn(HOSTILE_SUBJECT, got['press-03'])
        self.assertIn(HOSTILE_AUTHOR, got['press-03'])
        self.assertIn(HOSTILE_MACHINE, got)
        browser.find_element(By.LINK_TEXT, HOSTILE_MACHINE).click()
        wait_for(lambda: browser.find_elements(By.CSS_SELECTOR, '#point-list tbody tr'))
        self.assertEqual(browser.find_element(By.ID, 'machine-name').text, HOSTILE_MACHINE)
        browser.get(base + '/machine/press-03')
        wait_for(lambda: browser.find_elements(By.CSS_SELECTOR, '#chart-parameter option'))
        self.assertIn(HOSTILE_FUNCTION, browser.find_element(By.ID, 'chart-parameter').text)
        self.assertEqual(browser.find_elements(By.CSS_SELECTOR, 'main img, main script, main b'), [])
        browser.get(base + '/parameter/102')
        wait_for(lambda: HOSTILE_FUNCTION in browser.find_element(By.TAG_NAME, 'h1').text)
        self.assertNothingRan()

    def test_a_point_downloads_as_the_bytes_history_show_writes(self):
        browser.get(base + '/machine/press-02')
        link = wait_for(lambda: browser.find_elements(By.CSS_SELECTOR, '#point-list tbody tr a'))[0]
        href = link.get_attribute('href')
        rev = href.rsplit('/', 1)[1]
        conn = http.client.HTTPConnection('127.0.0.1', int(base.rsplit(':', 1)[1]), timeout=30)
        conn.request('GET', href[len(base):])
        body = conn.getresponse().read()
        conn.close()
        out = os.path.join(plant.work, 'shown.par')
        plant.run('history', 'show', 'press-02', rev, out)
        with open(out, 'rb') as f:
            self.assertEqual(body, f.read())


class Token(unittest.TestCase):
    def test_another_address_without_a_token_file_is_refused(self):
        r = subprocess.run([CLI, 'serve', '--listen', '127.0.0.2:8470'], env=plant.env, capture_output=True,
                           text=True, timeout=60)
        self.assertEqual(r.returncode, 64)
        self.assertIn('--token-file', r.stderr)

    def test_with_a_token_file_every_request_without_the_token_gets_401(self):
        token = os.path.join(plant.work, 'token')
        with open(token, 'w') as f:
            f.write('s3cret-token-of-the-hall\n')
        p, url = plant.serve('--listen', '127.0.0.1:0', '--token-file', token)
        port = int(url.rsplit(':', 1)[1])

        def get(path, headers=None):
            conn = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
            conn.request('GET', path, headers=headers or {})
            r = conn.getresponse()
            r.read()
            conn.close()
            return r

        for path in ('/', '/api/hall', '/machine/press-01', '/static/plant.js', '/?token=wrong'):
            self.assertEqual(get(path).status, 401, path)
        r = get('/?token=s3cret-token-of-the-hall')
        self.assertEqual(r.status, 303)
        cookie = r.getheader('Set-Cookie').split(';')[0]
        self.assertEqual(get('/api/hall', {'Cookie': cookie}).status, 200)
        # In a browser: one visit with ?token=, then the cookie.
        browser.get(url + '/?token=s3cret-token-of-the-hall')
        wait_for(lambda: len(rows('machines')) >= 4)
        browser.get(url + '/parameter/101')
        wait_for(lambda: rows('machines'))
        p.send_signal(2)
        self.assertEqual(p.wait(timeout=30), 0)


class Unreadable(unittest.TestCase):
    def test_a_history_that_cannot_be_read_is_said_not_shown_as_an_empty_plant(self):
        home = os.path.join(plant.work, 'broken')
        os.makedirs(os.path.join(home, 'history', '.git'))
        with open(os.path.join(home, 'history', '.git', 'HEAD'), 'w') as f:
            f.write('no git here\n')
        p, url = plant.serve('--listen', '127.0.0.1:0', env=dict(plant.env, PARLIX_HOME=home))
        browser.get(url + '/')
        error = wait_for(lambda: browser.find_elements(By.ID, 'history-error'))[0]
        self.assertIn('DIE HISTORIE KANN NICHT GELESEN WERDEN', error.text)
        self.assertEqual(browser.find_elements(By.ID, 'machines') + browser.find_elements(By.ID, 'empty'), [])
        p.send_signal(15)
        self.assertEqual(p.wait(timeout=30), 0)


class PullEvery(unittest.TestCase):
    def test_a_served_clone_shows_what_was_pushed_elsewhere(self):
        remote = os.path.join(plant.work, 'office.git')
        subprocess.run(['git', 'init', '-q', '--bare', '-b', 'main', remote], env=plant.env, check=True)
        plant.run('history', 'remote', remote)
        plant.run('history', 'push')
        office = dict(plant.env, PARLIX_HOME=os.path.join(plant.work, 'office'))
        subprocess.run([CLI, 'history', 'remote', remote], env=office, check=True, capture_output=True)
        p = subprocess.Popen([CLI, 'serve', '--listen', '127.0.0.1:0', '--pull-every', '1'], env=office,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        plant.procs.append(p)
        url = p.stdout.readline().split(' at ')[1].strip().rstrip('/')
        # The pull at the start brings what was pushed so far ...
        browser.get(url + '/')
        wait_for(lambda: 'press-02' in rows('machines'), timeout=60)
        self.assertNotIn('press-77', rows('machines'))
        # ... and the next one, a minute later, what was pushed since.
        plant.read('press-77')
        plant.run('history', 'push')
        wait_for(lambda: 'press-77' in rows('machines'), timeout=180)
        p.send_signal(15)
        self.assertEqual(p.wait(timeout=30), 0)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
