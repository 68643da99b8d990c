// @ts-check
// Storing and loading the records a Work Session gathers besides its command history: timeline
// events (with notes, bookmarks and the activity events), evidence and the two contexts. The
// focused Work Session's newest events and evidence are kept in the page state for the summary.
import { nowIso } from '../core/dates.js';
import { requireDependencies } from '../core/dependencies.js';
import { errorText } from '../core/error-text.js';
import {
  getFocusedWorkSession, loadEvidence, loadProvisioningContext, loadTimeline, loadTroubleshootingContext,
} from '../core/loaders.js';
import { workSessionName } from './records.js';
import {
  evidenceExcerpt, insertNewestFirst, normalizeEvidence, normalizeProvisioningContext,
  normalizeTimelineEvent, normalizeTroubleshootingContext,
} from './timeline-records.js';
import { activityEventFor, timelineNoteContext } from './timeline-rules.js';

/**
 * @typedef {import('../capture/types.js').SessionHistoryCommandRecord} SessionHistoryCommandRecord
 * @typedef {import('../history/records.js').SessionRecording} SessionRecording
 */

/**
 * @typedef {import('../core/state.js').TerminalTab} TerminalTab
 */

/**
 * @typedef {{
 *   state: import('../core/state.js').PageState,
 *   invoke: (command: string, args?: Record<string, unknown>) => Promise<any>,
 *   log?: { warn(...values: unknown[]): void },
 *   writeStatusLine: (text: string) => void,
 *   prompt: (message: string, value: string) => string | null,
 *   renderPanel: () => void,
 *   forwardToCloud: (event: any) => unknown,
 *   now?: () => string,
 * }} RecorderDependencies
 */

