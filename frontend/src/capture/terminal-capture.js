// @ts-check
// Per-command capture: wires a tab's capture model and its guards into the tab's two streams and
// turns what they recognise into command records inside the tab's session record. It decides
// when a command starts and ends, which command output belongs to (with a grace window after a
// command ended), how much output a command holds, and the two timeline events of a command.
//
// Everything acts on the fields of the tab the data belongs to, active or not. The recording,
// the timeline, the Work Session boundary, the clock and the timers are handed in, so the tab
// code wires them and the tests drive them by hand.

import { createCommandCapture, captureParserVersion } from './command-capture.js';
import { createInputFallback, fallbackSubmission, parseFallbackInput } from './input-fallback.js';
import { filterSensitiveInput, isShellPrompt, trackTelnetPrompt } from './secret-guard.js';
import {
  createTypeAhead, holdTypeAhead, noteLineSent, recheckTypeAhead, releaseToPager, settleTypeAhead, typeAheadDeadline,
  withholdHeld,
} from './type-ahead.js';
import { describeOutputSummary, refreshOutputSummary } from './output-summary.js';
import { refreshLiveOutputSummary } from './live-output-summary.js';
import { OutputEscapeReader, withoutOutputEscapes } from './output-escapes.js';
import { isPagerPrompt } from './prompt.js';
import { ESC, TAB, isPrintableUnit, scanEscapeSequence, utf8Length } from './text.js';
import { isAlternateScreen, screenOf } from './screen-line.js';
import { createScreenInput, noteTyped, takeScreenCommand, typedAtAlternate } from './screen-input.js';
import { commandOutputLimit, outputSettleMs } from '../core/constants.js';
import { requireDependencies } from '../core/dependencies.js';

