#pragma once
// The exit statuses of velkor-rwt; the web checker reports a read with the same values.

enum ExitStatus : int {
  exit_ok = 0,
  exit_bad = 1,      // verify: a check block does not match
  exit_refused = 1,  // export, embed, strip: nothing was changed, on purpose
  exit_no_data = 2,  // no section, or (verify) no check data
  exit_damaged = 3,  // the file cannot be read, or its section is damaged
  exit_not_replay = 4,  // not a whole replay: not one at all, cut short, or its own sections
                        // damaged; embed: also a replay of the newer format
  exit_usage = 64,
};
