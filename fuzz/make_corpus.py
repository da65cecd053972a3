#!/usr/bin/python3
"""Lays out the seed corpus of every fuzz target: the files of examples/ and
the text fixtures the unit tests hold (their string literals), each target
taking the ones its reader understands.

    make_corpus.py SOURCE_DIR OUT_DIR

writes OUT_DIR/<target>/<sha1> files; existing files are kept."""

import base64
import gzip
import hashlib
import io
import json
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import zlib

SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'",
                  "a": "\a", "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def literals(source):
    """The string literals of a C++ file, adjacent ones joined, as bytes."""
    out, pending, i, n = [], None, 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
            continue
        if source.startswith("/*", i):
            i = source.find("*/", i + 2)
            i = n if i < 0 else i + 2
            continue
        raw = re.match(r'(?:u8)?R"([^()\\\s]{0,16})\(', source[i:i + 20])
        if raw:
            end_marker = ")" + raw.group(1) + '"'
            start = i + raw.end()
            end = source.find(end_marker, start)
            if end < 0:
                break
            text = source[start:end].encode()
            pending = text if pending is None else pending + text
            i = end + len(end_marker)
            continue
        if c == '"' and not (i > 0 and (source[i - 1].isalnum() or source[i - 1] == "_")
                             and not source[i - 2:i] == "u8"):
            j, buf = i + 1, bytearray()
            while j < n and source[j] != '"':
                if source[j] == "\\" and j + 1 < n:
                    e = source[j + 1]
                    if e == "x":
                        m = re.match(r"[0-9a-fA-F]{1,2}", source[j + 2:j + 4])
                        buf.append(int(m.group(0), 16) if m else 0)
                        j += 2 + (len(m.group(0)) if m else 0)
                        continue
                    if e in "uU":
                        width = 4 if e == "u" else 8
                        try:
                            buf += chr(int(source[j + 2:j + 2 + width], 16)).encode()
                        except ValueError:
                            pass
                        j += 2 + width
                        continue
                    buf += SIMPLE_ESCAPES.get(e, e).encode()
                    j += 2
                    continue
                buf += source[j].encode()
                j += 1
            pending = bytes(buf) if pending is None else pending + bytes(buf)
            i = j + 1
            continue
        if c == "'":
            m = re.match(r"'(\\.|[^'\\])[^']*'", source[i:i + 12])
            i += m.end() if m else 1
            continue
        if not c.isspace() and pending is not None:
            out.append(pending)
            pending = None
        i += 1
    if pending is not None:
        out.append(pending)
    return out


def test_literals(root, *modules):
    found = []
    for module in modules:
        for path in sorted((root / "modules" / module / "tests").glob("*.[ch]pp")):
            found += literals(path.read_text(errors="replace"))
    return [t for t in found if len(t) >= 2]


def json_literals(root, *modules):
    return [t for t in test_literals(root, *modules) if t.lstrip().startswith(b"{")]


def manifest_seeds(root):
    """The TOML and JSON texts of the Hook and Circuit tests, and the lock
    files of examples/, each behind the byte of every reader that could take
    it; two secrets and a line for the redaction."""
    found = []
    for folder in (root / "hook" / "sdk" / "tests", root / "modules" / "zuv_circuit" / "tests"):
        for path in sorted(folder.glob("*.[ch]pp")):
            found += literals(path.read_text(errors="replace"))
    seeds = [bytes([3]) + lock for lock in files(root, "circuits.lock")]
    for text in (t for t in found if len(t) >= 2):
        kinds = (4,) if text.lstrip().startswith(b"{") else (0, 1, 2, 3)
        seeds += [bytes([k]) + text for k in kinds]
    seeds.append(bytes([5]) + b"hunter22\nsecret-key\nlogin with hunter22, token=secret-key")
    return seeds


def realtime_seeds():
    """Frames of a few service messages: a player joining (0x88), a notice
    (0x8A) and an object moving with every transform field (0x84)."""
    presence = bytes([0x88, 1]) + struct.pack("<I", 7) + bytes([4]) + b"Hero"
    notice = bytes([0x8A]) + struct.pack("<H", 3) + struct.pack("<H", 5) + b"Hello"
    moved = (bytes([0x84]) + struct.pack("<I", 9) + bytes([0x1F]) + struct.pack("<3f", 1, 2, 3) +
             struct.pack("<I", 0xC01FF7FF) + struct.pack("<3f", 1, 1, 1) +
             struct.pack("<3h", 100, 0, -100) * 2)
    return [presence, notice, moved, presence + notice + moved]


def folder_literals(folder):
    found = []
    for path in sorted(folder.glob("*.[ch]pp")):
        found += literals(path.read_text(errors="replace"))
    return [t for t in found if len(t) >= 2]


def tar_of(entries, form=tarfile.GNU_FORMAT):
    """A tar archive of (name, bytes or None for a folder, type) entries."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=form) as archive:
        for name, data, kind in entries:
            info = tarfile.TarInfo(name)
            info.type = kind
            if kind == tarfile.REGTYPE:
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))
            else:
                if kind in (tarfile.SYMTYPE, tarfile.LNKTYPE):
                    info.linkname = "circuit.toml"
                archive.addfile(info)
    return out.getvalue()


def package_seeds(root):
    """Packages as the registry hands them (first byte 0, gzip) and their
    tar archives (first byte 1): a Circuit with its manifest and scripts,
    GNU long names, PAX paths, and the kinds and names unpacking refuses."""
    manifest = next((t for t in test_literals(root, "zuv_circuit") if t.startswith(b"schema = 1")),
                    b"schema = 1\n")
    f, d = tarfile.REGTYPE, tarfile.DIRTYPE
    long_name = "deep/" + "n" * 120 + "/" + "m" * 90 + ".x"
    archives = [
        tar_of([("circuit.toml", manifest, f), ("scripts/", None, d),
                ("scripts/main.x", b"print 1\n", f)]),
        tar_of([("circuit.toml", manifest, f), (long_name, b"long", f)]),
        tar_of([("circuit.toml", manifest, f), ("pax/n\u00e9v.txt", b"pax", f)],
               tarfile.PAX_FORMAT),
        tar_of([("a.txt", b"first", f), ("a.txt", b"second", f), ("trailing/", b"", f)]),
        tar_of([("link", None, tarfile.SYMTYPE)]),
        tar_of([("hard", None, tarfile.LNKTYPE)]),
        tar_of([("../x", b"out", f)]),
        tar_of([("./circuit.toml", manifest, f)]),
        tar_of([]),
    ]
    seeds = []
    for archive in archives:
        seeds += [b"\0" + gzip.compress(archive, mtime=0), b"\1" + archive]
    return seeds


def controls_seeds(root):
    """The controls files of the editor's tests, and one with every kind of line."""
    texts = [t for t in folder_literals(root / "editor" / "core" / "tests")
             if b"=" in t and not t.lstrip().startswith((b"{", b"<"))]
    texts.append(b'[bindings.save.primary]\nkey = "S"\nctrl = true\n\n'
                 b'[bindings.save.alternate]\nkey = "F2"\nshift = true\n\n[bindings.play]\n\n'
                 b'[gestures]\ninvert_scroll = true\n')
    return texts


