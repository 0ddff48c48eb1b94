"""Where every sprite of the four sheets lives and how the draw section puts it on screen.

One table for the whole art: the generator renders each sprite for its row, assembles the sheets from
these rectangles and composes the previews the way the pedal's code draws them. Positions are in layout
units (512 x 768, y down); sheet rectangles are in sheet pixels (two per layout unit). A sprite is drawn
centred on its point at half its pixel size, turned by its angle (degrees, clockwise, 0 = straight up).
Plain Python: no Blender needed, so the compositor and any checker can import it.
"""

PLATE = "TOLVANEK Plate.png"
PARTS = "TOLVANEK Parts.png"
BACK = "TOLVANEK Back.png"
BACK_PARTS = "TOLVANEK Back Parts.png"

SHEET_SIZES = {
    PLATE: (1024, 1536, "RGB"),
    PARTS: (600, 728, "RGBA"),
    BACK: (1024, 1536, "RGB"),
    BACK_PARTS: (440, 128, "RGBA"),
}

# Blend modes of the draw code: copy weighted by source alpha, multiply (white keeps the plate), add (black
# keeps the plate).
COPY, MULTIPLY, ADD = "copy", "multiply", "add"


class Sprite:
    def __init__(self, name, sheet, rect, centre, blend=COPY, drawn=None, rotates=False, angle=0.0):
        self.name = name
        self.sheet = sheet
        self.rect = rect            # x, y, w, h in sheet pixels
        self.centre = centre        # layout point the sprite is centred on (at the preview's default state)
        self.blend = blend
        self.drawn = drawn or (rect[2] / 2, rect[3] / 2)  # drawn size in layout units
        self.rotates = rotates      # turned about its centre by the code: needs transparent corners
        self.angle = angle          # angle at the controls' default positions (for the previews)


def _knob(name, x, size, centre, angle):
    return [
        Sprite(name + " shading", PARTS, (x, 400, size, size), centre, MULTIPLY, rotates=True, angle=angle),
        Sprite(name + " top", PARTS, (x, 200, size, size), centre, ADD, rotates=True, angle=angle),
    ]


# Face parts, in the order the draw code puts them on the plate. Angles and positions are those of the
# default control settings: pitch 0, STEP, TUNE, octave 0, PLAY, engaged, low cut 20 Hz, high cut 20 kHz.
FACE = (
    _knob("pitch knob", 0, 172, (254.5, 311), 0.0)
    + [Sprite("slide", PARTS, (520, 0, 62, 48), (242.5, 397))]
    + [Sprite("tune/oct lever up", PARTS, (256, 0, 128, 128), (159.5, 483.5)),
       Sprite("play/mix lever up", PARTS, (256, 600, 128, 128), (354.5, 483.5))]
    + _knob("octave knob", 172, 116, (254.5, 481), 0.0)
    + _knob("low cut knob", 288, 82, (156, 609), -140.0)
    + _knob("high cut knob", 370, 82, (357.5, 609), 140.0)
    + [Sprite("footswitch lit", PARTS, (0, 0, 200, 200), (255.5, 618))]
)

# Face parts not shown at the default settings (other switch states, the held footswitch).
FACE_OTHER = [
    Sprite("tune/oct lever down", PARTS, (384, 0, 128, 128), (159.5, 483.5)),
    Sprite("play/mix lever down", PARTS, (384, 600, 128, 128), (354.5, 483.5)),
    Sprite("cap pressed engaged", PARTS, (460, 200, 84, 84), (255.5, 619), drawn=(37.8, 37.8)),
    Sprite("cap pressed bypassed", PARTS, (460, 290, 84, 84), (255.5, 619), drawn=(37.8, 37.8)),
]

# Back parts at the default settings: mix 100, harmony off, voices 4, 7, 0, spread on, dry/wet 50.
BACK_SET = [
    Sprite("mix trimmer", BACK_PARTS, (0, 0, 116, 116), (254.62, 328.385), rotates=True, angle=135.0),
    Sprite("v1 trimmer", BACK_PARTS, (128, 0, 52, 52), (165.775, 478.78), rotates=True, angle=45.0),
    Sprite("v2 trimmer", BACK_PARTS, (188, 0, 52, 52), (226.915, 478.68), rotates=True, angle=78.75),
    Sprite("v3 trimmer", BACK_PARTS, (248, 0, 52, 52), (286.69, 478.9), rotates=True, angle=0.0),
    Sprite("dry/wet trimmer", BACK_PARTS, (308, 0, 52, 52), (346.55, 479.585), rotates=True, angle=0.0),
    Sprite("harmony lever", BACK_PARTS, (376, 0, 47, 50), (247.98, 404.645)),
    Sprite("spread lever", BACK_PARTS, (376, 64, 55, 39), (325.365, 584.84)),
]

# The other ends of the two slide switches.
HARMONY_ON = (263.435, 404.645)
SPREAD_OFF = (319.055, 584.84)


def by_name(name):
    for s in FACE + FACE_OTHER + BACK_SET:
        if s.name == name:
            return s
    raise KeyError(name)
