// The plant view's pages: they read the JSON routes and build their elements with text
// only (textContent), so nothing that came from a file or a remote is ever taken as markup.
'use strict';

const T = JSON.parse(document.getElementById('texts').textContent);
const page = document.body.dataset.page;
const subject = document.body.dataset.subject;
const main = document.getElementById('main');
const POLL_MS = 1000;

function say(key, ...args) {
  let text = T[key] || key;
  args.forEach((a, i) => { text = text.split('%' + (i + 1)).join(String(a)); });
  return text;
}

// An element with attributes and children (strings become text nodes).
function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === undefined || v === null) continue;
    if (k === 'class') e.className = v;
    else e.setAttribute(k, v);
  }
  for (const c of children) {
    if (c === undefined || c === null) continue;
    e.appendChild(typeof c === 'string' || typeof c === 'number' ? document.createTextNode(String(c)) : c);
  }
  return e;
}

function link(href, text) { return el('a', { href }, text); }
function machineHref(name) { return '/machine/' + encodeURIComponent(name); }
function parameterHref(num) { return '/parameter/' + encodeURIComponent(num); }

async function getJson(url) {
  const r = await fetch(url, { credentials: 'same-origin', cache: 'no-store' });
  let body = null;
  try { body = await r.json(); } catch (e) { body = { error: r.status + ' ' + r.statusText }; }
  if (!r.ok) {
    const e = new Error(body && body.error ? body.error : String(r.status));
    e.status = r.status;
    throw e;
  }
  return body;
}

// A machine or parameter the history does not hold is not found; anything else means the
// history cannot be read, which is said as such (never shown as an empty plant).
function showError(where, error) {
  const text = error.status === 404 ? say('notFound') + ': ' + error.message : say('unreadableHistory', error.message);
  where.replaceChildren(el('div', { class: 'error', id: 'history-error' }, text));
}

function header() {
  const top = document.getElementById('top');
  const select = el('select', { id: 'language', 'aria-label': say('language') });
  for (const [code, name] of [['de', 'DEUTSCH'], ['en', 'ENGLISH'], ['fr', 'FRANÇAIS'], ['it', 'ITALIANO'], ['es', 'ESPAÑOL']]) {
    const o = el('option', { value: code }, name);
    if (code === document.body.dataset.lang) o.selected = true;
    select.appendChild(o);
  }
  select.addEventListener('change', () => {
    const u = new URL(location.href);
    u.searchParams.set('lang', select.value);
    location.href = u.toString();
  });
  top.replaceChildren(link('/', say('title')), el('span', { class: 'grow' }),
                      el('span', { class: 'note' }, say('readOnly')), el('label', {}, say('language') + ' ', select));
}

function age(ms) {
  if (ms < 0) ms = 0;
  const min = Math.floor(ms / 60000);
  if (min < 60) return min + ' MIN';
  const h = Math.floor(min / 60);
  if (h < 48) return h + ' H';
  return Math.floor(h / 24) + ' D';
}

function driftText(state, rows) {
  if (state === 'identical') return say('identical');
  if (state === 'drifted') return rows === 1 ? say('oneRowDiffers') : say('rowsDiffer', rows);
  if (state === 'unreadable') return say('unreadable');
  return say('noApproved');
}

function rowsText(n) { return n < 0 ? '?' : String(n); }

// A table whose header cells sort it by the column's key (a function of the row).
function sortableTable(id, columns, rows, state, render) {
  const head = el('tr');
  columns.forEach((c, i) => {
    const th = el('th', { class: 'sortable', 'data-col': c.id }, c.title);
    if (state.col === i) th.classList.add(state.up ? 'sorted-up' : 'sorted-down');
    th.addEventListener('click', () => {
      state.up = state.col === i ? !state.up : true;
      state.col = i;
      render();
    });
    head.appendChild(th);
  });
  const key = columns[state.col].key;
  const sorted = rows.slice().sort((a, b) => {
    const x = key(a), y = key(b);
    const d = x < y ? -1 : x > y ? 1 : 0;
    return state.up ? d : -d;
  });
  const body = el('tbody');
  for (const r of sorted) body.appendChild(columns.reduce((tr, c) => {
    const cell = c.cell(r);
    tr.appendChild(cell.tagName === 'TD' ? cell : el('td', {}, cell));
    return tr;
  }, el('tr', { class: r.rowClass || null, 'data-name': r.name })));
  return el('table', { id }, el('thead', {}, head), body);
}

