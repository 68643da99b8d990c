// @ts-check
// The start page: shows the logo and the back end's answer to a line sent through the bridge.
import './styles.css';
import { invoke, listen } from './bridge.js';

// Re-exported so that scripts running in the page (the end-to-end tests) reach the same bridge
// instance through `import()` of this module.
export { invoke, listen };

/** @param {string} text @param {boolean} failed */
function showAnswer(text, failed) {
  const output = document.getElementById('echoAnswer');
  if (!output) return;
  output.textContent = text;
  output.classList.toggle('is-error', failed);
}

/** @param {string} message */
async function echo(message) {
  try {
    showAnswer(String(await invoke('echo_from_backend', { message })), false);
  } catch (error) {
    showAnswer(`Erro: ${error}`, true);
  }
}

function start() {
  const form = document.getElementById('echoForm');
  const input = /** @type {HTMLInputElement | null} */ (document.getElementById('echoInput'));
  form?.addEventListener('submit', (event) => {
    event.preventDefault();
    if (input && input.value.trim() !== '') echo(input.value);
  });
  echo('Halvion');
}

start();
