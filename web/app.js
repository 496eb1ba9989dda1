'use strict';
// The Velkor replay checker page: each replay dropped (folders too), chosen or named by ?replay=
// is read by velkor-rwt's own code (checker.wasm) and shown as velkor-rwt show and picture show
// it, with a row in a table as velkor-rwt list gives it. Text
// from a replay is data: it only ever reaches the page as textContent, and the picture as an
// image, where no script runs.

const checker = createChecker();
const results = document.getElementById('results');
const message = document.getElementById('message');
const list = document.getElementById('list');
const listBody = document.querySelector('#rows tbody');
let checked = 0;  // replays checked so far, as a card or a row of many (the page's tests wait on it)
const rows = [];  // the table's rows, in the order the replays were checked
const manyReplays = 50;  // above this many, replays are listed first and their cards drawn when opened

// Decoded game text (the report's "decoded", UTF-8 made JavaScript text) into a node: each of
// the game's colour bytes colours the text after it; other control characters show as \xNN, as
// velkor-rwt writes them. Only textContent and a colour of the report's own table are set.
function appendGameText(node, text, colours) {
  let span = null;
  let run = '';
  const flush = () => {
    if (run === '') return;
    (span || node).append(run);
    run = '';
  };
  for (const ch of text) {
    const code = ch.codePointAt(0);
    const colour = colours[String(code)];
    if (code < 0x20 && colour !== undefined) {
      flush();
      span = document.createElement('span');
      span.style.color = colour;
      node.append(span);
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      run += '\\x' + code.toString(16).toUpperCase().padStart(2, '0');
    } else {
      run += ch;
    }
  }
  flush();
  return node;
}