def registry_reply_seeds(root):
    """Download links (first byte 0) and Hook job replies (1), with the JSON
    texts of the registry client's tests under both."""
    seeds = [b"\0" + b'{"url": "https://cdn.example/acme.rain-1.0.0.zuvcircuit", "size": 1234}',
             b"\1" + b'{"job": {"id": "j-1", "status": "running", "cancel_requested": false}}',
             b"\1" + b'{"job": {"id": "j-2", "status": "done"}, "note": 1}']
    for text in json_literals(root, "zuv_circuit/net"):
        seeds += [b"\0" + text, b"\1" + text]
    return seeds


def receipt_seeds(root):
    """Native receipts (first byte 0), around the releases of the Circuit
    tests, and Hook receipts (1)."""
    seeds = [b"\1" + json.dumps({"id": "acme.hook", "version": "1.0.0", "sha256": "ab" * 32,
                                 "source": "https://r.example/hooks/acme.hook/releases/1.0.0",
                                 "installed_at": 1767225600}).encode()]
    key = b'{"key_id": "k1", "public_key": "' + b"A" * 43 + b'="}'
    for text in json_literals(root, "zuv_circuit"):
        if text.startswith(b'{"manifest"'):
            seeds.append(b"\0" + b'{"release": ' + text + b', "keys": [' + key + b"]}")
        seeds.append(b"\1" + text)
    return seeds


def settings_seeds(root):
    """The settings texts of the Circuit tests, as the project's file (first
    byte 0) and as the secrets file (1)."""
    texts = [t for t in test_literals(root, "zuv_circuit") if b"=" in t and b"[" in t]
    texts.append(b'[acme.rain]\nstrength = 0.5\nname = "wet"\n\n[acme.rain.api]\n'
                 b'token = "zuvprot1:abc"\n')
    return [bytes([k]) + t for t in texts for k in (0, 1)]


def token_seeds():
    token = b"zmt_" + b"a1B2" * 10
    return [token, token + b"\n", b"  " + token + b"\r\n", token[:-1], b"zmt_", b""]


# The sound target's first byte picks the extension hint, in this order.
SOUND_HINTS = ["wav", "mp3", "ogg", "flac", "aac", "m4a", ""]


def sound_seeds(root):
    """The audio tests' small sound files (WAV, MP3, Ogg, FLAC, AAC, M4A and
    the 33-byte WAV declaring a gigabyte), each behind its own hint and the
    empty one. The long silences stay out: each decodes ten minutes."""
    seeds = []
    for path in sorted((root / "modules" / "zuv_audio" / "tests" / "data").iterdir()):
        hint = path.suffix[1:]
        if hint not in SOUND_HINTS or path.stat().st_size > 65535 or "minutes" in path.name \
                or "hour" in path.name:
            continue
        data = path.read_bytes()
        seeds += [bytes([SOUND_HINTS.index(hint)]) + data, bytes([SOUND_HINTS.index("")]) + data]
    return seeds


def files(root, *patterns):
    return [p.read_bytes() for pattern in patterns for p in sorted((root / "examples").rglob(pattern))]


def pack(entries):
    """A game pack of (name, bytes) pairs."""
    out = bytearray(b"ZUVPACK1" + struct.pack("<I", len(entries)))
    for name, data in entries:
        encoded = name.encode()
        out += struct.pack("<I", len(encoded)) + encoded + struct.pack("<I", len(data)) + data
    return bytes(out)


def example_packs(root):
    packs = []
    for project in sorted(p.parent for p in (root / "examples").rglob("zuv.project")):
        entries = [(p.relative_to(project).as_posix(), p.read_bytes())
                   for p in sorted(project.rglob("*")) if p.is_file()]
        packs.append(pack(entries))
    return packs


