"""Bake evaluated meshes and surface materials into a portable Zuv model.

Blender runs this headless with two arguments after "--": the model to
import and the manifest to write. Every other file goes beside the
manifest: "frame-<f>-<s>.mesh" (32-byte little-endian corner records:
position, normal, u, 1 - v) and "texture-<n>.ztex" (PNG). Any failure
ends Blender with status 1 and the error's last line as the last line of
its standard error, which says why.
"""

import hashlib
import json
import math
import os
import struct
import sys
import traceback
import warnings

import bpy
import mathutils

CORNER = struct.Struct("<8f")


def arguments():
    argv = sys.argv
    if "--" not in argv:
        raise RuntimeError("Expected the model and the manifest after --")
    rest = argv[argv.index("--") + 1:]
    if len(rest) < 2:
        raise RuntimeError("Expected the model and the manifest after --")
    return rest[0], rest[1]


def has_operator(group, name):
    # An operator group answers every attribute with a callable, also for
    # operators this Blender lacks; its listing names only the real ones.
    return name in dir(group)


def allow_old_numpy_names():
    # The glTF importer of Blender 3 still says numpy.bool, which numpy 1.24
    # removed and numpy 2 brought back; Linux distributions pair the two.
    try:
        import numpy
    except ImportError:
        return
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        if not hasattr(numpy, "bool"):
            numpy.bool = numpy.bool_


def import_file(source, extension):
    if extension in (".glb", ".gltf"):
        allow_old_numpy_names()
        return bpy.ops.import_scene.gltf(filepath=source)
    if extension == ".fbx":
        if has_operator(bpy.ops.wm, "fbx_import"):
            return bpy.ops.wm.fbx_import(filepath=source, use_anim=True)
        return bpy.ops.import_scene.fbx(filepath=source, use_anim=True, use_image_search=False)
    if extension == ".usdz":
        return bpy.ops.wm.usd_import(filepath=source)
    if extension == ".stl":
        if has_operator(bpy.ops.wm, "stl_import"):
            return bpy.ops.wm.stl_import(filepath=source)
        return bpy.ops.import_mesh.stl(filepath=source)
    if extension == ".obj":
        return bpy.ops.wm.obj_import(filepath=source)
    raise RuntimeError("Unsupported model extension: " + extension)


# Blender works in Z-up. Zuv uses Y-up and a -Z forward axis.
AXES = mathutils.Matrix.Rotation(-math.pi / 2.0, 4, "X")


class Bake:
    def __init__(self, folder):
        self.folder = folder
        self.slots = {}  # material key -> slot index
        self.materials = []
        self.frames = []  # per frame: {slot: file name}
        self.digests = {}  # digest -> file name
        self.images = {}  # image name -> texture file name
        self.warnings = []
        self.low = [math.inf] * 3
        self.high = [-math.inf] * 3

    # ---- materials ----------------------------------------------------

    def slot_for(self, material):
        key = material.name_full if material is not None else None
        if key in self.slots:
            return self.slots[key]
        record = {
            "color": [1.0, 1.0, 1.0, 1.0],
            "texture": None,
            "blended": False,
            "unlit": False,
            "cutoff": 0.0,
            "roughness": 0.5,
            "metallic": 0.0,
            "emission": [0.0, 0.0, 0.0],
            "double_sided": False,
        }
        if material is not None:
            describe_material(self, material, record)
        self.slots[key] = len(self.materials)
        self.materials.append(record)
        return self.slots[key]

    def save_image(self, image):
        if image.name in self.images:
            return self.images[image.name]
        name = "texture-%d.ztex" % len(self.images)
        path = os.path.join(self.folder, name)
        previous = image.file_format
        try:
            image.file_format = "PNG"
            image.save(filepath=path)
        except Exception:
            if os.path.exists(path):
                os.remove(path)
            self.warnings.append(
                "Could not read base-color texture " + repr(image.name) + "; using the material color"
            )
            return None
        finally:
            try:
                image.file_format = previous
            except Exception:
                pass
        self.images[image.name] = name
        return name

    # ---- sampling -----------------------------------------------------

    def sample(self, scene, time):
        frame = int(math.floor(time))
        scene.frame_set(frame, subframe=time - frame)
        graph = bpy.context.evaluated_depsgraph_get()
        index = len(self.frames)
        files = {}  # slot -> [file, digest, name]
        for instance in graph.object_instances:
            obj = instance.object
            if obj.type != "MESH":
                continue
            transform = AXES @ instance.matrix_world
            linear = transform.to_3x3()
            normals = linear.inverted_safe().transposed()
            mirrored = linear.determinant() < 0.0
            mesh = obj.to_mesh(preserve_all_data_layers=True, depsgraph=graph)
            if mesh is None:
                continue
            try:
                mesh.calc_loop_triangles()
                uv_layer = mesh.uv_layers.active
                corner_normals = corner_normal_list(mesh)
                materials = list(mesh.materials)
                for triangle in mesh.loop_triangles:
                    m = triangle.material_index
                    material = materials[m] if 0 <= m < len(materials) else None
                    slot = self.slot_for(material)
                    if slot not in files:
                        name = "frame-%d-%d.mesh" % (index, slot)
                        files[slot] = [open(os.path.join(self.folder, name), "wb"), hashlib.sha256(), name]
                    out, digest, _ = files[slot]
                    loops = list(triangle.loops)
                    if mirrored:
                        loops.reverse()
                    for loop in loops:
                        vertex = mesh.vertices[mesh.loops[loop].vertex_index]
                        p = transform @ vertex.co
                        n = normals @ corner_normals(loop)
                        if n.length > 0.0:
                            n.normalize()
                        uv = uv_layer.data[loop].uv if uv_layer is not None else (0.0, 0.0)
                        record = CORNER.pack(p.x, p.y, p.z, n.x, n.y, n.z, uv[0], 1.0 - uv[1])
                        out.write(record)
                        digest.update(record)
                        for axis in range(3):
                            self.low[axis] = min(self.low[axis], p[axis])
                            self.high[axis] = max(self.high[axis], p[axis])
            finally:
                obj.to_mesh_clear()
        names = {}
        for slot in sorted(files):
            out, digest, name = files[slot]
            out.close()
            key = digest.hexdigest()
            if key in self.digests:
                os.remove(os.path.join(self.folder, name))
                name = self.digests[key]
            else:
                self.digests[key] = name
            names[slot] = name
        self.frames.append(names)


