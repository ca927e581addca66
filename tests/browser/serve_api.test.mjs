// vanthost serve's JSON API as the page uses it, without a browser: the
// page's files, the view the page draws against the host state, the pick
// under a ray, the clock that follows real time and the recording of it,
// and a server started without a scenario.
//
// Environment: VANTHOST, QXVANT_PLUGIN, SOURCE_DIR (as serve_page.test.mjs).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createInterface } from 'node:readline';

const vanthost = process.env.VANTHOST;
const plugin = process.env.QXVANT_PLUGIN;
const sourceDir = process.env.SOURCE_DIR;
const servers = [];
const scratch = mkdtempSync(path.join(tmpdir(), 'vanthost-serve-'));

async function serve(args) {
  const server = spawn(vanthost, ['serve', ...args, '--plugin', plugin, '--port', '0'],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  servers.push(server);
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: server.stdout }).once('line', resolve);
    server.once('exit', () => reject(new Error('vanthost serve ended before printing its address')));
  });
  const get = async (p, init) => {
    const response = await fetch(url + p.replace(/^\//, ''), init);
    const text = await response.text();
    assert.equal(response.status, 200, `${p}: ${text}`);
    return JSON.parse(text);
  };
  const post = (p, body) => get(p, { method: 'POST', body: JSON.stringify(body) });
  return { url, get, post };
}

after(() => {
  for (const server of servers) server.kill('SIGTERM');
  rmSync(scratch, { recursive: true, force: true });
});

// Nearest t >= 0 of the ray with the triangle list (three points each).
function nearestHit(origin, direction, positions) {
  const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  let best = Infinity;
  for (let i = 0; i + 8 < positions.length; i += 9) {
    const a = positions.slice(i, i + 3), b = positions.slice(i + 3, i + 6), c = positions.slice(i + 6, i + 9);
    const e1 = sub(b, a), e2 = sub(c, a), p = cross(direction, e2), det = dot(e1, p);
    if (Math.abs(det) < 1e-12) continue;
    const s = sub(origin, a), u = dot(s, p) / det;
    if (u < 0 || u > 1) continue;
    const q = cross(s, e1), v = dot(direction, q) / det;
    if (v < 0 || u + v > 1) continue;
    const t = dot(e2, q) / det;
    if (t >= 0 && t < best) best = t;
  }
  return best;
}

test('the page, three.js and OrbitControls are served; nothing else is', async () => {
  const { url } = await serve([path.join(sourceDir, 'examples/demo.json')]);
  const page = await fetch(url);
  assert.match(page.headers.get('content-type'), /text\/html/);
  assert.match(await page.text(), /"three": "\/lib\/three.module.js"/);
  for (const p of ['app.js', 'style.css', 'lib/three.module.js', 'lib/three.core.js', 'lib/OrbitControls.js']) {
    const response = await fetch(url + p);
    assert.equal(response.status, 200, p);
    assert.ok((await response.text()).length > 100, p);
  }
  for (const p of ['package.json', 'lib/', 'web/app.js', 'node_modules/three/package.json', 'index.html']) {
    assert.equal((await fetch(url + p)).status, 404, p);
  }
});

test('the view holds every shown entity of the host state at its transform, and the models', async () => {
  // The demo up to its turned view, where a label out of reach is hidden.
  const demo = JSON.parse(readFileSync(path.join(sourceDir, 'examples/demo.json'), 'utf8'));
  const turned = demo.steps.findIndex((s) => s.snapshot === '5-turned');
  const file = path.join(scratch, 'turned.json');
  writeFileSync(file, JSON.stringify({ ...demo, steps: demo.steps.slice(0, turned + 1) }));
  const { get } = await serve([file]);
  const [view, state, models] = [await get('/api/view'), await get('/api/state'), await get('/api/models')];
  assert.ok(state.entities.some((e) => e.hidden), 'a label is hidden');
  const shown = state.entities.filter((e) => !e.hidden && e.kind !== 'named');
  assert.deepEqual(view.entities.map((e) => e.id), shown.map((e) => e.id));
  for (const [i, entity] of view.entities.entries()) {
    assert.deepEqual(entity.transform, shown[i].transform, entity.id);
    assert.equal(entity.positions.length, 3 * shown[i].vertices.length, entity.id);
  }
  assert.deepEqual(view.camera.eye, state.camera.eye);
  assert.deepEqual(models.models.map((m) => m.name), state.models);
  assert.ok(models.models.every((m) => m.positions.length > 0 && m.positions.length % 9 === 0));

  const text = view.entities.find((e) => e.kind === 'text');
  const image = await get('/api/texture?id=' + encodeURIComponent(text.texture));
  const record = state.textures.find((t) => t.id === text.texture);
  assert.deepEqual([image.width, image.height], [record.width, record.height]);
  assert.equal(Buffer.from(image.coverage, 'base64').length, image.width * image.height);
  assert.ok(Buffer.from(image.coverage, 'base64').some((b) => b > 128), 'the text is drawn in its image');
});

test('a pick under a ray answers the nearest model by its full name, a miss nothing', async () => {
  const { get, post } = await serve([path.join(sourceDir, 'examples/demo.json')]);
  await post('/api/step', { event: 'pick-mode-on' });
  const { models } = await get('/api/models');
  const target = models.find((m) => m.name.endsWith('.A_B_1'));
  const xs = target.positions.filter((_, i) => i % 3 === 0), ys = target.positions.filter((_, i) => i % 3 === 1);
  const origin = [(Math.min(...xs) + Math.max(...xs)) / 2, (Math.min(...ys) + Math.max(...ys)) / 2, 100];
  const direction = [0, 0, -1];
  const expected = models.map((m) => [nearestHit(origin, direction, m.positions), m.name])
    .sort((a, b) => a[0] - b[0])[0];
  assert.ok(Number.isFinite(expected[0]), 'the ray meets a model');
  const hit = await post('/api/pick', { origin, direction });
  assert.equal(hit.name, expected[1]);
  assert.equal(hit.verb, 'pick');
  const miss = await post('/api/pick', { origin, direction: [0, 0, 1] });
  assert.equal(miss.name, null);
  const { steps } = await get('/api/scenario');
  assert.deepEqual(steps.filter((s) => 'pick' in s).slice(-2).map((s) => s.pick), [expected[1], null]);
});

test('the clock follows real time, and the recording holds every millisecond of it', async () => {
  const { get } = await serve([path.join(sourceDir, 'examples/demo.json')]);
  const first = await get('/api/view');
  await new Promise((r) => setTimeout(r, 1000));
  const { steps } = await get('/api/scenario');
  const clock = steps.filter((s) => 'wait' in s).reduce((sum, s) => sum + s.wait, 0);
  const second = await get('/api/view');
  assert.ok(second.clock - first.clock >= 900, `the clock moved ${second.clock - first.clock} ms in a second`);
  assert.ok(clock <= second.clock && clock >= first.clock + 900, 'the waits add up to the host clock');
  const demoSteps = JSON.parse(readFileSync(path.join(sourceDir, 'examples/demo.json'), 'utf8')).steps.length;
  const live = steps.slice(demoSteps);
  assert.ok(live.filter((s) => s.event === 'periodic').length >= 8, 'a periodic event every 100 ms');
});

test('without a scenario the host starts empty and hands the plug-in its block', async () => {
  const { get } = await serve([]);
  const state = await get('/api/state');
  assert.deepEqual(state.models, []);
  assert.ok(state.registrations.length > 0, 'the plug-in registered its listeners');
  const recording = await get('/api/scenario');
  assert.equal(recording.host, undefined);
  assert.deepEqual(recording.steps.slice(0, 2), [{ entry: 3 }, { entry: 1 }]);
});
