// vanthost serve in a real browser: Debian's Chromium, headless, driven by
// playwright-core. One server plays the demo; the tests go through a visit
// in order, as a person would: look, orbit, pick, send bad requests, then
// download the visit and replay it with vanthost run.
//
// Environment: VANTHOST (the command), QXVANT_PLUGIN (the plug-in),
// SOURCE_DIR (the tree), OUT_DIR (screenshots and the downloaded visit),
// CHROMIUM (default /usr/bin/chromium).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

import { legibilityFaults, shownTexts } from './legibility.mjs';

const vanthost = process.env.VANTHOST;
const plugin = process.env.QXVANT_PLUGIN;
const sourceDir = process.env.SOURCE_DIR;
const outDir = process.env.OUT_DIR;
for (const [name, value] of Object.entries({ VANTHOST: vanthost, QXVANT_PLUGIN: plugin, SOURCE_DIR: sourceDir,
                                             OUT_DIR: outDir })) {
  if (!value) throw new Error(`${name} is not set`);
}
mkdirSync(outDir, { recursive: true });

// The plug-in settles labels once the view has stood still this long.
const SETTLE_MS = 500;

let server, url, browser, page;
let serverExit;

async function getJson(p) {
  const response = await fetch(url + p.replace(/^\//, ''));
  const text = await response.text();
  assert.equal(response.status, 200, `${p}: ${response.status} ${text}`);
  return JSON.parse(text);
}

async function until(what, check, timeoutMs = 10000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The same state whatever ids the plug-in drew: every brace id becomes its
// order of first appearance.
function withoutIds(state) {
  const seen = new Map();
  return JSON.stringify(state).replace(/\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}/g, (id) => {
    if (!seen.has(id)) seen.set(id, `#${seen.size}`);
    return seen.get(id);
  });
}

// A state that no more ticks change: the view has settled.
async function settledState() {
  return until('a settled host state', async () => {
    const first = await getJson('/api/state');
    await sleep(SETTLE_MS + 300);
    const second = await getJson('/api/state');
    return withoutIds(first) === withoutIds(second) ? second : null;
  }, 20000);
}

function textTransforms(state) {
  return shownTexts(state).map((e) => JSON.stringify(e.transform));
}

// The request as written (fetch() would tidy "/../" away), and the answer
// once its body is complete. The socket is not half-closed: the server takes
// that as the client gone and answers nothing.
async function rawRequest(text) {
  const { port } = new URL(url);
  text = text.replace('Host: here', `Host: 127.0.0.1:${port}`);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), '127.0.0.1', () => socket.write(text));
    let answer = '';
    const complete = () => {
      const end = answer.indexOf('\r\n\r\n');
      const length = /Content-Length: (\d+)/i.exec(answer.slice(0, end));
      return end >= 0 && length && Buffer.byteLength(answer.slice(end + 4)) >= Number(length[1]);
    };
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      answer += chunk;
      if (complete()) { socket.destroy(); resolve(answer); }
    });
    socket.on('end', () => resolve(answer));
    socket.on('error', reject);
  });
}

before(async () => {
  server = spawn(vanthost, ['serve', path.join(sourceDir, 'examples/demo.json'), '--plugin', plugin, '--port', '0'],
                 { stdio: ['ignore', 'pipe', 'inherit'] });
  serverExit = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  const lines = createInterface({ input: server.stdout });
  url = await new Promise((resolve, reject) => {
    lines.once('line', resolve);
    server.once('exit', () => reject(new Error('vanthost serve ended before printing its address')));
  });
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  page = await browser.newPage({ viewport: { width: 1700, height: 900 } });
  page.on('pageerror', (error) => console.error('page error:', error.message));
});

after(async () => {
  await browser?.close();
  if (server && server.exitCode === null) server.kill('SIGTERM');
  const exit = await serverExit;
  assert.deepEqual(exit, { code: 0, signal: null }, 'vanthost serve stops cleanly on SIGTERM');
});