def model_seeds(root):
    positions = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
    indices = struct.pack("<3H", 0, 1, 2) + b"\0\0"
    uvs = struct.pack("<6f", 0, 0, 1, 0, 0, 1)
    buffer = positions + indices + uvs

    def document(uri):
        return {
            "asset": {"version": "2.0"},
            "buffers": [{"byteLength": len(buffer), **({"uri": uri} if uri else {})}],
            "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                            {"buffer": 0, "byteOffset": 36, "byteLength": 6},
                            {"buffer": 0, "byteOffset": 44, "byteLength": 24}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                          {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"},
                          {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC2"}],
            "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0.25, 1],
                                                    "baseColorTexture": {"index": 0}}}],
            "textures": [{"source": 0}],
            "images": [{"uri": "tex.png"}],
            "meshes": [{"name": "Tri", "primitives": [
                {"attributes": {"POSITION": 0, "TEXCOORD_0": 2}, "indices": 1, "material": 0}]}],
            "nodes": [{"mesh": 0, "translation": [1, 2, 3], "children": [1]},
                      {"mesh": 0, "scale": [-1, 1, 1]}],
            "scenes": [{"nodes": [0]}], "scene": 0,
        }

    embedded = "data:application/octet-stream;base64," + base64.b64encode(buffer).decode()
    seeds = [pack([("model.gltf", json.dumps(document(embedded)).encode())]),
             pack([("model.gltf", json.dumps(document("model.bin")).encode()),
                   ("model.bin", buffer)])]
    # One buffer named by forty primitives of a mesh that the scene names
    # fourteen thousand times: tens of gigabytes of parts, had the importer
    # no bound on them.
    points = b"".join(struct.pack("<3f", n % 50, n // 50, 0) for n in range(2000))
    named = {"asset": {"version": "2.0"},
             "buffers": [{"byteLength": len(points), "uri": "model.bin"}],
             "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(points)}],
             "accessors": [{"bufferView": 0, "componentType": 5126, "count": 2000,
                            "type": "VEC3"}],
             "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}] * 40}],
             "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0] * 14000}], "scene": 0}
    seeds.append(pack([("model.gltf", json.dumps(named, separators=(",", ":")).encode()),
                       ("model.bin", points)]))
    # One node of three thousand children that the scene names three
    # thousand times, no mesh anywhere: nine million visits of the walk in
    # 29 KB, had the importer no bound on them.
    tree = {"asset": {"version": "2.0"},
            "nodes": [{"children": list(range(1, 3001))}] + [{}] * 3000,
            "scenes": [{"nodes": [0] * 3000}], "scene": 0}
    seeds.append(pack([("model.gltf", json.dumps(tree, separators=(",", ":")).encode())]))
    # A mesh of a thousand point primitives, which make no part, named by
    # two thousand scene nodes: two million looks at a primitive in 30 KB.
    points_only = {"asset": {"version": "2.0"},
                   "meshes": [{"primitives": [{"attributes": {}, "mode": 0}] * 1000}],
                   "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0] * 2000}], "scene": 0}
    seeds.append(pack([("model.gltf", json.dumps(points_only, separators=(",", ":")).encode())]))
    # A node of 999 children of one triangle each that the scene names a
    # thousand times: within the visit bounds, 999,000 parts in 17 KB, had
    # the importer no bound on them.
    many_parts = {"asset": {"version": "2.0"},
                  "buffers": [{"byteLength": len(buffer), "uri": embedded}],
                  "bufferViews": document(None)["bufferViews"][:2],
                  "accessors": document(None)["accessors"][:2],
                  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
                  "nodes": [{"children": list(range(1, 1000))}] + [{"mesh": 0}] * 999,
                  "scenes": [{"nodes": [0] * 1000}], "scene": 0}
    seeds.append(pack([("model.gltf", json.dumps(many_parts, separators=(",", ":")).encode())]))
    # Twenty thousand arrays nested in the extras, 40 KB that a reader
    # recursing over the document would follow off its stack.
    deep = b'{"asset":{"version":"2.0"},"extras":' + b"[" * 20000 + b"]" * 20000 + b"}"
    seeds.append(pack([("model.gltf", deep)]))
    text = json.dumps(document(None)).encode()
    text += b" " * (-len(text) % 4)
    bin_chunk = buffer + b"\0" * (-len(buffer) % 4)
    glb = (struct.pack("<II", len(text), 0x4E4F534A) + text +
           struct.pack("<II", len(bin_chunk), 0x004E4942) + bin_chunk)
    seeds.append(pack([("model.glb", struct.pack("<III", 0x46546C67, 2, 12 + len(glb)) + glb)]))
    obj = (b"mtllib m.mtl\no quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
           b"vn 0 0 1\nusemtl red\nf 1/1/1 2/2/1 3/3/1 4/1/1\ng back\nf -1 -2 -3\n")
    mtl = b"newmtl red\nKd 1 0 0\nmap_Kd red.png\n"
    seeds.append(pack([("model.obj", obj), ("m.mtl", mtl)]))
    for literal in test_literals(root, "zuv_resource"):
        if literal.startswith((b"v ", b"o ", b"mtllib", b"#")) or b"\nf " in literal:
            seeds.append(pack([("model.obj", literal)]))
    return seeds


def corpus(root):
    scenes = files(root, "*.zscene", "*.zfab")
    gamesys = [t for t in test_literals(root, "zuv_gamesys") if t.lstrip().startswith(b"{")]
    projects = files(root, "zuv.project")
    toml_literals = test_literals(root, "zuv_toml")
    project_literals = [t for t in test_literals(root, "zuv_resource") if b"[project]" in t]
    minimal_pack = b"ZUVPACK1\x01\0\0\0\x02\0\0\0 a\0\0\0\0"
    packs = example_packs(root) + [minimal_pack]
    # The seal target's header: mode, a byte position and a change (none).
    seals = [bytes([mode, 0, 0, 0, 0, 0]) + p for p in packs for mode in (1, 2)]
    seals += [bytes([1, 49, 0, 0, 0, 1]) + packs[0]]
    return {
        "scene_file": scenes + gamesys,
        "scene_play": scenes + gamesys,
        "json": scenes + gamesys + test_literals(root, "zuv_json"),
        "toml": projects + files(root, "*.toml") + toml_literals + project_literals,
        # A NaN gravity reads back as NaN.
        "project_config": projects + project_literals + [b"[physics]\ngravity=[0,9,nan]"],
        "game_pack": packs,
        "seal": seals,
        "model_import": model_seeds(root),
        "x": files(root, "*.x") + test_literals(root, "zuv_x", "zuv_script"),
        "xui_document": files(root, "*.xui") + [t for t in test_literals(root, "zuv_xui")
                                                if b"<" in t],
        "xui_layout": files(root, "*.xui") + [t for t in test_literals(root, "zuv_xui")
                                              if b"<" in t],
        "diagram": files(root, "*.zdiagram") + json_literals(root, "zuv_diagram"),
        "game_data": files(root, "*.zdata") + json_literals(root, "zuv_gamedata"),
        "realtime_batch": realtime_seeds(),
        "manifests": manifest_seeds(root),
        "save_value": json_literals(root, "zuv_script") + [b'{"at": {"$vector": [1, 2, 3]}}'],
        "package": package_seeds(root),
        "controls": controls_seeds(root),
        "registry_replies": registry_reply_seeds(root),
        "install_receipts": receipt_seeds(root),
        "circuit_settings": settings_seeds(root),
        "account_token": token_seeds(),
        "sound": sound_seeds(root),
    }


# ---- The registry's and the online services' replies, the package
# ---- checks, the preview server, the editor's files and command lines,
# ---- and what the Circuits read from a project.

HOOK_SUMMARY = {"version": "1.0.0", "channel": "stable", "zuv": ">=0.1", "platforms": ["web"],
                "published_at": 1767225600}
HOOK = {"id": "acme.web", "name": "Web", "description": "Exports to the web.",
        "publisher": {"id": "acme", "name": "Acme", "verified": True,
                      "keys": [{"key_id": "k1", "public_key": "A" * 43 + "="}]},
        "category": "export", "latest": HOOK_SUMMARY, "release_count": 1}
HOOK_RELEASE = {"release": {"manifest": {"schema": 1, "id": "acme.web", "name": "Web",
                                         "version": "1.0.0"},
                            "package": {"file": "acme.web-1.0.0.zuvhook", "sha256": "ab" * 32,
                                        "size": 10, "signature": "A" * 86 + "==",
                                        "key_id": "k1"},
                            "notes": "First."},
                **HOOK_SUMMARY}


def compact(value):
    return json.dumps(value, separators=(",", ":")).encode()


def more_registry_reply_seeds(root):
    """Hook pages (first byte 2), Hook release lists (3) and error bodies
    (4), with the registry tests' JSON texts under each."""
    seeds = [b"\2" + compact({"hooks": [HOOK], "total": 1, "page": 1, "per_page": 50}),
             b"\2" + compact({"hooks": [], "total": 0, "page": 1, "per_page": 50}),
             b"\3" + compact({"releases": [HOOK_RELEASE]}),
             b"\3" + compact({"releases": []}),
             b"\4" + compact({"error": {"code": "not_found", "message": "No such Hook."}}),
             b"\4" + b"<html>Bad Gateway</html>"]
    for text in json_literals(root, "zuv_circuit/net"):
        seeds += [b"\2" + text, b"\3" + text, b"\4" + text]
    return seeds


def online_reply_seeds():
    """Assistant replies (first byte the call, the second its status: below
    200 is 200), token replies (3) and redirects (4: address, NUL, Location)."""
    chat = b"".join(compact(e) + b"\n" for e in [
        {"type": "text", "text": "Here is "}, {"type": "text", "text": "a Diagram."},
        {"type": "proposal", "kind": "diagram", "name": "Wait", "text": '{"version":1}'},
        {"type": "credits", "used": 3, "balance": 97}, {"type": "done"}])
    account = compact({"credits": 97, "display": "Ada", "top_up_url": "https://z.example/top",
                       "account_url": "https://z.example/me"})
    code = compact({"device_code": "d-1", "user_code": "ABCD-EFGH",
                    "verification_url": "https://z.example/device", "interval": 0,
                    "expires_in": 600})
    token = compact({"token": "zmt_" + "a1B2" * 10})
    refusal = compact({"error": {"code": "out_of_credits", "message": "You are out of credits."}})
    return [b"\0\0" + chat, b"\0\0" + chat.replace(b"\n", b"\r\n"),
            b"\0\0" + compact({"type": "error", "code": "busy", "message": "Try later."}),
            b"\0\xf0" + refusal, b"\1\0" + account, b"\1\xf0" + refusal,
            b"\2\0" + code + b"\0" + token, b"\2\0" + code + b"\0" + refusal,
            b"\3" + compact({"token": "play-1"}),
            b"\3" + compact({"error": {"message": "Unknown environment."}}),
            b"\4wss://play.zuv.dev/realtime/connect?env=e\0/realtime/connect?sector=2",
            b"\4wss://play.zuv.dev/realtime/connect\0wss://[::1]:8443/r",
            b"\4wss://play.zuv.dev/\0ws://play.zuv.dev/",
            b"\4ws://127.0.0.1:9000/a#b\0http://x/"]


def package_check_seeds():
    """Base64 texts (first byte 0), a received release and its package (1)
    and releases the target signs (2: the change, its place, id, NUL,
    version, NUL, package)."""
    package = gzip.compress(b"circuit", mtime=0)
    release = {"release": {"manifest": {"schema": 1, "circuit": {
        "id": "acme.rain", "name": "Rain", "publisher": "acme", "description": "Rain.",
        "version": "1.0.0"}}, "package": {"file": "acme.rain-1.0.0.zuvcircuit",
                                          "sha256": hashlib.sha256(package).hexdigest().upper(),
                                          "size": len(package)}}, "keys": []}
    seeds = [b"\0" + base64.b64encode(bytes(range(n))) for n in (0, 1, 2, 3, 32, 64)]
    seeds += [b"\0" + b"QUJD\n", b"\0" + b"QUI=", b"\0" + b"QUJ=",
              b"\1" + compact(release) + b"\0" + package]
    seeds += [bytes([2, change, 5]) + b"acme.rain\0" + b"1.0.0\0" + package for change in range(6)]
    return seeds


def preview_request_seeds():
    def request(target, host="127.0.0.1:8080", line_end=b"\r\n"):
        return (b"GET " + target + b" HTTP/1.1" + line_end + b"Host: " + host.encode() +
                line_end + b"User-Agent: zuv" + line_end + line_end)
    targets = [b"/", b"/index.html", b"/game.js?v=1", b"/sub/notes.txt", b"/zuv.wasm",
               b"/alias.html", b"/leak.txt", b"/dir", b"/pipe", b"/../secret.txt",
               b"/sub/../index.html", b"/.hidden", b"/missing.png"]
    seeds = [request(t) for t in targets]
    seeds += [request(b"/", "localhost:8080"), request(b"/", "LOCALHOST:8080", b"\n"),
              request(b"/", "evil.example:8080"), request(b"/", "127.0.0.1:8081"),
              b"GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nHost: 127.0.0.1:8080\r\n\r\n",
              b"GET / HTTP/1.1\r\n\r\n", b"\r\n"]
    return seeds


def editor_settings_seeds(root):
    """theme.txt (first byte 0), recent.txt (1, "$P" the folder of two
    projects), hooks.settings.toml (2), an MCP settings file (3) and a
    circuits.lock beside the MCP Circuit (4)."""
    hooks = (b"# Platform Hook settings for this project (Export \xe2\x86\x92 <platform>).\n"
             b'[acme.web.site]\nname = "game"\n\n[other.hook]\nlevel = 3\n')
    seeds = [b"\0light", b"\0 light\n", b"\0dark", b"\0Light",
             b"\1$P/one\n$P/two", b"\1$P/two\r\n$P/one\r\n$P/missing\n",
             b"\1" + b"\n".join([b"$P/one"] * 12), b"\1\n\n$P/two/\n",
             b"\2" + hooks, b"\2", b"\2[acme.web\n",
             b"\3" + compact({"mcpServers": {"other": {"command": "x"}}, "theme": "dark"}),
             b"\3{}", b"\3", b"\3[]", b"\3" + compact({"mcpServers": []}),
             b'\4[[circuit]]\nid = "zuv.mcp"\nversion = "1.0.0"\n',
             b'\4[[circuit]]\nid = "zuv.mcp"\nenabled = false\n']
    seeds += [b"\2" + t for t in folder_literals(root / "editor" / "hooks" / "tests")
              if b"=" in t and b"[" in t]
    return seeds


def tiny_font():
    """A TrueType font of one glyph, a square, that every printable ASCII
    character maps to."""
    # Glyph 1: one contour of four points on the curve, 16-bit deltas.
    square = (struct.pack(">hhhhh", 1, 0, 0, 500, 500) + struct.pack(">HH", 3, 0) +
              bytes([1, 1, 1, 1]) + struct.pack(">hhhh", 0, 500, 0, -500) +
              struct.pack(">hhhh", 0, 0, 500, 0))
    glyf = square + b"\0" * (-len(square) % 4)
    first, last = 0x20, 0x7E
    # Format 4: the printable range through the glyph id array, then the
    # closing segment.
    segments = 2
    cmap4 = (struct.pack(">HHHH", segments * 2, 4, 1, 0) + struct.pack(">HH", last, 0xFFFF) +
             b"\0\0" + struct.pack(">HH", first, 0xFFFF) + struct.pack(">hh", 0, 1) +
             struct.pack(">HH", 4, 0) + struct.pack(">H", 1) * (last - first + 1))
    cmap4 = struct.pack(">HHH", 4, 6 + len(cmap4), 0) + cmap4
    cmap = struct.pack(">HH", 0, 1) + struct.pack(">HHI", 3, 1, 12) + cmap4
    tables = {
        b"cmap": cmap,
        b"glyf": glyf,
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0,
                             1000, 0, 0, 0, 0, 500, 500, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 600, 0, 0, 500, 1, 0,
                             0, 0, 0, 0, 0, 0, 2),
        b"hmtx": struct.pack(">Hh", 600, 0) * 2,
        b"loca": struct.pack(">HHH", 0, 0, len(glyf) // 2),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0,
                             0, 0),
        b"post": struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0),
    }
    out = bytearray(struct.pack(">IHHHH", 0x00010000, len(tables), 128, 3, len(tables) * 16 - 128))
    body = bytearray()
    for tag in sorted(tables):
        data = tables[tag] + b"\0" * (-len(tables[tag]) % 4)
        out += tag + struct.pack(">III", 0, 12 + 16 * len(tables) + len(body), len(tables[tag]))
        body += data
    return bytes(out + body)


def preview_seeds():
    """Fonts (first byte 0), the video decoder's output (1) and a stream
    near the image limit (2, the second byte moving its length)."""
    frame = b"\xff\xd8\xff\xe0\0\x10JFIF\0" + bytes(range(64)) + b"\xff\xd9"
    return [b"\0\0" + tiny_font(), b"\0\0" + b"OTTO" + b"\0" * 8, b"\0\0",
            b"\1" + frame + b"junk" + frame, b"\1" + b"\xff\xd8\xff\xd8\xff\xd9",
            b"\1" + frame[:20], b"\1\xff" + b"\xd8" + frame,
            b"\2\0" + bytes(range(256)), b"\2\2" + b"x", b"\2\4" + b"\xff"] + [
        # Texts (3): the second byte's low bit says the file went on, the
        # rest picks the extension; a character cut at the end, a bad byte
        # before it, a NUL and a long binary start.
        b"\3\0# Notes\n\n- one\n", b"\3\2let a = 1\n", b"\3\1caf\xc3",
        b"\3\1\xe2\x82ok \xe2\x82", b"\3\0caf\xc3", b"\3\5a\0b", b"\3\1" + bytes(range(256)) * 2,
        # Sound (4): stereo frames in reads the bytes cut, one filling the room.
        b"\4" + bytes(range(0, 256, 3)), b"\4\xff" + bytes(5000), b"\4\x01\x02\x03"]


def command_line_seeds():
    """Player lines (first byte 0) and editor lines (1), arguments cut at NULs."""
    player = [["examples/starter"], ["--screenshot", "shot.png", "--frames", "3", "--size", "64x48"],
              ["--screenshot", "--size=1x1", "game"], ["--frames=2"], ["-h"], ["--version=1"],
              ["--screenshot", "a", "b"], ["--size", "16385x1", "--screenshot"], ["-x"]]
    editor = [["examples/starter", "--play"], ["--frames", "+5", "--screenshot", "s.png"],
              ["--select", "--help", "p"], ["--light", "-V", "--dark"], ["--frames", "4294967296"],
              ["--rename", "x", "--mabo-ask", "hello", "folder"], ["--help"]]
    return ([b"\0" + b"\0".join(a.encode() for a in line) for line in player] +
            [b"\1" + b"\0".join(a.encode() for a in line) for line in editor])


def circuit_extra_seeds(root):
    """Multiplayer settings (first byte 0), locks (1), scene extra data (2),
    native-installs files (3) and the shader check's documents (4)."""
    lock = (b'[[circuit]]\nid = "zuv.multiplayer"\nversion = "1.0.0"\n\n'
            b'[[circuit]]\nid = "zuv_sky"\nenabled = false\n\n'
            b'[[circuit]]\nid = "zuv_sky"\nenabled = "yes"\n\n'
            b'[[circuit]]\nid = "zuv.cinematics"\nenabled = true\n')
    extra = [{"mode": "gradient", "top": "#102030", "time_of_day": 0.5, "stars": 1},
             ["space", "#000000", "#111111", "#222222", 0.25, 2, 0.5, 1.5],
             {"name": "Intro", "play_on_start": True, "fade_in": 1.5, "loop": False},
             [3.5, "blend", 0.5, "Hero", 40, "Hello", 0.1],
             {"position": True, "rate": 20, "scope": "world", "lifetime": {"persistent": None}},
             [True, False, True, False, True, 10, True, False, "sector", "temporary", True, False,
              True],
             {"stars": 1e300}, None, "sky",
             {"width": 20, "depth": 1e9, "wave_height": -1, "opacity": 0.5,
              "shore_color": "#+8ff00", "rows": 4, "columns": 1e30, "spacing": 0.01,
              "length": 2.5},
             {"seed": -5, "haven_radius": 300, "asteroids": 1.5, "view_distance": 1e12,
              "spawn": [1, 2e9, -3], "backdrop": False, "sensitivity": 1, "jetpack": "no"}]
    installs = (b"# Native Circuit packages this user installed. Zuv writes this file.\n"
                b'[[package]]\nid = "acme.native"\nversion = "1.0.0"\nsha256 = "' +
                b"b" * 64 + b'"\nkey_fingerprint = "SHA256:x"\n\n'
                b'[[package]]\nid = "other.native"\nversion = "2.0.0"\nsha256 = "' +
                b"c" * 64 + b'"\nkey_fingerprint = "SHA256:y"\n')
    shader_lock = b'[[circuit]]\nid = "zuv.shader"\nversion = "1.2.0"\n'
    shader_manifest = b'schema = 1\n[circuit]\nid = "zuv.shader"\nversion = "1.2.0"\n'
    seeds = [b'\0["zuv.multiplayer"]\nenvironment = " env-1 "\ntokens = "backend"\n'
             b'token_url = "https://game.example/token"\n',
             b'\0[zuv.multiplayer]\nworld = "arena"\nconnect_url = "ws://127.0.0.1:9/c"\n',
             b"\0", b"\1" + lock, b"\1" + lock.replace(b"[[circuit]]", b"[circuit]", 1),
             b"\3" + installs, b"\3", b"\3[[package]]\nid = 1\n",
             b"\4" + shader_lock + b"\0" + shader_manifest,
             b"\4" + shader_lock + b'enabled = false\n[[circuit]]\nid = "zuv.shader"\n'
             b'version = "1.2.0"\n\0' + shader_manifest]
    seeds += [b"\2" + compact(value) for value in extra]
    seeds += [b"\0" + t for t in folder_literals(root / "circuit" / "multiplayer" / "runtime" /
                                                  "tests") if b"=" in t]
    seeds += [b"\1" + lock for lock in files(root, "circuits.lock")]
    return seeds


def shader_scene_seeds():
    """Scenes whose entities hold water, grass on a cube, on a terrain and
    on nothing, and a voxel world with its player."""
    def entity(i, name, **extra):
        return dict({"id": i, "name": name,
                     "transform": {"translation": [0, 0, 0], "rotation": [0, 0, 0, 1],
                                   "scale": [1, 1, 1]}}, **extra)
    water = {"width": 12, "depth": 6, "wave_height": 0.3, "shore_color": "#88ccff"}
    grass = {"rows": 3, "columns": 2, "spacing": 0.5, "length": 1.5}
    terrain = {"size": 8.0, "resolution": 4, "heights": [0.0] * 16}
    voxel = {"seed": 7, "asteroids": 4, "view_distance": 2, "stars": 10,
             "spawn": [0.5, 5, 3.5]}
    player = {"reach": 4, "gravity": 0, "jetpack": False}
    scenes = [
        [entity(0, "Pond", water=water)],
        [entity(0, "Lawn", model={"mesh": "Cube"}, grass=grass),
         entity(1, "Field", grass=dict(grass, rows=40)),
         entity(2, "Hill", terrain=terrain, grass={"spacing": "wide"})],
        [entity(0, "Space", voxel_world=voxel, voxel_player=player)],
        [entity(0, "Everything", water={"opacity": 0}, grass={}, voxel_world={},
                voxel_player=None)],
    ]
    return [json.dumps({"version": 1, "entities": e}).encode() for e in scenes]


def markdown_seeds(root):
    """The user guide's pages and the editor's interface test texts as
    blocks (first byte 0); the pages and a few marks alone repeated for the
    work check (1), whose every run parses a large text."""
    pages = [p.read_bytes()[:65536] for p in sorted((root / "docs").glob("*.md"))]
    marks = [b"[docs](https://zuv.dev) `code` **bold** _it_ *x*", b"[[x](y", b"```sh\nls\n",
             b"# A\n- b\n  1. c\n> d\n"]
    texts = pages + marks + folder_literals(root / "editor" / "ui" / "tests")
    return [b"\0" + t for t in texts] + [b"\1" + t for t in pages + marks]


def log_filter_seeds(root):
    found = folder_literals(root / "modules" / "zuv_base" / "tests")
    return [t for t in found if len(t) < 200] + [
        b"info", b"warn,zuv_render::vulkan=trace", b"zuv_rendr=debug", b"=debug", b"loud",
        b" zuv_core = off , error ", b"zuv_x=verbose"]


SVGS = [b'<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32">'
        b'<rect x="4" y="4" width="20" height="20" fill="#f80" opacity="0.5"/></svg>',
        b'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10000 10"><circle cx="5" cy="5" '
        b'r="4" fill="blue"/></svg>',
        b'<svg xmlns="http://www.w3.org/2000/svg" width="0.01" height="1e5"/>',
        b'<svg xmlns="http://www.w3.org/2000/svg" width="50%" height="2em"><defs>'
        b'<linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient></defs>'
        b'<path d="M0 0 L10 10 Z" fill="url(#g)" stroke="black"/>'
        b'<text x="1" y="9">Zuv</text><image href="other.png" width="5" height="5"/></svg>',
        b'<svg', b'<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg"></svg>']


def svg_thumbnail_seeds():
    """SVGs as "svg" (first byte 0); the image target's files with no
    extension (7, as in fuzz/svg_thumbnail.cpp)."""
    return ([b"\0" + svg for svg in SVGS] +
            [b"\7" + seed[1:] for seed in image_seeds() if seed[0] == 0])


def reader_seeds(root):
    return {
        "registry_replies": more_registry_reply_seeds(root),
        "online_replies": online_reply_seeds(),
        "package_checks": package_check_seeds(),
        "preview_server": preview_request_seeds(),
        "editor_settings": editor_settings_seeds(root),
        "previews": preview_seeds(),
        "assistant_proposal": files(root, "*.zdiagram") + json_literals(root, "zuv_diagram") +
        [t for t in folder_literals(root / "editor" / "assistant" / "tests")
         if t.lstrip().startswith(b"{")],
        "command_lines": command_line_seeds(),
        "circuit_extras": circuit_extra_seeds(root),
        "markdown": markdown_seeds(root),
        "log_filter": log_filter_seeds(root),
        "svg_thumbnail": svg_thumbnail_seeds(),
        "scene_play": shader_scene_seeds(),
        "scene_file": shader_scene_seeds(),
    }


# ---- images, models, material shaders, the publisher key, Hook job records --

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, colour, depth, rows, extra=b"", interlace=0):
    """A PNG of filtered rows (each given without its filter byte)."""
    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra +
            png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


RED, HALF_BLUE = bytes([255, 0, 0, 255]), bytes([0, 0, 255, 128])


def bmp(width, height, bpp, pixel_rows, palette=b""):
    """A bottom-up BMP with a 40-byte header; rows are padded here."""
    stride = (width * bpp + 31) // 32 * 4
    data = b"".join(row + b"\0" * (stride - len(row)) for row in reversed(pixel_rows))
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(data), 2835, 2835,
                       len(palette) // 4, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def tiff(order, width, height, samples, pixels):
    """An uncompressed TIFF of one strip, byte order "<" (II) or ">" (MM)."""
    fmt_short = order + "HHII"
    entries, extra = [], b""
    base = 8
    count = 9 + (1 if samples == 4 else 0)
    ifd_size = 2 + 12 * count + 4
    bits_at = base + ifd_size
    bits = struct.pack(order + "H" * samples, *([8] * samples))
    pixels_at = bits_at + len(bits)
    photometric = 2 if samples >= 3 else 1

    def entry(tag, kind, n, value):
        if kind == 3 and n == 1:
            return struct.pack(order + "HHI", tag, kind, n) + struct.pack(order + "HH", value, 0)
        return struct.pack(fmt_short, tag, kind, n, value)

    entries = [entry(256, 3, 1, width), entry(257, 4, 1, height),
               entry(258, 3, samples, bits_at) if samples > 2 else entry(258, 3, 1, 8),
               entry(259, 3, 1, 1), entry(262, 3, 1, photometric), entry(273, 4, 1, pixels_at),
               entry(277, 3, 1, samples), entry(278, 4, 1, height),
               entry(279, 4, 1, len(pixels))]
    if samples == 4:
        entries.append(entry(338, 3, 1, 2))
    if samples <= 2:
        bits = b""
        pixels_at = bits_at
        entries[5] = entry(273, 4, 1, pixels_at)
    magic = b"II*\0" if order == "<" else b"MM\0*"
    ifd = struct.pack(order + "H", len(entries)) + b"".join(entries) + b"\0\0\0\0"
    return magic + struct.pack(order + "I", base) + ifd + bits + pixels


def icon(pictures, kind=1):
    """An icon (kind 1) or cursor (2) directory over (width, height, bpp, bytes)."""
    out = struct.pack("<HHH", 0, kind, len(pictures))
    offset = 6 + 16 * len(pictures)
    body = b""
    for width, height, bpp, data in pictures:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bpp, len(data),
                           offset + len(body))
        body += data
    return out + body


