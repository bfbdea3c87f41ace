// Class ids and super-class ids: the identities of plug-in classes.
#pragma once

#include <cstdint>
#include <string>

namespace vistrada {

// Two 32-bit numbers compared as a pair; (0, 0) is the null id. Framework
// classes use (0, n), the maker's classes (0x666000nn, 0x10). Stored in files
// as 8 bytes, first then second.
struct ClassId {
    uint32_t first = 0;
    uint32_t second = 0;

    constexpr ClassId() = default;
    constexpr ClassId(uint32_t a, uint32_t b) : first(a), second(b) {}

    constexpr bool is_null() const { return first == 0 && second == 0; }
    friend constexpr bool operator==(const ClassId&, const ClassId&) = default;

    // "(0x%08x, 0x%08x)", the form used in load messages.
    std::string to_string() const;
};

// One 32-bit number naming a family of classes.
struct SuperClassId {
    uint32_t value = 0;

    constexpr SuperClassId() = default;
    constexpr explicit SuperClassId(uint32_t v) : value(v) {}
    friend constexpr bool operator==(const SuperClassId&, const SuperClassId&) = default;
};

namespace super_class {
inline constexpr SuperClassId kEffect{0x1000000};
inline constexpr SuperClassId kFileImporter{0x2000000};
inline constexpr SuperClassId kImageImporter{0x2000001};
inline constexpr SuperClassId kDeviceDriver{0x3000001};
inline constexpr SuperClassId kViewport{0x3000002};
inline constexpr SuperClassId kGuiDraw{0x3000003};
inline constexpr SuperClassId kGraphicsBuffer{0x3000004};
}  // namespace super_class

// Class type reported by a descriptor.
enum ClassType : uint32_t {
    kClassTypeEffect = 1,
    kClassTypeFileImporter = 2,
    kClassTypeDeviceDriver = 3,
    kClassTypeSceneToImage = 4,
    kClassTypeScene = 5,
};

namespace class_ids {
inline constexpr ClassId kSceneEffect{0, 10};
inline constexpr ClassId kScene{0, 11};
inline constexpr ClassId kSceneToImage{0, 12};
inline constexpr ClassId kOpenGLDevice{0, 10000};
inline constexpr ClassId kOpenGLViewport{0, 10001};
inline constexpr ClassId kOpenGLGuiDraw{0, 10002};
inline constexpr ClassId kOpenGLBuffer{0, 10003};
inline constexpr ClassId kSimpleImage{0x66600000, 0x10};
inline constexpr ClassId kPngImage{0x66600003, 0x10};
inline constexpr ClassId kJpgImage{0x66600004, 0x10};
inline constexpr ClassId kVantorScene{0x66600009, 0x10};
inline constexpr ClassId kVantorPlayer{0x6660000a, 0x10};
inline constexpr ClassId kExtendedImage{0x66600011, 0x10};
}  // namespace class_ids

}  // namespace vistrada
