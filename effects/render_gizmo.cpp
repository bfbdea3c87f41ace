/*
 * Exposes OpenGL render state as parameters sampled over time, all described by one table. The
 * constructor builds a parameter per row, save and load match rows to chunks by chunk id, and
 * evaluate samples the parameters into fields_. clear_buffers and apply_state then work from
 * fields_ alone, so evaluate has to run first, and both need a current GL context. A choice set to
 * N/A is held as -1, and apply_state then leaves the matching GL state as it was.
 */
#include "effects/render_gizmo.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "player/chunk_reader.h"
#include "player/chunk_writer.h"
#include "player/effect.h"
#include "player/float_parameters.h"
#include "player/int_parameter.h"

namespace vistrada {

using namespace chunk_status;

// ---- The parameter table ---------------------------------------------------

namespace {

// Decides the parameter class, the range and which helper evaluate must read the value with.
// Switches hold -1, 0 or 1, clears 0 or 1, and enums and masks an index into the row's labels or
// -1; none of these hold the GL constant itself.
enum class Kind { kSwitch, kEnum, kMask, kClear, kInt, kFloat, kColour };

struct Label {
    const char* name;
    int32_t gl;
};

// The # operator keeps the constant's spelling, so one argument gives both the label and its GL
// value.
#define L(constant) Label{#constant, constant}
// A parameter stores the position in its list, so moving or inserting an entry changes what
// existing values mean. The default source factor 5 is GL_SRC_ALPHA here, while 5 in kDstFactors
// is GL_ONE_MINUS_SRC_ALPHA.
const std::vector<Label> kSrcFactors = {L(GL_ZERO), L(GL_ONE), L(GL_DST_COLOR), L(GL_ONE_MINUS_DST_COLOR),
                                        L(GL_SRC_ALPHA_SATURATE), L(GL_SRC_ALPHA), L(GL_ONE_MINUS_SRC_ALPHA),
                                        L(GL_DST_ALPHA), L(GL_ONE_MINUS_DST_ALPHA)};
const std::vector<Label> kDstFactors = {L(GL_ZERO), L(GL_ONE), L(GL_SRC_COLOR), L(GL_ONE_MINUS_SRC_COLOR),
                                        L(GL_SRC_ALPHA), L(GL_ONE_MINUS_SRC_ALPHA), L(GL_DST_ALPHA),
                                        L(GL_ONE_MINUS_DST_ALPHA)};
const std::vector<Label> kComparisons = {L(GL_NEVER),   L(GL_LESS),     L(GL_EQUAL),  L(GL_LEQUAL),
                                         L(GL_GREATER), L(GL_NOTEQUAL), L(GL_GEQUAL), L(GL_ALWAYS)};
const std::vector<Label> kStencilOps = {L(GL_ZERO), L(GL_KEEP), L(GL_REPLACE), L(GL_INCR), L(GL_DECR), L(GL_INVERT)};
const std::vector<Label> kLogicOps = {L(GL_CLEAR),  L(GL_AND),     L(GL_AND_REVERSE),  L(GL_COPY),
                                      L(GL_AND_INVERTED), L(GL_NOOP), L(GL_XOR),       L(GL_OR),
                                      L(GL_NOR),    L(GL_EQUIV),   L(GL_INVERT),       L(GL_OR_REVERSE),
                                      L(GL_COPY_INVERTED), L(GL_OR_INVERTED), L(GL_NAND), L(GL_SET)};
// mask_value does not look at this list but repeats its order, so the two must change together.
const std::vector<Label> kMasks = {L(GL_TRUE), L(GL_FALSE)};
const std::vector<Label> kCullFaces = {L(GL_FRONT), L(GL_BACK)};
#undef L

struct ParameterRow {
    // evaluate uses these ids as plain numbers, so a row that is renumbered needs the same change
    // there.
    uint32_t id;
    const char* name;
    Kind kind;
    // For enums and masks a label index, for colours the level shared by red, green and blue: 0.2
    // gives (0.2, 0.2, 0.2, 1).
    float default_value;
    uint32_t chunk;
    // Must be set for kEnum and kMask rows: make_parameter follows the pointer without a test.
    const std::vector<Label>* labels = nullptr;
    float min = 0, max = 0, increment = 0;  // kInt and kFloat
    uint32_t style = 1;                      // kInt and kFloat
};

// In creation order, which is the order editors list them.
const ParameterRow kParameters[] = {
    {0, "Ambient Color", Kind::kColour, 0.2f, 0x3000},
    {1, "Lighting", Kind::kSwitch, 0, 0x5000},
    {2, "Flat Model", Kind::kSwitch, 0, 0x7000},
    {3, "Blending", Kind::kSwitch, 0, 0x9000},
    {4, "Src Blend Factor", Kind::kEnum, 5, 0x9001, &kSrcFactors},
    {5, "Dst Blend Factor", Kind::kEnum, 5, 0x9002, &kDstFactors},
    {6, "Clear Color Buffer", Kind::kClear, 0, 0x9024},
    {7, "Color Value", Kind::kColour, 0, 0x9025},
    {8, "Red Color Mask", Kind::kMask, 0, 0x9026, &kMasks},
    {9, "Green Color Mask", Kind::kMask, 0, 0x9027, &kMasks},
    {10, "Blue Color Mask", Kind::kMask, 0, 0x9028, &kMasks},
    {11, "Alpha Color Mask", Kind::kMask, 0, 0x9029, &kMasks},
    {31, "Scissor Test", Kind::kSwitch, 0, 0x9008},
    {15, "Depth Test", Kind::kSwitch, 1, 0x9006},
    {12, "Clear Depth Buffer", Kind::kClear, 1, 0x9030},
    {13, "Depth Value", Kind::kFloat, 1, 0x9031, nullptr, 0, 1, 0.01f},
    {14, "Depth Mask", Kind::kMask, 0, 0x9032, &kMasks},
    {16, "Depth Function", Kind::kEnum, 3, 0x9007, &kComparisons},
    {19, "Stencil Test", Kind::kSwitch, 0, 0x9009},
    {17, "Clear Stencil Buffer", Kind::kClear, 0, 0x9033},
    {18, "Stencil Value", Kind::kInt, 0, 0x9034, nullptr, 0, 0, 1, 2},
    {20, "Stencil Function", Kind::kEnum, 7, 0x9010, &kComparisons},
    {21, "Stencil Ref", Kind::kInt, 0, 0x9011, nullptr, 0, 0, 1},
    {22, "Stencil Mask", Kind::kInt, -1, 0x9012, nullptr, 0, 0, 1},
    {23, "Stencil sfail", Kind::kEnum, -1, 0x9013, &kStencilOps},
    {24, "Stencil dpfail", Kind::kEnum, -1, 0x9014, &kStencilOps},
    {25, "Stencil dppass", Kind::kEnum, -1, 0x9015, &kStencilOps},
    {26, "Alpha Test", Kind::kSwitch, -1, 0x9003},
    {27, "Alpha Function", Kind::kEnum, -1, 0x9004, &kComparisons},
    {28, "Alpha Coef", Kind::kFloat, 0, 0x9005, nullptr, 0, 1, 0.01f},
    {29, "LogicOp", Kind::kSwitch, 0, 0x9016},
    {30, "LogicOpMode", Kind::kEnum, -1, 0x9017, &kLogicOps},
    {32, "Polygon Smooth", Kind::kSwitch, -1, 0x8000},
    {33, "Polygon Offset Fill", Kind::kSwitch, -1, 0x9020},
    {34, "Polygon Offset Line", Kind::kSwitch, -1, 0x9035},
    {35, "Polygon Offset Point", Kind::kSwitch, -1, 0x9036},
    {36, "Polygon Offset Factor", Kind::kFloat, 1, 0x9021, nullptr, 0, 0, 0.01f},
    {37, "Polygon Offset Units", Kind::kFloat, 1, 0x9022, nullptr, 0, 0, 0.01f},
    {38, "Line Smooth", Kind::kSwitch, -1, 0x9037},
    {39, "Line Width", Kind::kFloat, 1, 0x9019, nullptr, 0, 0, 0.01f},
    {40, "Line Stipple", Kind::kSwitch, -1, 0x9039},
    {41, "LS Factor", Kind::kInt, 1, 0x9041, nullptr, 1, 255, 1},
    {42, "LS Pattern", Kind::kInt, -1, 0x9042, nullptr, 0, 65535, 1},
    {43, "Point Smooth", Kind::kSwitch, -1, 0x9038},
    {44, "Point Size", Kind::kFloat, 1, 0x9040, nullptr, 0, 0, 0.01f},
    {45, "CullFace", Kind::kSwitch, 1, 0x9018},
    {46, "Culling", Kind::kEnum, 1, 0x9043, &kCullFaces},
    {47, "Normalize", Kind::kSwitch, 1, 0x9023},
};

// Null for an id outside the table. chunk_of handles that; enum_value does not, so it may be given
// only ids of rows with labels.
const ParameterRow* row_of(uint32_t parameter_id) {
    for (const ParameterRow& row : kParameters)
        if (row.id == parameter_id) return &row;
    return nullptr;
}

Parameter* make_parameter(Gizmo* gizmo, const ParameterRow& row) {
    constexpr uint32_t kLabelStyle = 2;
    switch (row.kind) {
    case Kind::kColour: {
        const float c = row.default_value;
        return new ColorParameter(gizmo, row.id, row.name, 0x10, {c, c, c, 1});
    }
    case Kind::kFloat:
        return new FloatParameter(gizmo, row.id, row.name, row.style, {row.default_value}, {row.min},
                                  {row.max}, row.increment);
    case Kind::kInt:
        return new IntParameter(gizmo, row.id, row.name, row.style, int32_t(row.default_value),
                                int32_t(row.min), int32_t(row.max), int32_t(row.increment));
    case Kind::kClear: {
        auto* clear = new IntParameter(gizmo, row.id, row.name, kLabelStyle, int32_t(row.default_value), 0, 1);
        clear->add_label(0, "Off");
        clear->add_label(1, "On");
        return clear;
    }
    case Kind::kSwitch: {
        auto* choice = new IntParameter(gizmo, row.id, row.name, kLabelStyle, int32_t(row.default_value), -1, 1);
        choice->add_label(-1, "N/A");
        choice->add_label(0, "Disabled");
        choice->add_label(1, "Enabled");
        return choice;
    }
    case Kind::kEnum:
    case Kind::kMask: {
        const auto& labels = *row.labels;
        auto* choice = new IntParameter(gizmo, row.id, row.name, kLabelStyle, int32_t(row.default_value), -1,
                                        int32_t(labels.size()) - 1);
        choice->add_label(-1, "N/A");
        for (size_t i = 0; i < labels.size(); ++i) choice->add_label(int32_t(i), labels[i].name);
        return choice;
    }
    }
    return nullptr;
}

// The storage order: by chunk id, except that "Culling" (0x9043) follows
// "CullFace" (0x9018).
std::vector<const ParameterRow*> storage_order() {
    std::vector<const ParameterRow*> order;
    for (const ParameterRow& row : kParameters) order.push_back(&row);
    // Doubling the ids leaves a free odd slot after each one: Culling gets 0x9018 * 2 + 1 =
    // 0x12031, between CullFace at 0x12030 and Line Width at 0x12032. As chunk ids are unique, no
    // two keys tie.
    auto key = [](const ParameterRow* row) { return row->chunk == 0x9043 ? 0x9018 * 2 + 1 : row->chunk * 2; };
    std::sort(order.begin(), order.end(), [&](const ParameterRow* a, const ParameterRow* b) { return key(a) < key(b); });
    return order;
}

// ---- Reading values --------------------------------------------------------

int32_t int_value(Gizmo& gizmo, uint32_t id, int32_t time) {
    // The cast is unchecked: the id must belong to an existing row whose kind make_parameter turns
    // into an IntParameter.
    return static_cast<IntParameter*>(gizmo.find_parameter(id))->get_value(time);
}

float float_value(Gizmo& gizmo, uint32_t id, int32_t time) {
    return static_cast<FloatParameter*>(gizmo.find_parameter(id))->value_at(time)[0];
}

void colour_value(Gizmo& gizmo, uint32_t id, int32_t time, float* rgba) {
    const auto value = static_cast<ColorParameter*>(gizmo.find_parameter(id))->value_at(time);
    std::copy(value.begin(), value.end(), rgba);
}

// Keeps N/A intact: -1 & 0xFF is 255, which turns back into -1 as an int8_t.
int8_t low_byte(int32_t value) { return static_cast<int8_t>(value & 0xFF); }

// A label index to its GL constant; -1 and anything outside the labels pass
// through unchanged.
int32_t enum_value(Gizmo& gizmo, uint32_t id, int32_t time) {
    const int32_t value = int_value(gizmo, id, time);
    const auto& labels = *row_of(id)->labels;
    // Depth Function 3, for example, becomes GL_LEQUAL. N/A stays -1, which apply_state can tell
    // from GL_ZERO, whose value is 0.
    return value >= 0 && value < int32_t(labels.size()) ? labels[size_t(value)].gl : value;
}

// 0 stands for GL_TRUE, 1 for GL_FALSE; other values (-1) pass through.
int32_t mask_value(Gizmo& gizmo, uint32_t id, int32_t time) {
    const int32_t value = int_value(gizmo, id, time);
    return value == 0 ? GL_TRUE : value == 1 ? GL_FALSE : value;
}

// Three states: -1 leaves the capability as earlier code set it, 0 disables it, and other values
// enable it.
void apply_switch(int8_t value, GLenum capability) {
    if (value == -1) return;
    if (value == 0) {
        glDisable(capability);
    } else {
        glEnable(capability);
    }
}

}  // namespace

// ---- RenderGizmoC ----------------------------------------------------------

RenderGizmoC::RenderGizmoC(Effect* effect, uint32_t id) : Gizmo(effect, "", id) {
    for (const ParameterRow& row : kParameters) add_parameter(make_parameter(this, row));
    set_name("Render");
}

DataObject* RenderGizmoC::create_child(DataObject* parent) {
    // A parent that is not an Effect gives a null effect here. The child gets this gizmo's id and
    // fresh default parameters; current values are not copied.
    return new RenderGizmoC(dynamic_cast<Effect*>(parent), get_id());
}

uint32_t RenderGizmoC::chunk_of(uint32_t parameter_id) {
    const ParameterRow* row = row_of(parameter_id);
    return row ? row->chunk : 0;
}

uint32_t RenderGizmoC::save(ChunkWriter* writer) {
    save_info(writer, 2);
    for (const ParameterRow* row : storage_order()) {
        // load accepts only version 2, so a new version number here needs matching code there.
        writer->begin_chunk(row->chunk, 2);
        find_parameter(row->id)->save(writer);
        writer->end_chunk();
    }
    return kOk;
}

uint32_t RenderGizmoC::load(ChunkReader* reader) {
    return read_chunks(*reader, [&](uint32_t chunk, uint32_t version) -> uint32_t {
        // Other versions report success without being read, as unknown chunks do below, so the
        // parameters keep their values.
        if (version != 2) return kOk;
        if (chunk == kInfoChunk) return load_info(reader);
        // Matched by chunk id, so the order in the file does not matter and a missing chunk leaves
        // its parameter unchanged.
        for (const ParameterRow& row : kParameters)
            if (row.chunk == chunk) return find_parameter(row.id)->load(reader);
        return kOk;
    });
}

// Takes one snapshot of the parameters at time t and makes no GL calls. Switches go through
// low_byte and list choices through enum_value or mask_value, which leave -1 as the N/A mark that
// apply_state tests for.
void RenderGizmoC::evaluate(int32_t t) {
    Gizmo& g = *this;
    RenderStateFields& f = fields_;
    colour_value(g, 0, t, f.ambient);
    f.lighting = low_byte(int_value(g, 1, t));
    f.flat_model = low_byte(int_value(g, 2, t));
    f.blending = low_byte(int_value(g, 3, t));
    f.src_blend = enum_value(g, 4, t);
    f.dst_blend = enum_value(g, 5, t);
    // A flag: whether to clear. The colour itself goes to clear_colour, a different field spelled
    // with a u.
    f.clear_color = low_byte(int_value(g, 6, t));
    colour_value(g, 7, t, f.clear_colour);
    f.red_mask = mask_value(g, 8, t);
    f.green_mask = mask_value(g, 9, t);
    f.blue_mask = mask_value(g, 10, t);
    f.alpha_mask = mask_value(g, 11, t);
    f.clear_depth = low_byte(int_value(g, 12, t));
    f.depth_value = float_value(g, 13, t);
    f.depth_mask = mask_value(g, 14, t);
    f.depth_test = low_byte(int_value(g, 15, t));
    f.depth_function = enum_value(g, 16, t);
    f.clear_stencil = low_byte(int_value(g, 17, t));
    f.stencil_value = int_value(g, 18, t);
    f.stencil_test = low_byte(int_value(g, 19, t));
    f.stencil_function = enum_value(g, 20, t);
    f.stencil_ref = int_value(g, 21, t);
    // Here -1 is a real value, not N/A: apply_state passes it as a GLuint with all bits set.
    f.stencil_mask = int_value(g, 22, t);
    f.stencil_fail = enum_value(g, 23, t);
    f.stencil_depth_fail = enum_value(g, 24, t);
    f.stencil_depth_pass = enum_value(g, 25, t);
    f.alpha_test = low_byte(int_value(g, 26, t));
    f.alpha_function = enum_value(g, 27, t);
    f.alpha_coef = float_value(g, 28, t);
    f.logic_op = low_byte(int_value(g, 29, t));
    f.logic_mode = enum_value(g, 30, t);
    f.scissor_test = low_byte(int_value(g, 31, t));
    f.polygon_smooth = low_byte(int_value(g, 32, t));
    f.offset_fill = low_byte(int_value(g, 33, t));
    f.offset_line = low_byte(int_value(g, 34, t));
    f.offset_point = low_byte(int_value(g, 35, t));
    f.offset_factor = float_value(g, 36, t);
    f.offset_units = float_value(g, 37, t);
    f.line_smooth = low_byte(int_value(g, 38, t));
    f.line_width = float_value(g, 39, t);
    f.line_stipple = low_byte(int_value(g, 40, t));
    f.stipple_factor = int_value(g, 41, t);
    // Keeps the 16 bits GL uses; the default of -1 becomes 0xFFFF, an unbroken line.
    f.stipple_pattern = static_cast<uint16_t>(int_value(g, 42, t) & 0xFFFF);
    f.point_smooth = low_byte(int_value(g, 43, t));
    f.point_size = float_value(g, 44, t);
    f.cull_face = low_byte(int_value(g, 45, t));
    f.culling = enum_value(g, 46, t);
    f.normalize = low_byte(int_value(g, 47, t));
}

// glClear obeys the scissor test and the colour, depth and stencil write masks in force when it is
// called. This method sets none of them, so its place relative to apply_state affects what gets
// cleared.
void RenderGizmoC::clear_buffers() {
    const RenderStateFields& f = fields_;
    GLbitfield mask = 0;
    if (f.clear_color) {
        glClearColor(f.clear_colour[0], f.clear_colour[1], f.clear_colour[2], f.clear_colour[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (f.clear_depth) {
        glClearDepth(f.depth_value);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (f.clear_stencil) {
        glClearStencil(f.stencil_value);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
}

// The polygon offset, line width, point size, stipple pattern and ambient colour have no N/A
// choice and are set on each call, even when the switch that goes with them is off or N/A.
void RenderGizmoC::apply_state() {
    RenderStateFields& f = fields_;
    // glColorMask takes the channels together, so a single N/A leaves the whole mask alone; with
    // the default 0, GL_TRUE, the four channels are writable.
    if (f.red_mask != -1 && f.green_mask != -1 && f.blue_mask != -1 && f.alpha_mask != -1)
        glColorMask(GLboolean(f.red_mask), GLboolean(f.green_mask), GLboolean(f.blue_mask), GLboolean(f.alpha_mask));
    apply_switch(f.scissor_test, GL_SCISSOR_TEST);
    if (f.flat_model != -1) glShadeModel(f.flat_model ? GL_FLAT : GL_SMOOTH);
    apply_switch(f.blending, GL_BLEND);
    if (f.src_blend != -1 && f.dst_blend != -1) {
        // The window has no alpha channel: destination alpha reads as one.
        for (int32_t* factor : {&f.src_blend, &f.dst_blend})
            if (*factor == GL_DST_ALPHA || *factor == GL_ONE_MINUS_DST_ALPHA) *factor = GL_ONE;
        // The loop wrote its replacements into fields_, where they stay until evaluate runs again;
        // a repeated call finds GL_ONE and changes nothing.
        glBlendFunc(GLenum(f.src_blend), GLenum(f.dst_blend));
    }
    apply_switch(f.alpha_test, GL_ALPHA_TEST);
    if (f.alpha_function != -1) glAlphaFunc(GLenum(f.alpha_function), f.alpha_coef);
    apply_switch(f.depth_test, GL_DEPTH_TEST);
    if (f.depth_function != -1) glDepthFunc(GLenum(f.depth_function));
    if (f.depth_mask != -1) glDepthMask(GLboolean(f.depth_mask));
    apply_switch(f.stencil_test, GL_STENCIL_TEST);
    if (f.stencil_function != -1) glStencilFunc(GLenum(f.stencil_function), f.stencil_ref, GLuint(f.stencil_mask));
    // glStencilOp takes the three outcomes as a set; the defaults are all -1, so it is not called
    // until each one is chosen.
    if (f.stencil_fail != -1 && f.stencil_depth_fail != -1 && f.stencil_depth_pass != -1)
        glStencilOp(GLenum(f.stencil_fail), GLenum(f.stencil_depth_fail), GLenum(f.stencil_depth_pass));
    apply_switch(f.logic_op, GL_COLOR_LOGIC_OP);
    if (f.logic_mode != -1) glLogicOp(GLenum(f.logic_mode));
    // Applied in reverse: "GL_BACK" culls front faces, "GL_FRONT" back faces.
    if (f.culling == GL_FRONT) glCullFace(GL_BACK);
    else if (f.culling == GL_BACK) glCullFace(GL_FRONT);
    else if (f.culling != -1) glCullFace(GLenum(f.culling));
    // Independent of the face chosen above. With the defaults, CullFace 1 and Culling 1 (GL_BACK),
    // culling is on and front faces are dropped.
    apply_switch(f.cull_face, GL_CULL_FACE);
    apply_switch(f.polygon_smooth, GL_POLYGON_SMOOTH);
    apply_switch(f.offset_fill, GL_POLYGON_OFFSET_FILL);
    apply_switch(f.offset_line, GL_POLYGON_OFFSET_LINE);
    apply_switch(f.offset_point, GL_POLYGON_OFFSET_POINT);
    // Takes effect only for the primitives whose offset capability is enabled.
    glPolygonOffset(f.offset_factor, f.offset_units);
    apply_switch(f.line_smooth, GL_LINE_SMOOTH);
    glLineWidth(f.line_width);
    apply_switch(f.point_smooth, GL_POINT_SMOOTH);
    glPointSize(f.point_size);
    apply_switch(f.line_stipple, GL_LINE_STIPPLE);
    // Has no visible effect unless GL_LINE_STIPPLE is enabled. The factor stretches the pattern:
    // with 3, each bit covers 3 pixels.
    glLineStipple(f.stipple_factor, f.stipple_pattern);
    apply_switch(f.normalize, GL_NORMALIZE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, f.ambient);
    apply_switch(f.lighting, GL_LIGHTING);
}

}  // namespace vistrada
