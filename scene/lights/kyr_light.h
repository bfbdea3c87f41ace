// KyrLight: the base of the four light kinds (ambient, directional, point,
// spot): colours, attenuation, intensity and the switches every light has.
//
// The light nodes of the tree give a light its world transform and time, the
// light target nodes its target. A TARGET light aims at its target: its
// direction is recomputed from the target instead of taken from the world
// transform. Lights are plain objects shared by reference between their
// nodes and the light states that list them.
#pragma once

#include "scene/core/kyr_field.h"
#include "scene/core/kyr_math.h"
#include "scene/core/kyr_object.h"

namespace vistrada {

// The vertices a software-lighting call lights, in the caller's space (the
// model space of the effect that lights them).
struct KyrLitVertices {
    int32_t count = 0;
    const KyrVector3f* positions = nullptr;  // used by the positioned variant only
    const KyrVector3f* normals = nullptr;
    const uint8_t* flags = nullptr;  // vertex i is lit when flags[i] is not 0; null: every vertex
    KyrColorRGB* colors = nullptr;   // the light's terms are added here
    KyrMatrix4 to_vertex_space;      // world to the vertices' space: the caller's rotation
    KyrVector3f eye;                 // in the vertices' space
};

KYR_DECLARE_TYPE(KyrLight);

class KyrLight : public KyrObject {
public:
    enum Type : int32_t { FREE = 0, TARGET = 1 };
    // What GetLightType reports.
    enum Kind : int32_t { AMBIENT = 0, DIRECTIONAL = 1, POINT = 2, SPOT = 3 };

    static const KyrTypeRecord& ClassType() { return kKyrLightType; }
    // The base record's fields in stream order, with labels and property ids.
    static KyrFieldTable Fields();

    // ---- KyrObject operations ----
    const KyrTypeRecord& GetType() const override { return kKyrLightType; }
    void Load(KyrStream& stream, KyrStreamLink& link) override;
    void Save(KyrStream& stream) override;
    std::unique_ptr<KyrStringTree> BuildStringTree(bool expand) const override;
    int32_t MemoryUsed() const override;
    int32_t DiskUsed() const override;

    // ---- Operations added by KyrLight, in slot order ----
    virtual int32_t GetLightType() const = 0;
    // The target's world transform: target location, and for a TARGET light
    // its direction recomputed.
    virtual void SetTarget(const KyrMatrix4& target_world) = 0;
    // For a TARGET light: the direction towards the target.
    virtual void UpdateDirection() = 0;
    // Software lighting: adds this light's term to the colours of the
    // flagged vertices, without and with their positions.
    virtual void LightVertices(const KyrLitVertices& vertices) = 0;
    virtual void LightVerticesAt(const KyrLitVertices& vertices) = 0;
    // The light node's offset world.
    virtual void SetWorldTransform(const KyrMatrix4& world) = 0;
    // Update (time) of every attached controller, whatever its mode.
    virtual void UpdateTime(float time);

    int32_t GetTargetType() const { return type_; }
    void SetTargetType(int32_t type) { type_ = type; }
    const KyrVector3f& GetTargetLocation() const { return target_location_; }
    float GetTargetDistance() const { return target_distance_; }
    void SetTargetDistance(float distance) { target_distance_ = distance; }

    static std::unique_ptr<KyrStringTree> BuildLightTree(const KyrObject& object);

    KyrColorRGB ambient;
    KyrColorRGB diffuse;
    KyrColorRGB specular;
    float constant_attenuation = 1.0f;
    float linear_attenuation = 0.0f;
    float quadratic_attenuation = 0.0f;
    float intensity = 1.0f;  // scales the colours
    bool attenuate_enabled = false;
    bool light_on = true;
    bool specular_after_texture = true;  // a separate specular colour

protected:
    KyrLight();
    // The lines and child trees of a kind: the header, the kind's own
    // fields, then the light part.
    static std::unique_ptr<KyrStringTree> BuildKindTree(const KyrTypeRecord& kind, KyrFieldTable fields,
                                                        const KyrObject& object);
    void TakeTarget(const KyrMatrix4& target_world) { target_location_ = target_world.Translation(); }
    // A TARGET light's target distance from `from`.
    void MeasureTarget(const KyrVector3f& from);
    // The direction of an aimed light: towards the target, normalised (with
    // a tolerance of 1e-6), turned by the base rotation of the view axis and
    // view flip. The roll turns the light about that direction.
    static KyrVector3f AimDirection(const KyrVector3f& from, const KyrVector3f& target, const KyrVector3f& up_hint,
                                    uint8_t view_axis, bool view_flip);

    int32_t type_ = FREE;
    KyrVector3f target_location_;
    float target_distance_ = 0.0f;

    friend struct KyrLightAiming;
};

// The aiming the directional and spot lights share. Both keep a location, a
// direction, the view axis and flip, whether they inherit the target's up
// vector, and the up hint taken from the target (their own, as members of
// those names).
struct KyrLightAiming {
    // Takes the target's location, and its up axis as the up hint when the
    // light inherits it (else +z); a TARGET light is aimed again.
    template <class Light>
    static void SetTarget(Light& light, const KyrMatrix4& target_world) {
        light.TakeTarget(target_world);
        light.up_hint_ = light.inherit_target_up ? target_world.Column(2) : KyrVector3f{0.0f, 0.0f, 1.0f};
        if (light.type_ == KyrLight::TARGET) UpdateDirection(light);
    }
    // A TARGET light's direction towards its target, and its target distance.
    template <class Light>
    static void UpdateDirection(Light& light) {
        if (light.type_ != KyrLight::TARGET) return;
        light.direction = KyrLight::AimDirection(light.location, light.target_location_, light.up_hint_,
                                                 light.view_axis, light.view_flip);
        light.MeasureTarget(light.location);
    }
    // The world location; a FREE light looks down the world's −z column.
    template <class Light>
    static void SetWorldTransform(Light& light, const KyrMatrix4& world) {
        light.location = world.Translation();
        if (light.type_ == KyrLight::TARGET)
            UpdateDirection(light);
        else
            light.direction = -world.Column(2);
    }
};

}  // namespace vistrada