def icon_dib(width, height, bpp, colour_rows, mask_rows, palette=b""):
    """An icon's bitmap: the BMP info header with the doubled height, the
    palette, the colours bottom up, then the one-bit mask."""
    stride = (width * bpp + 31) // 32 * 4
    mask_stride = (width + 31) // 32 * 4
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bpp, 0, 0, 0, 0,
                       len(palette) // 4, 0)
    colours = b"".join(r + b"\0" * (stride - len(r)) for r in reversed(colour_rows))
    mask = b"".join(r + b"\0" * (mask_stride - len(r)) for r in reversed(mask_rows))
    return info + palette + colours + mask


def dds(width, height, flags, four_cc, bits, masks, data, dx10=None):
    header = bytearray(128)
    header[0:4] = b"DDS "
    struct.pack_into("<IIII", header, 4, 124, 0x1007, height, width)
    struct.pack_into("<II4sI4I", header, 76, 32, flags, four_cc, bits, *masks)
    struct.pack_into("<I", header, 108, 0x1000)
    tail = struct.pack("<IIIII", dx10, 3, 0, 1, 0) if dx10 is not None else b""
    return bytes(header) + tail + data


def qoi(width, height, pixels):
    """A QOI of RGBA operations, with a run for a repeated pixel."""
    out = b"qoif" + struct.pack(">IIBB", width, height, 4, 0)
    previous = None
    for pixel in pixels:
        out += b"\xfe" + pixel[:3] if previous and pixel[3] == previous[3] and pixel != previous \
            else (b"\xc0" if pixel == previous else b"\xff" + pixel)
        previous = pixel
    return out + b"\0" * 7 + b"\1"


