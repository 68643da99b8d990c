// @ts-check
// Which stored credentials the page offers to delete: the device panel's picker and the
// terminal header's menu ask the same question.
import { builtinCredentialIds } from './constants.js';

/**
 * Deletable: the back end says so (no device uses it) and it is none of the built-in ones.
 * @param {{ id: string, canDelete?: boolean } | null | undefined} credential
 */
export function isDeletableCredential(credential) {
  return Boolean(credential) && credential?.canDelete === true
    && !builtinCredentialIds.includes(String(credential.id));
}
