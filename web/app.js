// The live page of vanthost serve: draws the reference host's scene with
// three.js from the host's own state, sends every camera change to the host
// as the user's view change, and turns clicks and buttons into host steps.
// The host is the only source of truth: the page redraws whatever the host
// holds, at the host's camera, and never changes the scene by itself.
import * as THREE from 'three';
import { OrbitControls } from '/lib/OrbitControls.js';

const POLL_MS = 150;
const CLICK_SLOP_PX = 4;
const DEFAULT_WINDOW = [1024, 768];

const canvas = document.getElementById('view');
const statusLine = document.getElementById('status');
const errorLine = document.getElementById('error');
const stepList = document.getElementById('steps');

const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true,
                                           logarithmicDepthBuffer: true });
renderer.setPixelRatio(1);
const scene = new THREE.Scene();
scene.background = new THREE.Color(0x1c2028);
scene.add(new THREE.HemisphereLight(0xffffff, 0x404650, 1.6));
const camera = new THREE.PerspectiveCamera(60, 4 / 3, 0.01, 1e6);
const headLight = new THREE.DirectionalLight(0xffffff, 1.4);
camera.add(headLight);
scene.add(camera);
const modelGroup = new THREE.Group();
const entityGroup = new THREE.Group();
scene.add(modelGroup, entityGroup);

// What the tests (and a curious person, from the console) can read.
const page = window.vantPage = {
  ready: false, frames: 0, viewsSent: 0, lastPick: null, entitiesDrawn: 0, texts: 0, steps: 0,
};

let controls = null;
let hostFov = Math.PI / 3;
let windowSize = DEFAULT_WINDOW;
let modelsRevision = -1;
let entitiesKey = '';
let adoptedCamera = null;   // the host camera the page shows (as JSON text)
let applyingHostCamera = false;
let viewInFlight = false;
let viewPending = false;
let dragging = false;
const textures = new Map();  // texture id -> Promise<THREE.Texture>

async function api(path, body) {
  const init = body === undefined ? {} : { method: 'POST', body: JSON.stringify(body),
                                          headers: { 'Content-Type': 'application/json' } };
  const response = await fetch(path, init);
  if (!response.ok) throw new Error((await response.text()).trim() || response.statusText);
  return response.json();
}

function showError(message) { errorLine.textContent = message || ''; }

// ---- camera ---------------------------------------------------------------

// The host's opening spans the shorter side of its window; three's is vertical.
function verticalFov(fov, width, height) {
  const opening = Number.isFinite(fov) && fov > 1e-6 && fov < Math.PI - 1e-6 ? fov : Math.PI / 2;
  if (height <= width) return opening;
  return 2 * Math.atan(Math.tan(opening / 2) * height / width);
}

function makeControls() {
  if (controls) controls.dispose();
  controls = new OrbitControls(camera, canvas);
  controls.enableDamping = false;
  controls.addEventListener('start', () => { dragging = true; });
  // A click starts and ends the controls too; only a change is a view change.
  controls.addEventListener('end', () => { dragging = false; });
  controls.addEventListener('change', () => { if (!applyingHostCamera) sendView(); });
}

function applyHostCamera(host) {
  // A camera with a non-finite coordinate cannot be shown; the page keeps its own.
  if (![...host.eye, ...host.lookAt, ...host.up].every((v) => Number.isFinite(v))) return;
  applyingHostCamera = true;
  const up = new THREE.Vector3(...host.up);
  const upChanged = !controls || up.lengthSq() > 0 && !up.clone().normalize().equals(camera.up);
  if (up.lengthSq() > 0) camera.up.copy(up.normalize());
  camera.position.set(...host.eye);
  if (upChanged) makeControls();
  controls.target.set(...host.lookAt);
  camera.lookAt(controls.target);
  hostFov = Number(host.fov);
  resize();
  controls.update();
  applyingHostCamera = false;
}