// Hall: every machine with its last point, drift and age of its last read.
function hallPage() {
  let data = null, offset = 0;
  const sort = { col: 0, up: true };
  const filter = el('input', { id: 'filter', type: 'search', placeholder: say('machine') });
  const stateSel = el('select', { id: 'state-filter' });
  for (const [v, k] of [['', 'allStates'], ['drifted', 'drifted'], ['identical', 'identical'], ['none', 'noApproved']])
    stateSel.appendChild(el('option', { value: v }, say(k)));
  const list = el('div', { id: 'hall' });
  main.replaceChildren(el('h1', {}, say('hall') + ': ' + say('machines')),
                       el('div', { class: 'controls' }, el('label', {}, say('filter') + ' ', filter),
                          el('label', {}, say('state') + ' ', stateSel)), list);
  function render() {
    if (!data) return;
    const text = filter.value.trim().toLowerCase();
    const rows = data.machines.filter(m => (!text || m.name.toLowerCase().includes(text)) &&
                                           (!stateSel.value || m.drift === stateSel.value))
                              .map(m => Object.assign({ rowClass: m.drift }, m));
    if (!data.machines.length) return list.replaceChildren(el('p', { id: 'empty' }, say('noMachines')));
    const now = Date.now() + offset;
    list.replaceChildren(sortableTable('machines', [
      { id: 'name', title: say('machine'), key: m => m.name.toLowerCase(), cell: m => link(machineHref(m.name), m.name) },
      { id: 'date', title: say('date'), key: m => m.last.t, cell: m => el('td', { class: 'date' }, m.last.date) },
      { id: 'who', title: say('who'), key: m => m.last.who, cell: m => m.last.who },
      { id: 'command', title: say('command'), key: m => m.last.command, cell: m => m.last.command },
      { id: 'rows', title: say('rows'), key: m => m.last.rows, cell: m => el('td', { class: 'num' }, rowsText(m.last.rows)) },
      { id: 'drift', title: say('driftShort'), key: m => [m.drift, m.driftRows].join(':'),
        cell: m => el('td', { class: 'state' }, driftText(m.drift, m.driftRows)) },
      { id: 'read', title: say('lastRead'), key: m => m.lastRead || 0,
        cell: m => el('td', { class: 'date' }, m.lastRead ? say('ago', age(now - m.lastRead)) : say('never')) },
    ], rows, sort, render));
  }
  filter.addEventListener('input', render);
  stateSel.addEventListener('change', render);
  setInterval(render, 60000);  // the ages of the last reads
  async function poll() {
    try {
      const next = await getJson('/api/hall' + (data ? '?since=' + encodeURIComponent(data.head) : ''));
      // Drawn again only when something changed, so that a row in hand is not replaced.
      if (!next.same || !data) {
        data = next;
        offset = data.now - Date.now();
        render();
      }
    } catch (e) {
      data = null;
      showError(list, e);
    }
    setTimeout(poll, POLL_MS);
  }
  poll();
}

function valueCell(v) { return el('td', { class: 'value' }, v === null || v === undefined ? '-' : v); }
function numCell(num) { return el('td', { class: 'num' }, link(parameterHref(num), num)); }

function rowsTable(id, rows, columns) {
  const head = el('tr', {}, ...columns.map(c => el('th', {}, c[0])));
  const cell = x => x instanceof HTMLElement && x.tagName === 'TD' ? x : el('td', {}, x);
  const body = el('tbody', {}, ...rows.map(r => el('tr', { 'data-num': r.num }, ...columns.map(c => cell(c[1](r))))));
  return el('table', { id }, el('thead', {}, head), body);
}

