"""The pedal as a Blender scene: the closed box for the face, the opened box for the back.

Everything is placed in layout units (x right, y down on the sheet); the helpers turn that into Blender's
frame (X = x, Y = -y, Z up), so one scene unit is one layout unit and the camera maps it to two pixels.
The objects that the draw code moves (knob marks, levers, slides, trimmer rotors, the lit ring) are kept
by name in `parts` so the generator can show, hide or swap them between renders.
"""
import math

import bmesh
import bpy
import mathutils
import numpy as np

import board as board_art

BOX = (88.0, 104.0, 424.0, 688.0)   # outer outline of the case, layout units
BOX_H = 92.0                        # case height
TOP = BOX_H                         # z of the face plate

parts = {}


# ----------------------------------------------------------------------------------------- materials

def _principled(name, color, rough, metallic=0.0, spec=0.5, coat=0.0, coat_rough=0.05):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    b = m.node_tree.nodes["Principled BSDF"]
    b.inputs["Base Color"].default_value = (*color, 1.0)
    b.inputs["Roughness"].default_value = rough
    b.inputs["Metallic"].default_value = metallic
    b.inputs["Specular"].default_value = spec
    b.inputs["Clearcoat"].default_value = coat
    b.inputs["Clearcoat Roughness"].default_value = coat_rough
    return m


def _node(m, kind, **inputs):
    n = m.node_tree.nodes.new(kind)
    for k, v in inputs.items():
        if hasattr(n, k):
            setattr(n, k, v)
        else:
            n.inputs[k].default_value = v
    return n


def _link(m, a, b):
    m.node_tree.links.new(a, b)


def _bump(m, height_socket, strength, distance=1.0):
    b = m.node_tree.nodes["Principled BSDF"]
    bump = _node(m, "ShaderNodeBump")
    bump.inputs["Strength"].default_value = strength
    bump.inputs["Distance"].default_value = distance
    _link(m, height_socket, bump.inputs["Height"])
    _link(m, bump.outputs["Normal"], b.inputs["Normal"])
    return bump


def _math(m, op, a, b=None, clamp=False):
    n = _node(m, "ShaderNodeMath", operation=op)
    n.use_clamp = clamp
    for i, v in enumerate((a, b)):
        if v is None:
            continue
        if isinstance(v, (int, float)):
            n.inputs[i].default_value = v
        else:
            _link(m, v, n.inputs[i])
    return n.outputs[0]


def powder_coat():
    m = _principled("powder coat", (0.006, 0.006, 0.0065), 0.5, spec=0.32)
    geo = _node(m, "ShaderNodeNewGeometry")
    noise = _node(m, "ShaderNodeTexNoise", Scale=0.9, Detail=3.0, Roughness=0.6)
    _link(m, geo.outputs["Position"], noise.inputs["Vector"])
    _bump(m, noise.outputs["Fac"], 0.12, 0.6)
    return m


def wood():
    """Oak floorboards running up the picture, each board its own tint and grain offset."""
    m = _principled("oak floor", (0.4, 0.2, 0.08), 0.5, spec=0.4, coat=0.35, coat_rough=0.12)
    b = m.node_tree.nodes["Principled BSDF"]
    geo = _node(m, "ShaderNodeNewGeometry")
    sep = _node(m, "ShaderNodeSeparateXYZ")
    _link(m, geo.outputs["Position"], sep.inputs[0])
    x, y = sep.outputs[0], sep.outputs[1]
    board_w = 150.0
    board = _math(m, "FLOOR", _math(m, "DIVIDE", _math(m, "ADD", x, -40.0), board_w))
    # seams: distance of x to the nearest board edge
    fx = _math(m, "FRACT", _math(m, "DIVIDE", _math(m, "ADD", x, -40.0), board_w))
    edge = _math(m, "MINIMUM", fx, _math(m, "SUBTRACT", 1.0, fx))
    seam = _math(m, "SUBTRACT", 1.0, _math(m, "DIVIDE", edge, 0.008), clamp=True)
    # per-board random tint and grain shift
    rnd = _node(m, "ShaderNodeTexWhiteNoise", noise_dimensions="1D")
    _link(m, board, rnd.inputs["W"])
    comb = _node(m, "ShaderNodeCombineXYZ")
    _link(m, _math(m, "MULTIPLY", x, 1.0), comb.inputs[0])
    _link(m, _math(m, "ADD", y, _math(m, "MULTIPLY", rnd.outputs["Value"], 977.0)), comb.inputs[1])
    _link(m, _math(m, "MULTIPLY", board, 13.0), comb.inputs[2])
    # long grain: stretched noise along y, rings from a distorted wave across x
    mapping = _node(m, "ShaderNodeMapping")
    mapping.inputs["Scale"].default_value = (1.0, 0.06, 1.0)
    _link(m, comb.outputs[0], mapping.inputs["Vector"])
    wave = _node(m, "ShaderNodeTexWave", wave_type="BANDS", bands_direction="X", wave_profile="SAW",
                 Scale=0.011, Distortion=14.0, Detail=6.0)
    wave.inputs["Detail Scale"].default_value = 1.6
    _link(m, mapping.outputs[0], wave.inputs["Vector"])
    fine = _node(m, "ShaderNodeTexNoise", Scale=0.35, Detail=6.0, Roughness=0.65)
    _link(m, mapping.outputs[0], fine.inputs["Vector"])
    # thin dark late-wood lines where the saw wave wraps, lighter early wood between them
    line = _math(m, "POWER", wave.outputs["Fac"], 6.0)
    grain = _math(m, "ADD", _math(m, "MULTIPLY", line, 0.5), _math(m, "MULTIPLY", fine.outputs["Fac"], 0.35))
    tone = _math(m, "SUBTRACT", _math(m, "ADD", 0.78, _math(m, "MULTIPLY", rnd.outputs["Value"], 0.22)), grain)
    ramp = _node(m, "ShaderNodeValToRGB")
    r = ramp.color_ramp
    r.elements[0].position, r.elements[0].color = 0.25, (0.13, 0.055, 0.02, 1)
    r.elements[1].position, r.elements[1].color = 0.95, (0.42, 0.22, 0.085, 1)
    mid = r.elements.new(0.6)
    mid.color = (0.3, 0.145, 0.05, 1)
    _link(m, tone, ramp.inputs[0])
    dark = _node(m, "ShaderNodeMixRGB", blend_type="MULTIPLY")
    dark.inputs["Color2"].default_value = (0.05, 0.03, 0.02, 1)
    _link(m, seam, dark.inputs["Fac"])
    _link(m, ramp.outputs[0], dark.inputs["Color1"])
    _link(m, dark.outputs[0], b.inputs["Base Color"])
    height = _math(m, "SUBTRACT", _math(m, "MULTIPLY", grain, 0.3), seam)
    _bump(m, height, 0.06, 1.0)
    return m


