// ColladaParser (implementation).
#include "Tessam/Graphics/Models/ColladaParser.h"

#include "Tessam/Graphics/Models/ModelNumbers.h"

#include <cwchar>

namespace {

// Used for the angles of rotate elements.
const f32 kDegreesToRadians = 3.14159265358979f / 180.0f;

inline bool IsSeparator(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Calls emit(begin, end) for every run of characters between separators.
template <typename Emit>
void ForEachToken(const wchar_t* text, Emit emit) {
    // An element without text gives no tokens.
    if (!text)
        return;
    const wchar_t* p = text;
    while (*p) {
        while (*p && IsSeparator(*p))
            ++p;
        if (!*p)
            break;
        const wchar_t* start = p;
        while (*p && !IsSeparator(*p))
            ++p;
        emit(start, p);
    }
}

// Every token adds exactly one value, so index positions in the list are kept. Values are clamped
// to plus or minus 0x7FFFFFFF so that they fit an i32.
void ReadInts(const wchar_t* text, Array<i32>& out) {
    out.RemoveAll();
    ForEachToken(text, [&](const wchar_t* b, const wchar_t* e) {
        long v = 0;
        ReadModelLong(b, e, v);
        if (v > 0x7FFFFFFFL)
            v = 0x7FFFFFFFL;
        if (v < -0x7FFFFFFFL)
            v = -0x7FFFFFFFL;
        out.Add(static_cast<i32>(v));
    });
}

void ReadFloats(const wchar_t* text, Array<f32>& out) {
    out.RemoveAll();
    ForEachToken(text, [&](const wchar_t* b, const wchar_t* e) {
        double v = 0;
        ReadModelDouble(b, e, v);
        out.Add(static_cast<f32>(v));
    });
}

void ReadNames(const wchar_t* text, ArrayFixed<CString<wchar_t>>& out) {
    out.RemoveAll();
    ForEachToken(text, [&](const wchar_t* b, const wchar_t* e) {
        out.Add(CString<wchar_t>(b, static_cast<i32>(e - b)));
    });
}

// The file's rows become the Transform's columns.
Transform Transposed(const f32* m) {
    // Element (r, c) comes from m[c * 4 + r]. For example, m[3], the last number of the file's
    // first row, lands at At(3, 0).
    Transform t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.At(r, c) = m[c * 4 + r];
    return t;
}

// Fewer than 16 numbers leaves out unchanged and returns false. Numbers after the sixteenth are
// ignored.
bool ReadMatrix(const XmlNode* node, Transform& out) {
    Array<f32> numbers;
    ReadFloats(node->GetValue(), numbers);
    if (numbers.GetCount() < 16)
        return false;
    out = Transposed(numbers.GetData());
    return true;
}

bool NameIs(const XmlNode* node, const wchar_t* name) {
    return std::wcscmp(node->GetName(), name) == 0;
}

// Only direct children are searched, and the first one with that name wins.
XmlNode* FirstChild(const XmlNode* node, const wchar_t* name) {
    for (i32 i = 0; i < node->GetChildCount(); ++i)
        if (NameIs(node->GetChild(i), name))
            return node->GetChild(i);
    return nullptr;
}

// "#id" -> "id"; null when the reference is missing or empty.
const wchar_t* Reference(const XmlNode* node, const wchar_t* attribute) {
    const wchar_t* ref = node->GetAttribute(attribute);
    if (!ref || !ref[0])
        return nullptr;
    return ref + 1;
}

}  // namespace

ColladaParser::ColladaParser() : m_currentModel(nullptr) {
    m_bindings.Reserve(8);
}

ColladaParser::~ColladaParser() {}

// The match is exact and case-sensitive. A null or unknown semantic gives SemanticNone.
i32 ColladaParser::SemanticCode(const wchar_t* semantic) {
    if (!semantic)
        return SemanticNone;
    static const struct {
        const wchar_t* name;
        i32 code;
    } table[] = {{L"POSITION", SemanticPosition},
                 {L"VERTEX", SemanticVertex},
                 {L"NORMAL", SemanticNormal},
                 {L"TEXCOORD", SemanticTexCoord},
                 {L"JOINT", SemanticJoint},
                 {L"WEIGHT", SemanticWeight},
                 {L"INV_BIND_MATRIX", SemanticInvBindMatrix}};
    for (const auto& row : table)
        if (std::wcscmp(semantic, row.name) == 0)
            return row.code;
    return SemanticNone;
}

// Only the first failure is kept. The read loops check m_error and stop, so the message that is
// returned names the earliest problem.
void ColladaParser::Fail(const char* what) {
    if (m_error.IsEmpty())
        m_error = what;
}

// Matches any direct child of parent by its id attribute, whatever the element's name.
XmlNode* ColladaParser::FindSource(XmlNode* parent, const wchar_t* id) {
    if (!parent || !id)
        return nullptr;
    for (i32 i = 0; i < parent->GetChildCount(); ++i) {
        const wchar_t* childId = parent->GetChild(i)->GetAttribute(L"id");
        if (childId && std::wcscmp(childId, id) == 0)
            return parent->GetChild(i);
    }
    return nullptr;
}

ColladaParser::ColladaGeometry* ColladaParser::FindGeometry(const wchar_t* id) {
    if (!id)
        return nullptr;
    for (ColladaGeometry& g : m_geometries)
        if (std::wcscmp(g.id.GetBuffer(), id) == 0)
            return &g;
    return nullptr;
}

// Returns the first binding with that semantic. It returns -1 when there is none, or when that
// input had no offset or a negative one.
i32 ColladaParser::BindingOffset(i32 semantic) const {
    for (const Binding& b : m_bindings)
        if (b.semantic == semantic)
            return b.offset;
    return -1;
}

// The order matters. Geometries are read first because controllers and scene nodes look them up by
// id. ReadArmature writes into whichever model ReadControllers or ReadGeometries left in
// m_currentModel. ReadScene then sets each instanced geometry's transform.
bool ColladaParser::Parse(const CString<wchar_t>& text, Model* out) {
    m_geometries.Clear();
    m_bindings.RemoveAll();
    m_currentModel = nullptr;
    m_error = "";
    if (!out)
        return false;
    // out is cleared first, so a failure or an empty document leaves it empty.
    out->Clear();
    m_document.Parse(text);
    if (!m_document.GetRoot())
        return true;  // nothing that reads as XML: an empty model

    ReadGeometries();
    ReadControllers();
    ReadArmature();
    ReadScene();

    for (ColladaGeometry& g : m_geometries) {
        if (!m_error.IsEmpty())
            break;
        Model& m = g.model;
        if (m.Positions().GetCount() > 0)
            m.AddVertexWeight(m.Positions().GetCount() - 1, -1, -1);
        // The scene node's transform is baked into the vertices and the posed lists, then reset to
        // identity, so Append receives placed data and the transform is never applied twice.
        const Transform t = m.GetTransform();
        m.ApplyTransform(t);
        m.ApplyTransformToPose(t);  // the posed lists were made before the node moved it
        m.SetTransform(Transform::Identity());
        out->Append(m);
    }
    // Validate runs only when nothing has failed. Any error empties out and returns false.
    if (m_error.IsEmpty() && !out->Validate())
        Fail("Collada: the document's indices do not match its data");
    m_geometries.Clear();
    if (!m_error.IsEmpty()) {
        out->Clear();
        return false;
    }
    return true;
}

void ColladaParser::ReadGeometries() {
    Array<XmlNode*> nodes;
    m_document.GetRoot()->FindChildren(L"library_geometries/geometry", nodes);
    for (XmlNode* node : nodes) {
        if (!m_error.IsEmpty())
            return;
        // Every geometry element gets an entry, even one without a mesh, so controller and scene
        // references to its id still resolve.
        ColladaGeometry& g = m_geometries.AddDefault();
        g.id = node->GetAttribute(L"id");
        g.name = node->GetAttribute(L"name");
        g.model.SetName(g.name);
        m_currentModel = &g.model;
        XmlNode* mesh = FirstChild(node, L"mesh");
        if (!mesh)
            continue;
        // All triangles and polylist elements of one mesh go into the same model. Weld, UpdatePose
        // and ComputeFaceNormals run again after each of them.
        for (i32 i = 0; i < mesh->GetChildCount() && m_error.IsEmpty(); ++i) {
            XmlNode* child = mesh->GetChild(i);
            if (!NameIs(child, L"triangles") && !NameIs(child, L"polylist"))
                continue;
            ReadPrimitives(child, mesh);
            g.model.Weld();
            g.model.UpdatePose();
            g.model.ComputeFaceNormals();
        }
    }
}

// For each input whose source resolves within scope, the source's data is appended to the current
// model and a binding of its semantic and offset is recorded. An input whose source is not found
// adds no binding. A missing offset gives -1; "2" gives 2; "70" gives -1 and fails.
void ColladaParser::ReadInputs(XmlNode* element, XmlNode* scope) {
    for (i32 i = 0; i < element->GetChildCount(); ++i) {
        XmlNode* input = element->GetChild(i);
        if (!NameIs(input, L"input"))
            continue;
        const i32 code = SemanticCode(input->GetAttribute(L"semantic"));
        XmlNode* source = FindSource(scope, Reference(input, L"source"));
        if (!source)
            continue;
        ReadSource(source, code, scope, 0);
        const wchar_t* offset = input->GetAttribute(L"offset");
        i32 value = -1;
        if (offset) {
            long v = std::wcstol(offset, nullptr, 10);
            value = (v >= 0 && v < 64) ? static_cast<i32>(v) : -1;
            if (v >= 64)
                Fail("Collada: an input offset is out of range");
        }
        m_bindings.Add({code, value});
    }
}

void ColladaParser::ReadPrimitives(XmlNode* element, XmlNode* mesh) {
    Model& model = *m_currentModel;
    // The bindings are cleared so that offsets from the previous primitive element cannot apply
    // here.
    m_bindings.RemoveAll();
    Array<i32> counts, indices;
    bool haveCounts = false;
    ReadInputs(element, mesh);
    for (i32 i = 0; i < element->GetChildCount(); ++i) {
        XmlNode* child = element->GetChild(i);
        if (NameIs(child, L"vcount")) {
            ReadInts(child->GetValue(), counts);
            haveCounts = true;
        } else if (NameIs(child, L"p")) {
            ReadInts(child->GetValue(), indices);
        }
    }

    const i32 posOffset = BindingOffset(SemanticVertex);
    i32 normalOffset = BindingOffset(SemanticNormal);
    i32 texOffset = BindingOffset(SemanticTexCoord);
    // Each corner spans stride ints, one more than the largest offset. With VERTEX at 0, NORMAL at
    // 1 and TEXCOORD at 2, stride is 3 and a corner reads indices[cursor] to indices[cursor + 2].
    i32 stride = 1;
    for (const Binding& b : m_bindings)
        if (b.offset + 1 > stride)
            stride = b.offset + 1;
    bool hasNormal = false, hasTex = false;
    for (const Binding& b : m_bindings) {
        hasNormal = hasNormal || b.semantic == SemanticNormal;
        hasTex = hasTex || b.semantic == SemanticTexCoord;
    }
    const i32 positions = model.Positions().GetCount();
    // Without a NORMAL input, normals counted one per position (read through the vertices
    // element's inputs) are indexed by the position index. The same holds for texture coordinates
    // below.
    if (!hasNormal && model.Normals().GetCount() == positions)
        normalOffset = posOffset;
    if (!hasTex && model.TexCoords().GetCount() == positions)
        texOffset = posOffset;
    if (posOffset < 0) {
        Fail("Collada: a primitive has no VERTEX input");
        return;
    }

    // Without vcount every polygon is a triangle. For example, 18 ints at stride 2 give 3
    // triangles, and leftover ints are ignored.
    const i32 polygons = haveCounts ? counts.GetCount() : (indices.GetCount() / stride) / 3;
    Array<ModelCorner> corners;
    i32 cursor = 0;
    for (i32 p = 0; p < polygons; ++p) {
        const i32 n = haveCounts ? counts[p] : 3;
        // A zero or negative count is skipped and uses up no indices.
        if (n < 1)
            continue;
        // The product is taken in 64 bits so a huge count cannot wrap past the check on the
        // remaining indices.
        if (static_cast<i64>(n) * stride > indices.GetCount() - cursor) {
            Fail("Collada: a primitive's index list is shorter than its polygons");
            return;
        }
        corners.SetCount(n);
        for (i32 j = 0; j < n; ++j, cursor += stride) {
            const i32* v = indices.GetData() + cursor;
            ModelCorner c = {v[posOffset], -1, -1, -1};
            if (normalOffset >= 0)
                c.normal = v[normalOffset];
            if (texOffset >= 0)
                c.texCoord = v[texOffset];
            // Every index is checked against what the model holds now. A normal or texture index
            // of -1 passes only when no offset supplies one.
            if (c.position < 0 || c.position >= positions || c.normal < -1 ||
                c.normal >= model.Normals().GetCount() || c.texCoord < -1 ||
                c.texCoord >= model.TexCoords().GetCount() || (normalOffset >= 0 && c.normal < 0) ||
                (texOffset >= 0 && c.texCoord < 0)) {
                Fail(
                    "Collada: a primitive names a vertex, normal or texture coordinate its sources do not "
                    "have");
                return;
            }
            // The first corner is stored last, so a triangle a, b, c is added as c, b, a.
            corners[n - 1 - j] = c;  // the winding is reversed
        }
        model.AddPolygon(corners);
    }
}

// The depth limit of 4 ends chains of inputs, such as a vertices element that refers to further
// sources. The inner != source test stops only a direct self-reference.
void ColladaParser::ReadSource(XmlNode* source, i32 code, XmlNode* scope, i32 depth) {
    if (!m_currentModel || depth > 4)
        return;
    Model& model = *m_currentModel;
    Array<f32> numbers;
    ArrayFixed<CString<wchar_t>> names;
    for (i32 i = 0; i < source->GetChildCount(); ++i) {
        XmlNode* child = source->GetChild(i);
        if (NameIs(child, L"input")) {
            XmlNode* inner = FindSource(scope, Reference(child, L"source"));
            if (inner && inner != source)
                ReadSource(inner, SemanticCode(child->GetAttribute(L"semantic")), scope, depth + 1);
        } else if (NameIs(child, L"float_array")) {
            ReadFloats(child->GetValue(), numbers);
        } else if (NameIs(child, L"Name_array")) {
            ReadNames(child->GetValue(), names);
        } else if (NameIs(child, L"technique_common")) {
            XmlNode* accessor = FirstChild(child, L"accessor");
            i32 stride = 1;
            if (accessor && accessor->GetAttribute(L"stride")) {
                long s = std::wcstol(accessor->GetAttribute(L"stride"), nullptr, 10);
                // A stride outside 1 to 1024 falls back to 1.
                stride = (s >= 1 && s <= 1024) ? static_cast<i32>(s) : 1;
            }
            const f32* v = numbers.GetData();
            // A trailing partial group is dropped. at() gives 0 for components past the stride, so
            // positions with stride 2 get z = 0.
            const i32 groups = numbers.GetCount() / stride;
            auto at = [&](i32 g, i32 k) { return k < stride ? v[g * stride + k] : 0.0f; };
            switch (code) {
                case SemanticPosition:
                    for (i32 g = 0; g < groups; ++g)
                        model.AddPosition(Vector3(at(g, 0), at(g, 1), at(g, 2)));
                    break;
                case SemanticNormal:
                    for (i32 g = 0; g < groups; ++g)
                        model.AddNormal(Vector3(at(g, 0), at(g, 1), at(g, 2)));
                    break;
                case SemanticTexCoord:
                    for (i32 g = 0; g < groups; ++g)
                        model.AddTexCoord(at(g, 0), 1.0f - at(g, 1));
                    break;
                case SemanticJoint:
                    // Joints come from the names, and weights take every number regardless of
                    // stride.
                    for (const CString<wchar_t>& name : names)
                        model.AddBone(name.GetBuffer());
                    break;
                case SemanticWeight:
                    for (i32 k = 0; k < numbers.GetCount(); ++k)
                        model.AddWeightValue(v[k]);
                    break;
                case SemanticInvBindMatrix:
                    // Bones are added as needed so that the g-th matrix always lands on bone g,
                    // even before any joint name has been read.
                    if (stride < 16)
                        break;
                    for (i32 g = 0; g < groups; ++g) {
                        while (model.Bones().GetCount() <= g)
                            model.Bones().AddDefault();
                        model.Bones()[g].bindMatrix = Transposed(v + g * stride);
                    }
                    break;
                default:
                    break;
            }
        }
    }
}

// A skin's source names a geometry by id. m_currentModel points at it so that the joint and weight
// sources read by ReadInputs go into that model.
void ColladaParser::ReadControllers() {
    Array<XmlNode*> nodes;
    m_document.GetRoot()->FindChildren(L"library_controllers/controller", nodes);
    for (XmlNode* controller : nodes) {
        if (!m_error.IsEmpty())
            return;
        XmlNode* skin = FirstChild(controller, L"skin");
        if (!skin)
            continue;
        ColladaGeometry* g = FindGeometry(Reference(skin, L"source"));
        if (!g)
            continue;
        m_currentModel = &g->model;
        for (i32 i = 0; i < skin->GetChildCount(); ++i) {
            XmlNode* child = skin->GetChild(i);
            if (NameIs(child, L"joints")) {
                ReadJoints(child, skin);
            } else if (NameIs(child, L"vertex_weights")) {
                ReadVertexWeights(child, skin);
                g->model.NormalizeWeights();
            }
        }
    }
}

// The work is done by ReadInputs' side effects, which append joint names and inverse bind matrices
// to the model. The bindings recorded here are cleared again by ReadVertexWeights.
void ColladaParser::ReadJoints(XmlNode* joints, XmlNode* skin) {
    m_bindings.RemoveAll();
    ReadInputs(joints, skin);
}

void ColladaParser::ReadVertexWeights(XmlNode* weights, XmlNode* skin) {
    Model& model = *m_currentModel;
    m_bindings.RemoveAll();
    // Weight indices count from the start of this skin's weight source.
    const i32 base = model.WeightValues().GetCount();
    ReadInputs(weights, skin);
    Array<i32> counts, v;
    for (i32 i = 0; i < weights->GetChildCount(); ++i) {
        XmlNode* child = weights->GetChild(i);
        if (NameIs(child, L"vcount"))
            ReadInts(child->GetValue(), counts);
        else if (NameIs(child, L"v"))
            ReadInts(child->GetValue(), v);
    }
    const i32 jointOffset = BindingOffset(SemanticJoint);
    const i32 weightOffset = BindingOffset(SemanticWeight);
    if (jointOffset < 0 || weightOffset < 0) {
        Fail("Collada: vertex weights without JOINT and WEIGHT inputs");
        return;
    }
    i32 stride = 1;
    for (const Binding& b : m_bindings)
        if (b.offset + 1 > stride)
            stride = b.offset + 1;
    // The i-th vcount entry weights position i, so there cannot be more entries than positions.
    if (counts.GetCount() > model.Positions().GetCount()) {
        Fail("Collada: a skin weights more vertices than its geometry has");
        return;
    }
    i32 cursor = 0;
    for (i32 i = 0; i < counts.GetCount(); ++i) {
        const i32 n = counts[i];
        if (n < 1)
            continue;
        if (static_cast<i64>(n) * stride > v.GetCount() - cursor) {
            Fail("Collada: a skin's weight list is shorter than its counts");
            return;
        }
        for (i32 k = 0; k < n; ++k, cursor += stride) {
            const i32 joint = v[cursor + jointOffset];
            const i32 weight = v[cursor + weightOffset];
            // A joint index must name an existing bone. A weight index must fall among the values
            // this skin added.
            if (joint < 0 || joint >= model.Bones().GetCount() || weight < 0 ||
                weight >= model.WeightValues().GetCount() - base) {
                Fail("Collada: a skin names a joint or weight its sources do not have");
                return;
            }
            model.AddVertexWeight(i, joint, base + weight);
        }
    }
}

// Only top-level nodes named "Armature" are read. Their joints go into whatever model
// m_currentModel holds at this point.
void ColladaParser::ReadArmature() {
    Array<XmlNode*> scenes;
    m_document.GetRoot()->FindChildren(L"library_visual_scenes/visual_scene", scenes);
    for (XmlNode* scene : scenes) {
        for (i32 i = 0; i < scene->GetChildCount(); ++i) {
            XmlNode* node = scene->GetChild(i);
            const wchar_t* name = node->GetAttribute(L"name");
            if (NameIs(node, L"node") && name && std::wcscmp(name, L"Armature") == 0)
                ReadJointNode(node);
        }
    }
}

// A node's id is looked up as a bone name. Child nodes that are bones get this bone as their
// parent, or -1 when this node is not a bone. The recursion is as deep as the nesting of nodes.
void ColladaParser::ReadJointNode(XmlNode* node) {
    if (!m_currentModel)
        return;
    Model& model = *m_currentModel;
    const wchar_t* id = node->GetAttribute(L"id");
    const i32 bone = id ? model.FindBone(id) : -1;
    const wchar_t* type = node->GetAttribute(L"type");
    bool deferred = false;
    Transform later = Transform::Identity();
    for (i32 i = 0; i < node->GetChildCount(); ++i) {
        XmlNode* child = node->GetChild(i);
        if (NameIs(child, L"node")) {
            const wchar_t* childId = child->GetAttribute(L"id");
            const i32 childBone = childId ? model.FindBone(childId) : -1;
            if (childBone >= 0 && childBone != bone)
                model.Bones()[childBone].parent = bone;
            ReadJointNode(child);
        } else if (NameIs(child, L"matrix")) {
            Transform m;
            if (!ReadMatrix(child, m))
                continue;
            // A JOINT node's matrix becomes its bone's local matrix. A NODE node's matrix is kept
            // and combined with the bone's local matrix only after all children are read.
            if (type && std::wcscmp(type, L"JOINT") == 0 && bone >= 0) {
                model.Bones()[bone].localMatrix = m;
            } else if (type && std::wcscmp(type, L"NODE") == 0) {
                later = m;
                deferred = true;
            }
        }
    }
    if (deferred && bone >= 0)
        Transform::Multiply(later, model.Bones()[bone].localMatrix);
}

// Only top-level nodes are read; each one places the geometry it instances.
void ColladaParser::ReadScene() {
    Array<XmlNode*> scenes;
    m_document.GetRoot()->FindChildren(L"library_visual_scenes/visual_scene", scenes);
    for (XmlNode* scene : scenes)
        for (i32 i = 0; i < scene->GetChildCount(); ++i)
            if (NameIs(scene->GetChild(i), L"node"))
                ReadNode(scene->GetChild(i));
}

void ColladaParser::ReadNode(XmlNode* node) {
    // Reset so that a node with no instance_geometry changes no model.
    m_currentModel = nullptr;
    Transform t = Transform::Identity();
    for (i32 i = 0; i < node->GetChildCount(); ++i) {
        XmlNode* child = node->GetChild(i);
        Array<f32> n;
        // The steps build up in child order. A matrix replaces t outright, so a translate that
        // comes before it is lost.
        if (NameIs(child, L"matrix")) {
            ReadMatrix(child, t);
        } else if (NameIs(child, L"translate")) {
            ReadFloats(child->GetValue(), n);
            if (n.GetCount() >= 3) {
                t.e41 += n[0];
                t.e42 += n[1];
                t.e43 += n[2];
            }
        } else if (NameIs(child, L"rotate")) {
            ReadFloats(child->GetValue(), n);
            if (n.GetCount() >= 4) {
                Vector3 axis(n[0], n[1], n[2]);
                if (axis.LengthSquared() > 0.0f)
                    Transform::RotateAxis(t, axis.Normalized(), n[3] * kDegreesToRadians);
            }
        } else if (NameIs(child, L"scale")) {
            ReadFloats(child->GetValue(), n);
            // Scales row 0 of the 3x3 part by x, row 1 by y and row 2 by z.
            if (n.GetCount() >= 3) {
                for (int c = 0; c < 3; ++c) {
                    t.At(0, c) *= n[0];
                    t.At(1, c) *= n[1];
                    t.At(2, c) *= n[2];
                }
            }
        } else if (NameIs(child, L"instance_geometry")) {
            // When a node has several instance_geometry elements, the last one found wins.
            ColladaGeometry* g = FindGeometry(Reference(child, L"url"));
            if (g)
                m_currentModel = &g->model;
        }
    }
    if (m_currentModel) {
        const wchar_t* name = node->GetAttribute(L"name");
        m_currentModel->SetName(CString<wchar_t>(name));
        // A geometry instanced by several nodes keeps the name and transform of the last node.
        m_currentModel->SetTransform(t);
    }
}
