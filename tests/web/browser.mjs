// Headless Chromium for the tests, driven by Playwright: the browser on PATH or the one
// KORLIN_CHROMIUM names (Playwright downloads none), the site served on 127.0.0.1.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { serve } from './server.mjs';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

// The browser: KORLIN_CHROMIUM, else chromium on PATH (Playwright needs its full path).
function chromiumPath() {
  if (process.env.KORLIN_CHROMIUM) return process.env.KORLIN_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const p = path.join(dir, 'chromium');
    if (dir && existsSync(p)) return p;
  }
  throw new Error('chromium not found: put it on PATH or name it in KORLIN_CHROMIUM');
}

// Starts the server and the browser; resolves to { server, browser, close() }.
export async function start() {
  const server = await serve(process.env.KORLIN_SITE);
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    // Nothing but the page's server is reached: no background traffic of the browser's own.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return {
    server,
    browser,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// A new page of its own context (its own localStorage) at viewport size, the site loaded and the
// programs ready. Every console error of the page is kept in page.errors.
export async function openPage(env, viewport = { width: 1280, height: 800 }, context = null) {
  const ctx = context || (await env.browser.newContext({ viewport, acceptDownloads: true }));
  const page = await ctx.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  page.on('console', (m) => m.type() === 'error' && page.errors.push(m.text()));
  page.on('dialog', (d) => d.accept());
  await page.goto(env.server.url);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}