def metal(name, color, rough):
    return _principled(name, color, rough, metallic=1.0)


def plastic(name, color, rough, spec=0.5):
    return _principled(name, color, rough, spec=spec)


def knob_material(name, ridges, marks):
    """Black knob plastic with the rotating details: fine ridges on the top chamfer and the cream pointer.

    `marks` is the node that turns the details on (1) for the rotating layers or off (0) for the plate.
    The pointer runs along the object's +Y from the given radius; ridges sit between two radii.
    """
    m = _principled(name, (0.022, 0.022, 0.024), 0.33, spec=0.5)
    b = m.node_tree.nodes["Principled BSDF"]
    tc = _node(m, "ShaderNodeTexCoord")
    sep = _node(m, "ShaderNodeSeparateXYZ")
    _link(m, tc.outputs["Object"], sep.inputs[0])
    x, y = sep.outputs[0], sep.outputs[1]
    on = _node(m, "ShaderNodeValue")
    on.outputs[0].default_value = 0.0
    on.label = "marks"
    marks[name] = on
    r = _math(m, "SQRT", _math(m, "ADD", _math(m, "MULTIPLY", x, x), _math(m, "MULTIPLY", y, y)))
    half_w, r0 = ridges["pointer_half_width"], ridges["pointer_from"]
    # pointer: |x| < half width and y > r0, soft over a tenth of a unit so the line is anti-aliased
    outside = _math(m, "SUBTRACT", _math(m, "ABSOLUTE", x), half_w)
    across = _math(m, "SUBTRACT", 1.0, _math(m, "DIVIDE", outside, 0.12))
    across = _math(m, "MINIMUM", _math(m, "MAXIMUM", across, 0.0), 1.0)
    along = _math(m, "MINIMUM", _math(m, "MAXIMUM", _math(m, "DIVIDE", _math(m, "SUBTRACT", y, r0), 0.12), 0.0), 1.0)
    pointer = _math(m, "MULTIPLY", _math(m, "MULTIPLY", across, along), on.outputs[0])
    paint = _node(m, "ShaderNodeMixRGB", blend_type="MIX")
    paint.inputs["Color1"].default_value = (0.022, 0.022, 0.024, 1)
    paint.inputs["Color2"].default_value = (0.78, 0.74, 0.62, 1)
    _link(m, pointer, paint.inputs["Fac"])
    _link(m, paint.outputs[0], b.inputs["Base Color"])
    # ridges: a sine of the angle, only between the ridge radii
    ang = _math(m, "ARCTAN2", y, x)
    wave = _math(m, "SINE", _math(m, "MULTIPLY", ang, float(ridges["count"])))
    lo, hi = ridges["from"], ridges["to"]
    band = _math(m, "MULTIPLY",
                 _math(m, "MINIMUM", _math(m, "MAXIMUM", _math(m, "SUBTRACT", r, lo), 0.0), 1.0),
                 _math(m, "MINIMUM", _math(m, "MAXIMUM", _math(m, "SUBTRACT", hi, r), 0.0), 1.0))
    height = _math(m, "MULTIPLY", _math(m, "MULTIPLY", wave, band), on.outputs[0])
    _bump(m, height, 0.5, 0.6)
    return m


def emission_ring(name):
    """The footswitch's frosted light ring: smoky when off; `lit` (0..1) makes it glow orange."""
    m = _principled(name, (0.06, 0.035, 0.02), 0.35, spec=0.5)
    b = m.node_tree.nodes["Principled BSDF"]
    b.inputs["Emission"].default_value = (1.0, 0.36, 0.05, 1)
    b.inputs["Emission Strength"].default_value = 0.0
    b.inputs["Transmission"].default_value = 0.0
    return m


def glass(name, tint, rough):
    m = _principled(name, tint, rough, spec=0.55, coat=1.0, coat_rough=0.02)
    return m


# ---------------------------------------------------------------------------------------- geometry

def _mesh_object(name, bm, mat, smooth=True, angle=40.0, flat=()):
    """A mesh object from a bmesh; faces are smooth-shaded except `flat` ones (large flat caps, whose
    shading would otherwise lean towards the rounded edges around them)."""
    for f in bm.faces:
        f.smooth = smooth
    for f in flat:
        f.smooth = False
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    ob = bpy.data.objects.new(name, me)
    bpy.context.scene.collection.objects.link(ob)
    if mat:
        me.materials.append(mat)
    if smooth:
        me.use_auto_smooth = True
        me.auto_smooth_angle = math.radians(angle)
    return ob


def rounded_outline(x0, y0, x1, y1, r, seg=10):
    """Counter-clockwise (in Blender's frame) points of a rounded rectangle in layout units."""
    pts = []
    corners = [(x1 - r, y0 + r, 90), (x0 + r, y0 + r, 180), (x0 + r, y1 - r, 270), (x1 - r, y1 - r, 360)]
    for cx, cy, a_end in corners:
        for i in range(seg + 1):
            a = math.radians(a_end - 90 + 90 * i / seg)
            pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return pts


def slab(name, x0, y0, x1, y1, z0, z1, r, top_r, mat, bottom_r=0.0, seg=10, top_seg=6, cap=True):
    """A rounded-rectangle block with a rounded top edge (radius top_r) and optional bottom round."""
    bm = bmesh.new()
    rings = []
    levels = []
    if bottom_r > 0:
        for i in range(top_seg + 1):
            a = math.radians(90 * i / top_seg)
            levels.append((bottom_r * (1 - math.sin(a)), z0 + bottom_r * (1 - math.cos(a))))
    else:
        levels.append((0.0, z0))
    for i in range(top_seg + 1):
        a = math.radians(90 * i / top_seg)
        levels.append((top_r * (1 - math.cos(a)), z1 - top_r + top_r * math.sin(a)))
    for d, z in levels:
        outline = rounded_outline(x0 + d, y0 + d, x1 - d, y1 - d, max(r - d, 0.05), seg)
        rings.append([bm.verts.new((x, -y, z)) for x, y in outline])
    for a, b in zip(rings, rings[1:]):
        n = len(a)
        for i in range(n):
            bm.faces.new((a[i], a[(i + 1) % n], b[(i + 1) % n], b[i]))
    flat = []
    if cap:
        flat = [bm.faces.new(rings[-1]), bm.faces.new(list(reversed(rings[0])))]
    return _mesh_object(name, bm, mat, angle=35.0, flat=flat)


