// @ts-check
// Per-command capture: the tab's keys and output go to the tab's capture object (one per
// connection, tab-capture.js), which turns what the device shows into command records inside
// the tab's session record. Everything acts on the fields of the tab the data belongs to,
// active or not. The recording, the timeline, the Work Session boundary, the clock and the
// timers are handed in, so the tab code wires them and the tests drive them by hand.

import * as records from './command-records.js';
import { piecesAtSecretPrompts } from './guarded-lines.js';
import { maskSecretEcho } from './secret-guard.js';
import { TabCapture } from './tab-capture.js';
import { requireDependencies } from '../core/dependencies.js';

/**
 * @typedef {import('./output-summary.js').SessionCommandOutputSummary} SessionCommandOutputSummary
 */

/**
 * What a command record starts from: the typed line and the command the device showed for it.
 * @typedef {object} CaptureSubmission
 * @property {string} rawInput
 * @property {string} submittedCommand
 * @property {string} normalizedCommand
 * @property {number} normalizationConfidence
 * @property {string} parserVersion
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
 * @property {import('./tab-capture.js').TabCapture | null} [capture] the tab's capture, one per connection
 * @property {string} [promptTail]
 * @property {number} [sensitiveInputLinesRemaining]
 * @property {boolean} [telnetRedactNextPastedLine]
 * @property {import('./secret-guard.js').SecretEcho | null} [secretEcho] what the device may still echo of withheld keys
 * @property {string} [secretPromptShown] the secret prompt showing (its screen line and text), '' for none
 * @property {string} [secretPromptAnswered] the last secret prompt whose answer was taken
 * @property {unknown} [terminal] the tab's emulator (its width is the screen's)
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
 */

/**
 * The tab's capture object, made at the first chunk of a connection.
 * @param {CaptureDependencies} road
 * @param {CaptureTab} tab
 */
function tabCaptureOf(road, tab) {
  if (!tab.capture) tab.capture = new TabCapture(road, tab);
  return tab.capture;
}

/**
 * Ends a tab's capture with its connection: the lines still undecided are dropped.
 * @param {CaptureTab} tab
 */
export function disposeTabCapture(tab) {
  tab.capture?.dispose();
  tab.capture = null;
}

/** @param {CaptureDependencies} dependencies */
export function createTerminalCapture(dependencies) {
  requireDependencies('The terminal capture', dependencies, ['now', 'setTimer', 'clearTimer', 'ensureSessionRecord',
    'appendStreamLine', 'scheduleSessionHistorySave', 'renderSessionHistory', 'recordTimelineEvent', 'recordActivityEvent',
    'applyPendingRecordingBoundary', 'refreshActiveWorkSessionTimers', 'isActiveTab']);
  const road = dependencies;
  return {
    /** One keystroke chunk sent to the tab's session. @param {string} data @param {CaptureTab} tab */
    captureTerminalInput(data, tab) {
      road.ensureSessionRecord(tab);
      tabCaptureOf(road, tab).input(String(data ?? ''));
    },
    /** The emulator's own reply to the device, sent to the tab's session. @param {string} data @param {CaptureTab} tab */
    captureTerminalReply(data, tab) {
      road.ensureSessionRecord(tab);
      tabCaptureOf(road, tab).reply(String(data ?? ''));
    },
    /** One output chunk of the tab's session, after it was written to the emulator. @param {string} data @param {CaptureTab} tab */
    captureTerminalOutput(data, tab) {
      const recording = road.ensureSessionRecord(tab);
      const capture = tabCaptureOf(road, tab);
      // What the device echoes of withheld keys is kept masked, here as in the raw stream; a
      // chunk is read up to each secret prompt in it first, so that the echo of an answer typed
      // ahead, right after its prompt, is masked too.
      for (const piece of piecesAtSecretPrompts(capture, tab, String(data ?? ''))) {
        const chunk = maskSecretEcho(tab, piece);
        const shown = capture.output(chunk);
        if (recording && (shown || !chunk)) road.appendStreamLine(tab, 'output', shown);
      }
      if (!recording) return;
      if (tab.sessionRecord) road.scheduleSessionHistorySave(tab.sessionRecord);
      if (!road.isActiveTab(tab)) road.renderSessionHistory();
    },
    /** @type {(command: string, timestamp: string, tab: CaptureTab, workSessionId: string | null | undefined, submission?: CaptureSubmission | null) => SessionHistoryCommandRecord | null} */
    startCommandRecord: (command, timestamp, tab, workSessionId, submission) => (
      records.startCommandRecord(road, command, timestamp, tab, workSessionId, submission)),
    /** @param {CaptureTab} tab @param {string} [endedAt] */
    finishActiveCommand: (tab, endedAt) => {
      tab.capture?.commandEnding();
      records.finishActiveCommand(road, tab, endedAt);
    },
    /** @param {CaptureTab} tab */
    resolveCurrentCommand: (tab) => records.resolveCurrentCommand(road, tab),
    /** @param {string} text @param {CaptureTab} tab */
    appendCommandOutput: (text, tab) => records.appendCommandOutput(road, tab, records.resolveCurrentCommand(road, tab), text),
    /** @param {CaptureTab} tab @param {SessionHistoryCommandRecord} command */
    armOutputSettleTimer: (tab, command) => records.armOutputSettleTimer(road, tab, command),
    /** @param {SessionHistoryCommandRecord} command */
    cancelOutputSettleTimer: (command) => records.cancelOutputSettleTimer(road, command),
    /** @param {CaptureTab} tab @param {SessionHistoryCommandRecord} command */
    emitOutputReceived: (tab, command) => records.emitOutputReceived(road, tab, command),
  };
}
