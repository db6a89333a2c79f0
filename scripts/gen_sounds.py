#!/usr/bin/env python3
"""Generates the game's sounds in assets/sounds/: the interface sounds, the world's one-shot and looping
effects (weapons, explosions, water, goblins, mechanisms) and the music loop.

Everything is synthesised here from sine, saw and noise voices with envelopes and simple filters, so the
sounds are our own. Clips are 22.05 kHz mono, 16-bit WAV; the music is encoded to Ogg Vorbis with oggenc
(Debian's vorbis-tools, installed by scripts/setup) to keep the repository small.

    python3 scripts/gen_sounds.py            # write every clip
    python3 scripts/gen_sounds.py --check    # print level, length and spectrum figures of every clip

The random voices are seeded, so a run writes the same files again.
"""
import array
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
TAU = 2 * math.pi
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")


# ---- buffers and output ----------------------------------------------------------------------------

def zeros(seconds):
    return array.array("f", bytes(4 * int(seconds * RATE)))


def add_into(out, part, at=0.0, gain=1.0, wrap=False):
    """Mixes `part` into `out` from `at` seconds; with `wrap` what runs past the end comes in at the start."""
    s = int(at * RATE)
    n = len(out)
    for i, v in enumerate(part):
        j = s + i
        if j >= n:
            if not wrap:
                break
            j %= n
        out[j] += v * gain


def to_pcm(samples, peak):
    """Scales to the given peak (of full scale) and quantises with a little dither."""
    top = max(1e-9, max(abs(v) for v in samples))
    k = peak * 32767 / top
    rnd = random.Random(99)
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * k + rnd.uniform(-0.5, 0.5))))))
                    for v in samples)


def write_wav(path, samples, peak):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(to_pcm(samples, peak))


def write_ogg(path, samples, peak, quality=3):
    if not shutil.which("oggenc"):
        sys.exit("oggenc is missing: run scripts/setup (it installs vorbis-tools)")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "music.wav")
        write_wav(wav, samples, peak)
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", "4242", "-o", path, wav], check=True)


# ---- voices ----------------------------------------------------------------------------------------

def note_hz(n):
    return 440.0 * 2 ** ((n - 69) / 12)


def adsr(n, attack, decay, sustain, release):
    """Envelope of n samples: rise, fall to the sustain level, hold, and a release at the end."""
    a, d, r = int(attack * RATE) or 1, int(decay * RATE) or 1, int(release * RATE) or 1
    out = array.array("f", bytes(4 * n))
    for i in range(n):
        if i < a:
            e = i / a
        elif i < a + d:
            e = 1 - (1 - sustain) * (i - a) / d
        else:
            e = sustain
        if i > n - r:
            e *= max(0.0, (n - i) / r)
        out[i] = e
    return out


def osc(hz, seconds, harmonics=(1.0,), env=None, detune=0.0, phase=0.0, vibrato=(0.0, 0.0)):
    """Additive voice: harmonics are amplitudes of 1×, 2×, 3× … the base; `env` shapes it."""
    n = int(seconds * RATE)
    out = array.array("f", bytes(4 * n))
    vib_hz, vib_depth = vibrato
    partials = [(k + 1, a) for k, a in enumerate(harmonics) if a and (k + 1) * hz < RATE / 2.2]
    for i in range(n):
        t = i / RATE
        f_phase = TAU * hz * (1 + detune) * t + phase
        if vib_depth:
            f_phase += vib_depth * math.sin(TAU * vib_hz * t)
        v = 0.0
        for k, a in partials:
            v += a * math.sin(k * f_phase)
        out[i] = v * (env[i] if env is not None else 1.0)
    return out


def sweep(f0, f1, seconds, harmonics=(1.0,), curve=1.0):
    """A voice whose pitch glides from f0 to f1 (exponentially when both are above 0)."""
    n = int(seconds * RATE)
    out = array.array("f", bytes(4 * n))
    ph = 0.0
    for i in range(n):
        x = (i / n) ** curve
        f = f0 * (f1 / f0) ** x
        ph += TAU * f / RATE
        v = 0.0
        for k, a in enumerate(harmonics):
            if (k + 1) * f < RATE / 2.2:
                v += a * math.sin((k + 1) * ph)
        out[i] = v
    return out


