// ColladaParser: reads the Collada subset a skinned, textured mesh export needs into a Model:
// geometries with triangle or polygon lists, skin controllers (joints, inverse bind matrices,
// per-vertex weights), the joint hierarchy under the scene node "Armature", and the names and
// transforms of the top-level scene nodes that instance a geometry.
//
// Conventions: matrices are stored transposed (the file's rows become the Transform's
// columns, so translation lands in e41..e43), texture v is flipped to 1 - v, and each
// polygon's winding is reversed. "rotate" angles are degrees, as Collada writes them.
//
// Indices are checked: a primitive without positions, an index past its source, or a skin
// that names a missing joint or vertex refuses the whole document (Parse returns false).
#pragma once

#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/XML.h"

class ColladaParser {
public:
    ColladaParser();
    virtual ~ColladaParser();

    // Fills out. False (out left empty) when the document is refused; see GetError.
    bool Parse(const CString<wchar_t>& text, Model* out);
    const CString<char>& GetError() const { return m_error; }

    enum Semantic {
        SemanticNone = 0,
        SemanticPosition = 1,
        SemanticVertex = 2,
        SemanticNormal = 3,
        SemanticTexCoord = 4,
        SemanticJoint = 5,
        SemanticWeight = 6,
        SemanticInvBindMatrix = 7,
    };
    static i32 SemanticCode(const wchar_t* semantic);

private:
    struct ColladaGeometry {
        CString<wchar_t> id;
        CString<wchar_t> name;
        Model model;
    };
    struct Binding {
        i32 semantic;
        i32 offset;
    };

    void ReadGeometries();
    void ReadControllers();
    void ReadArmature();
    void ReadScene();
    void ReadPrimitives(XmlNode* element, XmlNode* mesh);
    void ReadJoints(XmlNode* joints, XmlNode* skin);
    void ReadVertexWeights(XmlNode* weights, XmlNode* skin);
    void ReadJointNode(XmlNode* node);
    void ReadNode(XmlNode* node);
    void ReadSource(XmlNode* source, i32 code, XmlNode* scope, i32 depth);
    // Reads the element's "input" children: each source is read and its binding kept.
    void ReadInputs(XmlNode* element, XmlNode* scope);
    static XmlNode* FindSource(XmlNode* parent, const wchar_t* id);
    ColladaGeometry* FindGeometry(const wchar_t* id);
    i32 BindingOffset(i32 semantic) const;
    void Fail(const char* what);

    ArrayFixed<ColladaGeometry> m_geometries;
    Array<Binding> m_bindings;
    Model* m_currentModel;
    XmlDocument m_document;
    CString<char> m_error;
};