def corner_normal_list(mesh):
    if hasattr(mesh, "corner_normals") and len(mesh.corner_normals) == len(mesh.loops):
        values = mesh.corner_normals
        return lambda loop: mathutils.Vector(values[loop].vector)
    if hasattr(mesh, "calc_normals_split"):
        mesh.calc_normals_split()
    return lambda loop: mathutils.Vector(mesh.loops[loop].normal)


# ---- material reading ---------------------------------------------------


def linked_node(socket):
    if socket is None or not socket.is_linked:
        return None
    node = socket.links[0].from_node
    while node is not None and node.type == "REROUTE":
        if not node.inputs[0].is_linked:
            return None
        node = node.inputs[0].links[0].from_node
    return node


def image_and_tint(socket):
    if socket is None:
        return None, (1.0, 1.0, 1.0)
    if not socket.is_linked:
        value = socket.default_value
        return None, (value[0], value[1], value[2])
    node = linked_node(socket)
    if node is None:
        return None, (1.0, 1.0, 1.0)
    if node.type == "TEX_IMAGE" and node.image is not None:
        return node.image, (1.0, 1.0, 1.0)
    if node.type in ("MIX", "MIX_RGB") and getattr(node, "blend_type", "") == "MULTIPLY":
        inputs = [s for s in node.inputs if s.type == "RGBA"]
        factor_socket = node.inputs[0]
        if len(inputs) >= 2 and inputs[0].is_linked and not inputs[1].is_linked:
            image, tint = image_and_tint(inputs[0])
            factor = factor_socket.default_value if not factor_socket.is_linked else 1.0
            if not isinstance(factor, float):
                factor = float(factor[0]) if hasattr(factor, "__len__") else float(factor)
            b = inputs[1].default_value
            return image, tuple(tint[c] * (1.0 + (b[c] - 1.0) * factor) for c in range(3))
    return None, (1.0, 1.0, 1.0)


def alpha_of(socket):
    """(alpha, blended, cutoff) of a Principled BSDF's Alpha input."""
    if socket is None:
        return 1.0, False, 0.0
    if not socket.is_linked:
        value = float(socket.default_value)
        return value, value < 0.999, 0.0
    node = linked_node(socket)
    if node is not None and node.type == "MATH":
        first, second = node.inputs[0], node.inputs[1]
        if node.operation == "GREATER_THAN":
            return alpha_of(first)[0], False, float(second.default_value)
        if node.operation == "SUBTRACT":
            inner = linked_node(second)
            if inner is not None and inner.type == "MATH" and inner.operation == "LESS_THAN":
                return alpha_of(inner.inputs[0])[0], False, float(inner.inputs[1].default_value)
        if node.operation == "MULTIPLY" and not second.is_linked:
            alpha, _, cutoff = alpha_of(first)
            return alpha * float(second.default_value), cutoff == 0.0, cutoff
    return 1.0, True, 0.0