def noise(seconds, seed):
    rnd = random.Random(seed)
    return array.array("f", (rnd.uniform(-1, 1) for _ in range(int(seconds * RATE))))


def saw(hz_of_t, seconds):
    """A band-limited-enough sawtooth (12 partials) whose pitch follows hz_of_t(t)."""
    n = int(seconds * RATE)
    out = array.array("f", bytes(4 * n))
    ph = 0.0
    for i in range(n):
        f = hz_of_t(i / RATE)
        ph += TAU * f / RATE
        v = 0.0
        for k in range(1, 13):
            if k * f > RATE / 2.2:
                break
            v += math.sin(k * ph) / k
        out[i] = v * 0.6
    return out


def lowpass(x, cutoff):
    """One-pole low-pass; `cutoff` is a number (Hz) or a function of the sample index."""
    y, out = 0.0, array.array("f", bytes(4 * len(x)))
    fixed = not callable(cutoff)
    a = 1 - math.exp(-TAU * cutoff / RATE) if fixed else 0
    for i, v in enumerate(x):
        if not fixed:
            a = 1 - math.exp(-TAU * cutoff(i) / RATE)
        y += a * (v - y)
        out[i] = y
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return array.array("f", (v - l for v, l in zip(x, low)))


def bandpass(x, hz, q):
    """Resonant band-pass (biquad, constant peak gain); `hz` a number or a function of the index."""
    out = array.array("f", bytes(4 * len(x)))
    x1 = x2 = y1 = y2 = 0.0
    fixed = not callable(hz)
    coef = None
    for i, v in enumerate(x):
        if coef is None or not fixed:
            w = TAU * (hz if fixed else hz(i)) / RATE
            alpha = math.sin(w) / (2 * q)
            a0 = 1 + alpha
            coef = (alpha / a0, -alpha / a0, -2 * math.cos(w) / a0, (1 - alpha) / a0)
        b0, b2, a1, a2 = coef
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out[i] = y
    return out


def shape(x, fn):
    """Multiplies by an envelope given as a function of time in seconds."""
    return array.array("f", (v * fn(i / RATE) for i, v in enumerate(x)))


def decay(t, attack, tau):
    return (min(1.0, t / attack) if attack > 0 else 1.0) * math.exp(-t / tau)


def mix(*parts):
    """Sums (gain, samples[, at seconds]) parts into one buffer as long as the longest."""
    n = max(int(p[2] * RATE if len(p) > 2 else 0) + len(p[1]) for p in parts)
    out = array.array("f", bytes(4 * n))
    for p in parts:
        add_into(out, p[1], p[2] if len(p) > 2 else 0.0, p[0])
    return out


def saturate(x, drive):
    k = math.tanh(drive)
    return array.array("f", (math.tanh(drive * v) / k for v in x))


def seamless(x, fade_seconds):
    """Makes a loop: the last `fade_seconds` are blended into the start and dropped from the end."""
    f = int(fade_seconds * RATE)
    body = array.array("f", x[: len(x) - f])
    for i in range(f):
        w = i / f
        body[i] = body[i] * w + x[len(x) - f + i] * (1 - w)
    return body


def tail_fade(x, seconds):
    """A short fade at the end so a clip never stops on a step."""
    n = int(seconds * RATE)
    for i in range(n):
        x[len(x) - n + i] *= 1 - i / n
    return x


def head_fade(x, seconds=0.002):
    n = max(1, int(seconds * RATE))
    for i in range(n):
        x[i] *= i / n
    return x


# ---- interface sounds ------------------------------------------------------------------------------

def click():
    # A short, bright tick: a damped 2.4 kHz partial over a tiny noise transient.
    body = shape(osc(2400, 0.045, (1.0, 0.25, 0.1)), lambda t: decay(t, 0.0008, 0.007))
    tick = shape(highpass(noise(0.01, 11), 3000), lambda t: decay(t, 0.0002, 0.0015))
    return tail_fade(mix((1.0, body), (0.5, tick)), 0.005)