function currentView() {
  const p = camera.position, t = controls.target, u = camera.up;
  return { eye: [p.x, p.y, p.z], lookAt: [t.x, t.y, t.z], up: [u.x, u.y, u.z] };
}

// Every camera change goes to the host; while one is on its way the latest
// waits and goes next, so the host always ends at the camera shown.
async function sendView() {
  if (!controls) return;
  if (viewInFlight) { viewPending = true; return; }
  viewInFlight = true;
  try {
    const view = currentView();
    await api('/api/step', { view });
    page.viewsSent++;
  } catch (error) {
    showError(error.message);
  }
  viewInFlight = false;
  if (viewPending) { viewPending = false; sendView(); }
}

function sameCamera(a, b) {
  const close = (x, y) => x.every((v, i) => Math.abs(v - y[i]) <= 1e-9 * Math.max(1, Math.abs(v)));
  return close(a.eye, b.eye) && close(a.lookAt, b.lookAt) && close(a.up, b.up) && a.fov === b.fov;
}

function resize() {
  const [width, height] = windowSize;
  if (canvas.width !== width || canvas.height !== height) renderer.setSize(width, height, false);
  camera.aspect = width / height;
  camera.fov = THREE.MathUtils.radToDeg(verticalFov(hostFov, width, height));
  camera.updateProjectionMatrix();
}

// ---- scene ----------------------------------------------------------------

function clearGroup(group) {
  for (const child of [...group.children]) {
    group.remove(child);
    child.geometry?.dispose();
    if (child.material && !child.material.userData.shared) child.material.dispose();
  }
}

function geometryOf(positions, indices, uvs) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  if (uvs) geometry.setAttribute('uv', new THREE.Float32BufferAttribute(uvs, 2));
  if (indices) geometry.setIndex(indices);
  return geometry;
}

const modelMaterial = new THREE.MeshLambertMaterial({ color: 0x9aa0a8, side: THREE.DoubleSide });
modelMaterial.userData.shared = true;

function drawModels(models) {
  clearGroup(modelGroup);
  for (const model of models) {
    if (model.positions.length < 9) continue;
    const geometry = geometryOf(model.positions);
    geometry.computeVertexNormals();
    const mesh = new THREE.Mesh(geometry, modelMaterial);
    mesh.name = model.name;
    modelGroup.add(mesh);
  }
}

function colourOf(rgba) { return new THREE.Color(rgba[0] / 255, rgba[1] / 255, rgba[2] / 255); }

// The host's text image: its coverage as alpha over the text's colour, on a
// faint plate of the same colour, as the picture of the view draws it.
function textureFor(id) {
  if (!textures.has(id)) {
    textures.set(id, api('/api/texture?id=' + encodeURIComponent(id)).then((image) => {
      const { width, height } = image;
      const bytes = Uint8Array.from(atob(image.coverage), (c) => c.charCodeAt(0));
      const data = new Uint8Array(Math.max(1, width * height) * 4);
      for (let i = 0; i < width * height; i++) {
        data.set([image.colour[0], image.colour[1], image.colour[2], Math.max(bytes[i], 31)], i * 4);
      }
      const texture = new THREE.DataTexture(data, Math.max(1, width), Math.max(1, height));
      texture.colorSpace = THREE.SRGBColorSpace;
      texture.magFilter = THREE.LinearFilter;
      texture.minFilter = THREE.LinearFilter;
      texture.generateMipmaps = false;
      // Row 0 is the image's top, at texture coordinate v = 0.
      texture.flipY = false;
      texture.needsUpdate = true;
      return texture;
    }));
  }
  return textures.get(id);
}

function placed(object, transform) {
  object.matrixAutoUpdate = false;
  if (transform) object.matrix.set(...transform);  // row-major, as the host gives it
  object.matrixWorldNeedsUpdate = true;
  return object;
}

