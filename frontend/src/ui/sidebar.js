// @ts-check
// The collapsible Work Session sidebar, remembered in local storage across restarts.
import { sidebarStorageKey } from '../core/constants.js';
import { byId } from './dom.js';

/** @returns {boolean} */
export function readSidebarCollapsed() {
  try {
    return window.localStorage.getItem(sidebarStorageKey) === 'true';
  } catch (error) {
    console.warn('Could not read the Work Session sidebar preference:', error);
    return false;
  }
}

/**
 * @param {boolean} collapsed @param {boolean} persist
 * @param {() => void} refit fits the visible terminals (the centre column changes width)
 */
export function setSidebarCollapsed(collapsed, persist, refit) {
  document.querySelector('.workspace')?.classList.toggle('context-panel-collapsed', collapsed);
  byId('contextPanel')?.classList.toggle('collapsed', collapsed);
  byId('workSessionPanel')?.setAttribute('aria-hidden', collapsed ? 'true' : 'false');
  const toggle = byId('contextPanelToggle');
  if (toggle) {
    const label = collapsed ? 'Expand Work Session sidebar' : 'Collapse Work Session sidebar';
    toggle.title = label;
    toggle.setAttribute('aria-label', label);
    toggle.setAttribute('aria-expanded', collapsed ? 'false' : 'true');
    const icon = toggle.querySelector('i');
    if (icon) icon.className = collapsed ? 'bi bi-chevron-left' : 'bi bi-chevron-right';
  }
  if (persist) {
    try {
      window.localStorage.setItem(sidebarStorageKey, collapsed ? 'true' : 'false');
    } catch (error) {
      console.warn('Could not save the Work Session sidebar preference:', error);
    }
  }
  requestAnimationFrame(() => refit());
  setTimeout(() => refit(), 180);
}

/** @param {() => void} refit */
export function toggleSidebar(refit) {
  const collapsed = byId('contextPanel')?.classList.contains('collapsed') ?? false;
  setSidebarCollapsed(!collapsed, true, refit);
}