def create():
    # The block snaps into place: a wooden knock, then a bright two-note rise.
    knock = shape(bandpass(noise(0.09, 1), 900, 4), lambda t: decay(t, 0.0005, 0.015))
    thump = shape(sweep(220, 140, 0.09, (1.0, 0.3)), lambda t: decay(t, 0.001, 0.025))
    n1 = shape(osc(note_hz(79), 0.16, (1.0, 0.35, 0.12)), lambda t: decay(t, 0.002, 0.05))
    n2 = shape(osc(note_hz(86), 0.22, (1.0, 0.35, 0.12)), lambda t: decay(t, 0.002, 0.07))
    return tail_fade(mix((1.2, knock), (0.8, thump), (0.35, n1, 0.025), (0.3, n2, 0.075)), 0.02)


def delete():
    # Blocks crumble away: a falling crunch of filtered noise and a dropping tone.
    rnd = random.Random(2)
    grains = zeros(0.34)
    for k in range(9):  # a few separate crackles
        g = shape(bandpass(noise(0.05, 20 + k), rnd.uniform(700, 2200), 3), lambda t: decay(t, 0.0005, 0.012))
        add_into(grains, g, k * 0.03 + rnd.uniform(0, 0.01), 1 - k / 12)
    fall = shape(sweep(380, 110, 0.3, (1.0, 0.4, 0.15)), lambda t: decay(t, 0.002, 0.1))
    return tail_fade(mix((0.9, grains), (0.45, fall)), 0.03)


def allert():
    # "Not allowed": two falling notes, a fourth apart, a little buzzy so they stand out.
    a = shape(osc(note_hz(76), 0.2, (1.0, 0.4, 0.3, 0.15)), lambda t: decay(t, 0.004, 0.09))
    b = shape(osc(note_hz(71), 0.34, (1.0, 0.4, 0.3, 0.15)), lambda t: decay(t, 0.004, 0.13))
    return tail_fade(mix((0.6, a), (0.6, b, 0.17)), 0.03)


# ---- world effects ---------------------------------------------------------------------------------

def boom(seconds, seed, low_hz, tau):
    """A rumbling low noise burst: the body of shots and explosions."""
    rumble = lowpass(lowpass(noise(seconds, seed), low_hz), low_hz * 1.5)
    return shape(rumble, lambda t: decay(t, 0.004, tau))


def cannon_shot():
    crack = shape(highpass(noise(0.12, 31), 1500), lambda t: decay(t, 0.0005, 0.02))
    body = boom(1.2, 32, 380, 0.22)
    thump = shape(sweep(110, 45, 0.35, (1.0, 0.5)), lambda t: decay(t, 0.002, 0.09))
    return tail_fade(mix((0.7, crack), (5.0, body), (0.8, thump)), 0.1)


def rocket_launch():
    # Ignition pop, then a hissing roar that rises in pitch and fades as the rocket leaves.
    pop = shape(lowpass(noise(0.1, 41), 800), lambda t: decay(t, 0.001, 0.03))
    n = noise(1.5, 42)
    roar = bandpass(n, lambda i: 500 + 1400 * (i / len(n)) ** 0.7, 0.8)
    roar = shape(roar, lambda t: min(1.0, t / 0.05) * math.exp(-max(0.0, t - 0.3) / 0.45))
    whistle = shape(sweep(600, 1500, 1.5, (1.0,)), lambda t: 0.15 * min(1.0, t / 0.2) * math.exp(-t / 0.6))
    return tail_fade(mix((1.5, pop), (1.0, roar), (0.25, whistle)), 0.15)


def explosion():
    crack = shape(highpass(noise(0.2, 51), 1200), lambda t: decay(t, 0.0005, 0.04))
    body = boom(2.2, 52, 250, 0.45)
    low = shape(sweep(70, 30, 1.2, (1.0, 0.4)), lambda t: decay(t, 0.003, 0.3))
    # Debris rattling down after the blast.
    rnd = random.Random(53)
    debris = zeros(2.2)
    for k in range(26):
        at = 0.15 + rnd.random() ** 1.5 * 1.6
        g = shape(bandpass(noise(0.04, 60 + k), rnd.uniform(1500, 4000), 5), lambda t: decay(t, 0.0003, 0.008))
        add_into(debris, g, at, 0.5 * (1 - at / 2.0))
    return tail_fade(mix((0.6, crack), (7.0, body), (0.9, low), (0.5, debris)), 0.3)


