// The terminal capture's dependencies for tests that drive capture alone: the page's side of
// each is a stand-in that does nothing, a tab records while it has a recording and counts as
// the one shown. A test names what it watches or drives (the clock, the timers) in `given`.
export function captureStandIns(given) {
  return {
    ensureSessionRecord: (tab) => Boolean(tab.sessionRecord),
    appendStreamLine: () => {},
    scheduleSessionHistorySave: () => {},
    renderSessionHistory: () => {},
    recordTimelineEvent: () => {},
    recordActivityEvent: () => {},
    applyPendingRecordingBoundary: () => {},
    refreshActiveWorkSessionTimers: () => {},
    isActiveTab: () => true,
    limitRecording: () => {},
    ...given,
  };
}
