// @ts-check
// Saving a text the page made as a file: a blob address clicked through a link with the
// download attribute; the window saves it into the user's download folder.

/** @param {string} fileName @param {string} text @param {string} mimeType */
export function downloadTextFile(fileName, text, mimeType) {
  const url = URL.createObjectURL(new Blob([text], { type: mimeType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download reads the blob after the click returns; let it start before the address goes.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}