def fire_loop():
    # Crackling flames: a soft low roar with random pops, made seamless for looping.
    base = shape(bandpass(noise(2.3, 71), 500, 0.7), lambda t: 0.8 + 0.2 * math.sin(TAU * 1.3 * t))
    rnd = random.Random(72)
    pops = zeros(2.3)
    for k in range(40):
        g = shape(highpass(noise(0.02, 80 + k), 1800), lambda t: decay(t, 0.0002, 0.004))
        add_into(pops, g, rnd.uniform(0, 2.25), rnd.uniform(0.3, 1.0))
    return seamless(mix((1.0, base), (0.6, pops)), 0.3)


def beam_hum():
    # A steady electric hum: partials at whole cycles per loop (so it loops cleanly), a slow beat.
    seconds = 2.0
    n = int(seconds * RATE)
    out = array.array("f", bytes(4 * n))
    parts = [(110, 1.0), (220, 0.5), (330, 0.35), (440, 0.15), (111.5, 0.6), (660, 0.1)]
    for i in range(n):
        t = i / RATE
        v = sum(a * math.sin(TAU * f * t) for f, a in parts)
        out[i] = v * (0.85 + 0.15 * math.sin(TAU * 3 * t))
    buzz = seamless(bandpass(noise(seconds + 0.2, 91), 1800, 2), 0.2)
    return mix((1.0, out), (0.15, buzz))


def impact():
    thud = shape(sweep(160, 70, 0.35, (1.0, 0.4, 0.2)), lambda t: decay(t, 0.001, 0.06))
    knock = shape(bandpass(noise(0.35, 101), 700, 2), lambda t: decay(t, 0.0005, 0.03))
    return tail_fade(mix((1.0, thud), (1.2, knock)), 0.05)


def thruster_loop():
    # A steady jet: broadband hiss over a low rumble, with a slow flutter; seamless.
    hiss = bandpass(noise(2.3, 111), 1200, 0.5)
    rumble = lowpass(lowpass(noise(2.3, 112), 150), 200)
    body = mix((0.7, hiss), (4.0, rumble))
    return seamless(shape(body, lambda t: 0.9 + 0.1 * math.sin(TAU * 7 * t)), 0.3)


def splash():
    # The hit of the water, then bubbling droplets that rise in pitch.
    hit = shape(bandpass(noise(1.2, 121), lambda i: 1500 - 900 * min(1.0, i / (0.5 * RATE)), 0.8),
                lambda t: decay(t, 0.003, 0.18))
    rnd = random.Random(122)
    drops = zeros(1.2)
    for k in range(18):
        f0 = rnd.uniform(600, 1400)
        d = shape(sweep(f0, f0 * 1.8, 0.05), lambda t: decay(t, 0.001, 0.015))
        at = 0.08 + rnd.random() ** 1.3 * 0.9  # thicker at first, thinning out
        add_into(drops, d, at, 0.2 * rnd.uniform(0.5, 1) * (1 - at / 1.2))
    return tail_fade(mix((1.0, hit), (1.0, drops)), 0.1)


def formant_voice(pitch, seconds, vowels, growl, seed):
    """A rough voice: a sawtooth with a pitch curve through two gliding formant filters."""
    src = saw(pitch, seconds)
    n = len(src)
    rnd = random.Random(seed)
    jitter = lowpass(array.array("f", (rnd.uniform(-1, 1) for _ in range(n))), 40)
    src = array.array("f", (v * (1 + growl * j * 8) for v, j in zip(src, jitter)))

    def formant(k):
        return lambda i: vowels[0][k] + (vowels[1][k] - vowels[0][k]) * i / n

    return mix((1.0, bandpass(src, formant(0), 5)), (0.6, bandpass(src, formant(1), 7)))


