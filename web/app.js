'use strict';
// The Velkor replay checker page: each replay dropped, chosen or named by ?replay= is read by
// velkor-rwt's own code (checker.wasm) and shown as velkor-rwt show and picture show it. Text
// from a replay is data: it only ever reaches the page as textContent, and the picture as an
// image, where no script runs.

const checker = createChecker();
const results = document.getElementById('results');
const message = document.getElementById('message');
let checked = 0;  // replays shown so far (the page's tests wait on it)

// Code page 1252 characters of the bytes 0x80-0x9F; null where the code page has none.
const cp1252High = [
  0x20AC, null, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, null, 0x017D, null,
  null, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, null, 0x017E, 0x0178,
];

// Game text as the report gives it (one character a byte) as a player reads it: code page 1252,
// control bytes and bytes the code page leaves undefined as \xNN, as velkor-rwt writes them.
function gameText(text) {
  let out = '';
  for (const ch of text) {
    const byte = ch.charCodeAt(0);
    const high = byte >= 0x80 && byte <= 0x9F ? cp1252High[byte - 0x80] : undefined;
    if (byte < 0x20 || byte === 0x7F || high === null || byte > 0xFF) {
      out += '\\x' + byte.toString(16).toUpperCase().padStart(2, '0');
    } else {
      out += high === undefined ? ch : String.fromCharCode(high);
    }
  }
  return out;
}

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// The replay's bytes through velkor-rwt's reading code: the report of check_report_json.
async function check(name, bytes) {
  const module = await checker;
  const nameSize = module.lengthBytesUTF8(name) + 1;
  const data = module._malloc(Math.max(bytes.length, 1));
  const namePointer = module._malloc(nameSize);
  try {
    module.HEAPU8.set(bytes, data);
    module.stringToUTF8(name, namePointer, nameSize);
    return JSON.parse(module.UTF8ToString(module._velkor_check(data, bytes.length, namePointer)));
  } finally {
    module._free(data);
    module._free(namePointer);
  }
}

// The banner the plugin writes at frame 1 of every recorded game.
function savedBy(lines) {
  const banner = lines.find((line) => line.frame === 1 && line.text.startsWith('Replay saved by '));
  const parts = banner && /^Replay saved by (.*) with Velkor (\S+)$/s.exec(banner.text);
  return parts ? 'Saved by ' + gameText(parts[1]) + ' with Velkor ' + gameText(parts[2]) : 'Who saved it is not recorded';
}

function verdictOf(report) {
  if (report.status === 0) return { kind: report.show.verdict, text: report.show.verdict_text };
  if (report.status === 2) return { kind: 'none', text: 'No Replay With Text section' };
  return { kind: 'damaged', text: report.error };  // as velkor-rwt says it: "damaged section: ..."
}

function render(name, report) {
  const card = element('section', 'replay');
  const verdict = verdictOf(report);
  card.dataset.verdict = verdict.kind;
  card.append(element('h2', '', name), element('p', 'verdict ' + verdict.kind, verdict.text));
  if (report.show) {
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
      row.append(element('td', 'time', line.time), element('td', 'text', gameText(line.text)));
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
  card.dataset.verdict = 'unread';
  card.append(element('h2', '', name), element('p', 'verdict damaged', text));
  return card;
}

async function show(name, bytes) {
  let card;
  try {
    card = render(name, await check(name, bytes));
  } catch (error) {
    card = renderFailure(name, 'Cannot check this replay: ' + error);
  }
  results.append(card);
  results.dataset.checked = String(++checked);
}

async function showFiles(files) {
  message.textContent = '';
  message.className = '';
  for (const file of files) {
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      results.append(renderFailure(file.name, 'Cannot read the file: ' + error));
      results.dataset.checked = String(++checked);
      continue;
    }
    await show(file.name, bytes);
  }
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
  showFiles(Array.from(event.target.files));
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
  showFiles(Array.from(event.dataTransfer.files));
});

checker.catch((error) => refuse('The checker could not start: ' + error));
const linked = new URLSearchParams(location.search).get('replay');
if (linked !== null) showLinkedReplay(linked);