def drawn_opaque(material):
    # Before 4.2 Blender draws a material by its blend mode, and an OPAQUE
    # one ignores its Alpha; the FBX importer leaves its materials OPAQUE
    # with the file's opacity there, often 0. From 4.2 on the Alpha itself
    # decides, so there it is read as it stands.
    return bpy.app.version < (4, 2, 0) and getattr(material, "blend_method", "") == "OPAQUE"


def describe_material(bake, material, record):
    record["double_sided"] = not material.use_backface_culling
    record["color"] = [float(c) for c in material.diffuse_color]
    if not material.use_nodes or material.node_tree is None:
        return
    nodes = material.node_tree.nodes
    output = None
    for node in nodes:
        if node.type == "OUTPUT_MATERIAL" and (output is None or node.is_active_output):
            output = node
    surface = linked_node(output.inputs["Surface"]) if output is not None else None
    principled = surface if surface is not None and surface.type == "BSDF_PRINCIPLED" else None
    if principled is None:
        principled = next((n for n in nodes if n.type == "BSDF_PRINCIPLED"), None)
    record["unlit"] = surface is not None and surface.type in ("EMISSION", "BACKGROUND")
    if record["unlit"]:
        colour_socket = surface.inputs.get("Color")
    elif principled is not None:
        colour_socket = principled.inputs.get("Base Color")
    else:
        colour_socket = None
    if colour_socket is not None:
        image, tint = image_and_tint(colour_socket)
        record["color"][0:3] = [float(c) for c in tint]
        if image is not None:
            record["texture"] = bake.save_image(image)
    if principled is not None:
        alpha_socket = principled.inputs.get("Alpha")
        if alpha_socket is not None and not alpha_socket.is_linked and drawn_opaque(material):
            alpha, blended, cutoff = 1.0, False, 0.0
        else:
            alpha, blended, cutoff = alpha_of(alpha_socket)
        record["color"][3] = float(alpha)
        record["blended"] = bool(blended)
        record["cutoff"] = float(cutoff)
        record["roughness"] = float(principled.inputs["Roughness"].default_value)
        record["metallic"] = float(principled.inputs["Metallic"].default_value)
        emission = principled.inputs.get("Emission Color") or principled.inputs.get("Emission")
        strength = principled.inputs.get("Emission Strength")
        scale = float(strength.default_value) if strength is not None else 1.0
        if emission is not None:
            record["emission"] = [float(emission.default_value[c]) * scale for c in range(3)]


# ---- animation ----------------------------------------------------------


def animated_owners():
    owners = []
    for obj in bpy.data.objects:
        if obj.animation_data is not None:
            owners.append((obj.name, obj.animation_data))
        keys = getattr(obj.data, "shape_keys", None) if obj.data is not None else None
        if keys is not None and keys.animation_data is not None:
            owners.append((keys.name, keys.animation_data))
    return owners


def mute_everything(owners):
    for _, data in owners:
        data.action = None
        for track in data.nla_tracks:
            track.mute = True
            track.is_solo = False


def bake_clip(bake, scene, clips, name, start, end):
    fps = scene.render.fps / scene.render.fps_base
    seconds = (end - start) / fps
    intervals = max(1, int(round(seconds * min(fps, 24.0)))) if seconds > 0 else 0
    count = intervals + 1
    clip_fps = intervals / seconds if intervals > 0 else fps
    first = len(bake.frames)
    for i in range(count):
        bake.sample(scene, start + (end - start) * i / max(1, intervals))
    clips.append({"name": name, "fps": clip_fps, "first": first, "count": count})


def gltf_clips(bake, scene, owners, clips):
    names = {}
    for _, data in owners:
        for track in data.nla_tracks:
            if len(track.strips) > 0:
                names.setdefault(track.name, []).append(track)
    if not names:
        return
    mute_everything(owners)
    for name, tracks in names.items():
        for track in tracks:
            track.mute = False
        start = min(s.frame_start for t in tracks for s in t.strips)
        end = max(s.frame_end for t in tracks for s in t.strips)
        bake_clip(bake, scene, clips, name, start, end)
        for track in tracks:
            track.mute = True