def goblin_shout():
    # A short snarling war cry: the pitch jumps up, holds with a wobble, then drops; "ah" to "oh".
    def pitch(t):
        return 260 + 120 * math.sin(math.pi * min(1.0, t / 0.6)) + 18 * math.sin(TAU * 9 * t)
    v = formant_voice(pitch, 0.7, ((750, 1250), (500, 900)), 0.5, 131)
    return tail_fade(head_fade(shape(v, lambda t: min(1.0, t / 0.03) * (1 - t / 0.75))), 0.05)


def goblin_death():
    # A falling, fading groan that breaks up at its end.
    def pitch(t):
        return 320 * (0.45 ** t) + 12 * math.sin(TAU * 6 * t)
    v = formant_voice(pitch, 1.0, ((700, 1150), (400, 800)), 0.9, 141)
    return tail_fade(head_fade(shape(v, lambda t: min(1.0, t / 0.02) * math.exp(-t / 0.4))), 0.1)


def bow_shot():
    # The string's twang and the arrow's swish.
    twang = shape(osc(180, 0.5, (1.0, 0.6, 0.4, 0.25, 0.1), vibrato=(25, 0.3)), lambda t: decay(t, 0.001, 0.08))
    swish = shape(bandpass(noise(0.3, 151), lambda i: 3500 - 2000 * i / (0.3 * RATE), 1.5),
                  lambda t: math.sin(math.pi * min(1.0, t / 0.3)) ** 2)
    return tail_fade(mix((0.8, twang), (0.6, swish, 0.02)), 0.05)


def hitch_clunk():
    # Two pieces of metal locking together: a hard knock and a short metallic ring.
    knock = shape(lowpass(noise(0.08, 161), 1500), lambda t: decay(t, 0.0003, 0.012))
    ring = shape(osc(620, 0.35, (1.0, 0.0, 0.5, 0.0, 0.3), detune=0.0), lambda t: decay(t, 0.001, 0.06))
    ring2 = shape(osc(1470, 0.25), lambda t: decay(t, 0.001, 0.04))
    latch = shape(bandpass(noise(0.05, 162), 2500, 4), lambda t: decay(t, 0.0003, 0.006))
    return tail_fade(mix((1.5, knock), (0.4, ring), (0.2, ring2), (0.7, latch, 0.045)), 0.03)


def lamp_switch():
    # A small plastic click: two quick ticks, down and up.
    def tick(hz, seed):
        return shape(mix((1.0, bandpass(noise(0.02, seed), hz, 3)), (0.3, osc(hz * 1.5, 0.02))),
                     lambda t: decay(t, 0.0002, 0.0025))
    return tail_fade(mix((1.0, tick(3200, 171)), (0.6, tick(2300, 172), 0.018)), 0.005)


# ---- music -----------------------------------------------------------------------------------------

BPM = 84
BEAT = 60 / BPM
BAR = 4 * BEAT

# Chords as MIDI notes (root first). Four sections of eight bars: a theme, a lift, the theme again with a
# new ending, and a quiet bridge that leads back to the start.
C, Am, F, G, Em, Dm, E7, Fmaj7, Am7 = ((48, 52, 55), (45, 48, 52), (41, 45, 48), (43, 47, 50),
                                       (40, 43, 47), (38, 41, 45), (40, 44, 47), (41, 45, 48, 52),
                                       (45, 48, 52, 55))
SECTIONS = [
    ("theme", [C, Am, F, G, C, Am, Dm, G]),
    ("lift", [F, G, Em, Am, Dm, G, C, E7]),
    ("theme2", [C, Am, F, G, Am7, Fmaj7, Dm, G]),
    ("bridge", [Am, Em, F, C, Dm, Em, F, G]),
]


SCALE = [57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83]


def ornament(notes, rnd):
    """The theme coming back: where a note is held two beats or more, a passing scale step leads on."""
    out = []
    for k, (beat, n, length, vel) in enumerate(notes):
        nxt_beat, nxt = (notes[k + 1][0], notes[k + 1][1]) if k + 1 < len(notes) else (beat + length, n)
        gap = nxt_beat - beat
        if gap >= 2 and n in SCALE and rnd.random() < 0.8:
            i = SCALE.index(n)
            step = SCALE[min(i + 1, len(SCALE) - 1)] if nxt >= n else SCALE[max(i - 1, 0)]
            out += [(beat, n, gap - 0.5, vel), (beat + gap - 0.5, step, 0.5, vel * 0.7)]
        else:
            out.append((beat, n, length, vel))
    return out


