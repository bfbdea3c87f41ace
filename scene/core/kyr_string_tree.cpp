/*
 * Builds text nodes for scene objects and prints them as an indented dump. A collapsed node
 * carries an object pointer and a builder instead of contents: Make either returns such a node or
 * calls the builder at once, and Expand calls it later. Both public writers go through WriteNode,
 * which prints a collapsed node's header alone or, when given an Expansion, opens the node in
 * place. The functions after it turn values into strings for builders to append.
 */
#include "scene/core/kyr_string_tree.h"

#include <cmath>
#include <set>
#include <utility>

#include "base/string_format.h"
#include "scene/core/kyr_object.h"

namespace vistrada {

std::unique_ptr<KyrStringTree> KyrStringTree::Collapsed(const KyrObject& object, Builder builder,
                                                        std::string header) {
    auto tree = std::make_unique<KyrStringTree>(std::move(header));
    // Held by plain pointer without a reference, so the object must stay alive for as long as the
    // node may be expanded.
    tree->object_ = &object;
    tree->builder_ = builder;
    return tree;
}

std::unique_ptr<KyrStringTree> KyrStringTree::Make(const KyrObject& object, bool expand, Builder builder,
                                                   const KyrTypeRecord& level) {
    if (expand) return builder(object);
    return Collapsed(object, builder, TreeHeader(level, object));
}

std::unique_ptr<KyrStringTree> KyrStringTree::Expand() const {
    if (!builder_ || !object_) return nullptr;
    return builder_(*object_);
}

// The (object, builder) pairs already expanded by one dump.
struct KyrStringTree::Expansion {
    // The builder is part of the key because one object has a tree per class level; with the
    // object alone, opening one level would keep its other levels shut.
    std::set<std::pair<const KyrObject*, Builder>> done;
};

void KyrStringTree::Write(std::string& out, int indent, int depth) const { WriteNode(out, indent, depth, nullptr); }

void KyrStringTree::WriteExpanded(std::string& out, int indent, int depth) const {
    Expansion expansion;
    WriteNode(out, indent, depth, &expansion);
}

void KyrStringTree::WriteNode(std::string& out, int indent, int depth, Expansion* expansion) const {
    // The pair is entered before its contents are written, so a cycle leading back here finds it
    // and falls through to the header line.
    if (expansion && builder_ && object_ && expansion->done.insert({object_, builder_}).second) {
        const std::unique_ptr<KyrStringTree> expanded = Expand();
        if (expanded) {
            // The built tree takes this node's place at the same depth, so the header is printed
            // once.
            expanded->WriteNode(out, indent, depth, expansion);
            return;
        }
    }
    // The product must not be negative, as the cast would make it a huge length. Depth 2 with
    // indent 4 gives 8 spaces.
    const std::string margin(static_cast<size_t>(depth * indent), ' ');
    out += margin;
    // "9:  " and "10: " are both four characters, which keeps headers in line with the four extra
    // spaces before the further strings.
    out += string_printf(depth < 10 ? "%d:  " : "%d: ", depth);
    out += strings_.empty() ? std::string("<no header>") : strings_[0];
    out += '\n';
    if (builder_) return;  // a collapsed node shows its header only
    for (size_t i = 1; i < strings_.size(); ++i) {
        out += margin;
        out += "    ";
        out += strings_[i];
        out += '\n';
    }
    for (const auto& child : children_) child->WriteNode(out, indent, depth + 1, expansion);
}

// ---- Value formats ----

std::string FormatFloat(float value) {
    // Fixed words, since the C library chooses how "%f" spells infinity. NaN is not caught here
    // and does go to "%f".
    if (std::isinf(value)) return value > 0 ? "INFINITY" : "-INFINITY";
    return string_printf("%f", static_cast<double>(value));
}

std::string FormatVector(const KyrVector3f& v) {
    return "(x: " + FormatFloat(v.x) + ", y: " + FormatFloat(v.y) + ", z: " + FormatFloat(v.z) + ")";
}

std::string FormatVector(const KyrVector2f& v) { return "(x: " + FormatFloat(v.x) + ", y: " + FormatFloat(v.y) + ")"; }

std::string FormatSphere(const KyrSphere& s) {
    return "(x: " + FormatFloat(s.center.x) + ", y: " + FormatFloat(s.center.y) + ", z: " + FormatFloat(s.center.z) +
           ", r: " + FormatFloat(s.radius) + ")";
}

std::string FormatQuaternion(const KyrQuaternion& q) {
    return string_printf("(w: %.3f, x: %.3f, y: %.3f, z: %.3f)", double(q.w), double(q.x), double(q.y), double(q.z));
}

std::string FormatMatrix(const KyrMatrix3& m) {
    return string_printf("[c0:(%.3f,%.3f,%.3f),c1:(%.3f,%.3f,%.3f),c2:(%.3f,%.3f,%.3f)", double(m.m[0][0]),
                         double(m.m[1][0]), double(m.m[2][0]), double(m.m[0][1]), double(m.m[1][1]),
                         double(m.m[2][1]), double(m.m[0][2]), double(m.m[1][2]), double(m.m[2][2]));
}

std::string FormatColor(const KyrColorRGB& c) {
    return string_printf("(r: %f, g: %f, b: %f)", double(c.r), double(c.g), double(c.b));
}

std::string TreeLine(const char* label, const std::string& value) { return std::string(label) + " " + value; }

std::string TreeLine(const char* label, bool value) { return std::string(label) + (value ? " true" : " false"); }

std::string TreeLine(const char* label, int32_t value) { return string_printf("%s %d", label, value); }

std::string TreeLineUnsigned(const char* label, uint32_t value) { return string_printf("%s %u", label, value); }

std::string TreeLineFloat(const char* label, float value) { return TreeLine(label, FormatFloat(value)); }

std::string TreeHeader(const KyrTypeRecord& level, const KyrObject& object) {
    // Only a null name drops the brackets; an empty one still prints "<>".
    const char* name = object.GetName();
    if (!name) return level.GetName();
    return string_printf("%s <%s>", level.GetName(), name);
}

}  // namespace vistrada