def lathe(name, profile, loc, mat, seg=128, angle=35.0):
    """A solid of revolution: profile is (radius, z) from the axis outwards and down, z relative to loc."""
    bm = bmesh.new()
    x, y, z = loc
    rings = []
    for r, h in profile:
        if r <= 1e-6:
            rings.append([bm.verts.new((x, -y, z + h))])
            continue
        rings.append([bm.verts.new((x + r * math.cos(2 * math.pi * i / seg), -y + r * math.sin(2 * math.pi * i / seg), z + h))
                      for i in range(seg)])
    for a, b in zip(rings, rings[1:]):
        if len(a) == 1:
            for i in range(seg):
                bm.faces.new((a[0], b[i], b[(i + 1) % seg]))
        elif len(b) == 1:
            for i in range(seg):
                bm.faces.new((a[i], b[0], a[(i + 1) % seg]))
        else:
            for i in range(seg):
                bm.faces.new((a[i], b[i], b[(i + 1) % seg], a[(i + 1) % seg]))
    return _mesh_object(name, bm, mat, angle=angle)


def _recalc(ob):
    bm = bmesh.new()
    bm.from_mesh(ob.data)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(ob.data)
    bm.free()


def set_origin(ob, x, y, z):
    """Moves the object's origin to a layout point, so object coordinates are centred there."""
    me = ob.data
    for v in me.vertices:
        v.co.x -= x
        v.co.y -= -y
        v.co.z -= z
    ob.location = (x, -y, z)


def cylinder(name, x, y, z0, z1, r, mat, seg=64, top_round=0.0):
    prof = [(0, z1 - z0)]
    if top_round > 0:
        for i in range(1, 7):
            a = math.radians(90 * i / 6)
            prof.append((r - top_round + top_round * math.sin(a), z1 - z0 - top_round + top_round * math.cos(a)))
    else:
        prof.append((r, z1 - z0))
    prof += [(r, 0.0), (0, 0.0)]
    ob = lathe(name, prof, (x, y, z0), mat, seg)
    _recalc(ob)
    return ob


def hex_prism(name, x, y, z0, z1, across_flats, mat, rot=0.0, chamfer=0.6):
    r = across_flats / 2 / math.cos(math.pi / 6)
    bm = bmesh.new()
    bottom, top = [], []
    for i in range(6):
        a = math.radians(rot + 60 * i + 30)
        bottom.append(bm.verts.new((x + r * math.cos(a), -y + r * math.sin(a), z0)))
        top.append(bm.verts.new((x + r * math.cos(a), -y + r * math.sin(a), z1)))
    for i in range(6):
        bm.faces.new((bottom[i], bottom[(i + 1) % 6], top[(i + 1) % 6], top[i]))
    bm.faces.new(top)
    bm.faces.new(list(reversed(bottom)))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    ob = _mesh_object(name, bm, mat, smooth=False)
    bev = ob.modifiers.new("bevel", "BEVEL")
    bev.width = chamfer
    bev.segments = 2
    return ob


def block(name, x0, y0, x1, y1, z0, z1, mat, bevel=0.4):
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    for v in bm.verts:
        v.co.x = x0 + (v.co.x + 0.5) * (x1 - x0)
        v.co.y = -(y0 + (v.co.y + 0.5) * (y1 - y0))
        v.co.z = z0 + (v.co.z + 0.5) * (z1 - z0)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    ob = _mesh_object(name, bm, mat, smooth=False)
    if bevel > 0:
        b = ob.modifiers.new("bevel", "BEVEL")
        b.width = bevel
        b.segments = 3
        b.limit_method = "NONE"
    return ob


def boolean_cut(target, cutter):
    mod = target.modifiers.new("cut " + cutter.name, "BOOLEAN")
    mod.operation = "DIFFERENCE"
    mod.solver = "EXACT"
    mod.object = cutter
    cutter.hide_render = True
    cutter.hide_viewport = True


def tube(name, points, radius, mat, res=12):
    """A cable: a smooth curve through layout points (x, y, z) with a round profile."""
    cu = bpy.data.curves.new(name, "CURVE")
    cu.dimensions = "3D"
    cu.bevel_depth = radius
    cu.bevel_resolution = res
    cu.resolution_u = 24
    cu.use_fill_caps = True
    sp = cu.splines.new("BEZIER")
    sp.bezier_points.add(len(points) - 1)
    for bp, (x, y, z) in zip(sp.bezier_points, points):
        bp.co = (x, -y, z)
        bp.handle_left_type = bp.handle_right_type = "AUTO"
    ob = bpy.data.objects.new(name, cu)
    bpy.context.scene.collection.objects.link(ob)
    cu.materials.append(mat)
    return ob


# ----------------------------------------------------------------------------------- shared parts

class Mats:
    pass


def make_materials():
    M = Mats()
    M.powder = powder_coat()
    M.wood = wood()
    M.chrome = metal("chrome", (0.92, 0.92, 0.93), 0.07)
    M.steel = metal("stainless", (0.72, 0.72, 0.74), 0.26)
    # The recess floor is flat and faces straight up; at the head's roughness it caught the key light's
    # tail on the screw nearest the light. Polished, it mirrors the dark room above as a real recess does.
    M.screw_recess = metal("polished stainless", (0.72, 0.72, 0.74), 0.08)
    M.nickel = metal("nickel", (0.78, 0.76, 0.72), 0.16)
    M.alu = metal("brushed aluminium", (0.86, 0.86, 0.87), 0.24)
    M.cast = _principled("cast aluminium", (0.16, 0.16, 0.165), 0.55, metallic=0.5, spec=0.4)
    M.rubber = plastic("cable rubber", (0.018, 0.018, 0.02), 0.55, spec=0.4)
    M.black_plastic = plastic("black plastic", (0.025, 0.025, 0.027), 0.4)
    M.slot = plastic("slot shadow", (0.004, 0.004, 0.005), 0.7, spec=0.2)
    M.glass = glass("display glass", (0.0015, 0.0017, 0.002), 0.04)
    M.marks = {}
    M.ring = emission_ring("light ring")
    M.pcb = _principled("solder mask", (0.012, 0.11, 0.035), 0.28, spec=0.5, coat=0.4, coat_rough=0.15)
    M.blue = plastic("trimmer blue", (0.012, 0.05, 0.33), 0.35)
    M.rotor = plastic("rotor blue", (0.03, 0.14, 0.62), 0.3)
    M.white_plastic = plastic("white plastic", (0.6, 0.6, 0.58), 0.4)
    M.solder = metal("solder", (0.8, 0.8, 0.82), 0.14)
    M.led = _principled("led dome", (0.95, 0.55, 0.14), 0.06, spec=0.5)
    M.led.node_tree.nodes["Principled BSDF"].inputs["Transmission"].default_value = 0.85
    M.cap_blue = plastic("capacitor sleeve", (0.02, 0.03, 0.12), 0.35)
    M.film = plastic("film capacitor", (0.45, 0.28, 0.02), 0.35)
    M.resistor = plastic("resistor body", (0.45, 0.33, 0.2), 0.45)
    M.ic = plastic("ic body", (0.012, 0.012, 0.013), 0.5)
    M.red = plastic("red wire", (0.4, 0.015, 0.01), 0.4)
    M.wire_black = plastic("black wire", (0.02, 0.02, 0.02), 0.4)
    M.display = glass("led filter", (0.003, 0.0012, 0.001), 0.06)
    return M


