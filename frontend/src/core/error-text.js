// @ts-check
// The text of a failure, whichever form it reached the page in: a command's error text (the
// bridge rejects with the string) or an Error of the page's own.

/**
 * @param {unknown} error
 * @returns {string}
 */
export function errorText(error) {
  return error instanceof Error ? error.message : String(error);
}
