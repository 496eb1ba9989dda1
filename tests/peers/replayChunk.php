<?php
// The web host's replay page for tests, run by PHP's built-in server on loopback:
//   VELKOR_PEER_STORE=DIR php -S 127.0.0.1:PORT -t tests/peers
// It takes a replay in chunks as the plugin sends them, with PHP's own multipart parser:
//   gameid, action=postreplay, chunkno, file upload_file   one chunk; answers 1 when stored,
//                                                          2 when another client sends (or
//                                                          has sent) the replay of this game,
//                                                          0 when the post is malformed
//   gameid, action=finishreplay                            joins the chunks into
//                                                          DIR/replays/GAMEID.rep; answers 1,
//                                                          or 0 when chunks are missing
// A client is told apart by its address; a replay belongs to the client that sent its chunk 0.
// Every request is written as a JSON line to DIR/requests.log.
//
// Misbehaviour on demand: DIR/plan holds words, one taken for each request (then "ok"):
//   ok        as above
//   500       status 500, nothing stored
//   silent    status 200 with an empty body, nothing stored
//   slow:MS   waits MS milliseconds, then as above
//   garbage   as above, but the answer is replaced by bytes that are no number
//   trickle:MS   as above, but before the answer a space every MS milliseconds for 30 seconds
//                (each wait of the client short, the answer slow to come)

$store = getenv('VELKOR_PEER_STORE');
if ($store === false || $store === '' || !is_dir($store)) {
    http_response_code(500);
    exit('no store');
}
$lock = fopen("$store/lock", 'c');
flock($lock, LOCK_EX);

function next_behaviour(string $store): string {
    $path = "$store/plan";
    if (!is_file($path)) return 'ok';
    $words = preg_split('/\s+/', trim(file_get_contents($path)), -1, PREG_SPLIT_NO_EMPTY);
    if (count($words) === 0) return 'ok';
    $first = array_shift($words);
    file_put_contents($path, implode(' ', $words));
    return $first;
}

function game_dir(string $store, string $gameid): string {
    $dir = "$store/games/$gameid";
    if (!is_dir($dir)) mkdir($dir, 0777, true);
    return $dir;
}

function chunk_numbers(string $dir): array {
    $numbers = [];
    foreach (glob("$dir/chunk-*") as $file) $numbers[] = (int)substr(basename($file), 6);
    sort($numbers);
    return $numbers;
}

function post_chunk(string $store, string $gameid, string $client): string {
    $chunkno = $_POST['chunkno'] ?? '';
    $file = $_FILES['upload_file'] ?? null;
    if (!preg_match('/^\d{1,6}$/', $chunkno) || $file === null || $file['error'] !== UPLOAD_ERR_OK) return '0';
    $dir = game_dir($store, $gameid);
    $owner = is_file("$dir/owner") ? file_get_contents("$dir/owner") : null;
    if (is_file("$dir/finished") || ($owner !== null && $owner !== $client)) return '2';
    if ((int)$chunkno === 0) {
        // A client that starts again (a retried chunk 0) starts a fresh replay.
        foreach (glob("$dir/chunk-*") as $old) unlink($old);
        file_put_contents("$dir/owner", $client);
    } elseif ($owner === null) {
        return '0';
    }
    move_uploaded_file($file['tmp_name'], "$dir/chunk-" . (int)$chunkno);
    return '1';
}

function finish_replay(string $store, string $gameid, string $client): string {
    $dir = game_dir($store, $gameid);
    if (is_file("$dir/finished")) return '2';
    $owner = is_file("$dir/owner") ? file_get_contents("$dir/owner") : null;
    $numbers = chunk_numbers($dir);
    if ($owner === null && count($numbers) === 0) {
        file_put_contents("$dir/owner", $client);  // an empty replay: no chunk at all
        $owner = $client;
    }
    $whole = count($numbers) === 0 || $numbers === range(0, count($numbers) - 1);
    if ($owner !== $client || !$whole) return '0';
    if (!is_dir("$store/replays")) mkdir("$store/replays", 0777, true);
    $out = fopen("$store/replays/$gameid.rep", 'wb');
    foreach ($numbers as $n) fwrite($out, file_get_contents("$dir/chunk-$n"));
    fclose($out);
    touch("$dir/finished");
    return '1';
}

$behaviour = next_behaviour($store);
$gameid = $_POST['gameid'] ?? '';
$action = $_POST['action'] ?? '';
$client = $_SERVER['REMOTE_ADDR'] ?? '';
$file = $_FILES['upload_file'] ?? null;
$record = [
    'method' => $_SERVER['REQUEST_METHOD'] ?? '',
    'behaviour' => $behaviour,
    'gameid' => $gameid,
    'action' => $action,
    'chunkno' => $_POST['chunkno'] ?? null,
    'fields' => implode(' ', array_keys($_POST)),
    'filename' => $file['name'] ?? null,
    'size' => $file['size'] ?? null,
    'content_type' => $_SERVER['CONTENT_TYPE'] ?? '',
    'user_agent' => $_SERVER['HTTP_USER_AGENT'] ?? '',
];

if (str_starts_with($behaviour, 'slow:')) usleep(1000 * (int)substr($behaviour, 5));
if ($behaviour === '500') {
    $status = 500;
    $answer = 'Internal Server Error';
} elseif ($behaviour === 'silent') {
    $status = 200;
    $answer = '';
} elseif (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST' || !preg_match('/^\d{1,10}$/', $gameid)) {
    $status = 200;
    $answer = '0';
} else {
    $status = 200;
    if ($action === 'postreplay') $answer = post_chunk($store, $gameid, $client);
    elseif ($action === 'finishreplay') $answer = finish_replay($store, $gameid, $client);
    else $answer = '0';
    if ($behaviour === 'garbage') $answer = "\xff\x00garbage <b>$answer</b>";
}
$record['status'] = $status;
$record['answer'] = $answer;
file_put_contents("$store/requests.log", json_encode($record, JSON_INVALID_UTF8_SUBSTITUTE) . "\n", FILE_APPEND);
flock($lock, LOCK_UN);

http_response_code($status);
header('Content-Type: text/plain');
if (str_starts_with($behaviour, 'trickle:')) {
    $pause = max(1, (int)substr($behaviour, 8));
    for ($end = microtime(true) + 30; microtime(true) < $end && !connection_aborted();) {
        echo ' ';
        if (ob_get_level() > 0) ob_flush();  // past PHP's own output buffer, onto the wire
        flush();
        usleep(1000 * $pause);
    }
}
echo $answer;
