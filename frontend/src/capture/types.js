// @ts-check
// The shapes the capture modules share, declared once: the tab and what the page hands the capture,
// the records it fills, the typed and pending lines, the screen's ended lines and positions.

/**
 * @typedef {{ kind: 'command', text: string } | { kind: 'withheld' } | { kind: 'none' }} LineDecision
 */

/**
 * @typedef {object} SessionCommandOutputSummary
 * @property {number} outputLines
 * @property {number} outputBytes
 * @property {boolean} hasOutput
 * @property {boolean} hasError
 * @property {boolean} hasWarning
 * @property {boolean} truncated
 */

/**
 * The part of a command record the summary reads.
 * @typedef {object} SummarizedCommand
 * @property {string} [output]
 * @property {number} [outputBytes]
 * @property {boolean} [outputTruncated]
 * @property {SessionCommandOutputSummary | null} [outputSummary]
 */

/**
 * A typed line the device has not decided yet, with how many of its first keys were typed at
 * a full-screen program that has ended since (they may have been that program's).
 * @typedef {TypedLine & { alternateKeys: number, rows: string[] }} PendingLine the rows: the lines the
 *   device ended while the line was typed (a paste it draws line by line before its Enter)
 */

/**
 * The undecided lines of one tab; nothing of them is recorded before the device decides them.
 * @typedef {object} PendingLines
 * @property {PendingLine | null} open the line being typed
 * @property {PendingLine[]} waiting lines ended with Enter, waiting for their input line, oldest first
 * @property {PendingLine[]} withheld lines typed while the device was busy and not shown, oldest first
 */

/**
 * @typedef {object} EndedLine
 * @property {number} id the line's number, counted from 1 for each new line the cursor is on
 * @property {string} text what the line shows, without the blanks that only erasing left
 * @property {boolean} alternate drawn on the alternate screen
 * @property {'break' | 'moved'} end a line feed from its last row, or the cursor taken elsewhere
 * @property {boolean} placed the line began where the cursor was taken, not after a line feed
 */

/**
 * @typedef {object} LinePosition
 * @property {number} id the cursor's line
 * @property {number} offset the cursor's offset in the line's text
 * @property {string} before the line's text left of the cursor
 * @property {boolean} alternate
 * @property {boolean} placed the cursor stands where a program put it, past the start of a line
 *   drawn before (a terminal multiplexer's prompt line): what is left of it is not known
 */

/**
 * A line the cursor can go back to, as the model keeps it.
 * @typedef {object} LineState
 * @property {number} id
 * @property {string} text
 * @property {number} inkEnd
 * @property {Map<number, string> | null} held
 * @property {boolean} marked
 * @property {{ from: number, to: number, ink: number, standing: boolean } | null} aside
 * @property {boolean} placed
 * @property {number} placedAt
 */

/**
 * @typedef {object} GuardedTab
 * @property {{ connectionProtocol?: string } | null} [device]
 * @property {string} [promptTail]
 * @property {number} [sensitiveInputLinesRemaining]
 * @property {boolean} [telnetRedactNextPastedLine]
 * @property {SecretEcho | null} [secretEcho] what the device may still echo of withheld keys
 * @property {string} [secretPromptShown] the secret prompt showing (its screen line and text), '' for none
 * @property {string} [secretPromptAnswered] the last secret prompt whose answer was taken
 */

/**
 * @typedef {object} SecretEcho what the device may still echo of withheld keys
 * @property {string} text the printable units of the withheld line being echoed, lower case
 * @property {number} at how many of them the output has shown in a row
 * @property {boolean} lineEnded the withheld keys' last line has ended: the device's line end
 *   after it ends their echo
 * @property {string[]} [next] the withheld lines after that one (a user name and a password
 *   pasted together), each echoed on a line of its own
 * @property {string} [carry] an escape sequence the last output chunk ended inside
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
 * @property {{ targetWorkSessionId: string | null } | null} [pendingWorkSessionRecordingBoundary] a
 *   Work Session boundary waiting for the command under way to end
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
 * @property {(tab: CaptureTab) => void} limitRecording ends a recording grown to its limit, after each chunk
 */

/**
 * @typedef {object} KeyToken one key: a unit, an escape sequence, or a run of printable units
 * @property {string} data
 * @property {string} time when it was typed
 * @property {boolean} alternate typed while the alternate screen showed
 */

/**
 * @typedef {object} TypedLine
 * @property {KeyToken[]} tokens the line's keys, its end included
 * @property {string} time when its first key was typed
 * @property {'enter' | 'cancel' | null} end how it ended; null while it is being typed
 * @property {import('./screen-line.js').LinePosition} start where the cursor stood at its first key
 * @property {boolean} atPrompt the device waited for a line where it was typed
 * @property {number} breaks line ends the device drew while it was typed (help, completion lists)
 * @property {boolean} secret its keys were taken by the secret guard: it only pairs
 */

/**
 * @typedef {object} Draft
 * @property {string} text the line after the known edits
 * @property {boolean} heldPrintable a printable key was typed since the device last took over
 *   the line
 * @property {boolean} handedOver the device filled the line itself (recall, search, completion)
 * @property {boolean} unknownEdit an editing key whose effect is not known
 * @property {string} typedCharacters every printable key typed
 */

export {};