function drawEntities(entities) {
  clearGroup(entityGroup);
  let texts = 0;
  for (const entity of entities) {
    const colour = colourOf(entity.colour);
    let object = null;
    if (entity.kind === 'line') {
      object = new THREE.Line(geometryOf(entity.positions), new THREE.LineBasicMaterial({ color: colour }));
    } else if (entity.kind === 'fill') {
      const fan = [];
      for (let i = 1; i + 1 < entity.positions.length / 3; i++) fan.push(0, i, i + 1);
      object = new THREE.Mesh(geometryOf(entity.positions, fan),
                              new THREE.MeshBasicMaterial({ color: colour, side: THREE.DoubleSide }));
    } else if (entity.kind === 'mesh') {
      object = new THREE.Mesh(geometryOf(entity.positions, entity.indices),
                              new THREE.MeshBasicMaterial({ color: colour, side: THREE.DoubleSide }));
    } else if (entity.kind === 'text') {
      const material = new THREE.MeshBasicMaterial({ transparent: true, side: THREE.DoubleSide,
                                                     depthWrite: false });
      object = new THREE.Mesh(geometryOf(entity.positions, entity.indices, entity.uvs), material);
      object.renderOrder = 1;
      object.name = entity.text || '';
      textureFor(entity.texture).then((texture) => { material.map = texture; material.needsUpdate = true; },
                                      (error) => showError(error.message));
      texts++;
    }
    if (object) entityGroup.add(placed(object, entity.transform));
  }
  page.entitiesDrawn = entities.length;
  page.texts = texts;
}

// ---- steps panel ----------------------------------------------------------

function summary(step) {
  if (!step) return '?';
  const verb = Object.keys(step).find((k) => k !== 'about' && k !== 'name' && k !== 'data') || '?';
  const value = step[verb];
  if (verb === 'view') return `view eye ${value.eye.map((v) => v.toFixed(2)).join(' ')}`;
  if (verb === 'cad') return `cad ${value.kind || 'custom'} → ${value.to ?? ''}`;
  if (typeof value === 'object' && value !== null) return verb;
  return `${verb} ${value === null ? '(nothing)' : value}`;
}

function isClockStep(step) { return step && ('wait' in step || step.event === 'periodic'); }

async function refreshSteps(count) {
  while (page.steps < count) {
    const items = await api('/api/steps?from=' + page.steps);
    if (items.length === 0) break;
    const atBottom = stepList.scrollTop + stepList.clientHeight >= stepList.scrollHeight - 4;
    for (const item of items) {
      const li = document.createElement('li');
      const result = item.report.result;
      li.textContent = `${item.report.step} ${summary(item.step)} → ${JSON.stringify(result)}` +
                       (item.report.message ? ` (${item.report.message})` : '');
      li.title = JSON.stringify(item.report);
      if (result === false) li.classList.add('false');
      if (isClockStep(item.step)) li.classList.add('clock');
      stepList.appendChild(li);
    }
    page.steps += items.length;
    // A long visit keeps the newest steps on the page.
    while (stepList.children.length > 2000) stepList.removeChild(stepList.firstChild);
    if (atBottom) stepList.scrollTop = stepList.scrollHeight;
  }
}

// ---- the loop -------------------------------------------------------------

async function poll() {
  try {
    const view = await api('/api/view');
    windowSize = view.window && view.window[0] > 0 && view.window[1] > 0 ? view.window : DEFAULT_WINDOW;
    if (view.models !== modelsRevision) {
      const models = await api('/api/models');
      drawModels(models.models);
      modelsRevision = models.revision;
    }
    const key = JSON.stringify(view.entities);
    if (key !== entitiesKey) {
      drawEntities(view.entities);
      entitiesKey = key;
    }
    // The host's camera wins unless the user is moving the page's.
    const hostCamera = JSON.stringify(view.camera);
    if (!dragging && !viewInFlight && !viewPending && hostCamera !== adoptedCamera) {
      const shown = controls ? { ...currentView(), fov: hostFov } : null;
      if (!shown || !sameCamera(shown, view.camera)) applyHostCamera(view.camera);
      adoptedCamera = hostCamera;
    }
    resize();
    await refreshSteps(view.steps);
    statusLine.textContent = `clock ${(view.clock / 1000).toFixed(1)} s · ${page.entitiesDrawn} entities shown` +
                             (page.lastPick !== null ? ` · picked ${page.lastPick || '(nothing)'}` : '');
    page.ready = true;
  } catch (error) {
    showError(error.message);
  }
  setTimeout(poll, POLL_MS);
}