def floor(M):
    bm = bmesh.new()
    bmesh.ops.create_grid(bm, x_segments=1, y_segments=1, size=700)
    for v in bm.verts:
        v.co.x += 256
        v.co.y -= 384
    ob = _mesh_object("floor", bm, M.wood, smooth=False)
    return ob


def screw(name, x, y, z, M, head_r=7.5, cross_rot=20.0):
    """A stainless pan-head screw with a Phillips cross."""
    prof = [(0, 2.6)]
    for i in range(1, 10):
        a = math.radians(90 * i / 9)
        prof.append((head_r * math.sin(a) * 0.98, 0.4 + 2.2 * math.cos(a)))
    prof += [(head_r, 0.3), (head_r, 0.0), (0, 0.0)]
    # Built at the origin and then moved: the exact boolean lost the cross on a head built in place at x = 395.
    head = lathe(name, prof, (0, 0, 0), M.steel, 96)
    _recalc(head)
    head.location = (x, -y, z)
    for k in range(2):
        c = block(name + " cross cut %d" % k, -1.1, -4.2, 1.1, 4.2, 0.9, 4.0, M.screw_recess, bevel=0)
        c.location = (x, -y, z)
        c.rotation_euler = (0, 0, math.radians(cross_rot + 90 * k))
        boolean_cut(head, c)
        head.modifiers[-1].material_mode = "TRANSFER"
    return head


def jack(side, y, M):
    """Input (left) or output (right) jack: nut on the side wall, plug and a cable to the picture edge."""
    s = -1 if side == "left" else 1
    wall = BOX[0] if side == "left" else BOX[2]
    z = 46.0
    obs = []

    def revolve_x(name, prof, x_from, mat):
        # profile (radius, distance from the wall outwards)
        ob = lathe(name, [(r, d) for r, d in prof], (0, 0, 0), mat, 64)
        _recalc(ob)
        ob.rotation_euler = (0, math.radians(90 * s), 0)
        ob.location = (x_from, -y, z)
        return ob

    nut = hex_prism("jack nut " + side, 0, 0, 0, 6, 32, M.nickel, chamfer=1.0)
    nut.rotation_euler = (0, math.radians(90 * s), 0)
    nut.location = (wall, -y, z)
    obs.append(nut)
    obs.append(revolve_x("jack washer " + side, [(0, 1.5), (19.5, 1.5), (19.5, 0), (0, 0)], wall, M.steel))
    plug = [(0, 44), (12.5, 44), (14.6, 42.5), (15.2, 40), (15.2, 14), (14.2, 12.5), (11.0, 11.5), (9.0, 10), (8.6, 6), (0, 6)]
    obs.append(revolve_x("plug " + side, plug, wall, M.nickel))
    grip = [(0, 72), (8.2, 72), (9.0, 70), (11.5, 56), (13.0, 46), (13.2, 44.5), (0, 44.5)]
    obs.append(revolve_x("plug boot " + side, grip, wall, M.rubber))
    x0 = wall + s * 71
    pts = [(x0, y, z), (x0 + s * 18, y + 2, z - 8), (x0 + s * 40, y + 10 * (1 if side == "left" else -1), 14),
           (x0 + s * 75, y + 30 * (1 if side == "left" else -1), 7.8), (x0 + s * 160, y + 52 * (1 if side == "left" else -1), 7.8)]
    obs.append(tube("cable " + side, pts, 7.8, M.rubber))
    return obs


# ------------------------------------------------------------------------------------------- face

FOOT = (255.5, 618.0)
FOOT_CAP_R = 21.0  # the cap's outline, which the held-cap sprite is cut to


def knob(name, cx, cy, dia, M):
    """A skirted black knob: the plate holds the body; its material's marks make the rotating layers."""
    R = dia / 2
    body = R * 0.8
    h = 13.0 + R * 0.3
    ridges = {"count": int(R * 1.6), "from": body * 0.78, "to": body * 0.97,
              "pointer_half_width": max(0.8, R * 0.03), "pointer_from": body * 0.56}
    mat = knob_material(name, ridges, M.marks)
    prof = [(0, h + 0.2), (body * 0.74, h), (body * 0.8, h - 0.15), (body * 0.97, h - 1.6), (body, h - 2.6),
            (body, h * 0.33 + 1.2), (body + 0.8, h * 0.33), (R * 0.99, h * 0.2), (R, h * 0.12), (R, 0.0), (0, 0.0)]
    ob = lathe(name, prof, (cx, cy, TOP), mat, 192)
    _recalc(ob)
    set_origin(ob, cx, cy, TOP)
    # aluminium insert on the top, rotationally plain
    ri = body * 0.5
    dome = [(0, h + 1.6)] + [(ri * math.sin(math.radians(8 * i)), h + 0.2 + 1.4 * math.cos(math.radians(8 * i)))
                             for i in range(1, 11)]
    dome += [(ri, h - 0.1), (0, h - 0.1)]
    cap = lathe(name + " insert", dome, (cx, cy, TOP), M.chrome, 160)
    _recalc(cap)
    parts[name] = ob
    return [ob, cap]


def toggle_place(name, cx, cy, M):
    """The fixed part of a toggle switch: washer, nut and threaded bushing."""
    obs = [cylinder(name + " washer", cx, cy, TOP, TOP + 1.2, 14.5, M.steel, 128, top_round=0.4),
           hex_prism(name + " nut", cx, cy, TOP + 1.2, TOP + 6.5, 22.0, M.chrome, rot=12, chamfer=1.0),
           cylinder(name + " bushing", cx, cy, TOP + 6.5, TOP + 12.0, 7.5, M.chrome, 128, top_round=0.8)]
    return obs


def toggle_bat(name, cx, cy, up, M):
    """The lever: a chrome bat tilted toward the top (up) or the bottom of the plate."""
    prof = [(0, 31.0), (2.2, 30.8), (3.4, 30.0), (3.9, 28.4), (3.6, 25.8), (2.7, 10), (3.1, 4), (4.6, 1.5), (4.6, 0), (0, 0)]
    ob = lathe(name, prof, (0, 0, 0), M.chrome, 64)
    _recalc(ob)
    tilt = math.radians(27) * (1 if up else -1)
    ob.rotation_euler = (-tilt, 0, 0)
    ob.location = (cx, -cy, TOP + 9.0)
    parts[name] = ob
    return [ob]


def slide_thumb(name, cx, cy, M):
    cap = slab(name, cx - 7.5, cy - 7.0, cx + 7.5, cy + 7.0, TOP + 0.5, TOP + 6.0, 2.5, 2.0, M.black_plastic, seg=6, top_seg=5)
    obs = [cap]
    for i in range(-2, 3):
        obs.append(block(name + " rib %d" % i, cx + i * 2.4 - 0.55, cy - 5.2, cx + i * 2.4 + 0.55, cy + 5.2,
                         TOP + 5.7, TOP + 6.5, M.black_plastic, bevel=0.25))
    for ob in obs:
        parts.setdefault(name + " all", []).append(ob)
    return obs


