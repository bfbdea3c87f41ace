/*
 * Keeps devices in the order they were added and looks them up by linear search, so the earliest
 * match wins. The list owns what add receives and releases it on removal or destruction.
 */
#include "player/device_context.h"

namespace vistrada {

DeviceContext::~DeviceContext() {
    for (DeviceInterface* device : devices_) release_object(device);
}

DeviceInterface* DeviceContext::find_by_super_class(SuperClassId id) {
    for (DeviceInterface* device : devices_)
        if (device->get_super_class_id() == id) return device;
    return nullptr;
}

DeviceInterface* DeviceContext::find_by_class_id(const ClassId& id) {
    for (DeviceInterface* device : devices_)
        if (device->get_class_id() == id) return device;
    return nullptr;
}

void DeviceContext::add(DeviceInterface* device) {
    // Null is dropped here, so the searches can call each entry unchecked.
    if (device) devices_.push_back(device);
}

void DeviceContext::remove(const ClassId& id) {
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if ((*it)->get_class_id() == id) {
            DeviceInterface* device = *it;
            // Erasing invalidates the iterator, hence the saved pointer and the immediate return.
            devices_.erase(it);
            release_object(device);
            return;
        }
    }
}

int DeviceContext::get_count() { return static_cast<int>(devices_.size()); }

DeviceInterface* DeviceContext::get(int index) {
    return index >= 0 && index < get_count() ? devices_[static_cast<size_t>(index)] : nullptr;
}

}  // namespace vistrada
