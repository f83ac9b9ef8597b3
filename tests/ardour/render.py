#!/usr/bin/env python3
"""The Ardour stage's render rows, around Ardour's own programs.

  render.py session <session dir>
      Writes the click (two mono float WAV files, one a channel) into the session's audio
      folder, and into the saved session, as Ardour writes them: the sources, one region on each
      track's playlist and the session range. Then two snapshots beside it, each with one track
      muted: <name>-plugin (only the track with the plug-in sounds) and <name>-plain.
  render.py compare <plain.wav> <plugin.wav> <rate> <shift>
      Finds the click in both renders: the plain track's must sit where the region puts it, the
      plug-in track's exactly <shift> samples earlier, with the same samples around it.

Ardour 7 writes positions in superclock ticks (282240000 a second) with the prefix "a".
"""

import re
import struct
import sys
from pathlib import Path

SUPERCLOCK = 282240000
# The region, the session range and the click, in seconds and samples.
LENGTH_SECONDS = 3
# Further in than the longest latency of any row (1 s), so the earlier click stays in the range.
CLICK_SECONDS, CLICK_OFFSET = 1.5, 7
# A window of this many samples each side of the click must match sample for sample.
WINDOW = 512


def click_at(rate):
    return int(CLICK_SECONDS * rate) + CLICK_OFFSET


def click_shape(channel):
    """Forty-eight samples no two alike, different in each channel, exact in a float."""
    return [0.5] + [((i * (37 + 4 * channel)) % 97 - 48) / 128.0 for i in range(1, 48)]


def superclock(samples, rate):
    ticks = samples * SUPERCLOCK
    assert ticks % rate == 0, "no whole superclock position"
    return "a%d" % (ticks // rate)


def write_float_wav(path, rate, samples):
    data = struct.pack("<%df" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    fact = struct.pack("<I", len(samples))
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
            + b"data" + struct.pack("<I", len(data)) + data)
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_float_wav(path):
    """(rate, channels, frames as tuples) of a 32-bit float WAV file; raises on anything else."""
    raw = Path(path).read_bytes()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError("%s: not a WAV file" % path)
    position, fmt, data = 12, None, None
    while position + 8 <= len(raw):
        chunk, size = raw[position:position + 4], struct.unpack("<I", raw[position + 4:position + 8])[0]
        body = raw[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            data = body
            if len(body) != size:
                raise ValueError("%s: the data chunk is cut short" % path)
        position += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError("%s: no fmt or data chunk" % path)
    tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag != 3 or bits != 32:
        raise ValueError("%s: not 32-bit float (format %d, %d bits)" % (path, tag, bits))
    values = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])
    frames = [tuple(values[i:i + channels]) for i in range(0, len(values) - channels + 1, channels)]
    return rate, channels, frames