def footswitch(M):
    x, y = FOOT
    obs = []
    obs.append(lathe("foot bezel", [(24.5, 3.2), (29.5, 3.2), (33.0, 2.6), (35.0, 1.2), (35.5, 0.0), (24.5, 0.0)],
                     (x, y, TOP), M.chrome, 192))
    ring = lathe("foot light ring", [(21.5, 2.4), (26.0, 2.9), (29.0, 2.6), (29.0, 0.0), (21.5, 0.0)], (x, y, TOP), M.ring, 192)
    obs.append(ring)
    obs.append(hex_prism("foot nut", x, y, TOP + 2.5, TOP + 8.0, 30.0, M.chrome, rot=5, chamfer=0.8))
    cap_prof = [(0, 21.5)]
    for i in range(1, 13):
        a = math.radians(90 * i / 12)
        cap_prof.append((18.5 * math.sin(a), 17.0 + 4.5 * math.cos(a)))
    R = FOOT_CAP_R
    cap_prof += [(R - 0.8, 16.2), (R, 14.5), (R, 9.0), (R - 1.5, 8.0), (0, 8.0)]
    cap = lathe("foot cap", cap_prof, (x, y, TOP), M.chrome, 192)
    obs.append(cap)
    for ob in obs:
        _recalc(ob)
    parts["foot cap"] = cap
    parts["foot ring"] = ring
    return obs


def face(M):
    obs = []
    x0, y0, x1, y1 = BOX
    case = slab("case", x0, y0, x1, y1, 0.0, BOX_H, 18.0, 7.0, M.powder, bottom_r=2.0, seg=14, top_seg=8)
    obs.append(case)
    # display window: a recess with dark glass
    # the recess meets the glass in a soft fillet: a thin dark rim around the window, as on a moulded bezel
    win = slab("window cut", 121.5, 170.5, 386.5, 237.5, TOP - 3.5, TOP + 5, 6.5, 0.0, None, bottom_r=3.0, seg=8, top_seg=6)
    boolean_cut(case, win)
    obs.append(slab("window glass", 123.5, 172.5, 384.5, 235.5, TOP - 3.0, TOP - 1.2, 4.5, 0.0, M.glass, seg=6, top_seg=1))
    # STEP/FREE slot
    slot = slab("slot cut", 236.0, 392.0, 273.0, 402.0, TOP - 8, TOP + 5, 5.0, 0.0, None, seg=8, top_seg=1)
    boolean_cut(case, slot)
    obs.append(block("slot floor", 230, 388, 279, 406, TOP - 9, TOP - 6, M.slot, bevel=0))
    for i, (sx, sy) in enumerate([(120, 135), (395, 135), (112, 657), (398, 657)]):
        obs.append(screw("screw %d" % i, sx, sy, TOP, M, cross_rot=[17, 64, 38, 82][i]))
    obs += knob("pitch knob", 254.5, 311, 82, M)
    obs += knob("octave knob", 254.5, 481, 54, M)
    obs += knob("low cut knob", 156, 609, 37, M)
    obs += knob("high cut knob", 357.5, 609, 37, M)
    obs += toggle_place("tune/oct", 159.5, 483.5, M)
    obs += toggle_place("play/mix", 354.5, 483.5, M)
    obs += footswitch(M)
    obs += jack("left", 215, M)
    obs += jack("right", 215, M)
    # the movable parts, hidden until a render asks for them
    toggle_bat("tune/oct lever up", 159.5, 483.5, True, M)
    toggle_bat("tune/oct lever down", 159.5, 483.5, False, M)
    toggle_bat("play/mix lever up", 354.5, 483.5, True, M)
    toggle_bat("play/mix lever down", 354.5, 483.5, False, M)
    slide_thumb("slide", 242.5, 397, M)
    for name in ("tune/oct lever up", "tune/oct lever down", "play/mix lever up", "play/mix lever down"):
        show(name, False)
    show("slide all", False)
    return obs


def show(name, visible):
    obs = parts[name]
    for ob in (obs if isinstance(obs, list) else [obs]):
        ob.hide_render = not visible


def set_marks(M, on):
    for node in M.marks.values():
        node.outputs[0].default_value = 1.0 if on else 0.0


def set_ring(M, lit):
    b = M.ring.node_tree.nodes["Principled BSDF"]
    b.inputs["Emission Strength"].default_value = 6.0 if lit else 0.0
    b.inputs["Base Color"].default_value = (0.9, 0.5, 0.2, 1) if lit else (0.06, 0.035, 0.02, 1)


# ------------------------------------------------------------------------------------------- back

def open_case(M):
    obs = []
    x0, y0, x1, y1 = BOX
    wall = 7.0
    outer = slab("open case", x0, y0, x1, y1, 0.0, BOX_H - 4, 18.0, 3.0, M.powder, bottom_r=2.0, seg=14, top_seg=6)
    inner = slab("case hollow", x0 + wall, y0 + wall, x1 - wall, y1 - wall, 6.0, BOX_H + 10, 11.0, 0.0, None, seg=14, top_seg=1)
    boolean_cut(outer, inner)
    obs.append(outer)
    obs.append(slab("case floor", x0 + wall - 1, y0 + wall - 1, x1 - wall + 1, y1 - wall + 1, 5.0, 6.5, 11.0, 0.5,
                    M.cast, seg=14, top_seg=2))
    # corner bosses with the case screws
    for i, (sx, sy) in enumerate([(119.35, 138), (394.15, 137), (112.35, 659), (400, 659)]):
        obs.append(cylinder("boss %d" % i, sx, sy, 6.0, BOX_H - 4.5, 11.0, M.cast, 96, top_round=1.0))
        obs.append(screw("case screw %d" % i, sx, sy, BOX_H - 4.5, M, cross_rot=[33, 71, 12, 55][i]))
    return obs