def melody_for(section, chords, rnd, theme=None):
    """A melody of (beat offset, MIDI note, length in beats, velocity) for one section.

    Phrases of two bars: a motif on the chord tones answered by a varied copy. The second theme plays
    the first one's opening four bars again, ornamented, then a new ending over its new chords; the
    bridge holds long notes only."""
    scale = [p for p in SCALE if 60 <= p <= 81]
    motif = [(0, 2, 1.0), (1, 1, 0.8), (1.5, 0.5, 0.7), (2, 2, 0.9)]  # (beat, length, velocity)
    notes = []
    if section == "theme2" and theme:
        notes = ornament([n for n in theme if n[0] < 16], rnd)
    for bar, chord in enumerate(chords):
        if section == "theme2" and theme and bar < 4:
            continue
        tones = sorted({n % 12 for n in chord})
        in_chord = [p for p in range(60, 82) if p % 12 in tones]
        # Passing notes from the scale, but none a semitone from a chord tone outside it (G over E7).
        outside = [t for t in tones if t not in {p % 12 for p in scale}]
        passing = sorted(set(in_chord) | {p for p in scale if all((p - t) % 12 not in (1, 11) for t in outside)})
        base = bar * 4
        if section == "bridge":
            if bar % 2 == 0:
                notes.append((base, rnd.choice(in_chord[2:6]), 6.0, 0.6))
            continue
        rhythm = motif if bar % 2 == 0 else [(0, 1, 0.9), (1, 1, 0.7), (2, 1.5, 0.8), (3.5, 0.5, 0.6)]
        if section == "lift":
            rhythm = [(0, 0.5, 0.8), (0.5, 0.5, 0.6), (1, 1, 0.8), (2, 0.5, 0.7), (2.5, 1.5, 0.9)]
        if section == "theme2" and bar == 7:  # the last bar before the bridge settles on one long note
            rhythm = [(0, 1, 0.8), (1, 3, 0.7)]
        prev = notes[-1][1] if notes else None
        for beat, length, vel in rhythm:
            strong = beat in (0, 2)
            pool = in_chord if strong else passing
            if prev is None:
                choice = rnd.choice(in_chord[3:8])
            else:
                # Small steps, drawn towards the middle of the range so the line neither sinks nor climbs.
                near = [p for p in pool if abs(p - prev) <= (4 if strong else 2) and p != prev]
                if near:
                    choice = rnd.choices(near, [1 / (1 + abs(p - 71) / 4) for p in near])[0]
                else:
                    choice = min(in_chord, key=lambda p: abs(p - prev))
            notes.append((base + beat, choice, length, vel))
            prev = choice
    return notes


def epiano(hz, seconds, vel):
    """A soft electric-piano voice: bright at the start, mellow as it fades."""
    n = int(seconds * RATE)
    out = array.array("f", bytes(4 * n))
    rel = int(0.08 * RATE)
    for i in range(n):
        t = i / RATE
        bright = math.exp(-t / 0.15)
        v = (math.sin(TAU * hz * t) + (0.35 * bright) * math.sin(TAU * 2 * hz * t)
             + (0.12 * bright) * math.sin(TAU * 3 * hz * t) + 0.05 * bright * math.sin(TAU * 4.01 * hz * t))
        e = min(1.0, t / 0.004) * math.exp(-t / 0.9)
        if i > n - rel:
            e *= (n - i) / rel
        out[i] = v * e * vel
    return out


def pad(chord, seconds):
    """A slow, warm pad: two detuned voices per note with a slow swell."""
    env = adsr(int(seconds * RATE), 0.6, 0.8, 0.7, 0.8)
    out = zeros(seconds)
    for n in chord:
        hz = note_hz(n + 12)
        for d in (-0.003, 0.003):
            v = osc(hz, seconds, (1.0, 0.25, 0.08), env, detune=d, phase=n)
            add_into(out, v, 0, 1 / len(chord))
    return out


