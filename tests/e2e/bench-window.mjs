// The window a bench drives: a data folder of its own holding one loopback SSH device, the
// program opened on it and its tab connected through the test sshd's login. Each bench then
// readies the tab for what it measures.
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { closeWindow, inPage, openWindow, startDriver } from './harness.mjs';
import { dismissFirstStartPrompt, invokeBackEnd, loopbackDevice, typeSshLogin, unpair } from './page-support.mjs';

/**
 * Opens `program` with a tab connected to `server`; `name` names the device and the data folder.
 * Resolves once the tab is connected (or 15 s have passed), with the session, the data folder
 * and a `close` that ends the window and removes the folder.
 */
export async function openBenchWindow(program, server, name) {
  const dataHome = await mkdtemp(path.join(os.tmpdir(), `halvion-${name}-bench-`));
  await invokeBackEnd(dataHome, [
    { cmd: 'inventory_save_device', args: { device: loopbackDevice(name, 'ssh', Number(server.env.PORT)) } },
  ]);
  await unpair(dataHome);
  const driver = await startDriver({ ...process.env, XDG_DATA_HOME: dataHome });
  const session = await openWindow(driver, program);
  await dismissFirstStartPrompt(session);
  await session.findElement(By.id('connectSelectedButton')).click();
  await typeSshLogin(session, server);
  await inPage(session, `
    const deadline = Date.now() + 15000;
    while (bridge.state.terminalTabs[0]?.sshState !== 'connected' && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));`);
  return {
    session, dataHome,
    async close() {
      await closeWindow(session);
      await driver.stop();
      await unpair(dataHome);
      await rm(dataHome, { recursive: true, force: true });
    },
  };
}