def pcb(M):
    obs = []
    z = 34.0
    board_pads.clear()
    board_outlines.clear()
    board_circles.clear()
    board = slab("pcb", 104, 152, 408, 645, z - 1.6, z, 4.0, 0.3, M.pcb, seg=6, top_seg=2)
    # notches for the bosses
    for i, (sx, sy) in enumerate([(119.35, 138), (394.15, 137), (112.35, 659), (400, 659)]):
        c = cylinder("pcb notch %d" % i, sx, sy, z - 5, z + 5, 13.5, None, 48)
        boolean_cut(board, c)
    obs.append(board)
    # standoff screws near the corners of the board
    # display module
    obs.append(slab("display bezel", 163, 175, 329, 261, z, z + 9, 2.5, 1.2, M.black_plastic, seg=4, top_seg=3))
    obs.append(slab("display filter", 166.5, 178.5, 325.5, 257.5, z + 8.2, z + 9.6, 1.5, 0.3, M.display, seg=4, top_seg=2))
    # push buttons KEY and SCALE
    for i, (bx, by) in enumerate([(348.85, 206.63), (349.12, 247.93)]):
        obs.append(block("button body %d" % i, bx - 10, by - 10, bx + 10, by + 10, z, z + 5, M.black_plastic, bevel=0.8))
        obs.append(block("button plate %d" % i, bx - 10.4, by - 10.4, bx + 10.4, by + 10.4, z + 5, z + 5.8, M.steel, bevel=0.3))
        obs.append(cylinder("button cap %d" % i, bx, by, z + 5.8, z + 11, 8.2, M.black_plastic, 96, top_round=1.5))
        new_group()
        board_outlines.append((bx - 13.5, by - 11.5, bx + 13.5, by + 11.5))
        for dx in (-11.5, 11.5):
            for dy in (-7.0, 7.0):
                obs.append(solder_joint(bx + dx, by + dy, z, M))
    # MIX trimmer housing and the plain disc under its rotor
    mx, my = 254.62, 328.385
    obs.append(slab("mix housing", mx - 25, my - 25, mx + 25, my + 25, z, z + 7, 3.0, 1.0, M.blue, seg=4, top_seg=3))
    obs.append(cylinder("mix rotor seat", mx, my, z + 7, z + 8, 22.0, M.blue, 128))
    # HARMONY and SPREAD slide switch bodies
    obs += slide_body("harmony", 230, 396, 281, 414, z, M)
    obs += slide_body("spread", 302, 578, 343, 592, z, M)
    # small trimmer housings
    for i, (tx, ty) in enumerate([(165.775, 478.78), (226.915, 478.68), (286.69, 478.9), (346.55, 479.585)]):
        new_group()
        board_outlines.append((tx - 14, ty - 14, tx + 14, ty + 19.5))
        obs.append(slab("trim housing %d" % i, tx - 12.5, ty - 12.5, tx + 12.5, ty + 12.5, z, z + 6, 1.5, 0.8, M.blue, seg=4, top_seg=3))
        for dx in (-8.0, 0.0, 8.0):
            obs.append(solder_joint(tx + dx, ty + 16.5, z, M, r=1.9))
    # LOCK lamp
    lx, ly = 180.44, 576.0
    obs.append(cylinder("lamp rim", lx, ly, z, z + 2, 7.6, M.led, 64, top_round=0.5))
    prof = [(0, 9.5)] + [(6.8 * math.sin(math.radians(9 * i)), 4.0 + 5.5 * math.cos(math.radians(9 * i)))
                         for i in range(1, 11)] + [(6.8, 0), (0, 0)]
    lamp = lathe("lamp", prof, (lx, ly, z), M.led, 96)
    _recalc(lamp)
    obs.append(lamp)
    # the footswitch's nine lugs soldered through the board
    fx, fy = FOOT
    new_group()
    board_outlines.append((fx - 15, fy - 15, fx + 15, fy + 15))
    for i in (-1, 0, 1):
        for j in (-1, 0, 1):
            obs.append(solder_joint(fx + 9 * i, fy + 9 * j, z, M, r=2.6))
    # a few components
    obs += dip_chip(138, 392, z, M)
    obs += electrolytic(140, 300, 9.0, z, M)
    obs += electrolytic(372, 318, 8.0, z, M)
    obs += electrolytic(375, 372, 6.5, z, M)
    obs += resistor(358, 425, z, M, [(0.3, 0.15, 0.02), (0.02, 0.02, 0.02), (0.5, 0.05, 0.01)])
    obs += resistor(358, 440, z, M, [(0.6, 0.25, 0.01), (0.3, 0.0, 0.3), (0.3, 0.15, 0.02)])
    obs += resistor(136, 440, z, M, [(0.02, 0.02, 0.02), (0.5, 0.05, 0.01), (0.6, 0.5, 0.01)])
    obs += electrolytic(382, 560, 7.0, z, M)
    obs += resistor(143, 615, z, M, [(0.5, 0.05, 0.01), (0.5, 0.05, 0.01), (0.3, 0.15, 0.02)])
    obs += electrolytic(132, 574, 8.0, z, M)
    obs += resistor(206, 632, z, M, [(0.6, 0.25, 0.01), (0.02, 0.02, 0.02), (0.5, 0.05, 0.01)])
    obs += resistor(300, 632, z, M, [(0.3, 0.15, 0.02), (0.02, 0.02, 0.02), (0.6, 0.5, 0.01)])
    obs += film_capacitor(385, 618, z, M)
    obs += dip_chip(382, 515, z, M)
    # header of solder joints along the top edge and the jack wiring pads
    new_group()
    board_outlines.append((294, 158, 350, 168))
    for k in range(6):
        obs.append(solder_joint(300 + 9 * k, 163, z, M, r=2.2))
    for side, px in (("left", 138), ("right", 374)):
        new_group()
        for k in range(3):
            obs.append(solder_joint(px, 200 + 11 * k, z, M, r=2.3))
    board_outlines.append((159, 173, 333, 265))
    board_outlines.append((225, 390, 286, 420))
    board_outlines.append((298, 574, 347, 596))
    board_outlines.append((mx - 28, my - 28, mx + 28, my + 28))
    board_circles.append((lx, ly, 9.0))
    art = board_art.draw((104, 152, 408, 645), board_pads, board_outlines, board_circles)
    board_material(M.pcb, art)
    return obs


def board_material(m, art):
    """Copper under the mask shows as lighter green lines; silkscreen outlines are printed in white."""
    h, w = art.copper.shape
    img = bpy.data.images.new("board artwork", w, h, alpha=True, float_buffer=True)
    img.colorspace_settings.name = "Non-Color"
    rgba = np.zeros((h, w, 4), np.float32)
    rgba[..., 0] = art.copper
    rgba[..., 1] = art.silk
    rgba[..., 3] = 1.0
    img.pixels.foreach_set(rgba[::-1].ravel())
    img.pack()
    b = m.node_tree.nodes["Principled BSDF"]
    tc = _node(m, "ShaderNodeTexCoord")
    tex = _node(m, "ShaderNodeTexImage")
    tex.image = img
    tex.interpolation = "Cubic"
    _link(m, tc.outputs["Generated"], tex.inputs["Vector"])
    sep = _node(m, "ShaderNodeSeparateColor")
    _link(m, tex.outputs["Color"], sep.inputs[0])
    copper = _node(m, "ShaderNodeMixRGB", blend_type="MIX")
    copper.inputs["Color1"].default_value = (0.010, 0.095, 0.03, 1)
    copper.inputs["Color2"].default_value = (0.035, 0.2, 0.05, 1)
    _link(m, sep.outputs[0], copper.inputs["Fac"])
    silk = _node(m, "ShaderNodeMixRGB", blend_type="MIX")
    silk.inputs["Color2"].default_value = (0.5, 0.52, 0.47, 1)
    _link(m, sep.outputs[1], silk.inputs["Fac"])
    _link(m, copper.outputs[0], silk.inputs["Color1"])
    _link(m, silk.outputs[0], b.inputs["Base Color"])
    _bump(m, _math(m, "ADD", sep.outputs[0], _math(m, "MULTIPLY", sep.outputs[1], 0.5)), 0.35, 0.3)


