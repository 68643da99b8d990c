// @ts-check
// The context dialog's values without the DOM: which fields a type has, what they show for a
// Work Session, and the save request read back from them.

/**
 * Field element ids of each context type, with the context key each one shows and the Work
 * Session field it falls back to when the context has no value of its own.
 * @type {Record<string, { group: string, status: { id: string, key: string, fallback: string },
 *   fields: { id: string, key: string, fromWorkSession?: string }[] }>}
 */
export const contextForms = {
  Troubleshooting: {
    group: 'troubleshootingContextFields',
    status: { id: 'troubleshootingContextStatus', key: 'investigationStatus', fallback: 'Open' },
    fields: [
      { id: 'troubleshootingContextTicket', key: 'ticket' },
      { id: 'troubleshootingContextProblem', key: 'problem', fromWorkSession: 'objective' },
      { id: 'troubleshootingContextImpact', key: 'impact' },
      { id: 'troubleshootingContextNextStep', key: 'nextStep' },
    ],
  },
  Provisioning: {
    group: 'provisioningContextFields',
    status: { id: 'provisioningContextStatus', key: 'provisioningStatus', fallback: 'Planned' },
    fields: [
      { id: 'provisioningContextCustomer', key: 'customer', fromWorkSession: 'customer' },
      { id: 'provisioningContextCircuitIdentifier', key: 'circuitIdentifier', fromWorkSession: 'circuitService' },
      { id: 'provisioningContextOrderReference', key: 'orderReference' },
      { id: 'provisioningContextProduct', key: 'product', fromWorkSession: 'product' },
      { id: 'provisioningContextBandwidth', key: 'bandwidth' },
      { id: 'provisioningContextEndpoints', key: 'endpoints' },
      { id: 'provisioningContextNextStep', key: 'nextStep' },
    ],
  },
};

/** @param {unknown} value */
const text = (value) => (value === null || value === undefined ? '' : String(value));

/**
 * The value of every field of the type's group for the Work Session and its context.
 * @param {string} type @param {any} workSession @param {Record<string, any>} context
 * @returns {Record<string, string>} element id to value
 */
export function contextFieldValues(type, workSession, context) {
  const form = contextForms[type];
  /** @type {Record<string, string>} */
  const values = {};
  for (const field of form.fields) {
    const own = text(context?.[field.key]);
    values[field.id] = own || (field.fromWorkSession ? text(workSession?.[field.fromWorkSession]) : '');
  }
  values[form.status.id] = text(context?.[form.status.key]) || form.status.fallback;
  return values;
}

/**
 * The save request from the fields as typed (not trimmed); an empty status is the default.
 * @param {string} type @param {string} workSessionId @param {(id: string) => string} valueOf
 */
export function contextSaveRequest(type, workSessionId, valueOf) {
  const form = contextForms[type];
  /** @type {Record<string, string>} */
  const request = { workSessionId };
  for (const field of form.fields) request[field.key] = valueOf(field.id);
  request[form.status.key] = valueOf(form.status.id) || form.status.fallback;
  return request;
}

/** Save is offered while the Work Session is Active or Paused. @param {any} workSession */
export function contextSaveAllowed(workSession) {
  return workSession?.status === 'Active' || workSession?.status === 'Paused';
}