def psd(width, height, planes, depth=8, rle=False):
    """An RGB PSD of `planes`, one a channel, each its rows' bytes; RLE-packed
    as literal runs of one row each where `rle`."""
    data = b"".join(planes)
    if rle:
        row = width * depth // 8
        rows = [plane[at:at + row] for plane in planes for at in range(0, len(plane), row)]
        data = (b"".join(struct.pack(">H", len(r) + 1) for r in rows) +
                b"".join(bytes([len(r) - 1]) + r for r in rows))
    return (b"8BPS" + struct.pack(">H6xHIIHH", 1, len(planes), height, width, depth, 3) +
            struct.pack(">III", 0, 0, 0) + struct.pack(">H", 1 if rle else 0) + data)


def made_by_convert(*arguments):
    """Bytes ImageMagick writes (JPEG and WebP, which the standard library
    cannot); none where it is missing."""
    if shutil.which("convert") is None:
        return []
    try:
        return [subprocess.run(["convert", *arguments], check=True, capture_output=True,
                               timeout=30).stdout]
    except (OSError, subprocess.SubprocessError):
        return []


def jpeg_segments(data):
    """(marker, bytes) of each segment after the start marker, up to the
    end marker; a scan runs on to the next marker."""
    segments, at = [], 2
    while at + 4 <= len(data) and data[at + 1] != 0xD9:
        marker = data[at + 1]
        end = at + 2 + (data[at + 2] << 8 | data[at + 3])
        if marker == 0xDA:
            while end + 1 < len(data) and not (
                    data[end] == 0xFF and data[end + 1] not in (0, *range(0xD0, 0xD8))):
                end += 1
        segments.append((marker, data[at:end]))
        at = end
    return segments