board_pads = []      # (x, y, radius, group) of every joint on the board, for the copper artwork
board_outlines = []  # silkscreen rectangles (x0, y0, x1, y1)
board_circles = []   # silkscreen circles (x, y, r)
_group = [0]


def new_group():
    _group[0] += 1


def solder_joint(x, y, z, M, r=2.4):
    board_pads.append((x, y, r * 1.25, _group[0]))
    prof = [(0, 1.9)] + [(r * math.sin(math.radians(15 * i)), 0.3 + 1.6 * math.cos(math.radians(15 * i)))
                         for i in range(1, 7)] + [(r, 0), (0, 0)]
    ob = lathe("solder %.1f %.1f" % (x, y), prof, (x, y, z), M.solder, 24)
    _recalc(ob)
    cylinder("pin %.1f %.1f" % (x, y), x, y, z + 1.7, z + 2.6, 0.6, M.solder, 12, top_round=0.2)
    return ob


def slide_body(name, x0, y0, x1, y1, z, M):
    return [block(name + " frame", x0, y0, x1, y1, z, z + 2.0, M.steel, bevel=0.3),
            block(name + " body", x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, z + 2.0, z + 6.0, M.black_plastic, bevel=0.5),
            block(name + " slot", x0 + 6, (y0 + y1) / 2 - 2.2, x1 - 6, (y0 + y1) / 2 + 2.2, z + 5.5, z + 6.2, M.slot, bevel=0.2)]


def dip_chip(x, y, z, M):
    new_group()
    board_outlines.append((x - 13.5, y - 16, x + 13.5, y + 16))
    obs = [block("ic", x - 7.5, y - 13, x + 7.5, y + 13, z + 1.2, z + 5.5, M.ic, bevel=0.5)]
    for side in (-1, 1):
        for k in range(4):
            obs.append(solder_joint(x + side * 10.5, y - 9.5 + k * 6.3, z, M, r=1.8))
    obs.append(cylinder("ic dot", x - 4, y - 9.5, z + 5.4, z + 5.6, 1.2, M.slot, 24))
    return obs


def electrolytic(x, y, r, z, M):
    board_circles.append((x, y, r + 1.6))
    obs = [cylinder("cap %d %d" % (x, y), x, y, z, z + 14, r, M.cap_blue, 96, top_round=0.9),
           cylinder("cap top %d %d" % (x, y), x, y, z + 13.6, z + 14.2, r * 0.82, M.alu, 96)]
    for k in range(2):
        c = block("vent %d %d %d" % (x, y, k), x - r, y - 0.35, x + r, y + 0.35, z + 13.9, z + 15, M.alu, bevel=0)
        set_origin(c, x, y, z)
        c.rotation_euler = (0, 0, math.radians(90 * k))
        boolean_cut(obs[1], c)
    return obs


def film_capacitor(x, y, z, M):
    """A boxed film capacitor standing on the board."""
    new_group()
    board_outlines.append((x - 9, y - 6, x + 9, y + 6))
    obs = [slab("film cap %d %d" % (x, y), x - 7.5, y - 4.5, x + 7.5, y + 4.5, z, z + 11, 1.2, 1.0, M.film, seg=4, top_seg=3)]
    for s in (-1, 1):
        obs.append(solder_joint(x + s * 5, y + 8.5, z, M, r=1.8))
    return obs


def resistor(x, y, z, M, bands):
    prof = [(0, 6.5), (1.9, 6.5), (2.4, 6.0), (2.4, 5.2), (2.0, 4.5),
            (2.0, -4.5), (2.4, -5.2), (2.4, -6.0), (1.9, -6.5), (0, -6.5)]
    body = lathe("resistor %d %d" % (x, y), prof, (0, 0, 0), M.resistor, 32)
    _recalc(body)
    body.rotation_euler = (0, math.radians(90), 0)
    body.location = (x, -y, z + 2.6)
    obs = [body]
    new_group()
    board_outlines.append((x - 7.5, y - 3.5, x + 7.5, y + 3.5))
    for i, col in enumerate(bands):
        mat = plastic("band %d %d %d" % (x, y, i), col, 0.45)
        b = cylinder("band %d %d %d" % (x, y, i), 0, 0, -0.6, 0.6, 2.15, mat, 32)
        b.rotation_euler = (0, math.radians(90), 0)
        b.location = (x - 3 + 2.4 * i, -y, z + 2.6)
        obs.append(b)
    for s in (-1, 1):
        obs.append(solder_joint(x + s * 10, y, z, M, r=1.9))
        a, b = sorted((x + s * 6.5, x + s * 10))
        obs.append(block("lead %d %d %d" % (x, y, s), a, y - 0.35, b, y + 0.35, z + 2.2, z + 2.9, M.solder, bevel=0))
    return obs


def trimmer_rotor(name, cx, cy, z, dia, M, teeth=0):
    """A blue trimmer rotor with a cross slot; big ones get a toothed rim."""
    R = dia / 2
    h = 6.0 if teeth else 3.4
    prof = [(0, h), (R * 0.84, h), (R * 0.94, h - 0.6), (R, h - 1.6), (R, 0), (0, 0)]
    rotor = lathe(name, prof, (cx, cy, z), M.rotor, 160)
    _recalc(rotor)
    if teeth:
        for k in range(teeth):
            a = 2 * math.pi * k / teeth
            c = block(name + " notch %d" % k, cx + R - 3.0, cy - 1.5, cx + R + 2, cy + 1.5, z - 1, z + h + 1, None, bevel=0)
            set_origin(c, cx, cy, z)
            c.rotation_euler = (0, 0, a)
            boolean_cut(rotor, c)
    slot_len, slot_w = R * 0.62, max(0.8, R * 0.07)
    for k in range(2):
        c = block(name + " slot %d" % k, cx - slot_len, cy - slot_w, cx + slot_len, cy + slot_w, z + h * 0.25, z + h + 1, None,
                  bevel=0)
        set_origin(c, cx, cy, z)
        c.rotation_euler = (0, 0, math.radians(90 * k))
        boolean_cut(rotor, c)
    set_origin(rotor, cx, cy, z)
    parts[name] = rotor
    return [rotor]


def slide_lever(name, cx, cy, z, w, h, M):
    lever = slab(name, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, z, z + 3.5, 1.2, 0.9, M.white_plastic, seg=4, top_seg=3)
    ribs = [block(name + " rib %d" % i, cx + i * 1.8 - 0.4, cy - h / 2 + 1.2, cx + i * 1.8 + 0.4, cy + h / 2 - 1.2,
                  z + 3.2, z + 3.9, M.white_plastic, bevel=0.15) for i in (-1, 0, 1)]
    parts[name] = [lever] + ribs
    return parts[name]


