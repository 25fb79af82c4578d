#!/usr/bin/env python3
"""Writes the small seed files of the fuzz targets that take a file format made here
(tests/data/fuzz/<target>/). Run from anywhere; existing seeds are overwritten.

    python3 tests/data/fuzz/make_seeds.py [path/to/packtool]

With the pack tool, fuzz_pack_file also gets a real enciphered pack (raw mode)."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))


def put(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- GIF: a real LZW coder, so the seeds have multi-byte codes and width changes.
def lzw(indices, min_code_size):
    clear = 1 << min_code_size
    table = {(i,): i for i in range(clear)}
    next_code = clear + 2
    bits, nbits, out = 0, 0, bytearray()

    def emit(code):
        nonlocal bits, nbits
        width = max(min_code_size + 1, min(12, (next_code - 1).bit_length()))
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    w = ()
    for k in indices:
        if w + (k,) in table:
            w = w + (k,)
            continue
        emit(table[w])
        if next_code < 4096:
            table[w + (k,)] = next_code
            next_code += 1
        w = (k,)
    if w:
        emit(table[w])
    emit(clear + 1)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b"\0")


def gif(width, height, palette, frames, loop=False, comment=None):
    bits = max(1, (len(palette) - 1).bit_length())
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0))
    for i in range(1 << bits):
        out += bytes(palette[i] if i < len(palette) else (0, 0, 0))
    if loop:
        out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    if comment:
        out += b"\x21\xfe" + sub_blocks(comment)
    for f in frames:
        x, y, w, h, pixels = f["rect"] + (f["pixels"],)
        if "transparent" in f:
            out += b"\x21\xf9\x04" + struct.pack("<BHB", 0x09, 10, f["transparent"]) + b"\0"
        flags = 0x40 if f.get("interlaced") else 0
        local = f.get("palette")
        code_size = max(2, bits)
        if local:
            lbits = max(1, (len(local) - 1).bit_length())
            flags |= 0x80 | (lbits - 1)
            code_size = max(2, lbits)
        out += b"\x2c" + struct.pack("<HHHHB", x, y, w, h, flags)
        if local:
            for i in range(1 << lbits):
                out += bytes(local[i] if i < len(local) else (0, 0, 0))
        out += bytes([code_size]) + sub_blocks(lzw(pixels, code_size))
    return bytes(out + b"\x3b")


def make_gif():
    rgb = [(0, 0, 0), (255, 255, 255), (230, 60, 40), (40, 120, 230)]
    stripes = [(x // 2 + y) % 4 for y in range(8) for x in range(8)]
    put("fuzz_gif", "stripes.gif", gif(8, 8, rgb, [{"rect": (0, 0, 8, 8), "pixels": stripes}]))
    ramp = [(x + y) % 16 for y in range(12) for x in range(20)]
    grey = [(i * 17, i * 17, i * 17) for i in range(16)]
    put("fuzz_gif", "interlaced-local-table.gif",
        gif(20, 12, rgb, [{"rect": (0, 0, 20, 12), "pixels": ramp, "interlaced": True, "palette": grey}]))
    frames = [{"rect": (0, 0, 6, 6), "pixels": [1] * 36},
              {"rect": (1, 1, 4, 4), "pixels": [2, 0, 0, 2] * 4, "transparent": 0},
              {"rect": (2, 2, 3, 3), "pixels": [3] * 9, "transparent": 3}]
    put("fuzz_gif", "three-frames-loop.gif", gif(6, 6, rgb, frames, loop=True, comment=b"skarvo replay"))


# ---- TGA: the codec decodes uncompressed 32-bit true colour.
def tga(width, height, pixels, descriptor, ident=b"", bpp=32, kind=2):
    head = struct.pack("<BBBHHBHHHHBB", len(ident), 0, kind, 0, 0, 0, 0, 0, width, height, bpp, descriptor)
    return head + ident + bytes(pixels)


def make_tga():
    px = [0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 128, 255, 255, 255, 0]
    put("fuzz_tga", "2x2-top-left.tga", tga(2, 2, px, 0x28))
    put("fuzz_tga", "4x1-bottom-right-id.tga", tga(4, 1, px, 0x18, ident=b"skarvo"))
    put("fuzz_tga", "3x2-24-bit.tga", tga(3, 2, [10, 20, 30] * 6, 0x20, bpp=24))
    put("fuzz_tga", "empty.tga", tga(0, 0, [], 0x28))


# ---- Profile pictures: one small picture of each format the picture decoder takes (PNG has its
# own seed), and a whole grey JPEG and a colour one.
def make_picture():
    put("fuzz_picture", "2x2.tga", tga(2, 2, [0, 0, 255, 255] * 4, 0x28))
    put("fuzz_picture", "2x2-rle.tga", tga(2, 2, [0x83, 0, 0, 255, 255], 0x28, kind=10))
    rows = (b"\x01\x02\x03" * 2 + b"\0\0") * 2
    put("fuzz_picture", "2x2.bmp", b"BM" + struct.pack("<IHHIIiiHHIIiiII", 54 + len(rows), 0, 0, 54, 40, 2, -2, 1,
                                                        24, 0, len(rows), 0, 0, 0, 0) + rows)
    put("fuzz_picture", "2x2.psd", b"8BPS" + struct.pack(">H6xHIIHHIIIH", 1, 3, 2, 2, 8, 3, 0, 0, 0, 0)
        + bytes([10] * 4 + [20] * 4 + [30] * 4))
    def jpeg(width, height, components, entropy):
        """A baseline JPEG whose one Huffman code (one bit, DC and AC) stands for 0: every block of
        `entropy` (two zero bits a block) has a zero difference of its mean and nothing else."""
        one_code_for_zero = bytes([1] + [0] * 15 + [0])
        frame = b"".join(struct.pack(">BBB", i + 1, sampling, 0) for i, sampling in enumerate(components))
        scan = b"".join(struct.pack(">BB", i + 1, 0) for i in range(len(components)))
        return (b"\xff\xd8\xff\xe0" + struct.pack(">H", 6) + b"JFIF"
                + b"\xff\xdb" + struct.pack(">HB", 67, 0) + bytes([1] * 64)
                + b"\xff\xc0" + struct.pack(">HBHHB", 8 + len(frame), 8, height, width, len(components)) + frame
                + b"\xff\xc4" + struct.pack(">HB", 20, 0x00) + one_code_for_zero
                + b"\xff\xc4" + struct.pack(">HB", 20, 0x10) + one_code_for_zero
                + b"\xff\xda" + struct.pack(">HB", 6 + len(scan), len(components)) + scan + b"\x00\x3f\x00"
                + entropy + b"\xff\xfe\x00\x04hi\xff\xd9")
    put("fuzz_picture", "grey.jpg", jpeg(16, 8, [0x11], b"\x0f"))
    # Two units of six blocks (four of brightness, one of each colour): 24 bits.
    put("fuzz_picture", "colour.jpg", jpeg(32, 16, [0x22, 0x11, 0x11], b"\x00\x00\x00"))


# ---- PVR version 3, after one byte that picks the device (see FuzzPvr.cpp).
RGBA8888 = (0x08080808 << 32) | 0x61626772
RGB565 = (0x00050605 << 32) | 0x00626772
ETC1 = 6
ANY_SIZE = b"\x00"
POWERS_OF_TWO = b"\x01"


def pvr(fmt, width, height, mips, meta=b"", data=None):
    head = struct.pack("<IIQIIIIIIIII", 0x03525650, 0, fmt, 0, 0, height, width, 1, 1, 1, mips, len(meta))
    if data is None:
        data = bytearray()
        for level in range(max(1, mips)):
            w, h = max(1, width >> level), max(1, height >> level)
            n = ((w + 3) // 4) * ((h + 3) // 4) * 8 if fmt == ETC1 else w * h * (2 if fmt == RGB565 else 4)
            data += bytes((level * 40 + i) & 0xFF for i in range(n))
    return head + meta + bytes(data)


def make_pvr():
    put("fuzz_pvr", "rgba-4x4-three-levels", ANY_SIZE + pvr(RGBA8888, 4, 4, 3))
    put("fuzz_pvr", "etc1-8x4", ANY_SIZE + pvr(ETC1, 8, 4, 1))
    put("fuzz_pvr", "rgba-2x1-metadata", ANY_SIZE + pvr(RGBA8888, 2, 1, 0, meta=b"PVR\x03" + struct.pack("<II", 1, 4) + b"abcd"))
    put("fuzz_pvr", "pvrtc-refused", ANY_SIZE + pvr(2, 8, 8, 1, data=b"\0" * 32))
    # Padded to powers of two: with its levels made again, a 16-bit one, and an ETC1 one refused.
    put("fuzz_pvr", "padded-rgba-3x5-three-levels", POWERS_OF_TWO + pvr(RGBA8888, 3, 5, 3))
    put("fuzz_pvr", "padded-rgb565-6x3", POWERS_OF_TWO + pvr(RGB565, 6, 3, 1))
    put("fuzz_pvr", "padded-etc1-12x4-refused", POWERS_OF_TWO + pvr(ETC1, 12, 4, 1))


# ---- Bitmap font (.psg): a 60-byte header, 56-byte glyphs, then the kerning table.
def psg(glyphs, kerning):
    out = struct.pack("<IiiiI", 0x31475350, 512, 256, len(glyphs), 0)
    out += struct.pack("<10f", 30.0, -8.0, 40.0, 1.0, 2.0, 0.0, 30.0, 3.0, 2.0, 0.75)
    for i, (code, advance) in enumerate(glyphs):
        u = (i % 8) / 8.0
        out += struct.pack("<HHi", code, 0, 0)
        out += struct.pack("<4f", u, 0.0, u + 0.125, 0.25)
        out += struct.pack("<4f", 20.0, 30.0, 1.0, -28.0)
        out += struct.pack("<4f", 0.0, 0.0, advance, 0.0)
    out += struct.pack("<I", len(kerning))
    for first, second, amount in kerning:
        out += struct.pack("<If", (first << 16) | second, amount)
    return out


def make_psg():
    latin = [(32, 8.0)] + [(c, 18.0) for c in range(ord("A"), ord("E"))] + [(ord("e"), 15.0), (ord("."), 6.0)]
    put("fuzz_psg", "latin.psg", psg(latin, [(ord("A"), ord("B"), -1.5), (ord("B"), ord("A"), -0.5)]))
    japanese = [(0x65E5, 30.0), (0x672C, 30.0), (0x8A9E, 30.0), (0x300C, 30.0), (0x3002, 30.0), (0x3042, 28.0)]
    put("fuzz_psg", "japanese.psg", psg(japanese, []))
    put("fuzz_psg", "no-glyphs.psg", psg([], []))


# ---- Mask: bounds, half sizes, width, opaque count, edges, alpha.
def mask(bounds, half, width, opaque, edges, alpha):
    out = struct.pack("<4i2f2i", *bounds, *half, width, opaque)
    out += struct.pack("<I", len(edges)) + b"".join(struct.pack("<I", e) for e in edges)
    return out + struct.pack("<I", len(alpha)) + bytes(alpha)


def make_mask():
    alpha = [0, 0, 255, 255, 0, 128, 255, 255, 255, 255, 128, 0, 255, 255, 0, 0]
    put("fuzz_mask", "4x4.mask", mask((0, 0, 4, 4), (2.0, 2.0), 4, 9, [2, 5, 10, 13], alpha))
    put("fuzz_mask", "empty.mask", mask((0, 0, 0, 0), (0.0, 0.0), 0, 0, [], []))
    put("fuzz_mask", "offset-bounds.mask", mask((3, 5, 11, 7), (4.0, 1.0), 8, 2, [1], [255] * 16))


# ---- XML and resource scripts.
def make_xml():
    put("fuzz_xml", "settings.xml",
        '<?xml version="1.0" encoding="utf-8"?>\n<Settings version="3">\n'
        '  <Game gravity="9.8" ramp="U" name="Sk&amp;rvo &#233;t&#x00E9;"/>\n'
        '  <a><b x="1"/><b x="2">text</b></a>\n  <!-- comment <!-- nested --> -->\n</Settings>\n')
    put("fuzz_xml", "utf16le.xml", b"\xff\xfe" + '<a><b t="日本語">テキスト</b></a>'.encode("utf-16-le"))
    put("fuzz_xml", "utf16be.xml", b"\xfe\xff" + '<r q=\'&quot;\'><a><b/></a></r>'.encode("utf-16-be"))
    put("fuzz_xml", "bom-cdata.xml", b"\xef\xbb\xbf" + b'<r><![CDATA[<not a tag>]]><e a="&lt;&gt;"/></r>')
    put("fuzz_resource_script", "resources.xml",
        '<?xml version="1.0" encoding="utf-8"?>\n<Resources>\n  <Startup>\n'
        '    <Resource type="raw" name="xml_settings" path="settings.xml"/>\n'
        '    <Resource type="animation" name="background_loading" path="game/loading.png"/>\n'
        '  </Startup>\n  <LoadXML>\n'
        '    <Resource type="raw" name="xml_fontpack" path="fontpack.xml"/>\n'
        '    <Resource type="group" path="Resources/Startup"/>\n'
        '  </LoadXML>\n</Resources>\n')
    put("fuzz_resource_script", "groups.xml",
        '<Resources><A><Resource type="raw" name="a"/><Resource type="Group" path="Resources/B"/></A>'
        '<B><Resource type="image" name="A" path="b.png" w="58" h="64" frames="4"/>'
        '<Resource type="group" path="Resources/A"/></B></Resources>')
    put("fuzz_resource_script", "font.xml",
        '<Script><Resource name="Font" type="FONT" data="fd_a" x="3" srcW="10"/>'
        '<Resource name="font" type="font" data="fd_b"/></Script>')
    # As the fuzzer found it: repeated and half-quoted names. One element is named " =" and then
    # "", and its entry used to be copied under the second name, into the nameless one.
    put("fuzz_resource_script", "copy-loses-entries.xml", (
        b'<Script><Resource name="Font" type="FONT" data="" data="fd_a" t>'
        b'<Resource name="Font" type="FONT" data="" data="fd_a" x="3" srcW1"="0/>'
        b'<Resource name=fd_a" x="3" srcW1"="0/><Resource name="font" ONT" data="" dataW1"="0/>'
        b'<Resource namex="3" srcW1"="0/><Resource name=fd_a" x="3" srcW1"="0/><Res3" srgWa1"="0/>'
        b'<RFono10"/<Resource name=fd_a" x="3" srgWa1"="0/><Resource name="foW1"=\x020/>'
        b'<Resource nameame=fd_a" x="3" srgWa1"="0/><RResource nameFono10"/'
        b'<Resource name=fd_a"; \x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07x="3" srgWa1"="0/>'
        b'<Resource name="foW0"=\x020/>!Resource name=3"x=df" srgWa1"="0/>'
        b'<Resourource name=3"x=df" srgWa1"="0/><Resource name="foW0"=\x020/>'
        b'<Resource name=fd_a" x=sFono10"/<Resource name=fd_a"rcWsource n0"/'
        b'<Resource name=fd_a"rcWsou=        ce namesourcsource n0"/'
        b'<Resource name=fd_a"rcWsou=        ce namesourc=e name="foW1"=\x020/><Resource name=fd_a"="0/>'
        b'<Resource name="foW0"=\x020/><Resource name=fdx="4" srgWa1"="0/><Reso!rce name="foW9"=\x020/>'
        b'<Resource name=fd_a" xme="foW1"=\x020/><Resource Resource nameFono10"/'
        b'<Resource name=fd_a" \x07\x07\x07\x07\x07\x07\x07\x07\x07\x07\x07x="3" srgWa1"="0/>'
        b'<Resource name="foW0"=\x020/><Resource name=fdx="3" srgWa1"="0/><Resource name="fo"foW0"=\x020/>'
        b'<Resource name=3"x=df" srgWa1"="0/><R\xef\xbb\xbfecur name="foW0"=\x020/>'
        b'<Resource name=fd_a" ="fource name="/><Resource name="fontt" data="fd_b"/></Script>'))


# ---- JSON as social.json and the provider's answers.
def make_json():
    put("fuzz_social_json", "social.json", open(os.path.join(HERE, "fuzz_social_config", "social.json"), "rb").read())
    put("fuzz_social_json", "escapes.json",
        '{"id": "7", "name": "\\u65e5\\u672c \\ud83d\\ude00 \\"quoted\\" \\\\ \\/ \\b\\f\\n\\r\\t",'
        ' "n": [-0, 1.5e3, -2E-2, 123456789012345678901234567890], "ok": [true, false, null]}')
    put("fuzz_social_json", "nested.json", '[{"id": "1", "friends": [[{"a": {"b": {"c": []}}}]], "x": {}}]')


# ---- The friends page: social.json, a zero byte, then cloud records (userid, bestscore, cash,
# skin split at tabs, one a line).
def make_friends():
    social = (r'{"login": "success", "user": {"id": "42", "first_name": "Ana", "last_name": "Lund"},'
              r' "friends": [{"id": "1001", "first_name": "Bo", "last_name": "Berg"},'
              r' {"id": "1002", "first_name": "\u00c5sa \ud83d\ude00", "last_name": "\u0000x"},'
              r' {"id": "1003", "first_name": "Di\u00e9", "middle_name": "\ud800", "last_name": "Fox"},'
              r' {"id": "18446744073709551614", "first_name": "  ", "last_name": ""}]}')
    records = [("1001", "500", "40", "2"), ("1003", " 800 ", "10", "99"), ("42", "99999", "99999", "0"),
               ("1002", "lots", "-5", "x"), ("18446744073709551614", "2147483647", "2147483648", "3")]
    put("fuzz_friends", "friends", social.encode("utf-8") + b"\0" +
        "\n".join("\t".join(r) for r in records).encode("utf-8"))
    put("fuzz_friends", "names-only", social.encode("utf-8"))
    # Names and record texts that are not UTF-8: a stray continuation, a cut sequence, an
    # overlong form and Latin-1.
    put("fuzz_friends", "bad-bytes",
        b'{"login": "success", "user": {"id": "7", "first_name": "\x80ab", "last_name": "c\xe3\x81"},'
        b' "friends": [{"id": "8", "first_name": "\xc0\xaf", "last_name": "voil\xe0"}]}\0'
        b"8\t\xef\xbc\x91\t1\xc3\t\n\xe3\x81\t5\t6\t7\n8\t\t\t")


# ---- Touch scripts and command lines.
def make_shell():
    for name in ("round.taps", "menu.taps", "pause.taps", "broken.taps"):
        put("fuzz_tap_script", name, open(os.path.join(ROOT, "tests", "Shell", name), "rb").read())
    put("fuzz_tap_script", "fingers.taps",
        "# two fingers\n0 down 0.1 0.2 finger 1\n0 down 0.9 0.8 finger 2\n3\tmove 0.2 0.25 finger 1\r\n"
        "4 up 0.2 0.25 finger 1\n5 cancel 1 1 finger 2\n7 tap 0 0\n100000000 quit\n")
    put("fuzz_shell_options", "play", b"--headless\0--fixed-step\0--seed\0" b"11\0--frames\0" b"900\0--taps\0round.taps")
    put("fuzz_shell_options", "equals", b"--frames=60\0--screenshot=out.png\0--stats\0--seed=4294967295")
    put("fuzz_shell_options", "help", b"--seed\0" b"1\0-h")
    put("fuzz_shell_options", "unknown", b"--frames\0" b"0\0--bogus")
    # Leading NAME=value words are the environment, as a shell's prefix is.
    put("fuzz_shell_options", "data-dir", b"--data-dir\0saves/../here\0--frames\0" b"5\0--data-dir=/tmp/x")
    put("fuzz_shell_options", "data-dir-env", b"SKARVO_DATA_DIR=rel/data\0--headless\0--data-dir")
    put("fuzz_shell_options", "data-dir-empty", b"SKARVO_DATA_DIR=/abs\0--data-dir=\0--data-dir\0\0--stats")


# ---- WAV media: PCM16 with the chunks a hand-made file may hold.
def wav(channels, rate, samples, extra=b"", odd=b""):
    data = struct.pack("<%dh" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra
    if odd:
        body += b"junk" + struct.pack("<I", len(odd)) + odd + (b"\0" if len(odd) % 2 else b"")
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def make_wav():
    ramp = [(i * 2731) % 65536 - 32768 for i in range(24)]
    put("fuzz_wav", "stereo48k.wav", wav(2, 48000, ramp, extra=b"LIST" + struct.pack("<I", 4) + b"INFO"))
    put("fuzz_wav", "mono8k-odd-chunk.wav", wav(1, 8000, ramp[:7], odd=b"abc"))
    put("fuzz_wav", "edges.wav", wav(1, 192000, [-32768, 32767, -32768, 32767, 0]))


# ---- Pack files: the mode byte, then a pack in the plain (mode 1) or as stored (mode 0).
def plain_pack(entries, level=9, count=None, directory_extra=b""):
    header = 76
    names = [n.encode() + b"\0" for n, _ in entries]
    dir_length = sum(16 + len(n) for n in names) + len(directory_extra)
    offset = header + dir_length
    directory, area = bytearray(), bytearray()
    for name, (_, data) in zip(names, entries):
        stored = zlib.compress(data, 9)
        directory += struct.pack("<I", len(name)) + name + struct.pack("<III", offset + len(area), len(data), len(stored))
        area += stored
    directory += directory_extra
    head = bytearray(b"SKARVO PACK 1\0\0\0")
    head += struct.pack("<II", len(entries) if count is None else count, len(directory))
    head += bytes(20) + bytes(20) + bytes(4) + struct.pack("<I", level) + bytes(4)  # digest at 44, level at 68
    assert len(head) == header
    return bytes(head + directory + area)


def make_pack(packtool):
    files = [("media\\settings.xml", b'<Settings version="3"><Game gravity="9.8"/></Settings>\n'),
             ("media\\texts\\english.txt", b"PLAY\nSHARE\nBEST %d\n" * 4),
             ("media\\empty", b"")]
    put("fuzz_pack_file", "plain-three-entries", b"\x01" + plain_pack(files))
    put("fuzz_pack_file", "plain-level-0-extra-directory", b"\x01" + plain_pack(files[:1], level=0, directory_extra=b"\0" * 8))
    put("fuzz_pack_file", "plain-stored-digest", b"\x03" + plain_pack(files[1:], count=2))
    if packtool:
        with tempfile.TemporaryDirectory() as work:
            for name, data in files:
                path = os.path.join(work, "in", *name.split("\\"))
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
            out = os.path.join(work, "seed.pack")
            subprocess.run([packtool, "build", os.path.join(work, "in"), out], check=True, stdout=subprocess.DEVNULL)
            put("fuzz_pack_file", "packtool-three-entries", b"\x00" + open(out, "rb").read())


# ---- Leaderboard rows: flags, then (type, length, bytes) for category, player, score, updated.
def row(*values):
    out = bytearray()
    for kind, data in values:
        out += bytes([kind, len(data)]) + data
    return bytes(out)


def make_leaderboard():
    i64 = lambda v: struct.pack("<q", v)
    text = lambda s: (3, s.encode("utf-8") if isinstance(s, str) else s)
    best = text("skarvo.best")
    put("fuzz_leaderboard", "two-players-report",
        bytes([(10 << 2) | 2]) + row(best, text("Local Player"), (1, i64(1200)), (1, i64(1767225600)))
        + row(best, text("Ana"), (1, i64(3400)), (1, i64(1767225601))))
    put("fuzz_leaderboard", "odd-types",
        bytes([(0 << 2) | 2]) + row(best, (4, b"\xff\0blob"), (3, b"12abc"), (0, b""))
        + row(best, text(b"Local Player"), (2, struct.pack("<d", 1e300)), (2, struct.pack("<d", -0.5)))
        + row(best, text(b"\xc3\x28 bad utf-8\0 inside"), (1, i64(-2**63)), (1, i64(0))))
    # A blob of the local player's alias in the category the score is reported to.
    put("fuzz_leaderboard", "blob-player-report",
        bytes([(0 << 2) | 2]) + row(text("skarvo.rest"), (4, b"Local Player"), (2, struct.pack("<d", 1e-290)),
                                    (1, i64(7))))
    put("fuzz_leaderboard", "foreign-table",
        bytes([(3 << 2) | 3]) + row((0, b""), (0, b""), (0, b""), (0, b""))
        + row(best, (1, i64(7)), (3, b"9999"), (4, b"\x01")))


if __name__ == "__main__":
    make_gif()
    make_tga()
    make_picture()
    make_pvr()
    make_psg()
    make_mask()
    make_xml()
    make_json()
    make_friends()
    make_shell()
    make_wav()
    make_pack(sys.argv[1] if len(sys.argv) > 1 else None)
    make_leaderboard()