def many_scans_jpeg(jpeg, size=65000):
    """A progressive JPEG's frame with its last scan (an AC refinement of a
    picture without detail, a few bytes) again and again up to `size`
    bytes: the decoder goes over the whole picture once a scan. Also the
    same behind a 0xFF fill byte, which the decoder steps over."""
    segments = jpeg_segments(jpeg)
    markers = [marker for marker, _ in segments]
    if 0xDA not in markers:
        return []
    head = b"".join(b for m, b in segments[:markers.index(0xDA)] if m != 0xC4)
    table = b"".join([b for m, b in segments[:-1] if m == 0xC4][-1:])
    scan = segments[-1][1]
    count = (size - len(head) - len(table) - 4) // len(scan)
    many = b"\xff\xd8" + head + table + scan * count + b"\xff\xd9"
    return [many, b"\xff" + many]


def image_files():
    """(extension, bytes): at least one small file of every format the
    decoder reads, and the variants its own ICO and DDS readers tell apart."""
    rgba_row = RED + HALF_BLUE
    dxt1_block = b"\x00\xf8\x1f\x00" + b"\x00\x55\xaa\xff"
    bc3_alpha = b"\xff\x00" + b"\x49\x92\x24\x49\x92\x24"
    bc2_alpha = b"\xff\x0f" * 4
    masks_bgra = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    grey = png(2, 2, 0, 16, [b"\x00\x00\xff\xff", b"\x80\x00\x40\x00"])
    palette = png(2, 1, 3, 8, [b"\x00\x01"], png_chunk(b"PLTE", b"\xff\0\0\0\0\xff") +
                  png_chunk(b"tRNS", b"\xff\x80"))
    files = [
        ("png", png(2, 1, 6, 8, [rgba_row])),
        ("png", palette),
        ("png", grey),
        ("png", png(3, 3, 2, 8, [b"\x10\x20\x30" * 3] * 3, interlace=1)),
        ("bmp", bmp(2, 1, 24, [b"\0\0\xff\xff\0\0"])),
        ("bmp", bmp(2, 2, 32, [RED + RED, HALF_BLUE + HALF_BLUE])),
        ("bmp", bmp(2, 1, 8, [b"\0\1"], b"\0\0\xff\0\xff\0\0\0")),
        ("tga", bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 32, 8]) +
         bytes([0, 0, 255, 255, 255, 0, 0, 128])),
        ("tga", bytes([0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 24, 0, 0x82, 1, 2, 3])),
        ("tga", bytes([0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0]) +
         b"\0\0\xff\xff\0\0" + b"\0\1"),
        ("gif", b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;"),
        ("hdr", b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n\x80\x40\x20\x81\x10\x10\x10\x80"),
        ("ppm", b"P6\n2 1\n255\n\xff\x00\x00\x00\x00\xff"),
        ("pgm", b"P5 2 2 255 \x00\x40\x80\xff"),
        ("psd", psd(2, 1, [b"\xff\x00", b"\x00\x00", b"\x00\xff", b"\xff\x80"])),
        # At 16 bits a sample: PGM and PPM of full and other maximums, PSD
        # uncompressed and RLE-packed.
        ("ppm", b"P6\n2 1\n65535\n\xff\xff\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff"),
        ("pgm", b"P5\n2 1\n65535\n\xff\xff\x12\x34"),
        ("pgm", b"P5 # ten bits\n2 1 1023\n\x03\xff\x01\x00"),
        ("psd", psd(2, 1, [b"\xff\xff\x00\x00", b"\x00\x00\x12\x34", b"\x00\x00\xff\xff"],
                    depth=16)),
        ("psd", psd(2, 1, [b"\xff\xff\x00\x00", b"\x00\x00\x12\x34", b"\x00\x00\xff\xff"],
                    depth=16, rle=True)),
        ("psd", psd(2, 1, [b"\xff\x00", b"\x00\x00", b"\x00\xff"], rle=True)),
        ("qoi", qoi(2, 1, [RED, HALF_BLUE])),
        ("qoi", qoi(3, 1, [RED, RED, bytes([250, 0, 0, 255])])),
        ("tif", tiff("<", 2, 1, 4, rgba_row)),
        ("tif", tiff(">", 2, 1, 3, b"\xff\0\0\0\0\xff")),
        ("tif", tiff("<", 2, 2, 1, b"\x00\x40\x80\xff")),
        ("ico", icon([(2, 1, 32, png(2, 1, 6, 8, [rgba_row]))])),
        ("ico", icon([(2, 2, 24, icon_dib(2, 2, 24, [b"\0\xff\0" * 2] * 2, [b"\x80", b"\0"])),
                      (1, 1, 32, icon_dib(1, 1, 32, [RED], [b"\0"]))])),
        ("ico", icon([(2, 1, 8, icon_dib(2, 1, 8, [b"\0\1"], [b"\x40"],
                                         b"\0\0\xff\0\xff\0\0\0"))])),
        ("ico", icon([(2, 1, 32, png(2, 1, 6, 8, [rgba_row]))], kind=2)),
        ("dds", dds(4, 4, 0x4, b"DXT1", 0, (0, 0, 0, 0), dxt1_block)),
        ("dds", dds(4, 4, 0x4, b"DXT3", 0, (0, 0, 0, 0), bc2_alpha + dxt1_block)),
        ("dds", dds(5, 3, 0x4, b"DXT5", 0, (0, 0, 0, 0), (bc3_alpha + dxt1_block) * 2)),
        ("dds", dds(4, 4, 0x4, b"DX10", 0, (0, 0, 0, 0), dxt1_block, dx10=71)),
        ("dds", dds(4, 4, 0x4, b"DX10", 0, (0, 0, 0, 0), bc2_alpha + dxt1_block, dx10=74)),
        ("dds", dds(4, 4, 0x4, b"DX10", 0, (0, 0, 0, 0), bc3_alpha + dxt1_block, dx10=77)),
        ("dds", dds(2, 1, 0x4, b"DX10", 0, (0, 0, 0, 0), rgba_row, dx10=28)),
        ("dds", dds(2, 1, 0x4, b"DX10", 0, (0, 0, 0, 0), rgba_row, dx10=87)),
        ("dds", dds(2, 1, 0x41, b"\0\0\0\0", 32, masks_bgra, b"\0\0\xff\xff\xff\0\0\x80")),
        ("dds", dds(2, 1, 0x40, b"\0\0\0\0", 24, masks_bgra[:3] + (0,), b"\0\0\xff\xff\0\0")),
    ]
    files += [("jpg", jpeg) for jpeg in made_by_convert("-size", "2x1", "xc:red", "-strip", "jpg:-")]
    files += [("jpg", jpeg) for jpeg in made_by_convert("-size", "9x9", "gradient:", "-strip",
                                                        "-interlace", "JPEG", "jpg:-")]
    # Thousands of scans over a 4096 x 4096 picture: minutes of decoding,
    # had the decoder no limit on their count.
    for jpeg in made_by_convert("-size", "4096x4096", "xc:gray", "-strip", "-interlace", "JPEG",
                                "jpg:-"):
        files += [("jpg", many) for many in many_scans_jpeg(jpeg)]
    files += [("webp", webp) for webp in made_by_convert("-size", "2x1", "xc:red", "-strip",
                                                         "-define", "webp:lossless=true", "webp:-")]
    files += [("webp", webp) for webp in made_by_convert("-size", "3x2", "gradient:", "-strip",
                                                         "webp:-")]
    return files


IMAGE_EXTENSIONS = ["", "png", "jpg", "gif", "bmp", "tga", "hdr", "pnm", "pgm", "ppm", "psd",
                    "webp", "qoi", "tif", "ico", "dds", "jpeg", "pbm", "tiff"]


def image_test_files(root):
    """(extension, bytes): the image tests' pictures, which ImageMagick wrote
    at 8, 16 and other depths (their decoded references left out)."""
    folder = root / "modules" / "zuv_resource" / "tests" / "data"
    return [(path.suffix[1:], path.read_bytes()) for path in sorted(folder.iterdir())
            if path.suffix and path.suffix[1:] in IMAGE_EXTENSIONS]


def image_seeds(more=()):
    """The image target's inputs: a byte naming the extension (as in
    fuzz/image.cpp), then the file; each file with its extension and none."""
    seeds = []
    for extension, data in [*image_files(), *more]:
        seeds += [bytes([IMAGE_EXTENSIONS.index(extension)]) + data, b"\0" + data]
    return seeds


def model_manifest_seeds(root):
    material = {"color": [1, 0.5, 0.25, 1], "texture": "texture-0.ztex", "roughness": 0.5,
                "metallic": 0, "emission": [0, 0, 0], "blended": True, "cutoff": 0.5}
    manifests = [
        {"materials": [material], "frames": [["frame-0-0.mesh"]], "clips": [],
         "bounds": [[0, 0, 0], [1, 1, 1]]},
        {"materials": [material, dict(material, texture=None, unlit=True, double_sided=True)],
         "frames": [["frame-0-0.mesh", None], [None, "frame-1-1.mesh"]],
         "clips": [{"name": "Walk", "fps": 12, "first": 0, "count": 2}],
         "bounds": [[-1, -2, -3], [1, 2, 3]], "warnings": ["a texture was missing"], "rest": 1},
    ]
    seeds = [json.dumps(m).encode() for m in manifests]
    return seeds + [t for t in test_literals(root, "zuv_resource") if b'"materials"' in t]


def frame_mesh_seeds():
    def vertex(x, y, z):
        return struct.pack("<8f", x, y, z, 0, 0, 1, x, y)
    triangle = vertex(0, 0, 0) + vertex(1, 0, 0) + vertex(0, 1, 0)
    return [triangle, triangle + triangle[::-1], triangle[:64], triangle + b"\0" * 32]


def obj_seeds(root):
    seeds = [b"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
             b"f 1/1/1 2/2/1 3/3/1 4/1/1\nf -1 -2 -3\nf 1//1 2//1 3//1\n",
             b"# a comment\r\nv 1e-3 +2 -3.5e2\r\nv 0 1 0\r\nv 1 0 0\r\nf 1 2 3 # end\r\n"]
    for literal in test_literals(root, "zuv_resource"):
        if literal.startswith((b"v ", b"o ", b"#")) or b"\nf " in literal:
            seeds.append(literal)
    return seeds


# Fragment bodies as the material tests write them; the guard names the
# stage and entry point the shader is compiled for.
MATERIAL_BODIES = [
    ("frag", "fs_main", "layout(location = 0) out vec4 color;\n"
                        "void main() { color = vec4(1.0, 0.5, 0.0, 1.0); }"),
    ("frag", "fs_main", "layout(location = 2) in vec2 uv;\nlayout(location = 0) out vec4 color;\n"
                        "void main() { color = vec4(uv, 0.0, 1.0); }"),
    ("frag", "fs_main", "layout(location = 0) out vec4 color;\n"
                        "layout(set = 0, binding = 0) uniform U { vec4 tint; };\n"
                        "void main() { color = tint; }"),
    ("frag", "fs_main", "layout(location = 0) out vec4 color;\nvoid main() { color = gl_FragCoord; }"),
    ("frag", "main", "layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }"),
    ("vert", "fs_main", "void main() { gl_Position = vec4(0.0); }"),
]


def spirv_seeds():
    """Material shaders compiled by glslang's validator (none where it is
    missing), each also byte-swapped."""
    if shutil.which("glslangValidator") is None:
        return []
    seeds = []
    with tempfile.TemporaryDirectory() as folder:
        for i, (stage, entry, body) in enumerate(MATERIAL_BODIES):
            source = pathlib.Path(folder) / f"m{i}.{stage}"
            out = pathlib.Path(folder) / f"m{i}.spv"
            source.write_text("#version 460\n" + body + "\n")
            try:
                subprocess.run(["glslangValidator", "-V", "-e", entry, "--source-entrypoint",
                                "main", "-o", str(out), str(source)], check=True,
                               capture_output=True, timeout=30)
            except (OSError, subprocess.SubprocessError):
                continue
            words = out.read_bytes()
            swapped = b"".join(words[k:k + 4][::-1] for k in range(0, len(words), 4))
            seeds += [words, swapped]
    return seeds


def publisher_key_seeds():
    seed = base64.b64encode(bytes(range(32)))
    header = b"zuv-publisher-key-v1\n"
    comments = b"# Zuv publisher signing key. Keep it private and backed up.\n# public: ab12\n"
    return [header + comments + seed + b"\n",
            header.replace(b"\n", b"\r\n") + b"\r\n  " + seed + b"  \r\n",
            header + seed,
            header + base64.b64encode(bytes(64)) + b"\n",
            header + seed[:-2] + b"B=\n",
            header + comments]


def job_record_seeds(root):
    record = {
        "id": "1767225600-000000001-42-1-upload", "hook": "acme.store", "stage": "upload",
        "project": "Starter", "started_at": 1767225600, "finished_at": 1767225660,
        "status": "failed", "message": "upload refused", "details": "the store said no",
        "platform_build": "linux", "url": "https://store.example/g/1",
        "checks": [{"id": "icon", "section": "Store", "label": "Icon", "status": "ready",
                    "detail": "", "fulfilment": "local", "field": None, "url": None}],
        "artifacts": [["Game", "/tmp/out/game.zip"]],
        "builds": {"linux": "/tmp/builds/linux", "windows": "/tmp/builds/windows"},
        "settings_hash": "ab" * 32, "work_dir": "/tmp/work",
        "need": ["sign-in", "Sign in to the store", None],
    }
    seeds = [json.dumps(record).encode(),
             json.dumps(dict(record, finished_at=None, status="running", need=None)).encode()]
    texts = folder_literals(root / "editor" / "hooks" / "tests")
    return seeds + [t for t in texts if t.lstrip().startswith(b"{")]


def circuit_page_seeds(root):
    texts = json_literals(root, "zuv_circuit", "zuv_circuit/net")
    return [t for t in texts if b'"circuits"' in t] + [
        b'{"circuits": [], "total": 0, "page": 1, "per_page": 50}']


def release_list_seeds(root):
    texts = json_literals(root, "zuv_circuit", "zuv_circuit/net")
    releases = [t for t in texts if t.startswith(b'{"manifest"')]
    seeds = [t for t in texts if b'"releases"' in t and b"{}" not in t]
    for release in releases:
        seeds.append(b'{"releases": [{"release": ' + release + b', "version": "1.2.0", '
                     b'"channel": "stable", "zuv": ">=0.1", "platforms": ["linux"], '
                     b'"published_at": 1767225600, "yanked": false}]}')
    return seeds


def media_corpus(root):
    images = image_seeds(image_test_files(root))
    shaders = spirv_seeds()
    return {
        "image": images,
        "image_size": [seed[1:] for seed in images if seed[0] == 0],
        "model_asset": model_manifest_seeds(root),
        "model_geometry": frame_mesh_seeds(),
        "obj_geometry": obj_seeds(root),
        "material_spirv": shaders,
        "spirv": shaders,
        "publisher_key": publisher_key_seeds(),
        "job_record": job_record_seeds(root),
        "circuit_page": circuit_page_seeds(root),
        "circuit_release_list": release_list_seeds(root),
    }


def main():
    root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    table = corpus(root)
    for extra in (reader_seeds(root), media_corpus(root)):
        for target, seeds in extra.items():
            table[target] = table.get(target, []) + seeds
    for target, seeds in table.items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for seed in seeds:
            (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
        print(f"{target}: {len(set(seeds))} seeds")


if __name__ == "__main__":
    main()