/** @param {RecorderDependencies} dependencies */
export function createWorkSessionRecords(dependencies) {
  requireDependencies('The Work Session recorder', dependencies, ['invoke', 'writeStatusLine', 'prompt', 'renderPanel', 'forwardToCloud']);
  const { state, invoke, writeStatusLine, prompt, renderPanel, forwardToCloud } = dependencies;
  const log = dependencies.log ?? console;
  const now = dependencies.now ?? nowIso;
  const contexts = { troubleshooting: new Map(), provisioning: new Map() };
  const loadContext = { state, invoke, log };

  const focusedId = () => getFocusedWorkSession(state)?.id ?? null;

  /**
   * Stores one timeline event in its own Work Session, else the focused one, unless the tab it
   * comes from left that one; none without a Work Session, type or summary, or while the
   * timeline is unavailable. Failures are quiet.
   * @param {Record<string, any>} event
   * @param {{ leftWorkSessionId?: string | null }} [from] the Work Session the event's tab left
   */
  async function recordTimelineEvent(event, from = {}) {
    const focused = focusedId();
    const fallback = focused && focused === from.leftWorkSessionId ? null : focused;
    const workSessionId = event?.workSessionId || fallback;
    if (!state.timelineAvailable || !workSessionId || !event?.eventType || !event?.summary) return null;
    let stored;
    try {
      stored = normalizeTimelineEvent(await invoke('operational_timeline_record', {
        event: { ...event, workSessionId, occurredAt: event.occurredAt || now() },
      }), now);
    } catch (error) {
      log.warn('Could not record operational timeline event:', error);
      return null;
    }
    if (stored.workSessionId === focusedId()) {
      state.timelineEvents = insertNewestFirst(state.timelineEvents, stored, (e) => e.occurredAt);
      renderPanel();
    }
    Promise.resolve().then(() => forwardToCloud(stored)).catch((error) => log.warn('Cloud event forward failed:', error));
    return stored;
  }

  /** @param {string | null} [workSessionId] */
  async function loadTimelineOf(workSessionId = focusedId()) {
    await loadTimeline(loadContext, workSessionId ?? null);
    state.timelineEvents = state.timelineEvents.map((e) => normalizeTimelineEvent(e, now));
  }

  /** @param {string | null} [workSessionId] */
  async function loadEvidenceOf(workSessionId = focusedId()) {
    await loadEvidence(loadContext, workSessionId ?? null);
    state.evidenceRecords = state.evidenceRecords.map((e) => normalizeEvidence(e, now));
  }

  /** The activity event of a command, when its Work Session has one; not awaited. @param {TerminalTab} tab @param {SessionHistoryCommandRecord} command */
  function recordActivityEvent(tab, command) {
    const event = activityEventFor(state, tab, command);
    if (event) void recordTimelineEvent(event);
  }

  /** A note or bookmark on the focused Work Session. @param {'note_added' | 'bookmark_added'} eventType */
  async function addTimelineNote(eventType) {
    const workSession = getFocusedWorkSession(state);
    if (!workSession) {
      writeStatusLine('Create or select a Work Session before adding a timeline note.');
      return null;
    }
    const label = eventType === 'bookmark_added' ? 'Bookmark' : 'Note';
    const answer = (prompt(`${label} text:`, '') ?? '').trim();
    if (!answer) return null;
    const stored = await recordTimelineEvent({
      workSessionId: workSession.id, eventType, ...timelineNoteContext(state, workSession), summary: `${label}: ${answer}`,
    });
    if (stored) writeStatusLine(`${label} added to ${workSessionName(workSession)}`);
    return stored;
  }

  /**
   * Stores evidence in its own Work Session, else the focused one, and records its
   * evidence_captured event; a failure is shown.
   * @param {Record<string, any>} evidence
   */
  async function recordEvidence(evidence) {
    const workSessionId = evidence?.workSessionId || focusedId();
    if (!state.evidenceAvailable || !workSessionId || !evidence?.outputExcerpt) return null;
    let stored;
    try {
      stored = normalizeEvidence(await invoke('operational_evidence_record', {
        evidence: { ...evidence, workSessionId, capturedAt: evidence.capturedAt || now() },
      }), now);
    } catch (error) {
      log.warn('Could not record operational evidence:', error);
      writeStatusLine(`Evidence capture failed: ${errorText(error)}`);
      return null;
    }
    if (stored.workSessionId === focusedId()) {
      state.evidenceRecords = insertNewestFirst(state.evidenceRecords, stored, (e) => e.capturedAt);
      renderPanel();
    }
    void recordTimelineEvent({
      workSessionId: stored.workSessionId || workSessionId,
      eventType: 'evidence_captured',
      deviceId: stored.deviceId,
      hostname: stored.hostname,
      managementIp: stored.managementIp,
      terminalSessionId: stored.terminalSessionId,
      sessionHistoryId: stored.sessionHistoryId,
      command: stored.command,
      summary: `${stored.hostname || 'Device'} evidence captured`,
      occurredAt: stored.capturedAt,
    });
    return stored;
  }

  /** The evidence button of a command in the history dialog. @param {SessionRecording} record @param {SessionHistoryCommandRecord} command */
  async function captureCommandEvidence(record, command) {
    const workSessionId = command?.workSessionId || record?.workSessionId || focusedId();
    if (!workSessionId) {
      writeStatusLine('Select a Work Session before capturing evidence.');
      return null;
    }
    const outputExcerpt = evidenceExcerpt(command);
    if (!outputExcerpt) {
      writeStatusLine('No command output is available to capture.');
      return null;
    }
    // A cancelled note prompt still captures, without a note.
    const note = (prompt('Evidence note (optional):', '') ?? '').trim() || null;
    const stored = await recordEvidence({
      workSessionId,
      deviceId: record?.deviceId ?? null,
      hostname: record?.hostname ?? null,
      managementIp: record?.managementIp ?? null,
      sessionHistoryId: record?.id ?? null,
      command: command?.command ?? null,
      outputExcerpt,
      note,
    });
    if (stored) writeStatusLine(`Evidence captured: ${stored.hostname || record?.hostname || 'Device'}`);
    return stored;
  }

  /**
   * @param {'troubleshooting' | 'provisioning'} kind
   */
  function contextKind(kind) {
    return kind === 'troubleshooting'
      ? { load: loadTroubleshootingContext, normalize: normalizeTroubleshootingContext, flag: /** @type {const} */ ('troubleshootingContextAvailable'),
          command: 'troubleshooting_context_save', label: 'Troubleshooting' }
      : { load: loadProvisioningContext, normalize: normalizeProvisioningContext, flag: /** @type {const} */ ('provisioningContextAvailable'),
          command: 'provisioning_context_save', label: 'Provisioning' };
  }

  /** @param {'troubleshooting' | 'provisioning'} kind @param {string | null} workSessionId */
  async function loadContextOf(kind, workSessionId) {
    const k = contextKind(kind);
    const cache = contexts[kind];
    const listed = state.workSessions.find((ws) => ws?.id === workSessionId);
    if (!workSessionId || listed?.sessionType !== k.label) return null;
    const before = state[k.flag];
    const record = await k.load(loadContext, workSessionId, cache);
    if (!before || !state[k.flag]) return null;
    const normalized = k.normalize(record, workSessionId);
    cache.set(workSessionId, normalized);
    return normalized;
  }

  /**
   * Saves a context request; a failure is shown and leaves the kind available.
   * @param {'troubleshooting' | 'provisioning'} kind @param {Record<string, string>} request
   */
  async function saveContext(kind, request) {
    const k = contextKind(kind);
    if (!state[k.flag] || !request?.workSessionId) return null;
    try {
      const saved = k.normalize(await invoke(k.command, { request }), request.workSessionId);
      contexts[kind].set(request.workSessionId, saved);
      renderPanel();
      return saved;
    } catch (error) {
      writeStatusLine(`${k.label} context save failed: ${errorText(error)}`);
      return null;
    }
  }

  /** Both contexts of a Work Session (each skips the wrong type). @param {string | null} [workSessionId] */
  function loadContexts(workSessionId = focusedId()) {
    return Promise.all([loadContextOf('troubleshooting', workSessionId), loadContextOf('provisioning', workSessionId)]);
  }

  return {
    contexts,
    recordTimelineEvent,
    loadTimeline: loadTimelineOf,
    loadEvidence: loadEvidenceOf,
    recordActivityEvent,
    addTimelineNote,
    recordEvidence,
    captureCommandEvidence,
    loadTroubleshootingContext: (/** @type {string | null} */ id) => loadContextOf('troubleshooting', id),
    loadProvisioningContext: (/** @type {string | null} */ id) => loadContextOf('provisioning', id),
    loadContexts,
    saveTroubleshootingContext: (/** @type {Record<string, string>} */ request) => saveContext('troubleshooting', request),
    saveProvisioningContext: (/** @type {Record<string, string>} */ request) => saveContext('provisioning', request),
  };
}
