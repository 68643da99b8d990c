// The recorded sessions of the capture corpus (corpus/*.json, made by corpus/record), each with
// what it holds; the cases of each are in its file.
export const sessions = [
  ['bash-edit', 'Ctrl-R, Up, Alt-B Alt-B Ctrl-K, Tab, a line wider than the screen, Ctrl-C'],
  ['bash-edit-burst', 'the same in bursts'],
  ['bash-paste', 'a bracketed paste of three lines run on one Enter'],
  ['bash-type-ahead', 'a line typed during a flood, a line typed during sleep 3'],
  ['bash-full-screen', 'top, less and vi, each followed at once by a command'],
  ['bash-tmux', 'a shell inside tmux, on the alternate screen'],
  ['bash-line-ends', 'output without a line end, python\'s continuation prompt, a prompt that cannot be told'],
  ['ios-edit', 'Tab, ambiguous Tab, ?, Up, Backspace, a pager erased with backspaces, configuration mode, a line scrolled sideways'],
  ['ios-edit-burst', 'the same in bursts, a pager erased with a carriage return'],
  ['junos-config', 'ambiguous Tab that lists, ?, a pager, configuration mode with [edit], a wrapped line'],
  ['junos-config-burst', 'the same in bursts'],
  ['ios-late-echo', 'echo 1.5 s late, with ? and Tab'],
  ['junos-later-echo', 'echo 5 s late, the next line typed before it came'],
  ['ios-upper-echo', 'echo in upper case, a password at its prompt'],
  ['ios-busy', 'lines typed during a 6 s write memory and a slow ping'],
  ['telnet-no-echo', 'a Telnet device that echoes nothing: every line withheld'],
  ['unknown-prompts', 'password prompts in words no rule knows, then commands holding their characters'],
  ['echoed-answer', 'an unknown prompt whose device echoes the answer'],
];