test('the page loads and draws the demo scene', async () => {
  await page.goto(url);
  await page.waitForFunction(() => window.vantPage?.ready && window.vantPage.texts > 0 && window.vantPage.frames > 5,
                             null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.vantPage.modelsDrawn()), 12, 'the twelve pipes');
  const share = await page.evaluate(() => window.vantPage.drawnShare());
  assert.ok(share > 0.02, `the canvas is not blank (${(share * 100).toFixed(1)}% drawn)`);
  await page.screenshot({ path: path.join(outDir, 'serve-1-loaded.png') });
  // The panel lists the scenario's steps with their results.
  await page.waitForFunction(() => document.querySelectorAll('#steps li').length >= 40);
});

test('a drag moves the host camera and the labels turn legibly after the settle time', async () => {
  // The demo ends with its document loaded again; a scan, as a host makes
  // after loading, collects the pipe labels anew (played from the step box).
  await page.fill('#step-text', '{"event": "scene-scan"}');
  await page.click('#step-form button');
  await until('the scan in the panel', () => page.evaluate(
    () => [...document.querySelectorAll('#steps li')].some((li) => li.textContent.includes('event scene-scan'))));
  const before = await settledState();
  const box = await page.locator('#view').boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(x - 22 * i, y + 3 * i);
  await page.mouse.up();
  const after = await until('the labels to turn', async () => {
    const state = await getJson('/api/state');
    const moved = JSON.stringify(state.camera.eye) !== JSON.stringify(before.camera.eye);
    const turned = JSON.stringify(textTransforms(state)) !== JSON.stringify(textTransforms(before));
    if (process.env.DEBUG_BROWSER) {
      const v = await getJson('/api/view');
      const st = await getJson(`/api/steps?from=${v.steps - 6}`);
      console.log(moved, turned, v.clock, JSON.stringify(st.map((x) => [x.step, x.report.result])));
    }
    return moved && turned ? state : null;
  });
  after.camera.lookAt.forEach((v, i) => assert.ok(Math.abs(v - before.camera.lookAt[i]) < 1e-9,
                                                  'an orbit keeps the look-at point'));
  const settled = await settledState();
  // The host ends at the camera the page shows.
  const shownCamera = await page.evaluate(() => window.vantPage.cameraView());
  for (const key of ['eye', 'lookAt', 'up']) {
    shownCamera[key].forEach((v, i) => assert.ok(Math.abs(v - settled.camera[key][i]) < 1e-9, `camera ${key}`));
  }
  await page.screenshot({ path: path.join(outDir, 'serve-2-orbited.png') });
  const texts = shownTexts(settled);
  assert.ok(texts.some((e) => e.text.startsWith('DN')), 'pipe labels are shown near the eye');
  const faults = texts.flatMap((e) => legibilityFaults(e, settled.camera).map((f) => `${e.text}: ${f}`));
  assert.deepEqual(faults, [], 'every shown label reads well from the new camera');
});

test('a click on a pipe in pick mode picks it and draws its flow arrows', async () => {
  await page.click('#pick-on');
  const beforeView = await getJson('/api/view');
  // A pipe in view that the demo did not pick (its arrows would be drawn anew).
  let name = null, point = null;
  for (const key of [1, 2, 3, 5, 6, 7, 9, 10, 11, 12]) {
    name = `场景.管线.Custom.A_B_${key}`;
    point = await page.evaluate((n) => window.vantPage.clickPointFor(n), name);
    if (point) break;
  }
  assert.ok(point, 'a pipe is in view');
  await page.mouse.click(point.x, point.y);
  await page.waitForFunction((n) => window.vantPage.lastPick === n, name);
  const view = await until('the flow arrows', async () => {
    const v = await getJson('/api/view');
    return v.entities.some((e) => !beforeView.entities.some((b) => b.id === e.id)) ? v : null;
  });
  const added = view.entities.filter((e) => !beforeView.entities.some((b) => b.id === e.id));
  assert.ok(added.some((e) => e.kind === 'text'), 'the arrows carry their texts');
  assert.ok(added.some((e) => e.kind !== 'text'), 'and their arrow shapes');
  await page.waitForFunction((n) => window.vantPage.entitiesDrawn >= n, view.entities.length);
  await sleep(300);
  await page.screenshot({ path: path.join(outDir, 'serve-3-flow-arrows.png') });
});