def bass(hz, seconds):
    env = adsr(int(seconds * RATE), 0.01, 0.3, 0.6, 0.1)
    return osc(hz, seconds, (1.0, 0.45, 0.12), env)


def kick():
    return shape(sweep(120, 48, 0.25, (1.0,)), lambda t: decay(t, 0.002, 0.07))


def shaker(seed):
    return shape(highpass(noise(0.06, seed), 5000), lambda t: decay(t, 0.002, 0.012))


def reverb(x, wet=0.22):
    """A small room: four feedback combs and an all-pass, run twice round the loop so the tail at the end
    carries over into the start."""
    n = len(x)
    out = array.array("f", bytes(4 * n))
    for delay_s, fb in ((0.0297, 0.78), (0.0371, 0.76), (0.0411, 0.74), (0.0437, 0.72)):
        d = int(delay_s * RATE)
        buf = array.array("f", bytes(4 * d))
        damp, low = 0.35, 0.0
        k = 0
        for lap in range(2):
            for i in range(n):
                y = buf[k]
                low = y * (1 - damp) + low * damp
                buf[k] = x[i] + low * fb
                k = (k + 1) % d
                if lap:
                    out[i] += y * 0.25
    d = int(0.005 * RATE)
    buf = array.array("f", bytes(4 * d))
    k = 0
    g = 0.6
    for i in range(n):
        b = buf[k]
        y = -g * out[i] + b
        buf[k] = out[i] + g * y
        k = (k + 1) % d
        out[i] = y
    return array.array("f", (dry + wet * w for dry, w in zip(x, out)))


def music():
    bars = sum(len(chords) for _, chords in SECTIONS)
    length = bars * BAR
    out = zeros(length)
    rnd = random.Random(7)
    cache = {}

    def cached(key, make):
        if key not in cache:
            cache[key] = make()
        return cache[key]

    bar = 0
    theme = None
    for section, chords in SECTIONS:
        quiet = section == "bridge"
        for k, chord in enumerate(chords):
            t0 = bar * BAR
            add_into(out, cached(("pad", chord), lambda: pad(chord, BAR + 0.8)), t0, 0.30 if quiet else 0.22,
                     wrap=True)
            root = note_hz(chord[0] - 12)
            fifth = note_hz(chord[0] - 5)
            if quiet:
                add_into(out, cached(("bass", root, 4), lambda: bass(root, BAR)), t0, 0.24, wrap=True)
            else:
                pattern = [(0, root, 1.5), (1.5, root, 0.5), (2, fifth, 1.5), (3.5, root, 0.5)]
                for beat, hz, beats in pattern:
                    add_into(out, cached(("bass", hz, beats), lambda: bass(hz, beats * BEAT)), t0 + beat * BEAT,
                             0.27, wrap=True)
            # Arpeggio of the chord in eighths (the lift and the second theme only).
            if section in ("lift", "theme2"):
                tones = [n + 24 for n in chord] + [chord[1] + 36]
                order = [0, 1, 2, 3, 2, 1, 2, 3] if section == "lift" else [0, 2, 1, 3, 0, 2, 1, 3]
                for e, idx in enumerate(order):
                    n = tones[idx % len(tones)]
                    add_into(out, cached(("arp", n), lambda: epiano(note_hz(n), 0.7, 1.0)), t0 + e * BEAT / 2,
                             0.05 if e % 2 else 0.065, wrap=True)
            # Light percussion away from the bridge: kick on 1 and 3, a shaker on the off-beats.
            if not quiet:
                for beat in (0, 2):
                    add_into(out, cached("kick", kick), t0 + beat * BEAT, 0.22, wrap=True)
                for e in range(8):
                    if e % 2:
                        add_into(out, cached(("shaker", e), lambda: shaker(200 + e)), t0 + e * BEAT / 2,
                                 0.05, wrap=True)
            bar += 1
        # The melody of the section.
        first = (bar - len(chords)) * 4
        line = melody_for(section, chords, rnd, theme)
        if section == "theme":
            theme = line
        for beat, n, beats, vel in line:
            key = ("mel", n, beats)
            voice = cached(key, lambda: epiano(note_hz(n), beats * BEAT + 0.6, 1.0))
            add_into(out, voice, (first + beat) * BEAT, 0.22 * vel, wrap=True)
    return reverb(out)


