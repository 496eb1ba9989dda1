'use strict';
// The Velkor replay checker page: each replay dropped, chosen or named by ?replay= is read by
// velkor-rwt's own code (checker.wasm) and shown as velkor-rwt show and picture show it. Text
// from a replay is data: it only ever reaches the page as textContent, and the picture as an
// image, where no script runs.

const checker = createChecker();
const results = document.getElementById('results');
const message = document.getElementById('message');
let checked = 0;  // replays shown so far (the page's tests wait on it)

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
    item.append(swatch, name, ' ' + details.join(', '));
    players.append(item);
  }
  facts.append(players);
  return facts;
}

function render(name, report) {
  const card = element('section', 'replay');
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