test('bad requests get 400 and one line, other sites 403, and the host keeps serving', async () => {
  const stepsBefore = (await getJson('/api/view')).steps;
  const cases = [
    ['POST', '/api/step', '{"event": ', 400, /^not valid JSON/],
    ['POST', '/api/step', '{"enrty": 1}', 400, /enrty: unknown verb/],
    ['POST', '/api/step', '[1, 2]', 400, /one verb/],
    ['POST', '/api/step', '{"snapshot": "x"}', 400, /scenario files/],
    ['POST', '/api/step', '{"cad": {"to": "set-lights"}}', 400, /\/cad\/to/],
    ['POST', '/api/pick', '{"origin": [0, 0]}', 400, /\/origin/],
    ['POST', '/api/pick', '{"origin": [0, 0, 0], "direction": [1, 0, 0], "x": 1}', 400, /\/x: unknown field/],
    ['GET', '/api/steps?from=abc', null, 400, /from: expected a step number/],
    ['GET', '/api/texture?id=nonsense', null, 400, /id/],
    ['GET', '/../../etc/passwd', null, 404, /no such page/],
    ['GET', '/%2e%2e/%2e%2e/etc/passwd', null, 404, /no such page/],
    ['GET', '/lib/../../package.json', null, 404, /no such page/],
  ];
  for (const [method, p, body, status, reason] of cases) {
    const answer = await rawRequest(`${method} ${p} HTTP/1.1\r\nHost: here\r\nConnection: close\r\n` +
                                    (body === null ? '\r\n' : `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`));
    const [head, text] = answer.split('\r\n\r\n');
    assert.match(head, new RegExp(`^HTTP/1.1 ${status} `), `${method} ${p}`);
    assert.match(text, reason, `${method} ${p}`);
    assert.equal(text.trim().split('\n').length, 1, `${method} ${p}: one line`);
  }
  // Another site the browser shows must not drive the host: neither by a
  // rebound DNS name nor by a cross-origin POST.
  const step = '{"event": "pick-mode-on"}';
  for (const [headers, reason] of [
    ['Host: evil.example:80', /Host "evil.example:80" is not this server/],
    ['Host: here\r\nOrigin: http://evil.example', /from http:\/\/evil.example, another site/],
  ]) {
    const answer = await rawRequest(`POST /api/step HTTP/1.1\r\n${headers}\r\nConnection: close\r\n` +
                                    `Content-Length: ${step.length}\r\n\r\n${step}`);
    assert.match(answer, /^HTTP\/1.1 403 /, headers);
    assert.match(answer.split('\r\n\r\n')[1], reason);
  }
  const malformed = await rawRequest('GARBAGE\r\n\r\n');
  assert.match(malformed, /^HTTP\/1.1 400 /);
  assert.equal(malformed.split('\r\n\r\n')[1].trim().split('\n').length, 1);
  const tooLarge = await fetch(url + 'api/step', { method: 'POST', body: 'x'.repeat(5 << 20) }).catch((e) => e);
  assert.ok(tooLarge instanceof Error || tooLarge.status === 413, 'an oversized body is refused');
  const view = await getJson('/api/view');
  // Only the clock moved meanwhile: no refused step was played.
  const played = await getJson(`/api/steps?from=${stepsBefore}`);
  assert.ok(played.every((s) => 'wait' in s.step || s.step.event === 'periodic'), 'no refused step was played');
  assert.ok(view.entities.length > 0);
});

test('the recorded visit replays with vanthost run to the same state', async () => {
  const live = await settledState();
  const response = await fetch(url + 'api/scenario');
  assert.equal(response.status, 200);
  assert.match(response.headers.get('content-disposition'), /attachment/);
  const visit = await response.text();
  assert.equal(withoutIds(await getJson('/api/state')), withoutIds(live), 'the host stood still meanwhile');
  const file = path.join(outDir, 'serve-visit.json');
  writeFileSync(file, visit);
  const steps = JSON.parse(visit).steps;
  assert.ok(steps.some((s) => 'view' in s) && steps.some((s) => 'pick' in s) && steps.some((s) => 'wait' in s));
  const run = spawnSync(vanthost, ['run', file, '--plugin', plugin], { encoding: 'utf8', maxBuffer: 1 << 30 });
  assert.equal(run.status, 0, run.stderr);
  const replayed = JSON.parse(run.stdout).state;
  assert.equal(withoutIds(replayed), withoutIds(live));
});