def jack_inside(side, y, M):
    """Inside the opened case: the jack's body against the wall and its two wires down to the board."""
    s = 1 if side == "left" else -1
    wall = (BOX[0] + 7.0) if side == "left" else (BOX[2] - 7.0)
    x0, x1 = sorted((wall, wall + s * 17))
    obs = [block("jack body " + side, x0, y - 12, x1, y + 12, 30, 60, M.black_plastic, bevel=0.8),
           block("jack frame " + side, x0 - 0.3, y - 9, x1 + 0.3, y + 9, 60, 61.2, M.nickel, bevel=0.3)]
    pad_x = 138 if side == "left" else 374
    for k, (mat, dy) in enumerate(((M.red, -6), (M.wire_black, 6))):
        lug = (wall + s * 19, y + dy)
        a, b = sorted((wall + s * 16, lug[0]))
        obs.append(block("jack lug %s %d" % (side, k), a, lug[1] - 1.5, b, lug[1] + 1.5, 50, 51, M.nickel, bevel=0.2))
        pad = (pad_x, 200 + 11 * (0 if dy < 0 else 2))
        obs.append(tube("jack wire %s %d" % (side, k),
                        [(lug[0], lug[1], 51), (lug[0] + s * 7, lug[1] + dy * 0.4, 49),
                         ((lug[0] + pad[0]) / 2, (lug[1] + pad[1]) / 2 + dy * 0.6, 43), (pad[0], pad[1], 36.5)],
                        1.6, mat, res=6))
    return obs


def back(M):
    obs = open_case(M)
    obs += pcb(M)
    obs += jack("left", 215, M)
    obs += jack("right", 215, M)
    obs += jack_inside("left", 215, M)
    obs += jack_inside("right", 215, M)
    z = 34.0
    trimmer_rotor("mix trimmer", 254.62, 328.385, z + 8, 50.0, M, teeth=28)
    for name, (tx, ty) in zip(("v1 trimmer", "v2 trimmer", "v3 trimmer", "dry/wet trimmer"),
                              [(165.775, 478.78), (226.915, 478.68), (286.69, 478.9), (346.55, 479.585)]):
        trimmer_rotor(name, tx, ty, z + 6, 20.0, M)
    slide_lever("harmony lever", 247.98, 404.645, z + 6, 11.0, 13.0, M)
    slide_lever("spread lever", 325.365, 584.84, z + 6, 9.0, 10.0, M)
    return obs


# ------------------------------------------------------------------------------------ light, camera

def studio(scene):
    """A large soft box up and to the left, a weaker fill from the right and a dim grey room."""
    def area(name, loc, size, energy, color=(1, 1, 1)):
        d = bpy.data.lights.new(name, "AREA")
        d.shape = "DISK"
        d.size = size
        d.energy = energy
        d.color = color
        ob = bpy.data.objects.new(name, d)
        scene.collection.objects.link(ob)
        ob.location = loc
        target = (256.0, -396.0, 0.0)
        dx, dy, dz = (target[i] - loc[i] for i in range(3))
        ob.rotation_euler = mathutils.Vector((dx, dy, dz)).to_track_quat("-Z", "Y").to_euler()
        return ob

    area("key light", (256 - 420, -396 + 480, 1000), 320, 1.7e7, (1.0, 0.96, 0.9))
    area("fill light", (256 + 800, -396 - 250, 800), 700, 1.6e6, (0.88, 0.94, 1.0))
    scene.world = room()


def room():
    """The studio as chrome sees it: dark straight above (flat glass stays black), a bright soft box where
    the key light hangs, a dim band of lit walls lower down and a warm bounce from the floor."""
    w = bpy.data.worlds.new("room")
    w.use_nodes = True
    nt = w.node_tree
    bg = nt.nodes["Background"]
    tc = nt.nodes.new("ShaderNodeTexCoord")
    norm = nt.nodes.new("ShaderNodeVectorMath")
    norm.operation = "NORMALIZE"
    nt.links.new(tc.outputs["Generated"], norm.inputs[0])

    def dot_with(v):
        n = nt.nodes.new("ShaderNodeVectorMath")
        n.operation = "DOT_PRODUCT"
        n.inputs[1].default_value = v
        nt.links.new(norm.outputs[0], n.inputs[0])
        return n.outputs["Value"]

    def ramp(socket, stops):
        r = nt.nodes.new("ShaderNodeValToRGB")
        cr = r.color_ramp
        cr.interpolation = "EASE"
        cr.elements[0].position, cr.elements[0].color = stops[0][0], (*stops[0][1], 1)
        cr.elements[1].position, cr.elements[1].color = stops[-1][0], (*stops[-1][1], 1)
        for pos, col in stops[1:-1]:
            e = cr.elements.new(pos)
            e.color = (*col, 1)
        nt.links.new(socket, r.inputs[0])
        return r.outputs[0]

    key = mathutils.Vector((-0.42, 0.48, 1.0)).normalized()
    up = dot_with((0, 0, 1))
    toward_key = dot_with(tuple(key))
    # up: -1..1 mapped to 0..1 by the ramp's positions
    remap = nt.nodes.new("ShaderNodeMapRange")
    remap.inputs["From Min"].default_value = -1.0
    nt.links.new(up, remap.inputs["Value"])
    sky = ramp(remap.outputs[0], [(0.0, (0.03, 0.025, 0.02)), (0.5, (0.05, 0.045, 0.04)), (0.62, (0.16, 0.16, 0.17)),
                                  (0.8, (0.07, 0.07, 0.075)), (0.92, (0.012, 0.012, 0.013)), (1.0, (0.006, 0.006, 0.006))])
    box = ramp(toward_key, [(0.86, (0.0, 0.0, 0.0)), (0.93, (1.1, 1.05, 1.0)), (1.0, (1.6, 1.55, 1.45))])
    add = nt.nodes.new("ShaderNodeMixRGB")
    add.blend_type = "ADD"
    add.inputs["Fac"].default_value = 1.0
    nt.links.new(sky, add.inputs["Color1"])
    nt.links.new(box, add.inputs["Color2"])
    nt.links.new(add.outputs[0], bg.inputs["Color"])
    return w


def camera(scene, cx, cy, width_units):
    cam = scene.camera
    if cam is None:
        d = bpy.data.cameras.new("camera")
        d.type = "ORTHO"
        d.clip_start = 1.0
        d.clip_end = 5000.0
        cam = bpy.data.objects.new("camera", d)
        scene.collection.objects.link(cam)
        scene.camera = cam
    cam.data.ortho_scale = width_units
    cam.location = (cx, -cy, 2000.0)
    cam.rotation_euler = (0, 0, 0)
    return cam