function render() {
  renderer.render(scene, camera);
  page.frames++;
  requestAnimationFrame(render);
}

// ---- clicks and buttons ---------------------------------------------------

let downAt = null;
canvas.addEventListener('pointerdown', (event) => { downAt = [event.clientX, event.clientY, event.button]; });
canvas.addEventListener('pointerup', async (event) => {
  if (!downAt || downAt[2] !== 0) return;
  const moved = Math.hypot(event.clientX - downAt[0], event.clientY - downAt[1]);
  downAt = null;
  if (moved > CLICK_SLOP_PX) return;
  const rect = canvas.getBoundingClientRect();
  const ndc = new THREE.Vector2(((event.clientX - rect.left) / rect.width) * 2 - 1,
                                -((event.clientY - rect.top) / rect.height) * 2 + 1);
  const raycaster = new THREE.Raycaster();
  raycaster.setFromCamera(ndc, camera);
  const { origin, direction } = raycaster.ray;
  try {
    const report = await api('/api/pick', { origin: [origin.x, origin.y, origin.z],
                                            direction: [direction.x, direction.y, direction.z] });
    page.lastPick = report.name ?? '';
    showError('');
  } catch (error) {
    showError(error.message);
  }
});

for (const button of document.querySelectorAll('button[data-event]')) {
  button.addEventListener('click', async () => {
    try {
      await api('/api/step', { event: button.dataset.event });
      showError('');
    } catch (error) {
      showError(error.message);
    }
  });
}

document.getElementById('show-clock').addEventListener('change', (event) => {
  stepList.classList.toggle('with-clock', event.target.checked);
});

document.getElementById('step-form').addEventListener('submit', async (event) => {
  event.preventDefault();
  let step;
  try {
    step = JSON.parse(document.getElementById('step-text').value);
  } catch (error) {
    showError('not valid JSON: ' + error.message);
    return;
  }
  try {
    await api('/api/step', step);
    showError('');
  } catch (error) {
    showError(error.message);
  }
});

// ---- for tests --------------------------------------------------------------

// Client coordinates of a point on the named model that the page's own ray
// meets before any other model, or null.
page.clickPointFor = (name) => {
  const mesh = modelGroup.getObjectByName(name);
  if (!mesh) return null;
  const box = new THREE.Box3().setFromObject(mesh);
  const rect = canvas.getBoundingClientRect();
  const raycaster = new THREE.Raycaster();
  for (const t of [0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8]) {
    const point = box.min.clone().lerp(box.max, t).project(camera);
    if (Math.abs(point.x) > 0.95 || Math.abs(point.y) > 0.95) continue;
    raycaster.setFromCamera(new THREE.Vector2(point.x, point.y), camera);
    const hits = raycaster.intersectObjects(modelGroup.children, false);
    if (hits.length && hits[0].object === mesh) {
      return { x: rect.left + (point.x + 1) / 2 * rect.width, y: rect.top + (1 - point.y) / 2 * rect.height };
    }
  }
  return null;
};

// The share of the canvas's pixels that are not the background.
page.drawnShare = () => {
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  let drawn = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (Math.abs(data[i] - 0x1c) + Math.abs(data[i + 1] - 0x20) + Math.abs(data[i + 2] - 0x28) > 30) drawn++;
  }
  return drawn / (data.length / 4);
};

page.modelsDrawn = () => modelGroup.children.length;
page.cameraView = () => currentView();

makeControls();
poll();
render();