def make_session(folder):
    folder = Path(folder)
    name = folder.name
    path = folder / (name + ".ardour")
    text = path.read_text()
    rate = int(re.search(r'<Session [^>]*sample-rate="(\d+)"', text).group(1))
    counter = int(re.search(r'<Session [^>]*id-counter="(\d+)"', text).group(1))
    frames = LENGTH_SECONDS * rate
    audio = folder / "interchange" / name / "audiofiles"

    ids = iter(range(counter + 1, counter + 100))
    sources = []
    for channel in range(2):
        samples = [0.0] * frames
        for i, value in enumerate(click_shape(channel)):
            samples[click_at(rate) + i] = value
        file_name = "click-%d.wav" % channel
        write_float_wav(audio / file_name, rate, samples)
        sources.append((next(ids), file_name))

    source_xml = "".join(
        '\n    <Source name="%s" type="audio" flags="" id="%d" captured-for="" origin="" gain="1" channel="0"/>'
        % (file_name, source_id) for source_id, file_name in sources)
    length = "%s@a0" % superclock(frames, rate)

    def region(region_id):
        channels = "".join(' source-%d="%d" master-source-%d="%d"' % (c, s[0], c, s[0]) for c, s in enumerate(sources))
        return ('<Region name="click" muted="0" opaque="1" locked="0" video-locked="0" automatic="0" whole-file="0"'
                ' import="0" external="0" sync-marked="0" left-of-split="0" right-of-split="0" hidden="0"'
                ' position-locked="0" valid-transients="0" start="a0" length="%s" position="a0"'
                ' sync-position="a0" stretch="1" shift="1"'
                ' layering-index="0" envelope-active="0" default-fade-in="0" default-fade-out="0"'
                ' fade-in-active="0" fade-out-active="0" scale-amplitude="1" id="%d" type="audio"'
                ' first-edit="nothing"%s channels="2"/>' % (length, region_id, channels))

    text = text.replace("<Sources/>", "<Sources>%s\n  </Sources>" % source_xml, 1)
    text = text.replace("<Regions/>", "<Regions>\n    %s\n  </Regions>" % region(next(ids)).replace(
        'whole-file="0"', 'whole-file="1"'), 1)
    text = text.replace("<Locations/>", '<Locations>\n    <Location id="%d" name="session" start="a0" end="%s"'
                        ' flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>\n  </Locations>'
                        % (next(ids), superclock(frames, rate)), 1)
    for track in ("Plugin", "Plain"):
        text, count = re.subn(r'(<Playlist [^>]*name="%s" [^>]*)/>' % track,
                              lambda m: "%s>\n      %s\n    </Playlist>" % (m.group(1), region(next(ids))), text)
        if count != 1:
            raise ValueError("%s: no single empty playlist for the track %s" % (path, track))
    text = re.sub(r'(<Session [^>]*id-counter=")\d+', lambda m: "%s%d" % (m.group(1), counter + 100), text, 1)
    path.write_text(text)

    # The snapshots differ from the session only in the mute of the other track.
    for sounding, muted in (("plugin", "Plain"), ("plain", "Plugin")):
        route = re.search(r'<Route [^>]*name="%s".*?</Route>' % muted, text, re.S)
        mute = re.compile(r'(<Controllable name="mute" [^>]*value=")0"')
        if route is None or len(mute.findall(route.group(0))) != 1:
            raise ValueError("%s: no single mute control on the track %s" % (path, muted))
        snapshot = text[:route.start()] + mute.sub(r'\g<1>1"', route.group(0)) + text[route.end():]
        (folder / ("%s-%s.ardour" % (name, sounding))).write_text(snapshot)
    print("session %s: %d Hz, the click at sample %d of a %d-sample region on both tracks"
          % (name, rate, click_at(rate), frames))


def first_sound(frames):
    return next((i for i, frame in enumerate(frames) if any(frame)), None)


def compare(plain_path, plugin_path, rate, shift):
    failures = []
    renders = []
    for label, path in (("plain", plain_path), ("plug-in", plugin_path)):
        try:
            file_rate, channels, frames = read_float_wav(path)
        except (OSError, ValueError, struct.error) as error:
            print("FAIL the %s render cannot be read: %s" % (label, error))
            return 1
        if file_rate != rate or channels != 2:
            failures.append("%s render: %d Hz, %d channels; expected %d Hz, 2" % (label, file_rate, channels, rate))
        renders.append(frames)
    plain, plugged = renders
    where = [first_sound(frames) for frames in renders]
    print("click: plain track at %s, plug-in track at %s (%d frames each: %d, %d); expected the plain one at %d, "
          "the plug-in one %d earlier" % (where[0], where[1], LENGTH_SECONDS * rate, len(plain), len(plugged),
                                          click_at(rate), shift))
    if None in where:
        failures.append("a render holds no sound at all")
    else:
        if where[0] != click_at(rate):
            failures.append("the plain track's click is at %d, not %d" % (where[0], click_at(rate)))
        if where[0] - where[1] != shift:
            failures.append("the plug-in track's click is %d samples earlier, not %d" % (where[0] - where[1], shift))
        # The same samples around the click, and nothing but silence anywhere else in either file.
        lo, hi = where[0] - WINDOW, where[0] + WINDOW
        theirs = plugged[lo - (where[0] - where[1]):hi - (where[0] - where[1])]
        if where[1] - WINDOW < 0 or theirs != plain[lo:hi]:
            mismatch = next((i for i, (a, b) in enumerate(zip(plain[lo:hi], theirs)) if a != b), None)
            failures.append("the %d samples around the click differ%s" % (2 * WINDOW, "" if mismatch is None else
                            " first at offset %d: plain %r, plug-in %r" % (mismatch - WINDOW, plain[lo + mismatch],
                                                                           theirs[mismatch])))
        else:
            print("the %d frames around the click are bit-identical, both channels" % (2 * WINDOW))
        for label, frames, at in (("plain", plain, where[0]), ("plug-in", plugged, where[1])):
            stray = [i for i, frame in enumerate(frames) if any(frame) and not at <= i < at + WINDOW]
            if stray:
                failures.append("the %s render has sound away from its click, first at %d" % (label, stray[0]))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


def main(args):
    if len(args) == 2 and args[0] == "session":
        make_session(args[1])
        return 0
    if len(args) == 5 and args[0] == "compare":
        return compare(args[1], args[2], int(args[3]), int(args[4]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
