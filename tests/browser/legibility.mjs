// The legibility rules of a shown label, checked from the host state with a
// pinhole camera of the test's own (eye, look-at, up):
//   1. its front (the side from which the texture reads unmirrored) faces the eye;
//   2. its baseline runs left to right on screen (upwards where it is within
//      1 degree of vertical);
//   3. it is never seen edge-on: |cos| of its normal to the line of sight is
//      at least half of what a turn about its baseline could show, and at
//      least 0.5 where the baseline lies within 30 degrees of the line of sight.
const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const scale = (s, a) => [s * a[0], s * a[1], s * a[2]];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const norm = (a) => scale(1 / Math.hypot(...a), a);

// Row-major 4 x 4 matrix on a point (null: the identity).
function apply(m, p) {
  if (!m) return p;
  return [0, 1, 2].map((r) => m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3]);
}

export function pinhole(camera) {
  const eye = camera.eye;
  const forward = norm(sub(camera.lookAt, eye));
  const right = norm(cross(forward, camera.up));
  const up = cross(right, forward);
  // Screen x to the right, y upwards, by perspective division.
  const screen = (p) => {
    const v = sub(p, eye);
    const z = dot(v, forward);
    return [dot(v, right) / z, dot(v, up) / z];
  };
  return { eye, screen };
}

// The corners of a text plate by their texture coordinates, after its transform.
export function plateOf(entity, offset = [0, 0, 0]) {
  const corner = {};
  entity.vertices.forEach((v, i) => {
    const [u, w] = entity.uvs[i];
    const key = `${u > 0.5 ? 1 : 0}${w > 0.5 ? 1 : 0}`;
    if (!(key in corner)) corner[key] = apply(entity.transform, add(v, offset));
  });
  if (!corner['00'] || !corner['10'] || !corner['01'] || !corner['11']) return null;
  const baseline = sub(corner['10'], corner['00']);   // along u: the reading direction
  const rise = sub(corner['00'], corner['01']);       // v = 0 is the image's top
  const centre = scale(0.25, add(add(corner['00'], corner['10']), add(corner['01'], corner['11'])));
  return { centre, baseline, rise, normal: norm(cross(baseline, rise)) };
}

// The rules a label breaks: [] when it reads well.
export function legibilityFaults(entity, camera, offset) {
  const plate = plateOf(entity, offset);
  if (!plate) return ['no plate corners'];
  const faults = [];
  const { eye, screen } = pinhole(camera);
  const sight = norm(sub(eye, plate.centre));
  const facing = dot(plate.normal, sight);
  if (!(facing > 0)) faults.push(`rule 1: mirrored (normal . sight = ${facing.toFixed(4)})`);

  const a = screen(plate.centre);
  const b = screen(add(plate.centre, scale(0.01, plate.baseline)));
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const fromVertical = Math.abs(Math.atan2(Math.abs(dx), Math.abs(dy)));
  if (fromVertical < Math.PI / 180) {
    if (!(dy > 0)) faults.push('rule 2: reads downwards on a vertical axis');
  } else if (!(dx > 0)) {
    faults.push(`rule 2: reads right to left (screen dx ${dx.toExponential(2)})`);
  }

  const axis = norm(plate.baseline);
  const along = Math.abs(dot(axis, sight));
  const best = Math.sqrt(Math.max(0, 1 - along * along));
  const shown = Math.abs(facing);
  if (along > Math.cos(Math.PI / 6)) {
    if (shown < 0.5 - 1e-9) faults.push(`rule 3: end-on axis, face ${shown.toFixed(3)} < 0.5`);
  } else if (shown < 0.5 * best - 1e-9) {
    faults.push(`rule 3: edge-on, face ${shown.toFixed(3)} < half of ${best.toFixed(3)}`);
  }
  return faults;
}

// The shown text plates of a host state.
export function shownTexts(state) {
  return state.entities.filter((e) => e.kind === 'mesh' && e.texture && !e.hidden);
}
