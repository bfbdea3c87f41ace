/*
 * Walks a table of field descriptions to load, save, measure, publish or print an object's fields,
 * so one table entry drives all of these. The type tag of an entry selects the C++ type through
 * which the At helpers reach the member, and the table's order is the order in the stream.
 * Loading, saving and size counting therefore have to agree on the layout of each type: a change
 * to one switch needs the same change in the others.
 */
#include "scene/core/kyr_field.h"

#include <cstring>

#include "base/string_format.h"
#include "scene/core/kyr_stream.h"
#include "scene/core/kyr_string_tree.h"

namespace vistrada {

namespace {

// The cast is unchecked: T must be the member type that field.type stands for, or the access reads
// or writes the wrong bytes.
template <class T>
T& At(const KyrField& field, KyrObject& object) {
    return *static_cast<T*>(field.address(object));
}

template <class T>
const T& At(const KyrField& field, const KyrObject& object) {
    return *static_cast<const T*>(FieldAddress(field, object));
}

}  // namespace

const KyrEnumeration kKyrViewAxisValues{nullptr, 3};

void LoadFields(KyrObject& object, KyrFieldTable fields, KyrStream& stream) {
    for (const KyrField& field : fields) {
        // A field newer than the stream takes no bytes from it and keeps the value the object
        // already had.
        if (stream.GetVersion() < field.since_version) continue;
        switch (field.type) {
            case KyrFieldType::kBool:
                At<bool>(field, object) = stream.ReadBool();
                break;
            case KyrFieldType::kByte: {
                const uint8_t value = stream.ReadByte();
                // The byte is consumed before the check, so a value outside the enumeration leaves
                // the member unchanged while the stream stays aligned for the next field.
                if (!field.values || field.values->IsValid(value)) At<uint8_t>(field, object) = value;
                break;
            }
            case KyrFieldType::kInt: {
                const int32_t value = stream.ReadInt();
                if (!field.values || field.values->IsValid(value)) At<int32_t>(field, object) = value;
                break;
            }
            case KyrFieldType::kFloat:
                At<float>(field, object) = stream.ReadFloat();
                break;
            case KyrFieldType::kColor:
                At<KyrColorRGB>(field, object) = stream.ReadColor();
                break;
            case KyrFieldType::kVector:
                At<KyrVector3f>(field, object) = stream.ReadVector3();
                break;
            case KyrFieldType::kPlanes: {
                auto& list = At<KyrPlaneList>(field, object);
                // 16 is the stored size of one plane: three floats of normal and one of constant,
                // 4 bytes each.
                const int32_t quantity = stream.ReadCount(16);
                // Tested before the list is touched: planes has a fixed capacity, so a larger
                // count would write past its end. On rejection the list keeps its old contents.
                if (quantity > KyrPlaneList::kCapacity) {
                    stream.RejectRecord(string_printf("%d planes, more than the %d a camera holds", quantity,
                                                      KyrPlaneList::kCapacity));
                    break;
                }
                list.quantity = quantity;
                for (int32_t i = 0; i < quantity; ++i) {
                    list.planes[i].normal = stream.ReadVector3();
                    list.planes[i].constant = stream.ReadFloat();
                }
                break;
            }
        }
    }
}

// Has no version test, unlike LoadFields: the whole table is written, in table order.
void SaveFields(KyrObject& object, KyrFieldTable fields, KyrStream& stream) {
    for (const KyrField& field : fields) {
        switch (field.type) {
            case KyrFieldType::kBool:
                stream.WriteBool(At<bool>(field, object));
                break;
            case KyrFieldType::kByte:
                stream.WriteByte(At<uint8_t>(field, object));
                break;
            case KyrFieldType::kInt:
                stream.WriteInt(At<int32_t>(field, object));
                break;
            case KyrFieldType::kFloat:
                stream.WriteFloat(At<float>(field, object));
                break;
            case KyrFieldType::kColor:
                stream.WriteColor(At<KyrColorRGB>(field, object));
                break;
            case KyrFieldType::kVector:
                stream.WriteVector3(At<KyrVector3f>(field, object));
                break;
            case KyrFieldType::kPlanes: {
                const auto& list = At<KyrPlaneList>(field, object);
                // The count goes first because LoadFields needs it to know how many planes follow;
                // only planes in use are written.
                stream.WriteInt(list.quantity);
                for (int32_t i = 0; i < list.quantity; ++i) {
                    stream.WriteVector3(list.planes[i].normal);
                    stream.WriteFloat(list.planes[i].constant);
                }
                break;
            }
        }
    }
}

namespace {

// Bytes of a field of a fixed size; 0 for the plane list, whose size varies.
int32_t FixedFieldSize(KyrFieldType type) {
    switch (type) {
        case KyrFieldType::kBool:
        case KyrFieldType::kByte: return 1;
        case KyrFieldType::kInt:
        case KyrFieldType::kFloat: return 4;
        case KyrFieldType::kColor:
        case KyrFieldType::kVector: return 12;
        case KyrFieldType::kPlanes: return 0;
    }
    // Reached only by a value that is none of the enumerators.
    return 0;
}

}  // namespace

// Plane lists are sized from their current count: 4 bytes for the count plus 16 per plane, so 6
// planes take 4 + 96 = 100 bytes. Fields are counted whatever their since_version, as SaveFields
// writes them.
int32_t FieldsDiskSize(const KyrObject& object, KyrFieldTable fields) {
    int32_t size = 0;
    for (const KyrField& field : fields)
        size += field.type == KyrFieldType::kPlanes ? 4 + 16 * At<KyrPlaneList>(field, object).quantity
                                                     : FixedFieldSize(field.type);
    return size;
}

// Passes the address of the member inside the object, not of a copy. Entries without a property id
// are skipped, and a plane list with one would be passed with size 0.
void AddFieldProperties(KyrObject& object, KyrFieldTable fields) {
    for (const KyrField& field : fields)
        if (field.property) object.AddProperty(field.property, field.address(object), FixedFieldSize(field.type));
}

std::string FormatField(const KyrField& field, const KyrObject& object) {
    switch (field.type) {
        case KyrFieldType::kBool:
            return At<bool>(field, object) ? "true" : "false";
        case KyrFieldType::kByte:
        case KyrFieldType::kInt: {
            // Bytes are widened to int32_t so that both integer types share the name lookup below.
            const int32_t value = field.type == KyrFieldType::kByte ? int32_t{At<uint8_t>(field, object)}
                                                                   : At<int32_t>(field, object);
            const char* name = field.values ? field.values->NameOf(value) : nullptr;
            // A value without a name is shown as its decimal number.
            return name ? std::string(name) : string_printf("%d", value);
        }
        case KyrFieldType::kFloat:
            return FormatFloat(At<float>(field, object));
        case KyrFieldType::kColor:
            return FormatColor(At<KyrColorRGB>(field, object));
        case KyrFieldType::kVector:
            return FormatVector(At<KyrVector3f>(field, object));
        case KyrFieldType::kPlanes:
            return string_printf("%d planes", At<KyrPlaneList>(field, object).quantity);
    }
    return {};
}

// A field without a label gets no line in the tree, though it is still loaded and saved.
void AppendFieldLines(KyrStringTree& tree, const KyrObject& object, KyrFieldTable fields) {
    for (const KyrField& field : fields)
        if (field.label) tree.Append(TreeLine(field.label, FormatField(field, object)));
}

}  // namespace vistrada