# ---- checking --------------------------------------------------------------------------------------

def read_clip(path):
    if path.endswith(".ogg"):
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "x.wav")
            subprocess.run(["oggdec", "-Q", "-o", wav, path], check=True)
            return read_clip(wav)
    with wave.open(path, "rb") as w:
        rate, ch, frames = w.getframerate(), w.getnchannels(), w.readframes(w.getnframes())
    s = array.array("h", frames)
    if ch == 2:
        s = array.array("h", ((a + b) // 2 for a, b in zip(s[0::2], s[1::2])))
    return rate, [v / 32768 for v in s]


def band_levels(x, rate):
    """Share of energy below about 250 Hz, between, and above about 2 kHz (two-pole filter splits)."""
    def energy(v):
        return sum(a * a for a in v)
    arr = array.array("f", x)
    low = lowpass(lowpass(arr, 250), 250)
    high = highpass(highpass(arr, 2000), 2000)
    total = energy(arr) or 1
    lo, hi = energy(low) / total, energy(high) / total
    return lo, max(0.0, 1 - lo - hi), hi


def check():
    print(f"{'clip':24} {'len s':>7} {'peak':>6} {'rms dB':>7} {'clipped':>7} {'dc':>7} "
          f"{'seam':>6} {'low':>5} {'mid':>5} {'high':>5}")
    for name in sorted(os.listdir(OUT)):
        if not name.endswith((".wav", ".ogg")):
            continue
        rate, x = read_clip(os.path.join(OUT, name))
        peak = max(abs(v) for v in x)
        rms = math.sqrt(sum(v * v for v in x) / len(x))
        clipped = sum(1 for v in x if abs(v) > 0.999)
        dc = sum(x) / len(x)
        # The step from the last sample to the first against the clip's largest step: a clean loop is
        # at most 1 (only loops need it).
        steepest = max(abs(b - a) for a, b in zip(x, x[1:]))
        edge = abs(x[-1] - x[0]) / (steepest or 1)
        low, mid, high = band_levels(x, rate)
        print(f"{name:24} {len(x) / rate:7.2f} {peak:6.3f} {20 * math.log10(rms + 1e-12):7.1f} {clipped:7d} "
              f"{dc:7.4f} {edge:6.3f} {low:5.2f} {mid:5.2f} {high:5.2f}")


# ---- all clips -------------------------------------------------------------------------------------

CLIPS = {
    # interface (peak as a share of full scale; the music is mixed under them)
    "click.wav": (click, 0.7),
    "create.wav": (create, 0.8),
    "delete.wav": (delete, 0.8),
    "allert.wav": (allert, 0.75),
    # world
    "cannon_shot.wav": (cannon_shot, 0.9),
    "rocket_launch.wav": (rocket_launch, 0.85),
    "explosion.wav": (explosion, 0.95),
    "fire_loop.wav": (fire_loop, 0.6),
    "beam_hum.wav": (beam_hum, 0.6),
    "impact.wav": (impact, 0.85),
    "thruster_loop.wav": (thruster_loop, 0.6),
    "splash.wav": (splash, 0.8),
    "goblin_shout.wav": (goblin_shout, 0.8),
    "goblin_death.wav": (goblin_death, 0.8),
    "bow_shot.wav": (bow_shot, 0.75),
    "hitch_clunk.wav": (hitch_clunk, 0.85),
    "lamp_switch.wav": (lamp_switch, 0.6),
}


def main():
    if "--check" in sys.argv:
        check()
        return
    os.makedirs(OUT, exist_ok=True)
    only = [a for a in sys.argv[1:] if not a.startswith("-")]
    for name, (make, peak) in CLIPS.items():
        if only and name not in only:
            continue
        write_wav(os.path.join(OUT, name), make(), peak)
    if not only or "music.ogg" in only:
        write_ogg(os.path.join(OUT, "music.ogg"), music(), 0.7)
    print("sounds written to", os.path.normpath(OUT))


if __name__ == "__main__":
    main()
