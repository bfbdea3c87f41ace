// Hand-made scene stream records, for bodies the writer would never produce.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vistrada::testing {

// Appends the fields of scene stream records to one growing byte buffer, so that a test can spell
// out a body field by field, even one that breaks the format. The writing methods return the
// builder itself, so calls chain in stream order, and the record methods are put together from the
// number and string methods. Links and keys go out as given, with no check that they fit each
// other.
class SceneBytes {
public:
    SceneBytes& u8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    // Least significant byte first on any host: 0x01020304 goes out as 04 03 02 01. The signed and
    // float methods end up here too.
    SceneBytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    SceneBytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    SceneBytes& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // Length first, then the characters without a terminator: "Top Level" takes 4 + 9 = 13 bytes.
    SceneBytes& str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    SceneBytes& raw(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    SceneBytes& top() { return str("Top Level"); }

    // The KyrObject fields after the class key.
    SceneBytes& object(const std::string& key, uint32_t link, const std::string& name = "", uint32_t controllers = 0,
                       uint32_t id = 77) {
        str(key).u32(link).str(name).u8(0).u32(id).u32(controllers);
        return *this;
    }
    // KyrSpatial fields with default transforms.
    SceneBytes& spatial(uint32_t effects = 0, const std::vector<uint32_t>& states = {}) {
        zeros(16).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).zeros(16).u8(1);
        zeros(16).f32(0).f32(0).f32(0).f32(1).f32(1).f32(1).zeros(16);
        u32(effects).u32(static_cast<uint32_t>(states.size()));
        for (const uint32_t s : states) u32(s);
        return *this;
    }
    // A whole KyrNode record (object, spatial, node fields).
    SceneBytes& node(uint32_t link, const std::vector<uint32_t>& children, bool top_level = false,
                     const std::string& name = "", uint32_t controllers = 0, bool version_100 = false) {
        if (top_level) top();
        object("KyrNode", link, name, controllers).spatial();
        i32(1);
        // Four more bytes ahead of the child count; a reader that does not expect them takes 12345
        // for the count.
        if (version_100) i32(12345);
        u32(static_cast<uint32_t>(children.size()));
        for (const uint32_t c : children) u32(c);
        return *this;
    }
    // A KyrSmartVector3fDataContainer record under the given key.
    SceneBytes& vectors(uint32_t link, const std::vector<float>& xyz,
                        const std::string& key = "KyrSmartVector3fDataContainer") {
        // The count is in vectors, not floats, so xyz has to hold whole triples: six floats give a
        // count of 2.
        object(key, link).u32(static_cast<uint32_t>(xyz.size() / 3));
        for (const float v : xyz) f32(v);
        return *this;
    }
    // A test controller record (KyrController fields).
    SceneBytes& controller(uint32_t link, uint32_t object_link, uint32_t next, const std::string& name = "") {
        object("KyrTestController", link, name).i32(0).f32(0).f32(0).f32(0).f32(1).i32(1).u32(object_link).u32(next);
        return *this;
    }
    SceneBytes& zeros(size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int32_t size() const { return static_cast<int32_t>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace vistrada::testing