def fbx_clips(bake, scene, owners, clips):
    ordered = sorted(owners, key=lambda owner: len(owner[0]), reverse=True)
    groups = {}
    for action in bpy.data.actions:
        if hasattr(action, "slots") and len(action.slots) == 0:
            continue
        for owner_name, data in ordered:
            prefix = owner_name + "|"
            if action.name.startswith(prefix):
                clip = action.name[len(prefix):].split("|")[0]
                groups.setdefault(clip, []).append((data, action))
                break
    for clip, members in groups.items():
        for _, data in owners:
            data.action = None
        for data, action in members:
            data.action = action
            if hasattr(action, "slots") and len(action.slots) > 0 and hasattr(data, "action_slot"):
                data.action_slot = action.slots[0]
        start = min(action.frame_range[0] for _, action in members)
        end = max(action.frame_range[1] for _, action in members)
        bake_clip(bake, scene, clips, clip, start, end)


def default_clip(bake, scene, owners, clips, extension):
    ranges = []
    for _, data in owners:
        if data.action is not None:
            ranges.append(tuple(data.action.frame_range))
        for track in data.nla_tracks:
            if not track.mute:
                ranges.extend((s.frame_start, s.frame_end) for s in track.strips)
    if not ranges and extension == ".usdz" and scene.frame_end > scene.frame_start:
        cached = any(
            m.type in ("MESH_SEQUENCE_CACHE", "TRANSFORM_CACHE") for o in bpy.data.objects for m in getattr(o, "modifiers", [])
        ) or any(c.type == "TRANSFORM_CACHE" for o in bpy.data.objects for c in o.constraints)
        if owners or cached:
            ranges.append((scene.frame_start, scene.frame_end))
    if ranges:
        start = min(r[0] for r in ranges)
        end = max(r[1] for r in ranges)
        bake_clip(bake, scene, clips, "Default", start, end)


def bake_rest(bake, scene, owners):
    armatures = [o for o in bpy.data.objects if o.type == "ARMATURE"]
    keyed = [o for o in bpy.data.objects if o.type == "MESH" and o.data.shape_keys is not None]
    if not armatures and not keyed:
        return 0
    mute_everything(owners)
    for armature in armatures:
        armature.data.pose_position = "REST"
    for obj in keyed:
        keys = obj.data.shape_keys
        if keys.use_relative:
            for block in keys.key_blocks:
                block.value = 0.0
        else:
            keys.eval_time = keys.reference_key.frame
    rest = len(bake.frames)
    bake.sample(scene, scene.frame_start)
    return rest


def main():
    source, destination = arguments()
    extension = os.path.splitext(source)[1].lower()
    folder = os.path.dirname(os.path.abspath(destination))
    bpy.ops.wm.read_factory_settings(use_empty=True)

    result = import_file(source, extension)
    scene = bpy.context.scene
    if "FINISHED" not in result or not any(o.type == "MESH" for o in scene.objects):
        raise RuntimeError("The file contains no importable mesh geometry")

    bake = Bake(folder)
    owners = animated_owners()
    bake.sample(scene, scene.frame_start)
    clips = []
    if extension in (".glb", ".gltf"):
        gltf_clips(bake, scene, owners, clips)
    elif extension == ".fbx":
        fbx_clips(bake, scene, owners, clips)
    else:
        default_clip(bake, scene, owners, clips, extension)
    rest = bake_rest(bake, scene, owners)

    if not bake.materials or all(not frame for frame in bake.frames):
        raise RuntimeError("The file contains no triangulated mesh geometry")

    manifest = {
        "materials": bake.materials,
        "frames": [[frame.get(slot) for slot in range(len(bake.materials))] for frame in bake.frames],
        "clips": clips,
        "rest": rest,
        "bounds": [bake.low, bake.high],
        "warnings": bake.warnings,
    }
    with open(destination, "w", encoding="utf-8") as out:
        json.dump(manifest, out, separators=(", ", ": "), allow_nan=False)


# Blender runs the script as its main module; imported, the script only
# lends its readers (the tests read materials Blender makes in place).
if __name__ == "__main__":
    try:
        main()
    except Exception as error:
        # Blender prints a failed script's traceback on its standard output
        # and ends that with a line of its own; the editor takes its reason
        # from the last line of standard error, so the error's own last line
        # goes there.
        traceback.print_exc()
        message = str(error).strip()
        print(message.splitlines()[-1] if message else type(error).__name__, file=sys.stderr)
        sys.exit(1)