// The game's text without its colour bytes, for plain sentences.
function plainText(text) {
  return text.replace(/[\x00-\x1F]/g, '');
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// The replay's bytes through velkor-rwt's reading code: the report of check_report_json, or with
// `onlyRow` the list row of list_report_json.
async function check(name, bytes, onlyRow = false) {
  const module = await checker;
  const nameSize = module.lengthBytesUTF8(name) + 1;
  const data = module._malloc(Math.max(bytes.length, 1));
  const namePointer = module._malloc(nameSize);
  try {
    module.HEAPU8.set(bytes, data);
    module.stringToUTF8(name, namePointer, nameSize);
    const read = onlyRow ? module._velkor_list_row : module._velkor_check;
    return JSON.parse(module.UTF8ToString(read(data, bytes.length, namePointer)));
  } finally {
    module._free(data);
    module._free(namePointer);
  }
}

// The banner the plugin writes at frame 1 of every recorded game.
function savedBy(lines) {
  const banner = lines.find((line) => line.frame === 1 && line.decoded.startsWith('Replay saved by '));
  const parts = banner && /^Replay saved by (.*) with Velkor (\S+)$/s.exec(banner.decoded);
  return parts ? 'Saved by ' + plainText(parts[1]) + ' with Velkor ' + plainText(parts[2]) : 'Who saved it is not recorded';
}

// As velkor-rwt verify words it: a file that is not a whole replay first, then the section.
function verdictOf(report) {
  const replay = report.show.replay;
  if (report.status === 4) return { kind: 'notreplay', text: replay.problem };
  if (report.status === 0) return { kind: report.show.verdict, text: report.show.verdict_text };
  if (report.status === 2) {
    return { kind: 'none', text: replay.problem !== null ? replay.problem : 'No Replay With Text section' };
  }
  return { kind: 'damaged', text: report.error };  // as velkor-rwt says it: "damaged section: ..."
}

// What the replay itself tells: format, game, map, length and the players in their colours.
function renderFacts(replay, colours) {
  const facts = element('div', 'facts');
  let format = replay.format_text;
  if (replay.header !== null && replay.header.engine.name) format += ', ' + replay.header.engine.name;
  facts.append(element('p', 'format', format));
  const header = replay.header;
  if (header === null) return facts;
  const row = (label, text) => {
    const p = element('p', 'fact');
    p.append(element('span', 'label', label + ': '));
    return appendGameText(p, text, colours.text);
  };
  if (header.title !== '') facts.append(row('Title', header.title));
  facts.append(row('Map', header.map + ' (' + header.map_width + ' x ' + header.map_height + ')'),
               element('p', 'fact', 'Game: ' + (header.type.name || 'type ' + header.type.id) + ', ' +
                                    (header.speed.name || 'speed ' + header.speed.id) +
                                    (header.start_time === null ? '' : ', started ' +
                                     header.start_time.replace('T', ' ').replace('Z', ' UTC')) + ', length ' +
                                    header.duration + ' (' + header.frames + ' frames)'),
               element('p', 'fact', 'Text: ' + (replay.code_page === 'UTF-8' ? 'UTF-8' : 'code page ' + replay.code_page +
                                    (replay.code_page_guessed ? " (chosen from the replay's own text)" : ''))));
  const players = element('ul', 'players');
  for (const player of replay.players) {
    const item = element('li', 'player');
    const swatch = element('span', 'swatch');
    if (player.color !== null && colours.players[player.color.id] !== undefined) {
      swatch.style.background = colours.players[player.color.id];
    }
    const name = appendGameText(element('span', 'name'), player.name, colours.text);
    const details = [player.race.name || 'race ' + player.race.id, 'team ' + player.team];
    if (player.color !== null) details.push(player.color.name || 'colour ' + player.color.id);
    if (player.type === 'computer') details.push('computer');
    if (player.observer) details.push('observer');
    if (player.apm !== null && player.apm !== undefined) details.push('APM ' + player.apm, 'EAPM ' + player.eapm);
    if (player.left_time) details.push('left at ' + player.left_time);
    item.append(swatch, name, ' ' + details.join(', '));
    players.append(item);
  }
  facts.append(players);
  if (replay.winner) {
    const names = replay.winner.players.map((i) => plainText(replay.players[i].name)).join(', ');
    facts.append(element('p', 'fact winner', 'Winner (inferred from who left): ' +
                         (replay.winner.team === null ? names : 'team ' + replay.winner.team + ' (' + names + ')')));
  }
  return facts;
}

function render(name, report) {
  const card = element('section', 'replay');
  card.id = 'replay-' + (checked + 1);
  const verdict = verdictOf(report);
  card.dataset.verdict = verdict.kind;
  card.append(element('h2', '', name), renderFacts(report.show.replay, report.colours),
              element('p', 'verdict ' + verdict.kind, verdict.text));
  if (report.show.verdict !== 'none') {
    const show = report.show;
    card.append(element('p', 'saved', savedBy(show.lines)));
    const fp = show.first_person;
    if (fp.slot !== null || fp.position_records > 0) {
      card.append(element('p', 'first-person', 'First person: recording slot ' + (fp.slot === null ? 'unknown' : fp.slot) +
                                               ', position records: ' + fp.position_records));
    }
    const table = element('table', 'chat');
    for (const line of show.lines) {
      const row = table.insertRow();
      row.append(element('td', 'time', line.time), appendGameText(element('td', 'text'), line.decoded, report.colours.text));
    }
    card.append(element('p', 'count', show.lines.length + (show.lines.length === 1 ? ' line' : ' lines')), table);
  }
  if (report.svg !== null) {
    const picture = element('img', 'picture');
    picture.alt = 'Picture of ' + name;
    picture.src = URL.createObjectURL(new Blob([report.svg], { type: 'image/svg+xml' }));
    card.append(picture);
  }
  return card;
}

function renderFailure(name, text) {
  const card = element('section', 'replay');
  card.id = 'replay-' + (checked + 1);
  card.dataset.verdict = 'unread';
  card.append(element('h2', '', name), element('p', 'verdict damaged', text));
  return card;
}

// A CSV field as velkor-rwt list --csv writes it (RFC 4180), for a file the page could not read.
function csvField(text) {
  return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

// The table's row of a replay: its report's list row (velkor-rwt list --json) with the CSV
// record of velkor-rwt list --csv, or the file's name and why it could not be read.
// card: the replay's card, or null for a row of many whose card `opener` draws when the row is
// opened.
function addRow(name, card, report, failure, opener = null) {
  const row = report ? report.row : null;
  const colours = report ? report.colours.text : {};
  const tr = document.createElement('tr');
  const cell = (className, text) => {
    const td = element('td', className, text);
    tr.append(td);
    return td;
  };
  cell('file', name);
  cell('format', row && row.format_text !== null ? row.format_text : '');
  cell('date', row && row.start_time !== null ? row.start_time.replace('T', ' ').replace('Z', '') : '');
  appendGameText(cell('map'), row && row.map !== null ? row.map : '', colours);
  const players = cell('players');
  (row ? row.players : []).forEach((player, i) => {
    if (i > 0) players.append(', ');
    appendGameText(players, player.name, colours);
    const apm = player.apm === undefined ? '' : ', APM ' + player.apm;
    players.append(' (' + (player.race.name || 'race ' + player.race.id) + apm + ')');
  });
  cell('length', row && row.duration !== null ? row.duration : '');
  const verdict = row ? row.result : failure;
  cell('verdict ' + (row ? (card ? card.dataset.verdict : verdictKind(report)) : 'damaged'), verdict);
  tr.addEventListener('click', async () => openCard(card || await opener()));
  rows.push({
    name, tr, number: rows.length,
    csv: report ? report.csv : [name, '', '', '', '', '', verdict].map(csvField).join(',') + '\r\n',
    // What the numeric columns sort by: seconds and frames; -1 where there is none.
    date: row && row.start_time !== null ? Date.parse(row.start_time) : -1,
    length: row && row.frames !== null ? row.frames : -1,
  });
  listBody.append(tr);
  list.hidden = rows.length < 2;
}

function openCard(card) {
  for (const opened of results.querySelectorAll('.replay.opened')) opened.classList.remove('opened');
  card.classList.add('opened');
  card.scrollIntoView({ block: 'start' });
}

// Sorted by a column, ascending, then descending at the next click; numbers and times as numbers.
function sortBy(th) {
  const key = th.dataset.key;
  const descending = th.getAttribute('aria-sort') === 'ascending';
  for (const other of th.parentNode.children) other.removeAttribute('aria-sort');
  th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
  const column = Array.prototype.indexOf.call(th.parentNode.children, th);
  const value = th.dataset.numeric ? (row) => row[key] : (row) => row.tr.cells[column].textContent;
  const order = (a, b) => {
    const x = value(a), y = value(b);
    const by = typeof x === 'number' ? x - y : x.localeCompare(y);
    return (descending ? -by : by) || a.number - b.number;
  };
  listBody.append(...rows.slice().sort(order).map((row) => row.tr));
}

// Paths in the order velkor-rwt list sorts them: by their UTF-8 bytes.
function byPathBytes(a, b) {
  const x = new TextEncoder().encode(a), y = new TextEncoder().encode(b);
  for (let i = 0; i < x.length && i < y.length; ++i) if (x[i] !== y[i]) return x[i] - y[i];
  return x.length - y.length;
}

// The CSV of velkor-rwt list --csv over these files: its header and records, from its own code.
async function saveCsv() {
  const module = await checker;
  const records = rows.slice().sort((a, b) => byPathBytes(a.name, b.name) || a.number - b.number).map((row) => row.csv);
  const blob = new Blob([module.UTF8ToString(module._velkor_list_csv_header()), ...records], { type: 'text/csv' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = 'replays.csv';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// The class of a list row's verdict, as verdictOf gives a card's.
function verdictKind(report) {
  if (report.status === 0) return report.row.verdict;
  return { 2: 'none', 4: 'notreplay' }[report.status] || 'damaged';
}

async function makeCard(name, bytes) {
  try {
    const report = await check(name, bytes);
    return { card: render(name, report), report, failure: '' };
  } catch (error) {
    const failure = 'Cannot check this replay: ' + error;
    return { card: renderFailure(name, failure), report: null, failure };
  }
}

async function show(name, bytes) {
  const { card, report, failure } = await makeCard(name, bytes);
  results.append(card);
  addRow(name, card, report, failure);
  results.dataset.checked = String(++checked);
}

// One of many replays: its row now, its card (read again from the file) when the row is opened,
// so that a tournament's folder is listed at the pace of the list.
async function listOnly(name, file, bytes) {
  let report;
  try {
    report = await check(name, bytes, true);
  } catch (error) {
    await show(name, bytes);  // its card says why
    return;
  }
  let card = null;
  addRow(name, null, report, '', async () => {
    if (card === null) {
      card = (await makeCard(name, new Uint8Array(await file.arrayBuffer()))).card;
      results.append(card);
    }
    return card;
  });
  results.dataset.checked = String(++checked);
}

// files: {path, file} or {path, error} for one the browser could not give.
async function showFiles(files) {
  message.textContent = '';
  message.className = '';
  const onlyRows = files.length > manyReplays;
  for (const { path, file, error } of files) {
    let bytes, failure = error;
    if (file) {
      try {
        bytes = new Uint8Array(await file.arrayBuffer());
      } catch (readError) {
        failure = 'Cannot read the file: ' + readError;
      }
    }
    if (failure) {
      const card = renderFailure(path, failure);
      results.append(card);
      addRow(path, card, null, 'error: ' + failure);
      results.dataset.checked = String(++checked);
      continue;
    }
    await (onlyRows ? listOnly(path, file, bytes) : show(path, bytes));
  }
}

// A dropped file or folder as {path, file} items, folders read through with their subfolders,
// each folder's files in the order velkor-rwt list gives them.
async function entryFiles(entry) {
  const path = entry.fullPath.replace(/^\//, '');
  if (entry.isFile) {
    try {
      return [{ path, file: await new Promise((ok, fail) => entry.file(ok, fail)) }];
    } catch (error) {
      return [{ path, error: 'Cannot read the file: ' + error }];
    }
  }
  if (!entry.isDirectory) return [];
  const reader = entry.createReader();
  const found = [];
  try {
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (batch.length === 0) break;
      for (const child of batch) found.push(...await entryFiles(child));
    }
  } catch (error) {
    found.push({ path, error: 'Cannot read the folder: ' + error });
  }
  return found.sort((a, b) => byPathBytes(a.path, b.path));
}

function refuse(text) {
  message.textContent = text;
  message.className = 'refused';
  results.dataset.refused = 'true';
}

// ?replay=URL: one replay of this same site; any other origin is refused before anything is
// fetched.
async function showLinkedReplay(param) {
  let url;
  try {
    url = new URL(param, location.href);
  } catch {
    refuse('Refused: "' + param + '" is not an address.');
    return;
  }
  if (url.origin !== location.origin) {
    refuse('Refused: ?replay= only loads replays from this site (' + location.origin + '), not from ' +
           (url.origin === 'null' ? url.protocol : url.origin) + '.');
    return;
  }
  const name = decodeURIComponent(url.pathname.split('/').pop() || url.pathname);
  let response;
  try {
    response = await fetch(url, { credentials: 'same-origin', redirect: 'error' });
  } catch (error) {
    refuse('Cannot fetch ' + url.pathname + ': ' + error);
    return;
  }
  if (!response.ok) {
    refuse('Cannot fetch ' + url.pathname + ': HTTP ' + response.status);
    return;
  }
  await show(name, new Uint8Array(await response.arrayBuffer()));
}

document.getElementById('files').addEventListener('change', (event) => {
  showFiles(Array.from(event.target.files, (file) => ({ path: file.name, file })));
  event.target.value = '';
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  // The entries are taken now: the drop's items are gone once this handler returns.
  const entries = Array.from(event.dataTransfer.items || [], (item) => item.webkitGetAsEntry && item.webkitGetAsEntry());
  if (entries.length === 0 || entries.some((entry) => !entry)) {
    showFiles(Array.from(event.dataTransfer.files, (file) => ({ path: file.name, file })));
    return;
  }
  Promise.all(entries.map(entryFiles)).then((found) => showFiles(found.flat()));
});
for (const th of document.querySelectorAll('#rows th')) th.querySelector('button').addEventListener('click', () => sortBy(th));
document.getElementById('save-csv').addEventListener('click', saveCsv);

checker.catch((error) => refuse('The checker could not start: ' + error));
const linked = new URLSearchParams(location.search).get('replay');
if (linked !== null) showLinkedReplay(linked);