// Machine: its points, two of them compared, its drift, one parameter over time.
function machinePage() {
  let data = null, chart = null, chosenNum = null;
  const driftBox = el('div', { id: 'drift' });
  const pointsBox = el('div', { id: 'points' });
  const diffBox = el('div', { id: 'diff' });
  const chartSel = el('select', { id: 'chart-parameter' });
  const canvas = el('canvas', { id: 'chart', width: 900, height: 360, class: 'chart' });
  const chartNote = el('p', { id: 'chart-note', class: 'note' });
  main.replaceChildren(el('h1', {}, say('machine') + ': ', el('span', { id: 'machine-name' }, subject)),
                       el('h2', {}, say('drift')), driftBox,
                       el('h2', {}, say('chartOf') + ' ', chartSel), canvas, chartNote,
                       el('h2', {}, say('points')), pointsBox,
                       el('h2', {}, say('differingRows')), diffBox);
  const api = what => '/api/' + what + '/' + encodeURIComponent(subject);

  function render() {
    if (data.drift === 'drifted') {
      driftBox.replaceChildren(rowsTable('drift-rows', data.driftRows, [
        [say('num'), r => numCell(r.num)], [say('function'), r => r.function || ''],
        [say('approved'), r => valueCell(r.approved)], [say('value'), r => valueCell(r.value)],
        [say('min'), r => valueCell(r.min)], [say('max'), r => valueCell(r.max)]]));
    } else {
      driftBox.replaceChildren(el('p', { id: 'drift-state' }, driftText(data.drift, 0)));
    }
    const compare = el('button', { id: 'compare', type: 'button' }, say('compare'));
    compare.addEventListener('click', showDiff);
    const radio = (name, p, i, checked) => {
      const r = el('input', { type: 'radio', name, value: p.id, 'data-index': i });
      r.checked = checked;
      return el('td', {}, r);
    };
    const rows = data.points.map((p, i) => el('tr', { 'data-id': p.id },
      radio('from', p, i, i === 1 || data.points.length === 1), radio('to', p, i, i === 0),
      el('td', { class: 'date' }, p.date), el('td', {}, p.who), el('td', {}, p.command), el('td', { class: 'num' }, rowsText(p.rows)),
      el('td', {}, p.removed ? '' : link('/machine/' + encodeURIComponent(subject) + '/file/' + p.id, say('download')))));
    pointsBox.replaceChildren(el('table', { id: 'point-list' },
      el('thead', {}, el('tr', {}, ...[say('from'), say('to'), say('date'), say('who'), say('command'), say('rows'), say('download')]
                                        .map(t => el('th', {}, t)))),
      el('tbody', {}, ...rows)), el('p', {}, compare));
    chartSel.replaceChildren(...data.parameters.map(p => el('option', { value: p.num }, p.num + ' ' + p.function)));
    if (chosenNum) chartSel.value = chosenNum;
    showChart();
  }

  async function showDiff() {
    const from = pointsBox.querySelector('input[name=from]:checked');
    const to = pointsBox.querySelector('input[name=to]:checked');
    if (!from || !to) return;
    try {
      const d = await getJson(api('diff') + '?from=' + from.value + '&to=' + to.value);
      diffBox.replaceChildren(el('p', {}, say('from') + ' ' + d.from.date + ' ' + say('to') + ' ' + d.to.date),
        d.rows.length ? rowsTable('diff-rows', d.rows, [
          [say('num'), r => numCell(r.num)], [say('function'), r => r.function || ''],
          [say('old'), r => valueCell(r.old)], [say('new'), r => valueCell(r.new)],
          [say('min'), r => valueCell(r.min)], [say('max'), r => valueCell(r.max)]])
                      : el('p', { id: 'no-difference' }, say('noDifference')));
    } catch (e) {
      diffBox.replaceChildren(el('p', { class: 'error' }, e.message));
    }
  }

  async function showChart() {
    chosenNum = chartSel.value;
    if (!chosenNum) return;
    let c;
    try {
      c = await getJson(api('chart') + '?num=' + encodeURIComponent(chosenNum));
    } catch (e) {
      chartNote.textContent = e.message;
      return;
    }
    if (typeof Chart === 'undefined') {
      chartNote.textContent = 'chart.js';
      return;
    }
    const pts = c.values.filter(v => v.y !== null).map(v => ({ x: v.t, y: v.y, label: v.value }));
    const first = pts.length ? pts[0].x : Date.now(), last = pts.length ? pts[pts.length - 1].x : Date.now();
    const flat = (y, label, color) => y === null || y === undefined ? null :
      { label, data: [{ x: first, y }, { x: last, y }], borderColor: color, borderDash: [6, 4], pointRadius: 0, borderWidth: 1 };
    const datasets = [{ label: c.num + ' ' + (c.function || ''), data: pts, stepped: 'before', borderColor: '#23395d',
                        backgroundColor: '#23395d', pointRadius: 3 },
                      flat(c.minY, say('min') + ' ' + c.min, '#888'), flat(c.maxY, say('max') + ' ' + c.max, '#888'),
                      flat(c.approvedY, say('approved') + ' ' + (c.approved || ''), '#1a6b1a')].filter(Boolean);
    // Dates along the bottom; with the time of day when the points lie within two days.
    const short = last - first < 2 * 86400000;
    const day = t => new Date(t).toISOString().slice(0, short ? 16 : 10).replace('T', ' ');
    const yTick = v => c.switch ? (v === 1 ? 'ON' : v === 0 ? 'OFF' : '') : v;
    if (chart) chart.destroy();
    chart = new Chart(canvas, {
      type: 'line',
      data: { datasets },
      options: {
        animation: false, responsive: false, parsing: true,
        scales: { x: { type: 'linear', ticks: { callback: day, maxTicksLimit: 8 } },
                  y: { ticks: { callback: yTick, stepSize: c.switch ? 1 : undefined } } },
        plugins: { tooltip: { callbacks: {
          title: items => items.length ? new Date(items[0].parsed.x).toISOString().slice(0, 16).replace('T', ' ') : '',
          label: item => item.raw.label !== undefined ? item.raw.label : String(item.parsed.y) } } },
      },
    });
    canvas.dataset.points = String(pts.length);
    chartNote.textContent = '';
  }
  chartSel.addEventListener('change', showChart);

  async function poll() {
    try {
      const next = await getJson(api('machine'));
      if (!data || next.head !== data.head) {
        data = next;
        render();
      }
    } catch (e) {
      data = null;
      showError(main, e);
      return;
    }
    setTimeout(poll, POLL_MS * 2);
  }
  poll();
}

