#!/usr/bin/env python3
"""Makes the program's two sounds, resources/sounds/success.wav and error.wav.

Both are synthesised here from sine partials with soft envelopes, so the files are ours and
can be made again at any time: python3 scripts/make-sounds.py
"""
import math
import os
import struct
import wave

RATE = 44100


def envelope(t, attack, decay):
    """A quick linear attack, then an exponential fade."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def bell(freq, start, length, gain, decay, partials=((1, 1.0), (2, 0.35), (3, 0.12))):
    """A soft bell-like note: a few harmonics under one envelope."""
    def sample(t):
        t -= start
        if t < 0 or t > length:
            return 0.0
        tone = sum(a * math.sin(2 * math.pi * freq * k * t) for k, a in partials)
        return gain * envelope(t, 0.006, decay) * tone
    return sample


def buzz(freq, start, length, gain):
    """A dull square-ish tone with rounded edges, for the error note."""
    def sample(t):
        t -= start
        if t < 0 or t > length:
            return 0.0
        tone = sum(math.sin(2 * math.pi * freq * k * t) / k for k in (1, 3, 5, 7))
        fade = min(1.0, t / 0.01, (length - t) / 0.03)
        return gain * fade * tone
    return sample


def render(path, voices, seconds):
    frames = bytearray()
    count = int(RATE * seconds)
    for i in range(count):
        t = i / RATE
        value = sum(v(t) for v in voices)
        value = max(-1.0, min(1.0, value))
        frames += struct.pack("<h", int(value * 32000))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    # Success: two rising notes, a major third apart (E6, then G#6).
    render(os.path.join(folder, "success.wav"),
           [bell(1318.5, 0.0, 0.6, 0.32, 0.12), bell(1661.2, 0.09, 0.6, 0.32, 0.18)], 0.65)
    # Error: two short low notes falling a semitone, firm but not harsh.
    render(os.path.join(folder, "error.wav"),
           [buzz(233.1, 0.0, 0.14, 0.22), buzz(220.0, 0.18, 0.22, 0.22)], 0.45)


if __name__ == "__main__":
    main()
