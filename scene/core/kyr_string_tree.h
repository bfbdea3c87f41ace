// KyrStringTree: the debug text that scene objects build about themselves.
//
// A node holds an ordered list of strings (the first is the header) and an
// ordered list of child trees. A collapsed node holds an object and the
// builder of one class level's contents instead, so that a tree view builds
// the contents only when the node is opened.
//
// Text dump, for a node at depth d with indent step n: d×n spaces, the depth
// as "%d:  " (below 10) or "%d: ", the header and a newline ("<no header>" for
// a node without strings); each further string on its own line after d×n+4
// spaces; then the children at depth d+1. A collapsed node contributes its
// header line only, unless the dump expands collapsed nodes (each object
// level once, so shared objects and reference cycles stay finite).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scene/core/kyr_math.h"

namespace vistrada {

class KyrObject;
class KyrTypeRecord;

class KyrStringTree {
public:
    using Builder = std::unique_ptr<KyrStringTree> (*)(const KyrObject& object);

    KyrStringTree() = default;
    explicit KyrStringTree(std::string header) { strings_.push_back(std::move(header)); }

    // A collapsed node: `header` is the header line the builder will make.
    static std::unique_ptr<KyrStringTree> Collapsed(const KyrObject& object, Builder builder, std::string header);
    // The tree of one class level: built at once when `expand` is set, else
    // collapsed. `level` names the class whose builder this is.
    static std::unique_ptr<KyrStringTree> Make(const KyrObject& object, bool expand, Builder builder,
                                               const KyrTypeRecord& level);

    void Append(std::string text) { strings_.push_back(std::move(text)); }
    void AppendChild(std::unique_ptr<KyrStringTree> child) {
        if (child) children_.push_back(std::move(child));
    }

    bool IsCollapsed() const { return builder_ != nullptr; }
    const KyrObject* GetObject() const { return object_; }
    // The contents of a collapsed node (null for an expanded one).
    std::unique_ptr<KyrStringTree> Expand() const;

    const std::vector<std::string>& GetStrings() const { return strings_; }
    const std::vector<std::unique_ptr<KyrStringTree>>& GetChildren() const { return children_; }

    // The text dump described above, appended to `out`.
    void Write(std::string& out, int indent, int depth = 0) const;
    void WriteExpanded(std::string& out, int indent, int depth = 0) const;

private:
    struct Expansion;
    void WriteNode(std::string& out, int indent, int depth, Expansion* expansion) const;

    std::vector<std::string> strings_;
    std::vector<std::unique_ptr<KyrStringTree>> children_;
    const KyrObject* object_ = nullptr;
    Builder builder_ = nullptr;
};

// ---- Value formats shared by every class's tree ----

// "INFINITY" / "-INFINITY" for infinite floats, "%f" otherwise.
std::string FormatFloat(float value);
std::string FormatVector(const KyrVector3f& v);   // "(x: %s, y: %s, z: %s)"
std::string FormatVector(const KyrVector2f& v);   // "(x: %s, y: %s)"
std::string FormatSphere(const KyrSphere& s);     // "(x: %s, y: %s, z: %s, r: %s)"
std::string FormatQuaternion(const KyrQuaternion& q);
std::string FormatMatrix(const KyrMatrix3& m);    // by columns, no closing bracket
std::string FormatColor(const KyrColorRGB& c);    // "(r: %f, g: %f, b: %f)"
// "%s %s" of a label and a formatted value.
std::string TreeLine(const char* label, const std::string& value);
std::string TreeLine(const char* label, bool value);
std::string TreeLine(const char* label, int32_t value);
std::string TreeLineUnsigned(const char* label, uint32_t value);
std::string TreeLineFloat(const char* label, float value);
// The header of a class level: its type name, or "%s <%s>" with the name.
std::string TreeHeader(const KyrTypeRecord& level, const KyrObject& object);

}  // namespace vistrada