// Parameter: one number across the hall.
function parameterPage() {
  let data = null;
  const sort = { col: 3, up: false };
  const box = el('div', { id: 'parameter' });
  const title = el('h1', {}, say('parameter') + ' ' + subject);
  const summary = el('p', { id: 'summary' });
  main.replaceChildren(title, summary, box);
  function render() {
    title.textContent = say('parameter') + ' ' + data.num + ' ' + (data.function || '');
    summary.textContent = say('min') + ' ' + data.min + '  ' + say('max') + ' ' + data.max + ' | ' +
                          say('machinesDiffer', data.differ, data.compared);
    const rows = data.machines.map(m => Object.assign({ rowClass: m.differs ? 'drifted' : null }, m));
    box.replaceChildren(sortableTable('machines', [
      { id: 'name', title: say('machine'), key: m => m.name.toLowerCase(), cell: m => link(machineHref(m.name), m.name) },
      { id: 'value', title: say('value'), key: m => m.value, cell: m => valueCell(m.value) },
      { id: 'approved', title: say('approved'), key: m => m.approved || '', cell: m => valueCell(m.approved) },
      { id: 'differs', title: say('differs'), key: m => m.differs ? 1 : 0,
        cell: m => el('td', { class: m.differs ? 'differs' : null }, m.differs ? say('differs') : m.approved === undefined ? '-' : '') },
      { id: 'changed', title: say('lastChanged'), key: m => m.changed.t,
        cell: m => el('td', { class: 'date' }, m.changed.date + ' ' + m.changed.who) },
    ], rows, sort, render));
  }
  async function poll() {
    try {
      const next = await getJson('/api/parameter/' + encodeURIComponent(subject));
      if (!data || next.head !== data.head) {
        data = next;
        render();
      }
    } catch (e) {
      showError(box, e);
      return;
    }
    setTimeout(poll, POLL_MS * 2);
  }
  poll();
}

header();
if (page === 'hall') hallPage();
else if (page === 'machine') machinePage();
else if (page === 'parameter') parameterPage();
