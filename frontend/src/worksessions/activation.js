// @ts-check
// The page's one-Active rule when a Work Session is opened from the manager: the back end
// refuses a second Active Work Session, so the page pauses the others first. Pure.

/**
 * The steps of opening a Work Session from the manager, in order: an Archived one only shows
 * its summary; otherwise every other Active one is paused, a Paused target resumed, then it is
 * focused and the manager closes.
 * @param {{ workSessions: any[] }} state @param {any} target
 * @returns {Array<{ kind: 'summary' | 'pause' | 'resume' | 'focus', workSession: any }>}
 */
export function planWorkSessionActivation(state, target) {
  if (target.status === 'Archived') return [{ kind: 'summary', workSession: target }];
  /** @type {Array<{ kind: 'summary' | 'pause' | 'resume' | 'focus', workSession: any }>} */
  const steps = [];
  if (target.status === 'Active' || target.status === 'Paused') {
    for (const ws of state.workSessions) {
      if (ws.id !== target.id && ws.status === 'Active') steps.push({ kind: 'pause', workSession: ws });
    }
  }
  if (target.status === 'Paused') steps.push({ kind: 'resume', workSession: target });
  steps.push({ kind: 'focus', workSession: target });
  return steps;
}