const HISTORY_KEY = /^\u001B\[(\d*)[AB]$/;
const LINE_START_KEYS = [TAB, 0x12, 0x13];
// The units `commandOutputText` drops: the control units except LF, and DEL.
const DROPPED_CONTROL_UNITS = /[\u0000-\u0009\u000b-\u001f\u007f]/g;

/**
 * @typedef {import('./output-summary.js').SessionCommandOutputSummary} SessionCommandOutputSummary
 * @typedef {import('./command-capture.js').CaptureSubmission} CaptureSubmission
 * @typedef {import('./command-capture.js').TerminalCommandCapture} TerminalCommandCapture
 */

/**
 * A command record as the page fills it; the last two fields never leave the page.
 * @typedef {object} SessionHistoryCommandRecord
 * @property {string | null} workSessionId
 * @property {string} command
 * @property {string} rawInput
 * @property {string} submittedCommand
 * @property {string} normalizedCommand
 * @property {number} normalizationConfidence
 * @property {string} parserVersion
 * @property {string} rawTerminalOutput
 * @property {string} timestamp
 * @property {string | null} endedAt
 * @property {string} output
 * @property {number} outputBytes
 * @property {boolean} outputTruncated
 * @property {SessionCommandOutputSummary | null} outputSummary
 * @property {boolean} [outputTimelineRecorded]
 * @property {unknown} [outputTimelineTimer]
 */

/**
 * The part of a session history recording capture reads and writes.
 * @typedef {object} SessionHistoryRecord
 * @property {string} id
 * @property {string | null} [workSessionId]
 * @property {string} [deviceId]
 * @property {string} [hostname]
 * @property {string} [managementIp]
 * @property {SessionHistoryCommandRecord[]} commands
 */

/**
 * The fields of a terminal tab capture uses.
 * @typedef {object} CaptureTab
 * @property {string | null} [sessionId]
 * @property {string | null} [workSessionId]
 * @property {{ connectionProtocol?: string } | null} [device]
 * @property {string} [sshState]
 * @property {SessionHistoryRecord | null} [sessionRecord]
 * @property {SessionHistoryCommandRecord | null} [activeCommandRecord]
 * @property {TerminalCommandCapture | null} [commandCapture]
 * @property {import('./input-fallback.js').InputFallbackState | null} [remoteCommandFallback]
 * @property {string} [telnetPromptBuffer]
 * @property {number} [sensitiveInputLinesRemaining]
 * @property {boolean} [telnetRedactNextPastedLine]
 * @property {import('./type-ahead.js').TypeAheadState | null} [typeAhead]
 * @property {unknown} [typeAheadTimer] looks at the held keystrokes again when no output comes
 * @property {{ sessionId: string | null, reader: OutputEscapeReader } | null} [outputEscapes]
 * @property {unknown} [terminal] the tab's emulator: the screen the device drew
 * @property {import('./screen-input.js').ScreenInput | null} [screenInput] what the screen showed when keys were typed
 * @property {string | null} [leftWorkSessionId] the Work Session the tab left last
 */

/**
 * What capture needs of the rest of the page.
 * @typedef {object} CaptureDependencies
 * @property {() => number} now the clock, in milliseconds since the epoch
 * @property {(callback: () => void, ms: number) => unknown} setTimer
 * @property {(handle: unknown) => void} clearTimer
 * @property {(tab: CaptureTab) => boolean} ensureSessionRecord whether the tab records (starting a recording when it can)
 * @property {(tab: CaptureTab, direction: 'input' | 'output', data: string, time?: string) => unknown} appendStreamLine
 * @property {(record: SessionHistoryRecord) => void} scheduleSessionHistorySave
 * @property {() => void} renderSessionHistory
 * @property {(event: Record<string, unknown>, from?: { leftWorkSessionId?: string | null }) => unknown} recordTimelineEvent
 * @property {(tab: CaptureTab, command: SessionHistoryCommandRecord) => unknown} recordActivityEvent
 * @property {(tab: CaptureTab) => unknown} applyPendingRecordingBoundary
 * @property {() => void} refreshActiveWorkSessionTimers
 * @property {(tab: CaptureTab) => boolean} isActiveTab
 * @property {(tab: CaptureTab) => void} tabCaptureChanged the tab's active command changed (the current-tab mirror reloads)
 */

/**
 * Whether a keystroke chunk starts typing a new line: a printable unit, a history key, a search
 * in the history (Ctrl-R, Ctrl-S) or a completion (Tab), while no pager waits for its answer.
 * @param {string} chunk
 * @param {{ isPaginationActive(): boolean } | null | undefined} model
 */
export function isTypingInput(chunk, model) {
  if (!chunk || model?.isPaginationActive()) return false;
  let index = 0;
  while (index < chunk.length) {
    const unit = chunk.charCodeAt(index);
    if (unit === ESC) {
      const { sequence, nextIndex } = scanEscapeSequence(chunk, index);
      if (HISTORY_KEY.test(sequence)) return true;
      index = nextIndex;
    } else {
      if (isPrintableUnit(unit) || LINE_START_KEYS.includes(unit)) return true;
      index += 1;
    }
  }
  return false;
}

/**
 * The text of an output chunk a command keeps, given the chunk with its escape sequences removed:
 * CR, BS and the other control units dropped, line feeds and printable units kept.
 * @param {string} text
 */
export function commandOutputText(text) {
  return text.replace(DROPPED_CONTROL_UNITS, '');
}

/**
 * The output without the prompt it ends in: the device's prompt for the next line, the line
 * the terminal shows now, is not the output of the command before it.
 * @param {string} output
 * @param {string} currentLine the terminal's current line
 */
export function outputBeforePrompt(output, currentLine) {
  const prompt = commandOutputText(currentLine);
  if (!prompt.trim() || !isShellPrompt(prompt) || !output.endsWith(prompt)) return output;
  return output.slice(0, output.length - prompt.length);
}

/**
 * The tab's output without its escape sequences. One reader follows the output of one session,
 * so a sequence cut by a chunk boundary is removed whole, and a new session starts afresh.
 * @param {CaptureTab} tab
 * @param {string} chunk
 */
function tabOutputWithoutEscapes(tab, chunk) {
  const sessionId = tab.sessionId ?? null;
  if (!tab.outputEscapes || tab.outputEscapes.sessionId !== sessionId) {
    tab.outputEscapes = { sessionId, reader: new OutputEscapeReader() };
  }
  return withoutOutputEscapes(chunk, tab.outputEscapes.reader);
}

/** @param {CaptureDependencies} dependencies */
export function createTerminalCapture(dependencies) {
  requireDependencies('The terminal capture', dependencies, ['now', 'setTimer', 'clearTimer', 'ensureSessionRecord',
    'appendStreamLine', 'scheduleSessionHistorySave', 'renderSessionHistory', 'recordTimelineEvent', 'recordActivityEvent',
    'applyPendingRecordingBoundary', 'refreshActiveWorkSessionTimers', 'isActiveTab', 'tabCaptureChanged']);
  const {
    now, setTimer, clearTimer, ensureSessionRecord, appendStreamLine, renderSessionHistory, recordTimelineEvent,
    recordActivityEvent, applyPendingRecordingBoundary, isActiveTab, tabCaptureChanged,
  } = dependencies;
  const scheduleSave = dependencies.scheduleSessionHistorySave;
  const refreshWorkSessionTimers = dependencies.refreshActiveWorkSessionTimers;

  const nowText = () => new Date(now()).toISOString();

  /** @param {CaptureTab} tab */
  function captureModel(tab) {
    if (!tab.commandCapture) tab.commandCapture = createCommandCapture();
    return tab.commandCapture;
  }

  /** @param {CaptureTab} tab @param {SessionHistoryCommandRecord | null} command */
  function setActiveCommand(tab, command) {
    tab.activeCommandRecord = command;
    tabCaptureChanged(tab);
  }

  /** @param {SessionHistoryCommandRecord} command */
  function cancelOutputSettleTimer(command) {
    if (command.outputTimelineTimer !== undefined && command.outputTimelineTimer !== null) {
      clearTimer(command.outputTimelineTimer);
    }
    command.outputTimelineTimer = null;
  }

  /**
   * Records output_received for the command once, when it has output.
   * @param {CaptureTab} tab
   * @param {SessionHistoryCommandRecord} command
   */
  function emitOutputReceived(tab, command) {
    const record = tab.sessionRecord;
    if (!record || command.outputTimelineRecorded) return;
    const summary = refreshOutputSummary(command);
    if (!summary.hasOutput) return;
    command.outputTimelineRecorded = true;
    command.outputTimelineTimer = null;
    recordTimelineEvent({
      workSessionId: command.workSessionId ?? record.workSessionId ?? null,
      eventType: 'output_received',
      deviceId: record.deviceId,
      hostname: record.hostname,
      managementIp: record.managementIp,
      terminalSessionId: tab.sessionId ?? null,
      sessionHistoryId: record.id,
      command: command.command,
      output: command.output,
      outputSummary: summary,
      summary: `${record.hostname} returned ${describeOutputSummary(command)} for ${command.command}`,
      occurredAt: nowText(),
    }, { leftWorkSessionId: tab.leftWorkSessionId ?? null });
  }

  /**
   * output_received follows the last output by `outputSettleMs`; a pager prompt showing when
   * the timer fires holds it back.
   * @param {CaptureTab} tab
   * @param {SessionHistoryCommandRecord} command
   */
  function armOutputSettleTimer(tab, command) {
    if (!tab.sessionRecord || command.outputTimelineRecorded) return;
    cancelOutputSettleTimer(command);
    command.outputTimelineTimer = setTimer(() => {
      if (command.outputTimelineRecorded) return;
      command.outputTimelineTimer = null;
      if (tab.commandCapture?.isPaginationActive()) return;
      emitOutputReceived(tab, command);
    }, outputSettleMs);
  }

  /**
   * The command output attaches to: the active one, else the newest unfinished one (active
   * again). An ended command takes no more output: what follows its end is the next prompt and
   * the echo of the next line.
   * @param {CaptureTab} tab
   * @returns {SessionHistoryCommandRecord | null}
   */
  function resolveCurrentCommand(tab) {
    const record = tab.sessionRecord;
    if (!record) return null;
    if (tab.activeCommandRecord) return tab.activeCommandRecord;
    const commands = Array.isArray(record.commands) ? record.commands : [];
    for (let i = commands.length - 1; i >= 0; i -= 1) {
      if (!commands[i].endedAt) {
        setActiveCommand(tab, commands[i]);
        return commands[i];
      }
    }
    return null;
  }

  /**
   * Appends filtered output to the current command, up to `commandOutputLimit` units; the
   * byte count covers everything offered.
   * @param {string} text
   * @param {CaptureTab} tab
   */
  function appendCommandOutput(text, tab) {
    const command = resolveCurrentCommand(tab);
    if (!command || !text) return false;
    command.outputBytes = (Number(command.outputBytes) || 0) + utf8Length(text);
    const room = commandOutputLimit - command.output.length;
    if (room <= 0) {
      command.outputTruncated = true;
      refreshLiveOutputSummary(command, '');
      armOutputSettleTimer(tab, command);
      return true;
    }
    const appended = text.length > room ? text.slice(0, room) : text;
    command.output += appended;
    if (appended.length < text.length) command.outputTruncated = true;
    refreshLiveOutputSummary(command, appended);
    armOutputSettleTimer(tab, command);
    if (tab.sessionRecord) scheduleSave(tab.sessionRecord);
    return true;
  }

  /**
   * Ends the tab's active command; output_received is recorded at once when it is due. A prompt
   * on the output's last line is the device's prompt for the next line and leaves the output.
   * @param {CaptureTab} tab
   * @param {string} [endedAt] when it ended, now unless given
   */
  function finishActiveCommand(tab, endedAt = nowText()) {
    const command = tab.activeCommandRecord;
    if (!command) return;
    if (!command.outputTruncated) {
      const kept = outputBeforePrompt(command.output, captureModel(tab).promptView());
      if (kept.length < command.output.length) {
        command.outputBytes = Math.max(0, (Number(command.outputBytes) || 0) - utf8Length(command.output.slice(kept.length)));
        command.output = kept;
      }
    }
    command.endedAt = endedAt;
    refreshOutputSummary(command);
    cancelOutputSettleTimer(command);
    emitOutputReceived(tab, command);
    setActiveCommand(tab, null);
    if (tab.sessionRecord) scheduleSave(tab.sessionRecord);
  }

  /**
   * Starts a command record; returns it, or null when none was started.
   * @param {string} command
   * @param {string} timestamp
   * @param {CaptureTab} tab
   * @param {string | null | undefined} workSessionId
   * @param {CaptureSubmission | null} [submission]
   * @returns {SessionHistoryCommandRecord | null}
   */
  function startCommandRecord(command, timestamp, tab, workSessionId, submission = null) {
    const text = String(command ?? '').trim();
    if (!tab || !text) return null;
    finishActiveCommand(tab, timestamp);
    applyPendingRecordingBoundary(tab);
    const record = tab.sessionRecord;
    if (!record) return null;
    /** @type {SessionHistoryCommandRecord} */
    const entry = {
      workSessionId: workSessionId ?? null,
      command: text,
      rawInput: submission?.rawInput ?? '',
      submittedCommand: submission?.submittedCommand ?? text,
      normalizedCommand: submission?.normalizedCommand ?? text,
      normalizationConfidence: submission?.normalizationConfidence ?? 1,
      parserVersion: submission?.parserVersion ?? captureParserVersion,
      rawTerminalOutput: '',
      timestamp,
      endedAt: null,
      output: '',
      outputBytes: 0,
      outputTruncated: false,
      outputSummary: null,
      outputTimelineRecorded: false,
      outputTimelineTimer: null,
    };
    if (!Array.isArray(record.commands)) record.commands = [];
    record.commands.push(entry);
    setActiveCommand(tab, entry);
    refreshOutputSummary(entry);
    scheduleSave(record);
    recordTimelineEvent({
      workSessionId: entry.workSessionId,
      eventType: 'command_executed',
      deviceId: record.deviceId,
      hostname: record.hostname,
      managementIp: record.managementIp,
      terminalSessionId: tab.sessionId ?? null,
      sessionHistoryId: record.id,
      command: entry.command,
      summary: `${record.hostname} ran ${entry.command}`,
      occurredAt: entry.timestamp,
    }, { leftWorkSessionId: tab.leftWorkSessionId ?? null });
    recordActivityEvent(tab, entry);
    renderSessionHistory();
    refreshWorkSessionTimers();
    return entry;
  }

  /** @param {CaptureTab} tab */
  function typeAheadOf(tab) {
    if (!tab.typeAhead) tab.typeAhead = createTypeAhead();
    return tab.typeAhead;
  }

  /**
   * Records the held keystrokes the device let through; then makes sure they are looked at
   * again when the device stays silent.
   * @param {CaptureTab} tab
   * @param {import('./type-ahead.js').HeldInput[]} released
   */
  function recordReleased(tab, released) {
    for (const piece of released) {
      if (!tab.sessionRecord) break;
      recordInputChunk(piece.data, tab, piece.time);
    }
    if (tab.typeAheadTimer !== undefined && tab.typeAheadTimer !== null) clearTimer(tab.typeAheadTimer);
    tab.typeAheadTimer = null;
    const deadline = tab.typeAhead ? typeAheadDeadline(tab.typeAhead) : null;
    if (deadline === null) return;
    tab.typeAheadTimer = setTimer(() => {
      tab.typeAheadTimer = null;
      if (tab.typeAhead) recordReleased(tab, recheckTypeAhead(tab.typeAhead, now()));
    }, Math.max(0, deadline - now()));
  }

  /**
   * One keystroke chunk sent to the tab's session. The guard takes what answers a prompt that
   * shows; the rest waits until the device's echo tells what it was.
   * @param {string} data
   * @param {CaptureTab} tab
   */
  function recordTerminalInput(data, tab) {
    if (!ensureSessionRecord(tab)) return;
    const sent = String(data ?? '');
    const chunk = filterSensitiveInput(tab, sent);
    const typeAhead = typeAheadOf(tab);
    if (/[\r\n]/.test(sent.slice(0, sent.length - chunk.length))) noteLineSent(typeAhead, now());
    if (!chunk) return;
    const time = nowText();
    const screen = screenOf(tab.terminal);
    if (screen) {
      if (!tab.screenInput) tab.screenInput = createScreenInput();
      noteTyped(tab.screenInput, screen, {
        chunk, time, startsLine: isTypingInput(chunk, captureModel(tab)), nothingHeld: typeAhead.held.length === 0,
      });
      // The full-screen program has ended: what it was typed and did not echo stays out.
      const { screenInput } = tab;
      if (!isAlternateScreen(screen)) withholdHeld(typeAhead, (piece) => typedAtAlternate(screenInput, piece.time));
    }
    const pagerPrompt = captureModel(tab).isPaginationActive();
    recordReleased(tab, holdTypeAhead(typeAhead, chunk, time, { now: now(), pagerPrompt }));
  }

  /**
   * Keystrokes that may be recorded: the raw stream, the capture model, the fallback.
   * @param {string} chunk
   * @param {CaptureTab} tab
   * @param {string} time when they were typed
   */
  function recordInputChunk(chunk, tab, time) {
    appendStreamLine(tab, 'input', chunk, time);
    if (tab.sessionRecord) scheduleSave(tab.sessionRecord);
    // Keys typed while a full-screen program held the screen are its own: the raw stream keeps
    // them, the line editor never saw them.
    if (!typedAtAlternate(tab.screenInput, time)) recordLineKeys(chunk, tab, time, takeScreenCommand(tab.screenInput, time));
  }

  /**
   * Keystrokes typed at the device's line editor: the capture model and the fallback.
   * @param {string} chunk
   * @param {CaptureTab} tab
   * @param {string} time when they were typed
   * @param {string | null} shown the command the screen showed at the chunk's first line end
   */
  function recordLineKeys(chunk, tab, time, shown) {
    const model = captureModel(tab);
    // Keys decided by their echo come a moment after they were typed: the times are the typing's.
    if (tab.activeCommandRecord && !model.hasDraft() && isTypingInput(chunk, model)) {
      finishActiveCommand(tab, time);
    }
    const { submittedCommands, paginationInputs } = model.handleInput(chunk, shown);
    /** @type {string[]} */
    let fallbackLines = [];
    if (paginationInputs.length > 0) {
      tab.remoteCommandFallback = createInputFallback();
      const active = tab.activeCommandRecord;
      if (active) {
        cancelOutputSettleTimer(active);
        active.rawInput += paginationInputs.join('');
        if (paginationInputs.some((key) => key === 'q' || key === 'Q')) armOutputSettleTimer(tab, active);
      }
    } else {
      if (!tab.remoteCommandFallback) tab.remoteCommandFallback = createInputFallback();
      fallbackLines = parseFallbackInput(tab.remoteCommandFallback, chunk);
    }
    let recorded = false;
    for (const submission of submittedCommands) {
      const text = submission.normalizedCommand || submission.submittedCommand;
      if (startCommandRecord(text, time, tab, tab.workSessionId, submission)) recorded = true;
    }
    if (recorded) return;
    for (const line of fallbackLines) {
      startCommandRecord(line, time, tab, tab.workSessionId, fallbackSubmission(line));
    }
  }

  /**
   * One output chunk of the tab's session, after it was written to the emulator.
   * @param {string} data
   * @param {CaptureTab} tab
   */
  function recordTerminalOutput(data, tab) {
    const chunk = String(data ?? '');
    const model = captureModel(tab);
    // The prompt guard and the command output see the text the terminal shows, so a title or
    // a charset switch in the prompt leaves nothing behind in them.
    const shown = tabOutputWithoutEscapes(tab, chunk);
    const secretPrompt = trackTelnetPrompt(tab, shown);
    const recording = ensureSessionRecord(tab);
    // The keystrokes this output shows the echo of were typed before it: the model and the
    // records take them first, and the command they start holds its own echo.
    if (recording) settleHeldInput(tab, shown, secretPrompt);
    model.handleOutput(chunk);
    if (secretPrompt) model.reset();
    if (!recording) return;
    if (model.isPaginationActive() && tab.typeAhead?.held.length) recordReleased(tab, releaseToPager(tab.typeAhead));
    appendStreamLine(tab, 'output', chunk);
    const command = resolveCurrentCommand(tab);
    if (command) {
      command.rawTerminalOutput += chunk;
      appendCommandOutput(commandOutputText(shown), tab);
    }
    if (tab.sessionRecord) scheduleSave(tab.sessionRecord);
    if (command) renderSessionHistory();
  }

  /**
   * Records the held keystrokes the output let through, or withholds the one it asked for.
   * @param {CaptureTab} tab
   * @param {string} shown the output chunk without its escape sequences
   * @param {boolean} secretPrompt
   */
  function settleHeldInput(tab, shown, secretPrompt) {
    const currentLine = tab.telnetPromptBuffer ?? '';
    const released = settleTypeAhead(typeAheadOf(tab), {
      shown,
      now: now(),
      secretPrompt,
      shellPrompt: isShellPrompt(currentLine),
      pagerPrompt: isPagerPrompt(currentLine),
      withholdLine: (text) => {
        const rest = filterSensitiveInput(tab, text);
        // The prompt still shows: a device that throws type-ahead away (su, sudo) asks again,
        // and what is typed at it next is withheld too, until a shell prompt disarms the guard.
        tab.sensitiveInputLinesRemaining = 1;
        tab.telnetRedactNextPastedLine = false;
        return rest;
      },
    });
    recordReleased(tab, released);
  }

  return {
    /** @param {string} data @param {CaptureTab} tab */
    captureTerminalInput(data, tab) {
      recordTerminalInput(data, tab);
    },
    /** @param {string} data @param {CaptureTab} tab */
    captureTerminalOutput(data, tab) {
      recordTerminalOutput(data, tab);
      if (!isActiveTab(tab)) renderSessionHistory();
    },
    startCommandRecord,
    finishActiveCommand,
    resolveCurrentCommand,
    appendCommandOutput,
    armOutputSettleTimer,
    cancelOutputSettleTimer,
    emitOutputReceived,
  };
}
