"""Renders the pedal's four sprite sheets and their previews.

    blender -b --factory-startup -P tools/art/make_art.py -- [--samples N] [--draft] [--only face|back]

Writes resources/TOLVANEK Plate.png, Parts.png, Back.png and Back Parts.png, and the previews in
docs/art/. Every sprite comes from the same scene and camera as its sheet: the aligned face parts are
rendered through a border of the plate's own frame (same pixel grid and sampling, so a part's matte is
its exact difference from the plate), the turning back parts with a camera centred on their point.
--draft renders at a quarter of the samples for a quick look; the sheets it writes are not for commits.
"""
import os
import sys
import time

import bpy
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import pixels  # noqa: E402
import scene as S  # noqa: E402
import sheets  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
RESOURCES = os.path.join(ROOT, "resources")
DOCS = os.path.join(ROOT, "docs", "art")
TMP = os.path.join(os.environ.get("TMPDIR", "/tmp"), "tolvanek-art-%d" % os.getpid())

PLATE_W, PLATE_H = 1024, 1536
SEED = 17


def options():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    o = {"samples": 128, "draft": False, "only": None, "threads": 4}
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--samples":
            o["samples"] = int(argv[i + 1]); i += 1
        elif a == "--threads":
            o["threads"] = int(argv[i + 1]); i += 1
        elif a == "--draft":
            o["draft"] = True
        elif a == "--only":
            o["only"] = argv[i + 1]; i += 1
        else:
            raise SystemExit("unknown option " + a)
        i += 1
    if o["draft"]:
        o["samples"] = max(8, o["samples"] // 4)
    return o


# ------------------------------------------------------------------------------------------ renders

def new_scene(opt):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    sc = bpy.context.scene
    sc.render.engine = "CYCLES"
    sc.cycles.device = "CPU"
    sc.cycles.use_denoising = False
    sc.cycles.seed = SEED
    sc.cycles.samples = opt["samples"]
    sc.cycles.use_adaptive_sampling = False
    sc.cycles.max_bounces = 8
    sc.cycles.glossy_bounces = 6
    sc.cycles.transmission_bounces = 6
    sc.cycles.sample_clamp_indirect = 1.5
    sc.cycles.pixel_filter_type = "BLACKMAN_HARRIS"
    sc.cycles.filter_width = 1.5
    sc.render.threads_mode = "FIXED"
    sc.render.threads = opt["threads"]
    sc.view_settings.view_transform = "Standard"
    sc.view_settings.look = "None"
    sc.render.resolution_percentage = 100
    sc.render.image_settings.file_format = "OPEN_EXR"
    sc.render.image_settings.color_depth = "32"
    sc.render.image_settings.color_mode = "RGBA"
    S.parts.clear()
    S.studio(sc)
    return sc


def _render(sc, w, h):
    os.makedirs(TMP, exist_ok=True)
    path = os.path.join(TMP, "r.exr")
    sc.render.filepath = path
    bpy.ops.render.render(write_still=True)
    img = bpy.data.images.load(path)
    a = np.empty(img.size[0] * img.size[1] * 4, np.float32)
    img.pixels.foreach_get(a)
    a = a.reshape(img.size[1], img.size[0], 4)[::-1].astype(np.float64)
    bpy.data.images.remove(img)
    if a.shape[:2] != (h, w):
        raise RuntimeError("render came out %s, wanted %dx%d" % (a.shape[:2], w, h))
    return a


def render_plate_region(sc, rect=None, transparent=False):
    """The plate's frame, whole or through a border rect (x, y, w, h in plate pixels)."""
    S.camera(sc, 256.0, 384.0, 768.0)
    sc.render.resolution_x, sc.render.resolution_y = PLATE_W, PLATE_H
    sc.render.film_transparent = transparent
    if rect is None:
        sc.render.use_border = False
        return _render(sc, PLATE_W, PLATE_H)
    x, y, w, h = rect
    sc.render.use_border = True
    sc.render.use_crop_to_border = True
    # a quarter pixel inside each edge, so the renderer's rounding lands on the intended pixels
    sc.render.border_min_x = (x + 0.25) / PLATE_W
    sc.render.border_max_x = (x + w + 0.25) / PLATE_W
    sc.render.border_min_y = (PLATE_H - (y + h) + 0.25) / PLATE_H
    sc.render.border_max_y = (PLATE_H - y + 0.25) / PLATE_H
    out = _render(sc, w, h)
    sc.render.use_border = False
    return out


def render_centred(sc, centre, size_px):
    """A camera of its own centred on a layout point, two pixels per unit."""
    w, h = size_px
    S.camera(sc, centre[0], centre[1], max(w, h) / 2.0)
    sc.render.resolution_x, sc.render.resolution_y = w, h
    sc.render.film_transparent = True
    sc.render.use_border = False
    return _render(sc, w, h)


def plate_rect(centre, size_px):
    w, h = size_px
    x = centre[0] * 2 - w / 2
    y = centre[1] * 2 - h / 2
    assert x == int(x) and y == int(y), "sprite not on the plate's pixel grid"
    return int(x), int(y), w, h


def srgb(rgba):
    return pixels.to_srgb(rgba[..., :3])


FEATHER = 5  # pixels over which a moving part's shadow fades out at its sprite's edge
MARGIN = 3  # pixels rendered around a border region, so the denoiser sees what it sees in the plate


def plate_srgb(sc, keep=None):
    lin = render_plate_region(sc)
    if keep is not None:
        keep["linear"] = lin
    return pixels.denoise(srgb(lin))


def region_srgb(sc, rect, extra=None):
    """A border region of the plate's frame, denoised like the plate, as sRGB (and the linear render)."""
    x, y, w, h = rect
    m = MARGIN
    lin = render_plate_region(sc, (x - m, y - m, w + 2 * m, h + 2 * m))
    if extra is not None:
        lin = extra(lin)
    out = pixels.denoise(srgb(lin))
    return out[m:m + h, m:m + w]


def isolate(keep, everything, how):
    """Every object but `keep` becomes a holdout ('holdout') or shadow catcher ('catcher'); None restores."""
    for ob in everything:
        if ob.type not in {"MESH", "CURVE"}:
            continue
        if how == "holdout":
            ob.is_holdout = ob not in keep
            ob.is_shadow_catcher = False
        elif how == "catcher":
            ob.is_shadow_catcher = ob not in keep
            ob.is_holdout = False
        else:
            ob.is_holdout = False
            ob.is_shadow_catcher = False


def as_list(v):
    return v if isinstance(v, list) else [v]


# --------------------------------------------------------------------------------------------- face

def face_sheets(opt, out):
    sc = new_scene(opt)
    M = S.make_materials()
    S.floor(M)
    S.face(M)
    t = time.time()
    kept = {}
    plate = plate_srgb(sc, kept)
    print("plate rendered in %.0f s" % (time.time() - t), flush=True)
    sprites = {}

    # knob layers: the detailed knob against the plate's plain one
    S.set_marks(M, True)
    knob_radius = {"pitch knob": 41.0, "octave knob": 27.0, "low cut knob": 18.5, "high cut knob": 18.5}
    for name, R in knob_radius.items():
        top = sheets.by_name(name + " top")
        rect = plate_rect(top.centre, top.rect[2:])
        shown = region_srgb(sc, rect)
        x, y, w, h = rect
        mask = pixels.disc((w, h), R * 2 + 1.5)
        multiply, add = pixels.knob_layers(shown, plate[y:y + h, x:x + w], mask)
        sprites[name + " shading"] = multiply
        sprites[name + " top"] = add
    S.set_marks(M, False)

    # levers and the slide: each part's exact difference from the plate
    for name in ("tune/oct lever up", "tune/oct lever down", "play/mix lever up", "play/mix lever down", "slide"):
        s = sheets.by_name(name)
        key = name + " all" if name == "slide" else name
        S.show(key, True)
        rect = plate_rect(s.centre, s.rect[2:])
        x, y, w, h = rect
        shown = region_srgb(sc, rect)
        sprites[name] = pixels.feather(pixels.over_matte(shown, plate[y:y + h, x:x + w]), FEATHER)
        S.show(key, False)

    # the lit footswitch with a soft bloom around the ring
    s = sheets.by_name("footswitch lit")
    rect = plate_rect(s.centre, s.rect[2:])
    x, y, w, h = rect
    S.set_ring(M, True)

    m = MARGIN
    unlit = kept["linear"][y - m:y + h + m, x - m:x + w + m, :3]

    def bloom(lit):
        # the camera's soft halo around the glowing ring: a blur of the light the ring adds
        hot = np.maximum(lit[..., :3] - unlit, 0.0)
        glow = 0.5 * pixels.blur(hot, 6.0) + 0.3 * pixels.blur(hot, 16.0)
        return np.concatenate([lit[..., :3] + glow, lit[..., 3:]], axis=-1)

    shown = region_srgb(sc, rect, bloom)
    sprites["footswitch lit"] = pixels.over_matte(shown, plate[y:y + h, x:x + w])

    S.set_ring(M, False)

    # the held cap, cut to its outline from the same pictures: the lit one (engaged) and the plate
    # (bypassed); the code draws it shrunk over the footswitch
    for name, source, origin in (("cap pressed engaged", shown, (x, y)), ("cap pressed bypassed", plate, (0, 0))):
        s = sheets.by_name(name)
        cx, cy, w, h = plate_rect(S.FOOT, s.rect[2:])
        ox, oy = cx - origin[0], cy - origin[1]
        cap = source[oy:oy + h, ox:ox + w]
        mask = pixels.disc((w, h), S.FOOT_CAP_R * 2 - 0.5)
        sprites[name] = np.concatenate([cap, mask[..., None]], axis=-1)

    out[sheets.PLATE] = plate
    out["face sprites"] = sprites


# --------------------------------------------------------------------------------------------- back

def back_sheets(opt, out):
    sc = new_scene(opt)
    M = S.make_materials()
    S.floor(M)
    S.back(M)
    movable = ["mix trimmer", "v1 trimmer", "v2 trimmer", "v3 trimmer", "dry/wet trimmer", "harmony lever", "spread lever"]
    for name in movable:
        S.show(name, False)
    t = time.time()
    plate = plate_srgb(sc)
    print("back rendered in %.0f s" % (time.time() - t), flush=True)
    sprites = {}
    everything = list(sc.objects)
    for name in movable:
        s = sheets.by_name(name)
        S.show(name, True)
        keep = as_list(S.parts[name])
        isolate(keep, everything, "holdout")
        part = render_centred(sc, s.centre, s.rect[2:])
        if s.rotates:
            sprites[name] = pixels.unpremultiply(part)
        else:
            # the lever's shadow: the lever hidden from the camera, everything else catching its shadow
            for ob in keep:
                ob.visible_camera = False
            isolate(keep, everything, "catcher")
            shadow = render_centred(sc, s.centre, s.rect[2:])
            for ob in keep:
                ob.visible_camera = True
            sprites[name] = pixels.feather(lever_with_shadow(part, shadow), FEATHER)
        isolate([], everything, None)
        S.show(name, False)
    out[sheets.BACK] = plate
    out["back sprites"] = sprites


def lever_with_shadow(part, shadow):
    """Straight sRGB RGBA of a part (premultiplied linear, holdout render) over its caught shadow."""
    cov = np.clip(part[..., 3:4], 0, 1)
    colour = pixels.unpremultiply(part)[..., :3]
    keep = np.clip(1.0 - shadow[..., 3:4], 0, 1)            # linear light left by the shadow
    factor = np.power(keep, 1 / 2.2)                          # the same in the sheets' sRGB values
    a = cov + (1 - cov) * (1 - factor)
    c = np.where(a > 1e-4, cov * colour / np.maximum(a, 1e-4), 0.0)
    return np.concatenate([c, a], axis=-1)


# --------------------------------------------------------------------------------------- assembling

def assemble(sheet, sprites, rows):
    w, h, _ = sheets.SHEET_SIZES[sheet]
    img = np.zeros((h, w, 4))
    for s in rows:
        x, y, sw, sh = s.rect
        sprite = sprites[s.name]
        img[y:y + sh, x:x + sw] = pixels.bleed(sprite) if s.blend == sheets.COPY else sprite
    return img


def compose(plate, sheet_img, rows, width, height, positions=None):
    """The picture the draw code makes at a window size: the plate, then each sprite by its blend."""
    sc = min(width / 512, height / 768)
    ox = np.floor((width - 512 * sc) / 2)
    oy = np.floor((height - 768 * sc) / 2)
    dest = np.zeros((height, width, 3)) + np.array([0.07, 0.06, 0.05])
    pixels.blit(dest, np.concatenate([plate, np.ones(plate.shape[:2] + (1,))], axis=-1),
                ox, oy, 512 * sc, 768 * sc)
    for s in rows:
        x, y, w, h = s.rect
        src = sheet_img[y:y + h, x:x + w]
        cx, cy = (positions or {}).get(s.name, s.centre)
        dw, dh = s.drawn
        pixels.blit(dest, src, (cx - dw / 2) * sc + ox, (cy - dh / 2) * sc + oy, dw * sc, dh * sc,
                    s.angle, s.blend)
    return dest


def write_all(out):
    os.makedirs(RESOURCES, exist_ok=True)
    os.makedirs(DOCS, exist_ok=True)
    if sheets.PLATE in out:
        parts = assemble(sheets.PARTS, out["face sprites"], sheets.FACE + sheets.FACE_OTHER)
        q = pixels.quantize(out[sheets.PLATE])
        pixels.write_png(os.path.join(RESOURCES, sheets.PLATE), q)
        qp = pixels.quantize(parts)
        pixels.write_png(os.path.join(RESOURCES, sheets.PARTS), qp)
        plate8, parts8 = q / 255.0, qp / 255.0
        for w, h in ((460, 690), (1024, 1536)):
            face = compose(plate8, parts8, sheets.FACE, w, h)
            pixels.write_png(os.path.join(DOCS, "face-%dx%d.png" % (w, h)), pixels.quantize(face))
        pixels.write_png(os.path.join(DOCS, "parts-sheet.png"), pixels.quantize(pixels.over_checkerboard(parts8)))
    if sheets.BACK in out:
        back_parts = assemble(sheets.BACK_PARTS, out["back sprites"], sheets.BACK_SET)
        q = pixels.quantize(out[sheets.BACK])
        pixels.write_png(os.path.join(RESOURCES, sheets.BACK), q)
        qp = pixels.quantize(back_parts)
        pixels.write_png(os.path.join(RESOURCES, sheets.BACK_PARTS), qp)
        back8, bparts8 = q / 255.0, qp / 255.0
        for w, h in ((460, 690), (1024, 1536)):
            img = compose(back8, bparts8, sheets.BACK_SET, w, h)
            pixels.write_png(os.path.join(DOCS, "back-%dx%d.png" % (w, h)), pixels.quantize(img))
        pixels.write_png(os.path.join(DOCS, "back-parts-sheet.png"),
                         pixels.quantize(pixels.over_checkerboard(bparts8)))


def main():
    opt = options()
    t = time.time()
    out = {}
    if opt["only"] in (None, "face"):
        face_sheets(opt, out)
    if opt["only"] in (None, "back"):
        back_sheets(opt, out)
    write_all(out)
    print("art done in %.0f s" % (time.time() - t), flush=True)


main()
